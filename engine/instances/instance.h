// Instances as the script runtime sees them: the instance record, object
// definitions with their instance lists, the instance-id map, the current
// room's instance list and the instances still pending for the current step.
// Instance handling proper (creation, events, destruction) grows from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/object.h"

class CObjectDef;

// CInstance::flags
inline constexpr uint32_t INSTANCE_MARKED = 0x1;            // marked for deletion
inline constexpr uint32_t INSTANCE_DEACTIVATED = 0x2;
inline constexpr uint32_t INSTANCE_ACTIVE = 0x4;            // a with-statement takes it
inline constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8;         // bounding box to be recomputed
inline constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
inline constexpr uint32_t INSTANCE_CARRIED = 0x100;          // came with the room change
inline constexpr uint32_t INSTANCE_MANAGED_LAYER = 0x400;
inline constexpr uint32_t INSTANCE_NOT_PLACED = 0x8000;
inline constexpr uint32_t INSTANCE_OBJECT_CHANGED = 0x40000;
inline constexpr uint32_t INSTANCE_DEFERRED_DESTROY = 0x100000;
inline constexpr uint32_t INSTANCE_ROLLBACK_MANAGED = 0x200000;
inline constexpr uint32_t INSTANCE_UI_LAYER = 0x2000000;
inline constexpr uint32_t INSTANCE_UI_LAYER_GUI = 0x4000000;  // on a kind-4 UI layer

// CObjectDef::flags
inline constexpr uint32_t OBJECTDEF_ROLLBACK_MANAGED = 0x80;

// Instance ids start here; target numbers below it name object indices.
inline constexpr int32_t INSTANCE_ID_FIRST = 100000;

class CInstance : public DVObjectBase {
 public:
  int32_t id;
  uint32_t instanceFlags = INSTANCE_ACTIVE;  // apart from the object flags
  CObjectDef* object;
  CInstance* roomNext = nullptr;  // the next newer instance of the room
  void* physicsObject = nullptr;
  void* skeletonAnimation = nullptr;
  void* skeletonState = nullptr;
  DVObjectBase* sequenceInstance = nullptr;  // the owning sequence instance
  float direction = 0, speed = 0, friction = 0, gravityDirection = 270, gravity = 0, hspeed = 0, vspeed = 0;
  float depth = 0;
  // Links of the with-list (withList is &g_WithList while linked, else null).
  CInstance* withNext = nullptr;
  CInstance* withPrev = nullptr;
  struct WithListState* withList = nullptr;

  CInstance(int32_t instanceId, CObjectDef* objectDef, uint32_t sizeHint = 0);
  // Leaves the engine's tables, then the collector's.
  ~CInstance() override;

  bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
  void ClearWeakRefs() override;

  // The motion stage: friction slows towards 0 without reversing, then gravity.
  void ApplyFrictionAndGravity();
  // motion_add: adds a vector (degrees, speed) to the motion.
  void AddMotion(float directionDegrees, float addedSpeed);
  // hspeed and vspeed from direction and speed, and back.
  void ComputeHVSpeed();
  void ComputeDirectionSpeed();

  // Not marked for deletion, not deactivated, not pending destruction.
  bool IsLive() const { return (instanceFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY)) == 0; }
  // What a lookup by id accepts: a deactivated instance is still reachable.
  bool IsReachableById() const { return (instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) == 0; }
  // What a with-statement takes.
  bool IsActive() const { return (instanceFlags & INSTANCE_ACTIVE) != 0 && IsLive(); }
  // Whether the instance's object is `objectIndex` or descends from it.
  bool DescendsFrom(int32_t objectIndex) const;

  // Moves the instance to the tail of the with-list (unlinking it first).
  void LinkToWithList();
  // The same; answers whether the instance was already in the with-list.
  bool RelinkToWithList();
  void UnlinkFromWithList();
};

// The instances a with-statement is collecting, each taken once, in the
// order they were last found.
struct WithListState {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
};
extern WithListState g_WithList;
// Unlinks every instance.
void WithList_Clear();

// Script code passes structs and instances alike as CInstance*: both are
// objects, and only the instance kind is ever read as an instance.
inline DVObjectBase* AsObject(CInstance* p) { return p; }
inline CInstance* AsSelf(DVObjectBase* p) { return reinterpret_cast<CInstance*>(p); }
// The depth of an instance, or the current default depth for other objects.
float CInstance_GetDepthOrDefault(DVObjectBase* object);
// The default depth that CInstance_GetDepthOrDefault gives non-instances.
extern float Instance_DefaultDepth;
// Shut-down: deletes every instance the instance-id map still holds.
void InstanceMap_DeleteAll();

inline CInstance* AsInstance(DVObjectBase* p) {
  return p && p->kind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(p) : nullptr;
}

// A node of an object's instance list.
struct CObjectInstanceNode {
  CObjectInstanceNode* next;
  CObjectInstanceNode* prev;
  CInstance* instance;
};

class CObjectDef {
 public:
  const char* name = nullptr;
  CObjectDef* parent = nullptr;
  int32_t index = -1;
  // Its own and its descendants' instances, oldest first.
  CObjectInstanceNode* instancesFirst = nullptr;
  CObjectInstanceNode* instancesLast = nullptr;
  int32_t instanceCount = 0;
  uint32_t flags = 0;

  CObjectDef(const char* objectName, int32_t objectIndex, CObjectDef* parentDef = nullptr)
      : name(objectName), parent(parentDef), index(objectIndex) {}
  ~CObjectDef();

  // Files the instance under this object and every ancestor.
  void AddInstance(CInstance* instance);
  // Removes the instance from the lists of the object and each ancestor.
  static void RemoveInstance(CObjectDef* object, CInstance* instance);
  bool DescendsFrom(int32_t objectIndex) const;
};

// The instance-id map: every instance not yet freed, by id.
struct InstanceIdEntry {
  InstanceIdEntry* prev;
  InstanceIdEntry* next;
  int32_t id;
  CInstance* instance;
};
struct InstanceIdBucket {
  InstanceIdEntry* first;
  InstanceIdEntry* last;
};
struct InstanceIdMapState {
  InstanceIdBucket* buckets = nullptr;
  int32_t mask = 0;
  int32_t count = 0;
};
extern InstanceIdMapState InstanceIdMap;

// Enters an instance under its id (replacing one filed under the same id).
void Instance_Register(CInstance* instance);
// Removes an instance being torn down from the id map, the room's list and
// the pending lists.
void Instance_Unregister(CInstance* instance);
// The instance with that id, whatever its flags; negative ids give null.
CInstance* Instance_FindById(int32_t id);
// The highest instance id handed out so far.
extern int32_t Instance_HighestId;

// The current room's instances from oldest to newest; null between rooms.
struct RoomInstanceListState {
  CInstance* first = nullptr;
  CInstance* last = nullptr;
  int32_t count = 0;
};
extern RoomInstanceListState* RoomInstanceList;
void RoomInstanceList_Append(RoomInstanceListState* list, CInstance* instance);

// Instances whose object changed during the current step, and instances made
// during the current stage that are not yet in the room's lists.
struct PendingInstanceListsState {
  std::vector<CInstance*> changed;
  std::vector<CInstance*> created;
};
extern PendingInstanceListsState PendingInstanceLists;

// Object definitions by index (kept in the script runtime's object table).
CObjectDef* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// The object's name, "<undefined>" when unknown.
const char* Object_GetName(int32_t index);

// Iteration over the instances a target number names: -1 self, -2 other,
// -3 every instance of the room, an object index with its descendants'
// instances (then the pending lists), an instance id. Callers test the flags
// they care about.
struct CInstanceIterator {
  std::vector<DVObjectBase*> found;
  size_t position = 0;

  static void Init(CInstanceIterator* it, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t flags);
  static DVObjectBase* Current(CInstanceIterator* it) {
    return it->position < it->found.size() ? it->found[it->position] : nullptr;
  }
  static void Next(CInstanceIterator* it) { ++it->position; }
};
