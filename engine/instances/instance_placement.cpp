// What an instance would meet at another position, by walking the room's
// active list: the least placement tests the movement builtins need. Self
// really moves to the spot for the test and is put back; nothing else of it
// changes.
#include <cstdint>

#include "host/room_switch.h"
#include "instances/collision_tree.h"
#include "instances/instance.h"
#include "rooms/room.h"
#include "script/errors.h"

namespace {

bool MatchesTarget(const CInstance* candidate, int32_t target)
{
    if (target == -3) return true;
    if (target >= INSTANCE_ID_FIRST) return candidate->id == target;
    return candidate->DescendsFrom(target);
}

// Whether self at (x, y) collides with a live instance of its space that
// passes the filter; self is put back afterwards.
template <typename Filter> bool MeetsAt(CInstance* self, float atX, float atY, Filter&& accept)
{
    const float oldX = self->x, oldY = self->y;
    self->SetPosition(atX, atY);
    const int32_t space = Collision_SpaceOfInstance(self);
    bool met = false;
    for (CInstance* i = g_CurrentRoom->active.first; i != nullptr && !met; i = i->roomNext) {
        if (i == self || !i->IsLive() || Collision_SpaceOfInstance(i) != space || !accept(i)) continue;
        met = i->CollisionInstance(self, true);
    }
    self->SetPosition(oldX, oldY);
    return met;
}

} // namespace

bool CInstance::PlaceFree(float atX, float atY)
{
    if (kind != OBJECT_KIND_INSTANCE) {
        Code_RaiseError("current self is not an instance");
        return true;
    }
    if (g_CurrentRoom == nullptr) return true;
    return !MeetsAt(this, atX, atY, [](const CInstance* i) { return (i->instanceFlags & INSTANCE_SOLID) != 0; });
}

bool CInstance::PlaceEmpty(float atX, float atY, int32_t target)
{
    if (kind != OBJECT_KIND_INSTANCE) {
        Code_RaiseError("current self is not an instance");
        return true;
    }
    if (g_CurrentRoom == nullptr) return true;
    return !MeetsAt(this, atX, atY, [target](const CInstance* i) { return MatchesTarget(i, target); });
}
