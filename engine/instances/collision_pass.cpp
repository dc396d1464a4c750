// The three collision trees as the instances use them: the tree update of a
// moved box, the collision-pass list, rebuilding the trees from the room,
// and the per-frame collision pass with the solid move-back.
//
// Invariants: the pass list is a ring through InstanceListLink with a
// sentinel; a link's owner is the sentinel exactly while it is on the ring.
// Events run only after every tree search of the pass has ended.
#include <algorithm>

#include "platform/profiler.h"
#include "graphics/sprites.h"
#include "instances/run_pending.h"
#include "script/game_header.h"
#include "instances/collision_tree.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/world.h"
#include "rooms/room.h"

namespace {

RTree* g_Trees[COLLISION_SPACE_COUNT] = {nullptr, nullptr, nullptr};
InstanceListLink g_PassList;
uint32_t g_PassStamp = 0;
bool g_RollbackRunning = false;

struct CollisionPair {
    CInstance* first;
    CInstance* second;
};
std::vector<CollisionPair> g_Pairs;

void Unlink(InstanceListLink& link)
{
    if (link.owner == nullptr) return;
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.next = link.prev = &link;
    link.owner = nullptr;
}

void LinkFront(InstanceListLink& head, InstanceListLink& link, CInstance* instance)
{
    Unlink(link);
    link.instance = instance;
    link.owner = &head;
    link.next = head.next;
    link.prev = &head;
    head.next->prev = &link;
    head.next = &link;
}

void EmptyList(InstanceListLink& head)
{
    while (head.next != &head) Unlink(*head.next);
}

bool TakesPart(const CObjectDef* object) { return (object->flags & OBJECTDEF_COLLIDES) != 0; }

bool Qualifies(const CInstance* i)
{
    if (i->object == nullptr || (i->object->flags & OBJECTDEF_COLLISION_TRACKED) == 0) return false;
    if (!CollisionTreeMode && !TakesPart(i->object) && (i->instanceFlags & INSTANCE_SOLID) == 0) return false;
    return !(g_RollbackRunning && (i->instanceFlags & INSTANCE_ROLLBACK_MANAGED) != 0);
}

RTreeRect Normalised(float l, float t, float r, float b)
{
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

void DeleteTrees()
{
    for (RTree*& t : g_Trees) {
        delete t;
        t = nullptr;
    }
}

void MakeTrees()
{
    for (RTree*& t : g_Trees) t = new RTree();
}

bool Legacy() { return g_GameOptions.Flag(kOptCollisionCompat); }

void MoveBack(CInstance* i)
{
    i->SetPosition(i->xPrevious, i->yPrevious);
    if (i->pathTimeline != nullptr) i->pathTimeline->pathPosition = i->pathTimeline->pathPositionPrevious;
}

bool Solid(const CInstance* i) { return (i->instanceFlags & INSTANCE_SOLID) != 0; }
bool Deactivated(const CInstance* i) { return (i->instanceFlags & INSTANCE_DEACTIVATED) != 0; }

// Whether two objects raise Collision events with each other, remembered for
// the searches of one pass (no event runs, so no event map changes, until
// they have all ended). Direct-mapped; a pass number tells stale slots.
class PairEventMemo {
public:
    void NewPass() { ++m_pass; }
    bool Either(const CObjectDef* a, int32_t aIndex, const CObjectDef* b, int32_t bIndex)
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(a) * 31u + reinterpret_cast<uintptr_t>(b);
        Slot& slot = m_slots[(key >> 4) & (kSlots - 1)];
        if (slot.pass == m_pass && slot.a == a && slot.b == b && slot.aIndex == aIndex && slot.bIndex == bIndex)
            return slot.answer;
        slot = {a,      b,      aIndex,
                bIndex, m_pass, a->HasEvent(EVENT_COLLISION, bIndex) || b->HasEvent(EVENT_COLLISION, aIndex)};
        return slot.answer;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Slot {
        const CObjectDef* a = nullptr;
        const CObjectDef* b = nullptr;
        int32_t aIndex = 0, bIndex = 0;
        uint64_t pass = 0;
        bool answer = false;
    };
    Slot m_slots[kSlots];
    uint64_t m_pass = 0;
};
PairEventMemo g_PairEvents;

// One found instance of the tester's search: true goes on.
inline bool CollectPair(CInstance* a, CInstance* found)
{
    if (found == a || found->lastPassStamp == int32_t(g_PassStamp)) return true;
    if (a->object == nullptr || found->object == nullptr) return true;
    if (g_PairEvents.Either(a->object, a->objectIndex, found->object, found->objectIndex))
        g_Pairs.push_back({a, found});
    return true;
}

void HandlePair(const CollisionPair& pair)
{
    CInstance* p = pair.first;
    CInstance* q = pair.second;
    if (Deactivated(p) || Deactivated(q) || !p->CollisionInstance(q, false)) return;
    q->QueueForCollision();
    if (Solid(p) || Solid(q)) {
        MoveBack(p);
        MoveBack(q);
    }
    Perform_Event(p, q, EVENT_COLLISION, q->objectIndex);
    Perform_Event(q, p, EVENT_COLLISION, p->objectIndex);
    if (!Legacy() || !(Solid(p) || Solid(q))) return;
    p->AdvancePath();
    q->AdvancePath();
    p->SetPosition(p->x + p->hspeed, p->y + p->vspeed);
    q->SetPosition(q->x + q->hspeed, q->y + q->vspeed);
    // Boxes refreshed: both just moved, a stale box would always meet again.
    if (!Deactivated(p) && !Deactivated(q) && p->CollisionInstance(q, true)) {
        MoveBack(p);
        MoveBack(q);
    }
}

} // namespace

// ---- Spaces and trees ------------------------------------------------------------------

RTree* Collision_GetTree(int32_t space)
{
    RTree*& t = g_Trees[space];
    if (t == nullptr) t = new RTree();
    return t;
}

int32_t Collision_SpaceOfInstance(const CInstance* instance)
{
    if ((instance->instanceFlags & INSTANCE_UI_LAYER_GUI) != 0) return 2;
    return (instance->instanceFlags & INSTANCE_UI_LAYER) != 0 ? 1 : 0;
}

int32_t Collision_SpaceOf(CInstance* self)
{
    CInstance* i = AsInstance(self);
    return i != nullptr ? Collision_SpaceOfInstance(i) : 0;
}

bool Collision_SpaceMatches(CInstance* self, int32_t space)
{
    return space == COLLISION_SPACE_ANY || space == Collision_SpaceOf(self);
}

RTreeRect Collision_RectOf(const CInstance* i)
{
    return Normalised(i->bboxLeft, i->bboxTop, i->bboxRight, i->bboxBottom);
}

void Collision_ResetTrees()
{
    DeleteTrees();
    MakeTrees();
    EmptyList(g_PassList);
    for (CInstance* moved : g_RunPending.collisionUpdates) moved->movedQueued = false;
    g_RunPending.collisionUpdates.clear();
}

void Collision_DestroyTrees() { DeleteTrees(); }

void Collision_ClearTrees() { Collision_ResetTrees(); }

void Collision_SetRollbackRunning(bool running)
{
    if (running == g_RollbackRunning) return;
    g_RollbackRunning = running;
    Collision_RebuildTrees(true);
}

uint32_t Collision_PassStamp() { return g_PassStamp; }

std::vector<CInstance*> Collision_PassListSnapshot()
{
    std::vector<CInstance*> out;
    for (InstanceListLink* l = g_PassList.next; l != &g_PassList; l = l->next) out.push_back(l->instance);
    return out;
}

void Collision_FlushMoved()
{
    // Walked by index: a recomputed box may queue nothing new, but stay safe.
    std::vector<CInstance*>& moved = g_RunPending.collisionUpdates;
    for (size_t k = 0; k < moved.size(); ++k) {
        CInstance* i = moved[k];
        i->movedQueued = false;
        if (i->IsLive()) i->ComputeBoundingBox(true);
    }
    moved.clear();
}

void Collision_RebuildTrees(bool clearObjectFlags)
{
    DeleteTrees();
    MakeTrees();
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    if (clearObjectFlags)
        for (int32_t k = 0; k < Object_Count(); ++k)
            if (CObjectDef* d = Object_FindByIndex(k)) d->flags &= ~OBJECTDEF_COLLISION_QUERIED;
    uint32_t exclusion =
        INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_IN_COLLISION_TREE | INSTANCE_DEFERRED_DESTROY;
    if (g_RollbackRunning) exclusion |= INSTANCE_ROLLBACK_MANAGED;
    for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
        i->instanceFlags = (i->instanceFlags & ~INSTANCE_IN_COLLISION_TREE) | INSTANCE_BBOX_DIRTY;
        if (i->object == nullptr) continue;
        if (TakesPart(i->object) || Solid(i)) i->MarkMoved();
        if ((i->instanceFlags & exclusion) == 0 && (i->object->flags & OBJECTDEF_COLLISION_TRACKED) != 0)
            i->ComputeBoundingBox(true);
    }
    for (CInstance* i = room->deactivated.first; i != nullptr; i = i->roomNext)
        i->instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
}

void Collision_Pass()
{
    Profiler::Push(6, 5);
    g_Pairs.clear();
    Collision_FlushMoved();
    g_PairEvents.NewPass();
    std::vector<CInstance*> setAside;
    while (g_PassList.next != &g_PassList) {
        InstanceListLink& link = *g_PassList.next;
        CInstance* a = link.instance;
        if (!a->IsLive()) {
            Unlink(link);
            continue;
        }
        RTree* tree = Collision_GetTree(Collision_SpaceOfInstance(a));
        const RTreeRect r = Collision_RectOf(a);
        tree->SearchEach(
            r, [a](CInstance* found) { return CollectPair(a, found); },
            [](CInstance* found) { __builtin_prefetch(&found->lastPassStamp); });
        Unlink(link);
        // A skeleton mask's box changes as it animates, even standing still.
        if (a->skeletonState != nullptr) {
            const CSprite* mask = a->MaskSprite();
            if (mask != nullptr && mask->frameCount > 1) setAside.push_back(a);
        }
        a->lastPassStamp = int32_t(g_PassStamp);
    }
    ++g_PassStamp;
    EmptyList(g_PassList);
    for (CInstance* a : setAside) LinkFront(g_PassList, a->collisionLink, a);
    // Indexed: nothing below appends, but events may run arbitrary code.
    for (size_t k = 0; k < g_Pairs.size(); ++k) HandlePair(g_Pairs[k]);
    Profiler::Pop();
}

// ---- Instance side ---------------------------------------------------------------------

void CInstance::QueueForCollision()
{
    if (object != nullptr && (object->flags & OBJECTDEF_HAS_COLLISION_EVENTS) != 0)
        LinkFront(g_PassList, collisionLink, this);
}

void CInstance::RefreshCollision()
{
    ComputeBoundingBox(true);
    QueueForCollision();
}

void CInstance::UpdateCollisionTree(float prevLeft, float prevTop, float prevRight, float prevBottom)
{
    const bool inTree = (instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0;
    if ((!inTree && !IsLive()) || object == nullptr) return;
    RTree* tree = Collision_GetTree(Collision_SpaceOfInstance(this));
    if (tree->busy || !Qualifies(this)) return;
    if (inTree) tree->RemoveInstance(Normalised(prevLeft, prevTop, prevRight, prevBottom), this);
    tree->InsertInstance(Collision_RectOf(this), this);
    instanceFlags |= INSTANCE_IN_COLLISION_TREE;
}

void CInstance::RemoveFromCollision()
{
    if ((instanceFlags & INSTANCE_IN_COLLISION_TREE) != 0) {
        Collision_GetTree(Collision_SpaceOfInstance(this))->RemoveInstance(Collision_RectOf(this), this);
        instanceFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
    if (movedQueued) {
        Run_RemovePendingInstance(g_RunPending.collisionUpdates, this);
        movedQueued = false;
    }
    Unlink(collisionLink);
}
