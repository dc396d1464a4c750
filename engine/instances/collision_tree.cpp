// The R-tree behind the collision spaces: insertion by least growth, the
// quadratic split, removal with re-insertion of underfull nodes and the
// overlap search.
#include "instances/collision_tree.h"

#include <algorithm>
#include <cmath>

RTreeRect RTreeRect::Cover(const RTreeRect& a, const RTreeRect& b)
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

// ---- Node pool -------------------------------------------------------------------------

RTreeNodePool::RTreeNodePool() { blocks.push_back(new RTreeNode[kNodesPerBlock]); }

RTreeNodePool::~RTreeNodePool()
{
    for (RTreeNode* b : blocks) delete[] b;
}

RTreeNode* RTreeNodePool::Alloc()
{
    RTreeNode* n;
    if (freeList != nullptr) {
        n = freeList;
        freeList = *reinterpret_cast<RTreeNode**>(n);
    } else {
        if (usedInLast == kNodesPerBlock) {
            blocks.push_back(new RTreeNode[kNodesPerBlock]);
            usedInLast = 0;
        }
        n = &blocks.back()[usedInLast++];
    }
    *n = RTreeNode{};
    return n;
}

void RTreeNodePool::Free(RTreeNode* node)
{
    *reinterpret_cast<RTreeNode**>(node) = freeList;
    freeList = node;
}

// ---- Tree ------------------------------------------------------------------------------

namespace {

void AddBranch(RTreeNode* node, const RTreeBranch& b) { node->branches[node->count++] = b; }

void RemoveBranchAt(RTreeNode* node, int32_t k)
{
    node->branches[k] = node->branches[node->count - 1];
    --node->count;
}

int32_t PickBranch(const RTreeRect& r, const RTreeNode* node)
{
    int32_t best = 0;
    float bestGrowth = 0, bestArea = 0;
    for (int32_t k = 0; k < node->count; ++k) {
        const RTreeRect& cur = node->branches[k].rect;
        const float area = cur.Area();
        const float growth = RTreeRect::Cover(cur, r).Area() - area;
        if (k == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            best = k, bestGrowth = growth, bestArea = area;
        }
    }
    return best;
}

} // namespace

RTree::RTree()
{
    root = pool.Alloc();
    root->level = 0;
}

RTree::~RTree() = default; // the pool frees every node

RTreeRect RTree::CoverOf(const RTreeNode* node)
{
    RTreeRect r = node->count > 0 ? node->branches[0].rect : RTreeRect{};
    for (int32_t k = 1; k < node->count; ++k) r = RTreeRect::Cover(r, node->branches[k].rect);
    return r;
}

RTreeNode* RTree::Split(RTreeNode* node, const RTreeBranch& extra)
{
    constexpr int32_t kAll = RTREE_MAX_BRANCHES + 1;
    constexpr int32_t kLimit = kAll - RTREE_MIN_BRANCHES;
    RTreeBranch buf[kAll];
    for (int32_t k = 0; k < RTREE_MAX_BRANCHES; ++k) buf[k] = node->branches[k];
    buf[RTREE_MAX_BRANCHES] = extra;
    RTreeRect all = buf[0].rect;
    for (int32_t k = 1; k < kAll; ++k) all = RTreeRect::Cover(all, buf[k].rect);

    int32_t group[kAll];
    std::fill(std::begin(group), std::end(group), -1);
    float worst = -all.Area() - 1;
    int32_t seedA = 0, seedB = 1;
    for (int32_t a = 0; a < kAll - 1; ++a)
        for (int32_t b = a + 1; b < kAll; ++b) {
            const float waste =
                RTreeRect::Cover(buf[a].rect, buf[b].rect).Area() - buf[a].rect.Area() - buf[b].rect.Area();
            if (waste > worst) worst = waste, seedA = a, seedB = b;
        }
    RTreeRect cover[2] = {buf[seedA].rect, buf[seedB].rect};
    float area[2] = {cover[0].Area(), cover[1].Area()};
    int32_t counts[2] = {1, 1};
    group[seedA] = 0, group[seedB] = 1;

    while (counts[0] + counts[1] < kAll && counts[0] < kLimit && counts[1] < kLimit) {
        int32_t chosen = -1, chosenGroup = 0;
        float best = -1;
        for (int32_t k = 0; k < kAll; ++k) {
            if (group[k] >= 0) continue;
            const float g0 = RTreeRect::Cover(cover[0], buf[k].rect).Area() - area[0];
            const float g1 = RTreeRect::Cover(cover[1], buf[k].rect).Area() - area[1];
            const float diff = g1 - g0;
            const int32_t pref = diff >= 0 ? 0 : 1;
            const float score = std::fabs(diff);
            if (chosen < 0 || score > best) {
                chosen = k, chosenGroup = pref, best = score;
            } else if (score == best && counts[pref] < counts[chosenGroup]) {
                chosen = k, chosenGroup = pref;
            }
        }
        group[chosen] = chosenGroup;
        ++counts[chosenGroup];
        cover[chosenGroup] = RTreeRect::Cover(cover[chosenGroup], buf[chosen].rect);
        area[chosenGroup] = cover[chosenGroup].Area();
    }
    if (counts[0] + counts[1] < kAll) {
        const int32_t rest = counts[0] >= kLimit ? 1 : 0;
        for (int32_t& g : group)
            if (g < 0) g = rest;
    }

    RTreeNode* fresh = pool.Alloc();
    fresh->level = node->level;
    node->count = 0;
    for (int32_t k = 0; k < kAll; ++k) AddBranch(group[k] == 0 ? node : fresh, buf[k]);
    return fresh;
}

bool RTree::InsertRec(const RTreeBranch& branch, RTreeNode* node, RTreeNode** newNode, int32_t level)
{
    if (node->level > level) {
        const int32_t k = PickBranch(branch.rect, node);
        RTreeNode* split = nullptr;
        if (!InsertRec(branch, node->branches[k].child, &split, level)) {
            node->branches[k].rect = RTreeRect::Cover(branch.rect, node->branches[k].rect);
            return false;
        }
        node->branches[k].rect = CoverOf(node->branches[k].child);
        RTreeBranch up;
        up.child = split;
        up.rect = CoverOf(split);
        if (node->count < RTREE_MAX_BRANCHES) {
            AddBranch(node, up);
            return false;
        }
        *newNode = Split(node, up);
        return true;
    }
    if (node->count < RTREE_MAX_BRANCHES) {
        AddBranch(node, branch);
        return false;
    }
    *newNode = Split(node, branch);
    return true;
}

bool RTree::Insert(const RTreeBranch& branch, RTreeNode** rootSlot, int32_t level)
{
    RTreeNode* split = nullptr;
    if (!InsertRec(branch, *rootSlot, &split, level)) return false;
    RTreeNode* grown = pool.Alloc();
    grown->level = (*rootSlot)->level + 1;
    RTreeBranch a, b;
    a.rect = CoverOf(*rootSlot), a.child = *rootSlot;
    b.rect = CoverOf(split), b.child = split;
    AddBranch(grown, a);
    AddBranch(grown, b);
    *rootSlot = grown;
    return true;
}

bool RTree::InsertInstance(const RTreeRect& rect, CInstance* instance)
{
    RTreeBranch b;
    b.rect = rect;
    b.instance = instance;
    return Insert(b, &root, 0);
}

// At most one underfull node per level: a fixed list, no heap per removal.
struct RTree::ReinsertList {
    RTreeNode* nodes[64];
    int32_t count = 0;
    void Push(RTreeNode* node) { nodes[count++] = node; }
};

bool RTree::RemoveRec(const RTreeRect& rect, CInstance* instance, RTreeNode* node, ReinsertList& reinsert)
{
    if (node->level > 0) {
        uint32_t meets = 0;
        for (int32_t k = 0; k < node->count; ++k) meets |= uint32_t(rect.Overlaps(node->branches[k].rect)) << k;
        for (uint32_t m = meets; m != 0; m &= m - 1) __builtin_prefetch(node->branches[__builtin_ctz(m)].child);
        for (; meets != 0; meets &= meets - 1) {
            const int32_t k = __builtin_ctz(meets);
            RTreeNode* child = node->branches[k].child;
            if (!RemoveRec(rect, instance, child, reinsert)) continue;
            if (child->count >= RTREE_MIN_BRANCHES) {
                node->branches[k].rect = CoverOf(child);
            } else {
                reinsert.Push(child);
                RemoveBranchAt(node, k);
            }
            return true;
        }
        return false;
    }
    for (int32_t k = 0; k < node->count; ++k) {
        if (node->branches[k].instance != instance) continue;
        RemoveBranchAt(node, k);
        return true;
    }
    return false;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* instance, RTreeNode** rootSlot)
{
    ReinsertList reinsert;
    if (!RemoveRec(rect, instance, *rootSlot, reinsert)) return true;
    for (int32_t r = reinsert.count - 1; r >= 0; --r) {
        RTreeNode* n = reinsert.nodes[r];
        for (int32_t k = 0; k < n->count; ++k) Insert(n->branches[k], rootSlot, n->level);
        pool.Free(n);
    }
    RTreeNode* r = *rootSlot;
    if (r->count == 1 && r->level > 0) {
        *rootSlot = r->branches[0].child;
        pool.Free(r);
    }
    return false;
}

bool RTree::RemoveInstance(const RTreeRect& rect, CInstance* instance)
{
    if (!Remove(rect, instance, &root)) return true;
    return !Remove(CoverOf(root), instance, &root);
}

bool RTree::SearchRec(const RTreeNode* node, const RTreeRect& query, RTreeCallback callback, void* context,
                      int32_t* hits)
{
    auto visit = [callback, context](CInstance* found) { return callback(found, context); };
    auto ahead = [](CInstance*) {};
    return SearchEachRec(node, query, visit, ahead, hits);
}

int32_t RTree::Search(float minX, float minY, float maxX, float maxY, RTreeCallback callback, void* context)
{
    busy = true;
    int32_t hits = 0;
    SearchRec(root, RTreeRect{minX, minY, maxX, maxY}, callback, context, &hits);
    busy = false;
    return hits;
}
