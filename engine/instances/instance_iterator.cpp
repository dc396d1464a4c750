// The walk over the instances an instance target names. For an object index
// it runs through phases: the object's all-instances list, the pending object
// changes, the instances activated this stage that still sit in the
// deactivated list and, on request, the room's deactivated list; the three
// later phases test each instance against the object and its descendants.
#include "instances/instance.h"
#include "rooms/room.h"

namespace {

bool Matches(const CInstance* instance, int32_t target)
{
    return instance->object != nullptr && instance->object->DescendsFrom(target);
}

} // namespace

void CInstanceIterator::Init(CInstanceIterator* it, int32_t target, DVObjectBase* self, DVObjectBase* other,
                             uint32_t flags)
{
    *it = CInstanceIterator{};
    it->target = target;
    it->includeDeactivated = flags != 0;
    if (target == -1) {
        it->single = self;
    } else if (target == -2) {
        it->single = other;
    } else if (target == -3) {
        it->phase = PHASE_ROOM;
        it->roomPosition = RoomInstanceList != nullptr ? RoomInstanceList->first : nullptr;
    } else if (target == -5) {
        it->single = g_GlobalObject;
    } else if (target < INSTANCE_ID_FIRST) {
        it->object = Object_FindByIndex(target);
        if (it->object == nullptr) {
            it->phase = PHASE_DONE;
            return;
        }
        it->phase = PHASE_OBJECT_LIST;
        it->node = it->object->instancesFirst;
        if (it->node == nullptr || it->node->instance == nullptr) it->phase = PHASE_CHANGED;
    } else {
        it->single = Instance_FindById(target);
    }
}

DVObjectBase* CInstanceIterator::Current(CInstanceIterator* it)
{
    switch (it->phase) {
    case PHASE_SINGLE: return it->single;
    case PHASE_ROOM: return it->roomPosition;
    case PHASE_OBJECT_LIST: return it->node != nullptr ? it->node->instance : nullptr;
    default: break;
    }
    if (it->phase == PHASE_CHANGED) {
        const std::vector<CInstance*>& changed = PendingInstanceLists.changed;
        for (; size_t(it->index) < changed.size(); ++it->index)
            if (Matches(changed[size_t(it->index)], it->target)) return changed[size_t(it->index)];
        it->index = 0;
        it->phase = PHASE_ACTIVATED;
    }
    if (it->phase == PHASE_ACTIVATED) {
        const std::vector<CInstance*>& activation = PendingInstanceLists.activation;
        for (; size_t(it->index) < activation.size(); ++it->index) {
            CInstance* i = activation[size_t(it->index)];
            if (Matches(i, it->target) && (i->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0) return i;
        }
        it->index = 0;
        it->phase = PHASE_DEACTIVATED;
    }
    if (it->phase != PHASE_DEACTIVATED) return nullptr;
    CRoom* room = g_CurrentRoom;
    if (!it->includeDeactivated || room == nullptr) {
        it->phase = PHASE_DONE;
        return nullptr;
    }
    // Index 0: the walk of the deactivated list has not started yet.
    if (it->index == 0) {
        it->deactivatedPosition = room->deactivated.first;
        it->index = 1;
    }
    while (it->deactivatedPosition != nullptr && !Matches(it->deactivatedPosition, it->target))
        it->deactivatedPosition = it->deactivatedPosition->roomNext;
    return it->deactivatedPosition;
}

void CInstanceIterator::Next(CInstanceIterator* it)
{
    switch (it->phase) {
    case PHASE_SINGLE: it->single = nullptr; break;
    case PHASE_ROOM:
        if (it->roomPosition != nullptr) it->roomPosition = it->roomPosition->roomNext;
        break;
    case PHASE_OBJECT_LIST:
        it->node = it->node != nullptr ? it->node->next : nullptr;
        if (it->node == nullptr || it->node->instance == nullptr) {
            it->phase = PHASE_CHANGED;
            it->index = 0;
        }
        break;
    case PHASE_CHANGED:
        if (size_t(it->index) >= PendingInstanceLists.changed.size()) {
            it->phase = PHASE_ACTIVATED;
            it->index = 0;
        } else {
            ++it->index;
        }
        break;
    case PHASE_ACTIVATED:
        if (size_t(it->index) >= PendingInstanceLists.activation.size()) {
            it->phase = PHASE_DEACTIVATED;
            it->index = 0;
        } else {
            ++it->index;
        }
        break;
    case PHASE_DEACTIVATED:
        if (it->deactivatedPosition != nullptr) it->deactivatedPosition = it->deactivatedPosition->roomNext;
        break;
    default: break;
    }
}
