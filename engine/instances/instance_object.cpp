// An instance as a collected object: its teardown, what it keeps alive, and
// the motion helpers of the update's motion stage.
#include <cmath>

#include "instances/run_pending.h"
#include "instances/instance.h"
#include "instances/physics.h"
#include "script/gc.h"

float Instance_DefaultDepth = 0;

namespace {

// Leaves every engine table, once: the collector clears weak references on the
// main thread and deletes the instance later on its own thread, where the
// engine's tables must not be touched again.
void Teardown(CInstance* instance)
{
    if (instance->tornDown) return;
    instance->tornDown = true;
    Instance_Unregister(instance);
    if (CPhysicsObject* physics = instance->physicsObject) {
        CPhysicsObject::DestroyBody(physics);
        delete physics;
        instance->physicsObject = nullptr;
    }
    delete instance->pathTimeline;
    instance->pathTimeline = nullptr;
    instance->RemoveFromCollision();
    if (g_RunPending.depthChanged.erase(instance) != 0) --g_RunPending.depthChangeCount;
    if (instance->object != nullptr) CObjectDef::RemoveInstance(instance->object, instance);
    instance->object = nullptr;
    // A deferred change leaves the instance in the old object's lists until applied.
    if (instance->objectBeforeChange != nullptr) CObjectDef::RemoveInstance(instance->objectBeforeChange, instance);
    instance->objectBeforeChange = nullptr;
    // Skeleton states have no owner in this build yet: the pointers only ever hold null.
    instance->skeletonAnimation = nullptr;
    instance->skeletonState = nullptr;
}

} // namespace

CInstance::~CInstance()
{
    Teardown(this);
    sequenceInstance = nullptr;
    GC_UnregisterObject(this);
    // Weak references must not keep pointing at a freed instance.
    DVObjectBase::ClearWeakRefs();
}

bool CInstance::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    if (sequenceInstance != nullptr) GC_QueueObject(sequenceInstance, false);
    return true;
}

void CInstance::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void CInstance::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void CInstance::ClearWeakRefs()
{
    Teardown(this);
    DVObjectBase::ClearWeakRefs();
}

void CInstance::ApplyFrictionAndGravity()
{
    if (friction != 0.0f) {
        const float s = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && s < 0) || (speed < 0 && s > 0)) {
            speed = 0;
            ComputeHVSpeed();
        } else if (speed != 0 && s != speed) {
            speed = s;
            ComputeHVSpeed();
        }
    }
    if (gravity != 0.0f) {
        const float d = gravityDirection * kDegreesToRadians;
        hspeed += std::cos(d) * gravity;
        vspeed -= std::sin(d) * gravity;
        ComputeDirectionSpeed();
    }
}

void CInstance::AddMotion(float directionDegrees, float addedSpeed)
{
    const float d = directionDegrees * kDegreesToRadians;
    hspeed += std::cos(d) * addedSpeed;
    vspeed -= std::sin(d) * addedSpeed;
    ComputeDirectionSpeed();
}

float CInstance_GetDepthOrDefault(DVObjectBase* object)
{
    CInstance* instance = AsInstance(object);
    return instance != nullptr ? instance->depth : Instance_DefaultDepth;
}

namespace {

// Takes an entry out of its chain and frees it.
void TakeOut(InstanceIdBucket& bucket, InstanceIdEntry* e)
{
    (e->prev ? e->prev->next : bucket.first) = e->next;
    (e->next ? e->next->prev : bucket.last) = e->prev;
    --InstanceIdMap.count;
    delete e;
}

InstanceIdEntry* FiledUnder(int32_t id, InstanceIdBucket** bucket)
{
    *bucket = &InstanceIdMap.buckets[id & InstanceIdMap.mask];
    for (InstanceIdEntry* e = (*bucket)->first; e; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

} // namespace

void InstanceMap_DeleteAll()
{
    if (InstanceIdMap.buckets == nullptr) return;
    const int32_t buckets = InstanceIdMap.mask + 1;
    bool stopped = false;
    for (int32_t b = 0; b < buckets && !stopped; ++b) {
        InstanceIdEntry* e = InstanceIdMap.buckets[b].first;
        while (e != nullptr) {
            if (e->instance == nullptr) {
                stopped = true;
                break;
            }
            const int32_t id = e->instance->id;
            e = e->next;
            InstanceIdBucket* bucket;
            if (InstanceIdEntry* filed = FiledUnder(id, &bucket)) {
                CInstance* instance = filed->instance;
                if (filed == e) e = e->next;
                TakeOut(*bucket, filed);
                delete instance;
            }
        }
    }
    for (int32_t b = buckets - 1; b >= 0; --b) {
        InstanceIdBucket& bucket = InstanceIdMap.buckets[b];
        while (InstanceIdEntry* e = bucket.first) {
            CInstance* instance = e->instance;
            TakeOut(bucket, e);
            delete instance;
        }
    }
}
