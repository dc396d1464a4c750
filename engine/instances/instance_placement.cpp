// Whether an instance would meet others if it stood somewhere else: the
// placement tests the step planners use. The instance really moves to the
// spot for the test and is put back.
//
// Invariants: only live instances of the caller's collision space are met,
// never the caller itself; the caller's position is the same afterwards.
#include "host/room_switch.h"
#include "instances/collision_tree.h"
#include "instances/instance.h"
#include "rooms/room.h"

namespace {

// The first instance of the target (-3 every instance) met at (x, y), solid ones only when asked.
CInstance* FirstMet(CInstance* self, float x, float y, int32_t target, bool solidOnly)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return nullptr;
    const float oldX = self->x, oldY = self->y;
    self->SetPosition(x, y);
    const int32_t space = Collision_SpaceOfInstance(self);
    auto meets = [&](CInstance* i) {
        return i != nullptr && i != self && i->IsLive() && Collision_SpaceOfInstance(i) == space &&
               (!solidOnly || (i->instanceFlags & INSTANCE_SOLID) != 0) && i->CollisionInstance(self, true);
    };
    CInstance* found = nullptr;
    if (target == -3) {
        for (CInstance* i = room->active.first; i != nullptr && found == nullptr; i = i->roomNext)
            if (meets(i)) found = i;
    } else if (target >= INSTANCE_ID_FIRST) {
        CInstance* i = Instance_FindById(target);
        if (meets(i)) found = i;
    } else if (CObjectDef* d = Object_FindByIndex(target)) {
        for (CObjectInstanceNode* n = d->instancesFirst; n != nullptr && n->instance != nullptr && found == nullptr;
             n = n->next)
            if (meets(n->instance)) found = n->instance;
    }
    self->SetPosition(oldX, oldY);
    return found;
}

} // namespace

bool CInstance::PlaceFree(float atX, float atY) { return FirstMet(this, atX, atY, -3, true) == nullptr; }

bool CInstance::PlaceEmpty(float atX, float atY, int32_t target)
{
    return FirstMet(this, atX, atY, target, false) == nullptr;
}

bool CInstance::PlaceMeeting(float atX, float atY, int32_t target)
{
    return FirstMet(this, atX, atY, target, false) != nullptr;
}
