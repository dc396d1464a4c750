// Collision trees: one R-tree of instance bounding boxes per collision space
// (0 room layers or none, 1 UI layers drawn in view space, 2 UI layers drawn
// in the GUI pass), the per-frame collision pass and the lists that feed it.
//
// Invariants: an instance has a leaf entry in the tree of its space exactly
// while it carries INSTANCE_IN_COLLISION_TREE; a tree is never changed while
// its busy flag is set (a search walks it); nodes hold 2 to 6 branches except
// the root; an instance is on the collision-pass list at most once.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// Closed rectangle: touching edges overlap.
struct RTreeRect {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool Overlaps(const RTreeRect& o) const
    {
        // All four tests at once: the walks meet this with no pattern to predict.
        return !((minX > o.maxX) | (o.minX > maxX) | (minY > o.maxY) | (o.minY > maxY));
    }
    float Area() const { return (maxX - minX) * (maxY - minY); }
    static RTreeRect Cover(const RTreeRect& a, const RTreeRect& b);
};

struct RTreeNode;

struct RTreeBranch {
    RTreeRect rect;
    RTreeNode* child = nullptr;
    CInstance* instance = nullptr;
};

inline constexpr int32_t RTREE_MAX_BRANCHES = 6;
inline constexpr int32_t RTREE_MIN_BRANCHES = 2;

struct RTreeNode {
    int32_t count = 0;
    int32_t level = -1; // 0 leaf
    RTreeBranch branches[RTREE_MAX_BRANCHES];
};

// Nodes in blocks of 1,024 with a free list (last freed, first reused);
// blocks live as long as the pool.
class RTreeNodePool {
public:
    static constexpr int32_t kNodesPerBlock = 1024;
    RTreeNodePool();
    ~RTreeNodePool();
    RTreeNodePool(const RTreeNodePool&) = delete;
    RTreeNodePool& operator=(const RTreeNodePool&) = delete;
    RTreeNode* Alloc();
    void Free(RTreeNode* node);
    int32_t BlockCount() const { return int32_t(blocks.size()); }

private:
    std::vector<RTreeNode*> blocks;
    int32_t usedInLast = 0;
    RTreeNode* freeList = nullptr;
};

// Search callback: false stops the search.
using RTreeCallback = bool (*)(CInstance* found, void* context);

class RTree {
public:
    RTree();
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Instances go in at level 0; true when the root grew.
    bool Insert(const RTreeBranch& branch, RTreeNode** rootSlot, int32_t level);
    bool InsertInstance(const RTreeRect& rect, CInstance* instance);
    // True when the entry was not found.
    bool Remove(const RTreeRect& rect, CInstance* instance, RTreeNode** rootSlot);
    // Removes under the rectangle, then under the whole tree's cover; true when removed.
    bool RemoveInstance(const RTreeRect& rect, CInstance* instance);
    // The hit count; the query rectangle is taken as given (min, max).
    int32_t Search(float minX, float minY, float maxX, float maxY, RTreeCallback callback, void* context);
    // The same walk with the test inlined: visit(instance) → false stops it;
    // ahead(instance) is told of a leaf's met entries before they are visited.
    template <class Visit, class Ahead> int32_t SearchEach(const RTreeRect& query, Visit&& visit, Ahead&& ahead)
    {
        busy = true;
        int32_t hits = 0;
        SearchEachRec(root, query, visit, ahead, &hits);
        busy = false;
        return hits;
    }
    static RTreeRect CoverOf(const RTreeNode* node);
    // Guttman's quadratic split of a full node and one more branch; the new node.
    RTreeNode* Split(RTreeNode* node, const RTreeBranch& extra);

    bool busy = false;
    RTreeNodePool pool;
    RTreeNode* root = nullptr;

private:
    bool InsertRec(const RTreeBranch& branch, RTreeNode* node, RTreeNode** newNode, int32_t level);
    struct ReinsertList;
    bool RemoveRec(const RTreeRect& rect, CInstance* instance, RTreeNode* node, ReinsertList& reinsert);
    bool SearchRec(const RTreeNode* node, const RTreeRect& query, RTreeCallback callback, void* context, int32_t* hits);
    template <class Visit, class Ahead>
    static bool SearchEachRec(const RTreeNode* node, const RTreeRect& query, Visit& visit, Ahead& ahead, int32_t* hits)
    {
        // Which branches meet the query, first; their nodes or instances are
        // asked for together before the walk goes on in slot order.
        const int32_t n = node->count;
        uint32_t meets = 0;
        for (int32_t k = 0; k < n; ++k) meets |= uint32_t(query.Overlaps(node->branches[k].rect)) << k;
        if (meets == 0) return true;
        if (node->level > 0) {
            for (uint32_t m = meets; m != 0; m &= m - 1) __builtin_prefetch(node->branches[__builtin_ctz(m)].child);
            for (uint32_t m = meets; m != 0; m &= m - 1)
                if (!SearchEachRec(node->branches[__builtin_ctz(m)].child, query, visit, ahead, hits)) return false;
            return true;
        }
        for (uint32_t m = meets; m != 0; m &= m - 1) ahead(node->branches[__builtin_ctz(m)].instance);
        for (uint32_t m = meets; m != 0; m &= m - 1) {
            ++*hits;
            if (!visit(node->branches[__builtin_ctz(m)].instance)) return false;
        }
        return true;
    }
};

inline constexpr int32_t COLLISION_SPACE_COUNT = 3;
inline constexpr int32_t COLLISION_SPACE_ANY = 3;

// The space's tree, made when missing.
RTree* Collision_GetTree(int32_t space);
// The space an instance lives in, from its UI-layer flags.
int32_t Collision_SpaceOfInstance(const CInstance* instance);
// The caller's space: self's, else the running frame's self's, else 0.
int32_t Collision_SpaceOf(CInstance* self);
bool Collision_SpaceMatches(CInstance* self, int32_t space);
// The instance's box as a tree rectangle (min/max ordered).
RTreeRect Collision_RectOf(const CInstance* instance);

// Deletes the trees and makes new ones; both lists are emptied.
void Collision_ResetTrees();
// Deletes the trees; later users make new ones.
void Collision_DestroyTrees();
// Every live box of the room's active list is recomputed at once (the moved list).
void Collision_FlushMoved();
// Collision-pass list contents, head first (for tests and the pass).
std::vector<CInstance*> Collision_PassListSnapshot();
// The pass stamp: advanced at the end of every pass.
uint32_t Collision_PassStamp();
// While a rollback game runs, managed instances stay out of the trees.
void Collision_SetRollbackRunning(bool running);
