#include "instances/collision_queries.h"

#include <algorithm>
#include <cmath>

#include "data/ds_list.h"
#include "instances/instance.h"
#include "instances/world.h"
#include "rooms/target_room.h"
#include "rooms/tilemaps.h"
#include "script/object_table.h"

CollisionQueryState g_CollisionQuery;

uint64_t Collision_NoInstanceRef() { return RefPayload_Make(REFTYPE_INSTANCE, uint32_t(-4)); }
uint64_t Collision_InstanceRef(const CInstance* i) { return RefPayload_Make(REFTYPE_INSTANCE, uint32_t(i->id)); }
uint64_t Collision_TilemapRef(int32_t id) { return RefPayload_Make(REFTYPE_TILEMAP, uint32_t(id)); }

bool Collision_TargetMatches(const CInstance* i, int32_t target)
{
    if (target == -3) return true;
    if (target >= INSTANCE_ID_FIRST) return i->id == target;
    return target >= 0 && i->DescendsFrom(target);
}

// ---- Getting instances into the trees ------------------------------------------------------

namespace {

constexpr uint32_t kTreeExclusion =
    INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_DEFERRED_DESTROY;

bool HasMaskOrSprite(const CInstance* i) { return i->MaskSprite() != nullptr; }

void InsertOwnInstances(CObjectDef* d, bool needSprite, bool descendants)
{
    CObjectInstanceNode* first = descendants ? d->instancesFirst : d->ownFirst;
    for (CObjectInstanceNode* n = first; n != nullptr; n = n->next)
        if (!needSprite || HasMaskOrSprite(n->instance)) Collision_InsertInstance(n->instance);
}

int32_t RootLevel(int32_t space)
{
    const RTree* tree = Collision_GetTree(space);
    return tree->root != nullptr ? tree->root->level : 0;
}

} // namespace

void Collision_InsertInstance(CInstance* i)
{
    if ((i->instanceFlags & kTreeExclusion) != 0) return;
    if ((i->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) i->ComputeBoundingBox(false);
    Collision_GetTree(Collision_SpaceOfInstance(i))->InsertInstance(Collision_RectOf(i), i);
    i->instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

int32_t Collision_PrepareObject(int32_t target, CObjectDef** objectOut)
{
    if (objectOut != nullptr) *objectOut = nullptr;
    if (target >= INSTANCE_ID_FIRST) return 2;
    if (target == -3) {
        if (CollisionTreeMode) return 1;
        CollisionTreeMode = true;
        std::vector<int32_t> ids;
        Object_ListIds(ids);
        for (int32_t k : ids) {
            CObjectDef* d = Object_FindByIndex(k);
            if (d == nullptr || (d->flags & OBJECTDEF_COLLIDES) != 0) continue;
            d->flags |= OBJECTDEF_COLLISION_QUERIED;
            InsertOwnInstances(d, true, false);
        }
        return 1;
    }
    CObjectDef* d = Object_FindByIndex(target);
    if (d == nullptr) return -1;
    if (objectOut != nullptr) *objectOut = d;
    if (d->instanceCount == 0) return -1;
    if (d->instanceCount < RootLevel(0) || d->instanceCount < RootLevel(1)) return 2;
    if ((d->flags & OBJECTDEF_COLLIDES) != 0 || CollisionTreeMode) return 1;
    d->FlagCollisionQueried();
    InsertOwnInstances(d, false, true);
    return 1;
}

// ---- Candidate tests ------------------------------------------------------------------------

bool Collision_QueryCandidatePlace(CInstance* found, void* caller)
{
    auto* self = static_cast<CInstance*>(caller);
    if (found == self || !found->IsLive() || found->kind != OBJECT_KIND_INSTANCE) return true;
    if (!Collision_TargetMatches(found, g_CollisionQuery.target)) return true;
    if (!found->CollisionInstance(self, false)) return true;
    if (g_CollisionQuery.list == nullptr) {
        g_CollisionQuery.first = found;
        return false;
    }
    g_CollisionQuery.list->push_back({found, 0});
    return true;
}

bool Collision_QueryCandidateMeeting(CInstance* found, void* caller)
{
    auto* self = static_cast<CInstance*>(caller);
    if (!found->IsLive() || found->kind != OBJECT_KIND_INSTANCE || found->id == self->id) return true;
    if (Collision_TargetMatches(found, g_CollisionQuery.target) && found->CollisionInstance(self, false)) {
        g_CollisionQuery.free = false;
        return false;
    }
    return true;
}

bool Collision_QueryCandidateFree(CInstance* found, void* caller)
{
    auto* self = static_cast<CInstance*>(caller);
    if (found->IsLive() && found->kind == OBJECT_KIND_INSTANCE && found->id != self->id &&
        (found->instanceFlags & INSTANCE_SOLID) != 0 && found->CollisionInstance(self, false)) {
        g_CollisionQuery.free = false;
        return false;
    }
    return true;
}

// ---- Segments ---------------------------------------------------------------------------------

bool Collision_SegmentHitsRect(float ox, float oy, float ex, float ey, const RTreeRect& r)
{
    // The rectangle reaches one pixel past its right and bottom edges: a
    // legacy box's last column and row are inside it.
    double lo = 0, hi = 1;
    const double p[4] = {-double(ex), double(ex), -double(ey), double(ey)};
    const double q[4] = {double(ox) - r.minX, double(r.maxX) + 1 - ox, double(oy) - r.minY, double(r.maxY) + 1 - oy};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double f = q[k] / p[k];
        if (p[k] < 0)
            lo = std::max(lo, f);
        else
            hi = std::min(hi, f);
        if (lo > hi) return false;
    }
    return true;
}

namespace {

struct LineWalk {
    float ox, oy, ex, ey;
    RTreeCallback callback;
    void* context;
    int32_t hits = 0;
};

bool WalkLine(const RTreeNode* node, LineWalk& w)
{
    for (int32_t k = 0; k < node->count; ++k) {
        const RTreeBranch& b = node->branches[k];
        if (!Collision_SegmentHitsRect(w.ox, w.oy, w.ex, w.ey, b.rect)) continue;
        if (node->level > 0) {
            if (!WalkLine(b.child, w)) return false;
            continue;
        }
        ++w.hits;
        if (!w.callback(b.instance, w.context)) return false;
    }
    return true;
}

} // namespace

int32_t Collision_SearchLine(RTree* tree, float x1, float y1, float x2, float y2, RTreeCallback callback, void* context)
{
    if (tree == nullptr || tree->root == nullptr || tree->busy) return 0;
    LineWalk w{x1, y1, x2 - x1, y2 - y1, callback, context};
    if (!(x1 < x2)) w = LineWalk{x2, y2, x1 - x2, y1 - y2, callback, context};
    tree->busy = true;
    WalkLine(tree->root, w);
    tree->busy = false;
    return w.hits;
}

// ---- Trial moves -------------------------------------------------------------------------------

InstanceTrialMove::InstanceTrialMove(CInstance* i, float x, float y)
    : m_instance(i), m_x(i->x), m_y(i->y), m_box{i->bboxLeft, i->bboxTop, i->bboxRight, i->bboxBottom},
      m_flags(i->instanceFlags)
{
    i->SetPosition(x, y);
    if ((i->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) i->ComputeBoundingBox(false);
}

InstanceTrialMove::~InstanceTrialMove()
{
    CInstance* i = m_instance;
    i->SetPosition(m_x, m_y);
    i->bboxLeft = m_box[0], i->bboxTop = m_box[1], i->bboxRight = m_box[2], i->bboxBottom = m_box[3];
    const uint32_t kept = INSTANCE_BBOX_DIRTY | INSTANCE_PRECISE_BBOX;
    i->instanceFlags = (i->instanceFlags & ~kept) | (m_flags & kept);
}

// ---- Ordering ------------------------------------------------------------------------------------

void InstanceList_SortByDistance(const CollisionHitList& hits, CDS_List* list, float cx, float cy, bool ordered)
{
    if (hits.empty() || list == nullptr) return;
    struct Record {
        uint64_t ref;
        float distance;
    };
    std::vector<Record> records;
    records.reserve(hits.size());
    for (const CollisionHit& h : hits) {
        if (h.instance != nullptr) {
            const float dx = h.instance->x - cx, dy = h.instance->y - cy;
            records.push_back({Collision_InstanceRef(h.instance), dy * dy + dx * dx});
            continue;
        }
        float d = 0;
        const CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), RefPayload_Index(h.tilemapRef));
        if (ordered && t != nullptr && t->layer != nullptr && t->cells != nullptr) {
            const float dx = t->x - cx, dy = t->y - cy;
            d = dy * dy + dx * dx;
        }
        records.push_back({h.tilemapRef, d});
    }
    if (ordered)
        std::sort(records.begin(), records.end(),
                  [](const Record& a, const Record& b) { return a.distance < b.distance; });
    for (const Record& r : records) {
        RValue v;
        RValue_InitRef(&v, RefPayload_Type(r.ref), uint32_t(RefPayload_Index(r.ref)));
        list->Add(&v);
    }
}
