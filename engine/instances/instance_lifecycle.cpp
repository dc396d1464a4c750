// An instance's life between construction and teardown: change of object (at
// once or deferred), copies, activation with its pending set, and the
// pending-instance work that brings the room and object lists up to date
// after each stage.
#include <algorithm>

#include "instances/instance.h"
#include "instances/physics.h"
#include "instances/world.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/memory.h"
#include "script/struct_builtins.h"

namespace {

inline void SetBit(CInstance* instance, uint32_t bit, bool on)
{
    instance->instanceFlags = on ? instance->instanceFlags | bit : instance->instanceFlags & ~bit;
}

void AddOnce(std::vector<CInstance*>& list, CInstance* instance)
{
    if (std::find(list.begin(), list.end(), instance) == list.end()) list.push_back(instance);
}

void MarkCollectionsStale()
{
    g_InstanceCollectionsStale.active = true;
    g_InstanceCollectionsStale.deactivated = true;
}

// Solid from the object: a solid instance enters collision; one that is not
// leaves it unless something still asks for its tree entry.
void ApplySolid(CInstance* instance, const CObjectDef* object)
{
    if ((object->flags & OBJECTDEF_SOLID) != 0) {
        instance->instanceFlags |= INSTANCE_SOLID | INSTANCE_BBOX_DIRTY;
        instance->MarkMoved();
        return;
    }
    instance->instanceFlags &= ~INSTANCE_SOLID;
    if (!CollisionTreeMode && (object->flags & OBJECTDEF_COLLIDES) == 0) instance->RemoveFromCollision();
}

void ApplyVisibleAndPersistent(CInstance* instance, const CObjectDef* object)
{
    SetBit(instance, INSTANCE_VISIBLE, (object->flags & OBJECTDEF_VISIBLE) != 0);
    SetBit(instance, INSTANCE_PERSISTENT, (object->flags & OBJECTDEF_PERSISTENT) != 0);
}

} // namespace

void CInstance::SetObjectIndex(int32_t index, bool addToObjectLists)
{
    objectIndex = index == -1 ? 0 : index;
    if (object != nullptr) {
        CObjectDef::RemoveInstance(object, this);
        object = nullptr;
    }
    CObjectDef* d = Object_FindByIndex(index);
    if (d == nullptr) return;
    object = d;
    if (addToObjectLists) d->AddInstance(this);
    maskIndex = d->maskIndex;
    depth = float(d->depth);
    ApplySolid(this, d);
    ApplyVisibleAndPersistent(this, d);
    SetSprite(d->spriteIndex);
    SetBit(this, INSTANCE_ROLLBACK_MANAGED, (d->flags & OBJECTDEF_ROLLBACK_MANAGED) != 0);
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    MarkMoved();
}

void CInstance::ChangeObjectDeferred(int32_t index)
{
    AddOnce(PendingInstanceLists.changed, this);
    instanceFlags |= INSTANCE_OBJECT_CHANGED;
    objectIndex = index;
    if (objectBeforeChange == nullptr) objectBeforeChange = object;
    CObjectDef* d = Object_FindByIndex(index);
    if (d == nullptr) {
        object = nullptr;
        return;
    }
    object = d;
    maskIndex = d->maskIndex;
    ApplySolid(this, d);
    ApplyVisibleAndPersistent(this, d);
    SetSprite(d->spriteIndex);
    if (physicsObject != nullptr) {
        CPhysicsObject::DestroyBody(physicsObject);
        delete physicsObject;
        physicsObject = nullptr;
    }
    if (d->usesPhysics) CreatePhysicsBody(g_CurrentRoom);
    instanceFlags |= INSTANCE_BBOX_DIRTY;
    MarkMoved();
}

void CInstance::ApplyObjectChange()
{
    if (objectBeforeChange != nullptr) {
        CObjectDef::RemoveInstance(objectBeforeChange, this);
        objectBeforeChange = nullptr;
    }
    if (object != nullptr) object->AddInstance(this);
}

void CInstance::CopyFrom(const CInstance* source, bool addToObjectLists)
{
    if (object != nullptr) CObjectDef::RemoveInstance(object, this);
    object = nullptr;
    lastFrameCount = -1;

    id = source->id;
    spriteIndex = source->spriteIndex;
    sequenceSpritePosition = source->sequenceSpritePosition;
    placementFrame = source->placementFrame;
    sequenceSpriteSpeed = source->sequenceSpriteSpeed;
    imageIndex = source->imageIndex;
    imageSpeed = source->imageSpeed;
    imageWrapCarry = source->imageWrapCarry;
    imageXScale = source->imageXScale;
    imageYScale = source->imageYScale;
    imageAngle = source->imageAngle;
    imageAlpha = source->imageAlpha;
    imageBlend = source->imageBlend;
    maskIndex = source->maskIndex;
    depth = source->depth;
    x = source->x, y = source->y, xStart = source->xStart, yStart = source->yStart;
    xPrevious = source->xPrevious, yPrevious = source->yPrevious;
    direction = source->direction, speed = source->speed, friction = source->friction;
    gravityDirection = source->gravityDirection, gravity = source->gravity;
    hspeed = source->hspeed, vspeed = source->vspeed;

    if ((source->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) {
        instanceFlags |= INSTANCE_BBOX_DIRTY;
        MarkMoved();
    } else {
        instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    }
    bboxLeft = source->bboxLeft, bboxTop = source->bboxTop;
    bboxRight = source->bboxRight, bboxBottom = source->bboxBottom;

    objectIndex = source->objectIndex;
    object = source->object;
    if (addToObjectLists && object != nullptr) object->AddInstance(this);
    std::copy(std::begin(source->alarms), std::end(source->alarms), std::begin(alarms));

    if (source->members != nullptr) {
        ReleaseMembers(false);
        Variable_CloneAllMembers(this, const_cast<CInstance*>(source), 1, RValuePool_AllocSlot);
    }
    instanceFlags = source->instanceFlags;

    if (const PathTimelineState* from = source->pathTimeline) {
        PathTimelineState* to = PathState();
        to->pathIndex = from->pathIndex;
        SetPathPosition(from->pathPosition);
        to->pathSpeed = from->pathSpeed;
        to->pathScale = from->pathScale;
        to->pathOrientation = from->pathOrientation;
        to->pathEndAction = from->pathEndAction;
        SetPathPositionPrevious(from->pathPositionPrevious);
        to->timelineIndex = from->timelineIndex;
        to->timelinePositionPrevious = from->timelinePositionPrevious;
        to->timelinePosition = from->timelinePosition;
        to->timelineSpeed = from->timelineSpeed;
        to->pathStartX = to->pathStartY = 0;
    }
    creationCode = source->creationCode;
    preCreationCode = source->preCreationCode;
    // Skeleton animations are not made in this build: there is nothing to copy.
    layerId = source->layerId;
}

void CInstance::CopyVariables(const CInstance* source, bool keepOwnMap)
{
    if (source->members == nullptr) return;
    if (!keepOwnMap || members == nullptr) ReleaseMembers(false);
    Variable_CloneAllMembers(this, const_cast<CInstance*>(source), 1, RValuePool_AllocSlot);
}

// ---- Activation ------------------------------------------------------------------------

void CInstance::Activate()
{
    const uint32_t before = instanceFlags;
    if ((instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0) AddOnce(PendingInstanceLists.activation, this);
    if ((instanceFlags & INSTANCE_DEACTIVATED) != 0) MarkMoved();
    instanceFlags &= ~INSTANCE_DEACTIVATED;
    if (instanceFlags != before) MarkCollectionsStale();
}

void CInstance::Deactivate()
{
    const uint32_t before = instanceFlags;
    if ((instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) == 0) AddOnce(PendingInstanceLists.activation, this);
    instanceFlags |= INSTANCE_DEACTIVATED;
    if (instanceFlags != before) MarkCollectionsStale();
}

void CInstance::SetDeactivated(bool deactivated)
{
    const uint32_t before = instanceFlags;
    if (!deactivated && (instanceFlags & INSTANCE_DEACTIVATED) != 0) MarkMoved();
    SetBit(this, INSTANCE_DEACTIVATED, deactivated);
    if (instanceFlags != before) MarkCollectionsStale();
}

void Instances_UpdateActiveLists(RoomInstanceListState* active, RoomInstanceListState* deactivated, CRoom* room)
{
    // Both walks stop at the list's end as it was, so an instance moves once.
    CInstance* const lastDeactivated = deactivated->last;
    for (CInstance *i = deactivated->first, *next; i != nullptr; i = next) {
        next = i == lastDeactivated ? nullptr : i->roomNext;
        if ((i->instanceFlags & INSTANCE_DEACTIVATED) != 0) continue;
        RoomInstanceList_Remove(deactivated, i);
        RoomInstanceList_Append(active, i);
        i->instanceFlags &= ~INSTANCE_IN_DEACTIVATED_LIST;
        if (i->object != nullptr) i->object->AddInstance(i);
        Layer_ResortInstanceElement(room, i);
    }
    CInstance* const lastActive = active->last;
    for (CInstance *i = active->first, *next; i != nullptr; i = next) {
        next = i == lastActive ? nullptr : i->roomNext;
        if ((i->instanceFlags & INSTANCE_DEACTIVATED) == 0) continue;
        RoomInstanceList_Remove(active, i);
        RoomInstanceList_Append(deactivated, i);
        i->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
        CObjectDef::RemoveInstance(i->object, i);
        Layer_ResortInstanceElement(room, i);
    }
}

void Instances_ApplyPendingChanges(CRoom* room)
{
    PendingInstanceListsState& pending = PendingInstanceLists;
    if (!pending.activation.empty()) {
        if (room != nullptr) Instances_UpdateActiveLists(&room->active, &room->deactivated, room);
        pending.activation.clear();
    }
    // Walked by index: nothing here adds to the list, but stay safe if it did.
    for (size_t k = 0; k < pending.changed.size(); ++k) {
        CInstance* i = pending.changed[k];
        i->ApplyObjectChange();
        i->instanceFlags &= ~INSTANCE_OBJECT_CHANGED;
    }
    pending.changed.clear();
}

void CInstance::UnlinkFromWorld()
{
    Instance_Unregister(this);
    RemoveFromCollision();
    if (object != nullptr) CObjectDef::RemoveInstance(object, this);
    object = nullptr;
}
