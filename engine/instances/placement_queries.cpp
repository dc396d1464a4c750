#include "instances/placement_queries.h"

#include <algorithm>
#include <cmath>

#include "instances/instance.h"
#include "instances/tilemap_collision.h"
#include "rooms/room.h"

namespace {

// Saves the shared query state for the length of one search.
class QueryScope {
public:
    QueryScope(int32_t target, CollisionHitList* list) : m_saved(g_CollisionQuery)
    {
        g_CollisionQuery = CollisionQueryState{};
        g_CollisionQuery.target = target;
        g_CollisionQuery.list = list;
    }
    ~QueryScope() { g_CollisionQuery = m_saved; }
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

private:
    CollisionQueryState m_saved;
};

CInstance* PlacementSelfInstance(CInstance* self)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) Code_RaiseError("current self is not an instance");
    return i;
}

RTree* TreeOf(int32_t space) { return Collision_GetTree(space >= 0 && space < COLLISION_SPACE_COUNT ? space : 0); }

// Visits the target's instances (the room's active list, one by id, or the
// object's own and descendants' list); false from the visit stops.
template <typename Visit> void ForEachTarget(int32_t target, Visit&& visit)
{
    if (g_CurrentRoom == nullptr) return;
    if (target == -3) {
        for (CInstance* i = g_CurrentRoom->active.first; i != nullptr;) {
            CInstance* next = i->roomNext;
            if (!visit(i)) return;
            i = next;
        }
        return;
    }
    if (target >= INSTANCE_ID_FIRST) {
        if (CInstance* i = Instance_FindById(target)) visit(i);
        return;
    }
    const CObjectDef* d = target >= 0 ? Object_FindByIndex(target) : nullptr;
    for (CObjectInstanceNode* n = d != nullptr ? d->instancesFirst : nullptr; n != nullptr;) {
        CObjectInstanceNode* next = n->next;
        if (!visit(n->instance)) return;
        n = next;
    }
}

// Adds a hit to the list (answer: go on), or keeps it as the first (stop).
bool Take(CInstance* i, CollisionHitList* list, CInstance** first)
{
    if (list == nullptr) {
        *first = i;
        return false;
    }
    list->push_back({i, 0});
    return true;
}

} // namespace

// ---- Self at (x, y) ---------------------------------------------------------------------------

CInstance* Instance_PlaceInstance(CInstance* caller, float x, float y, int32_t target, CollisionHitList* list)
{
    if (g_CurrentRoom == nullptr) return nullptr;
    CInstance* self = PlacementSelfInstance(caller);
    if (self == nullptr) return nullptr;
    const int32_t prepared = Collision_PrepareObject(target, nullptr);
    if (prepared == -1) return nullptr;
    CInstance* first = nullptr;
    if (prepared == 1) {
        Collision_FlushMoved();
        self->EnsureBoundingBox(true);
        InstanceTrialMove move(self, x, y);
        const RTreeRect r = Collision_RectOf(self);
        QueryScope scope(target, list);
        TreeOf(Collision_SpaceOfInstance(self))
            ->Search(r.minX, r.minY, r.maxX, r.maxY, Collision_QueryCandidatePlace, self);
        first = g_CollisionQuery.first;
        return first;
    }
    const int32_t space = Collision_SpaceOfInstance(self);
    InstanceTrialMove move(self, x, y);
    ForEachTarget(target, [&](CInstance* i) {
        if (i == self || !i->IsLive() || Collision_SpaceOfInstance(i) != space) return true;
        if (!self->CollisionInstance(i, true)) return true;
        return Take(i, list, &first);
    });
    return first;
}

bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y)
{
    return Instance_PlaceInstance(self, x, y, target, nullptr) != nullptr;
}

bool Instance_PlaceEmpty(CInstance* caller, float x, float y, int32_t target)
{
    if (g_CurrentRoom == nullptr) return true;
    CInstance* self = PlacementSelfInstance(caller);
    if (self == nullptr) return true;
    const int32_t prepared = Collision_PrepareObject(target, nullptr);
    if (prepared == -1) return true;
    if (prepared == 1) {
        Collision_FlushMoved();
        self->EnsureBoundingBox(true);
        InstanceTrialMove move(self, x, y);
        const RTreeRect r = Collision_RectOf(self);
        QueryScope scope(target, nullptr);
        TreeOf(Collision_SpaceOfInstance(self))
            ->Search(r.minX, r.minY, r.maxX, r.maxY, Collision_QueryCandidateMeeting, self);
        return g_CollisionQuery.free;
    }
    const int32_t space = Collision_SpaceOfInstance(self);
    bool empty = true;
    InstanceTrialMove move(self, x, y);
    ForEachTarget(target, [&](CInstance* i) {
        if (i == self || !i->IsLive() || Collision_SpaceOfInstance(i) != space) return true;
        empty = !self->CollisionInstance(i, true);
        return empty;
    });
    return empty;
}

bool Instance_PlaceFree(CInstance* caller, float x, float y)
{
    CInstance* self = PlacementSelfInstance(caller);
    if (self == nullptr || g_CurrentRoom == nullptr) return true;
    Collision_FlushMoved();
    self->EnsureBoundingBox(true);
    InstanceTrialMove move(self, x, y);
    const RTreeRect r = Collision_RectOf(self);
    QueryScope scope(-3, nullptr);
    TreeOf(Collision_SpaceOfInstance(self))->Search(r.minX, r.minY, r.maxX, r.maxY, Collision_QueryCandidateFree, self);
    return g_CollisionQuery.free;
}

int64_t Instance_PlaceMeetingHandle(CInstance* caller, float x, float y, const RValue* target)
{
    CInstance* self = PlacementSelfInstance(caller);
    if (self == nullptr || g_CurrentRoom == nullptr) return -1;
    return Collision_ResolveTarget(
        target, "Collision test being called with handle that isn't a tilemap, instance or object %d\n", nullptr,
        [&](int32_t id, CollisionHitList* list) { return Tilemap_InstancePlace(self, x, y, id, list, true); },
        [&](int32_t t, CollisionHitList* list) { return Instance_PlaceInstance(self, x, y, t, list); });
}

// ---- Points and shapes ------------------------------------------------------------------------

CInstance* Instance_PositionQuery(float x, float y, int32_t space, int32_t target, CollisionHitList* list)
{
    CInstance* first = nullptr;
    ForEachTarget(target, [&](CInstance* i) {
        if (!i->IsLive() || Collision_SpaceOfInstance(i) != space || !i->CollisionPoint(x, y, true)) return true;
        return Take(i, list, &first);
    });
    return first;
}

bool Instance_PositionMeets(float x, float y, int32_t space, int32_t target)
{
    return Instance_PositionQuery(x, y, space, target, nullptr) != nullptr;
}

namespace {

bool Excluded(const CInstance* i, const CInstance* self, bool notMe) { return notMe && i == self; }

// The walk of the point and ellipse cores.
template <typename Test>
CInstance* WalkCore(CInstance* self, int32_t target, bool notMe, int32_t space, CollisionHitList* list, Test&& test)
{
    if (g_CurrentRoom == nullptr) return nullptr;
    if (notMe && self != nullptr && target >= INSTANCE_ID_FIRST && target == self->id) return nullptr;
    CInstance* first = nullptr;
    ForEachTarget(target, [&](CInstance* i) {
        if (Excluded(i, self, notMe) || !i->IsLive()) return true;
        if (space >= 0 && Collision_SpaceOfInstance(i) != space) return true;
        return !test(i) || Take(i, list, &first);
    });
    return first;
}

// The context of the rectangle and line tree searches.
struct ShapeSearch {
    CInstance* self;
    bool notMe, precise, line;
    float x1, y1, x2, y2;
    CInstance* first = nullptr;
    int32_t target;
    CollisionHitList* list;
};

bool ShapeCandidate(CInstance* found, void* context)
{
    auto* s = static_cast<ShapeSearch*>(context);
    if (!found->IsLive() || found->kind != OBJECT_KIND_INSTANCE || Excluded(found, s->self, s->notMe)) return true;
    if (!Collision_TargetMatches(found, s->target)) return true;
    const bool hit = s->line ? found->CollisionLine(s->x1, s->y1, s->x2, s->y2, s->precise)
                             : found->CollisionRectangle(s->x1, s->y1, s->x2, s->y2, s->precise);
    return !hit || Take(found, s->list, &s->first);
}

CInstance* TreeCore(CInstance* self, float x1, float y1, float x2, float y2, int32_t space, int32_t target,
                    bool precise, bool notMe, CollisionHitList* list, bool line)
{
    if (g_CurrentRoom == nullptr) return nullptr;
    const int32_t prepared = Collision_PrepareObject(target, nullptr);
    if (prepared == -1) return nullptr;
    if (prepared != 1)
        return WalkCore(self, target, notMe, space, list, [&](CInstance* i) {
            return line ? i->CollisionLine(x1, y1, x2, y2, precise) : i->CollisionRectangle(x1, y1, x2, y2, precise);
        });
    Collision_FlushMoved();
    if (notMe && self != nullptr && target == self->id) return nullptr;
    ShapeSearch s{self, notMe, precise, line, x1, y1, x2, y2, nullptr, target, list};
    RTree* tree = TreeOf(space);
    if (line)
        Collision_SearchLine(tree, x1, y1, x2, y2, ShapeCandidate, &s);
    else
        tree->Search(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), ShapeCandidate, &s);
    return s.first;
}

} // namespace

CInstance* Instance_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                   CollisionHitList* list)
{
    return WalkCore(self, target, notMe, -1, list, [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Instance_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                     bool precise, bool notMe, CollisionHitList* list)
{
    return WalkCore(self, target, notMe, -1, list,
                    [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Instance_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                       int32_t target, bool precise, bool notMe, CollisionHitList* list)
{
    return TreeCore(self, x1, y1, x2, y2, space, target, precise, notMe, list, false);
}

CInstance* Instance_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                  int32_t target, bool precise, bool notMe, CollisionHitList* list)
{
    return TreeCore(self, x1, y1, x2, y2, space, target, precise, notMe, list, true);
}

float Instance_BoxDistance(CInstance* i, CInstance* other)
{
    if (i == nullptr || other == nullptr || i == other || !i->IsLive()) return 1000000.0f;
    i->EnsureBoundingBox(true);
    other->EnsureBoundingBox(true);
    float dx = 0, dy = 0;
    if (i->bboxLeft > other->bboxRight)
        dx = i->bboxLeft - other->bboxRight;
    else if (other->bboxLeft > i->bboxRight)
        dx = i->bboxRight - other->bboxLeft;
    if (i->bboxTop > other->bboxBottom)
        dy = i->bboxTop - other->bboxBottom;
    else if (other->bboxTop > i->bboxBottom)
        dy = i->bboxBottom - other->bboxTop;
    return std::sqrt(dx * dx + dy * dy);
}

// ---- move_and_collide ---------------------------------------------------------------------------

std::vector<uint64_t> Instance_MoveAndCollide(CInstance* caller, const RValue* target, const MoveAndCollideArgs& m)
{
    std::vector<uint64_t> met;
    CInstance* self = AsInstance(caller);
    if (self == nullptr) {
        Code_RaiseError("Error:: move_and_collide::current self is not an instance");
        return met;
    }
    auto note = [&](int64_t handle) {
        if (handle != -1 && std::find(met.begin(), met.end(), uint64_t(handle)) == met.end())
            met.push_back(uint64_t(handle));
    };
    const int64_t already = Instance_PlaceMeetingHandle(self, self->x, self->y, target);
    if (already != -1) {
        note(already);
        return met;
    }
    const float x0 = self->x, y0 = self->y;
    auto clamp = [&](float* x, float* y) {
        if (m.maxX >= 0) *x = std::clamp(*x, x0 - m.maxX, x0 + m.maxX);
        if (m.maxY >= 0) *y = std::clamp(*y, y0 - m.maxY, y0 + m.maxY);
    };
    if (std::fabs(m.dx) < 0.00001f && std::fabs(m.dy) < 0.00001f) return met;
    if (m.iterations <= 0) return met;
    const float total = std::sqrt(m.dx * m.dx + m.dy * m.dy);
    const float ux = m.dx / total, uy = m.dy / total;
    const float step = total / float(m.iterations);
    float remaining = total;
    const bool offset = m.xOffset != 0.0f || m.yOffset != 0.0f;
    float ox = 0, oy = 0;
    if (offset) {
        const float length = std::sqrt(m.xOffset * m.xOffset + m.yOffset * m.yOffset);
        ox = m.xOffset / length, oy = m.yOffset / length;
    }
    constexpr float c = 0.70710677f;
    // Moves there when nothing is met (answer true); else notes what was met.
    auto tryAt = [&](float x, float y) {
        clamp(&x, &y);
        const int64_t handle = Instance_PlaceMeetingHandle(self, x, y, target);
        if (handle == -1) {
            self->SetPosition(x, y);
            return true;
        }
        note(handle);
        return false;
    };
    for (int32_t t = 0; t < m.iterations && remaining > 0; ++t) {
        const float s = step > remaining ? remaining : step;
        const float x = self->x, y = self->y;
        if (tryAt(x + s * ux, y + s * uy)) {
            remaining -= s;
            continue;
        }
        bool moved = false;
        for (int32_t a = 1; !moved && a < m.iterations + 1 - t; ++a) {
            const float fa = float(a);
            if (!offset) {
                moved = tryAt(x + c * s * (ux + fa * uy), y + c * s * (uy - fa * ux)) ||
                        tryAt(x + c * s * (ux - fa * uy), y + c * s * (uy + fa * ux));
            } else {
                moved = tryAt(x + c * s * (ux + fa * ox), y + c * s * (uy + fa * oy));
            }
            if (moved) remaining -= fa * s;
        }
        if (!moved) break;
    }
    return met;
}
