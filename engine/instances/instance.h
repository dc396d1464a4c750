// Instances: the instance record with its flags, construction, change of
// object (at once or deferred to the end of the stage), copying, activation
// with its pending set, the instance-id map, the current room's instance list,
// the iterator over instance targets and the save record.
//
// Invariants: an instance sits in its object's lists exactly while it is in
// the room's active list and has an object (a deferred change keeps the old
// object's lists until the pending work runs); the pending object-change list
// and the pending activation set hold each instance at most once and lose it
// when it is torn down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "instances/object_def.h"
#include "script/instance_services.h"
#include "script/object.h"

struct CCode;
class IBuffer;

// Degrees to radians for the float fields of an instance.
inline constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// CInstance::flags (the ones the runtime tests are in script/instance_services.h)
inline constexpr uint32_t INSTANCE_BBOX_DIRTY = 0x8; // bounding box to be recomputed
inline constexpr uint32_t INSTANCE_VISIBLE = 0x10;
inline constexpr uint32_t INSTANCE_SOLID = 0x20;
inline constexpr uint32_t INSTANCE_PERSISTENT = 0x40;
inline constexpr uint32_t INSTANCE_DESTROYING = 0x80;
inline constexpr uint32_t INSTANCE_CARRIED = 0x100;       // came with the room change
inline constexpr uint32_t INSTANCE_PRECISE_BBOX = 0x200;  // per-pixel mask behind the box
inline constexpr uint32_t INSTANCE_MANAGED_LAYER = 0x400; // on a layer: the layer id is valid
inline constexpr uint32_t INSTANCE_TIMELINE_RUNNING = 0x800;
inline constexpr uint32_t INSTANCE_TIMELINE_LOOP = 0x1000;
inline constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
inline constexpr uint32_t INSTANCE_IDENTITY = 0x4000; // scale 1, angle 0, white, opaque
inline constexpr uint32_t INSTANCE_NOT_PLACED = 0x8000;
inline constexpr uint32_t INSTANCE_IN_COLLISION_TREE = 0x8000;
inline constexpr uint32_t INSTANCE_MADE_BY_SEQUENCE = 0x10000 | 0x20000 | 0x800000;
inline constexpr uint32_t INSTANCE_IN_SEQUENCE = 0x20000;
inline constexpr uint32_t INSTANCE_OBJECT_CHANGED = 0x40000;
inline constexpr uint32_t INSTANCE_IN_DEACTIVATED_LIST = 0x80000;
inline constexpr uint32_t INSTANCE_DEFERRED_DESTROY_EVENT = 0x400000;
inline constexpr uint32_t INSTANCE_DRAWN_BY_SEQUENCE = 0x1000000;
inline constexpr uint32_t INSTANCE_UI_LAYER = 0x2000000;
inline constexpr uint32_t INSTANCE_UI_LAYER_GUI = 0x4000000; // on a kind-4 UI layer

inline constexpr int32_t INSTANCE_ALARM_COUNT = 12;

class CPhysicsObject;
class CRoom;
class CSprite;

// Four corners of an instance's rotated box, or of any convex quad, in order
// around it.
struct OrientedBox {
    float x[4] = {0, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};

    // Separating axes: the normals of edges 0-1 and 1-2 of both boxes;
    // touching projections overlap.
    bool Overlaps(const OrientedBox& other) const;
    // The ellipse of radii rx, ry about (cx, cy), tested on this box's two normals.
    bool HitsEllipse(float cx, float cy, float rx, float ry) const;
    bool HitsSegment(float x1, float y1, float x2, float y2) const;
    // Inclusive of the edges.
    bool HitsPoint(float px, float py) const;
};

// An instance's path and time-line fields, made by the first setter that needs one.
struct PathTimelineState {
    int32_t pathIndex = -1;
    float pathPosition = 0;
    float pathPositionPrevious = 0;
    float pathSpeed = 0;
    float pathScale = 0;
    float pathOrientation = 0; // degrees
    int32_t pathEndAction = 0;
    float pathStartX = 0, pathStartY = 0;
    int32_t timelineIndex = -1;
    float timelinePositionPrevious = 0;
    float timelinePosition = 0;
    float timelineSpeed = 1.0f;
};

class CInstance;
struct RoomInstanceListState;

// A link of an intrusive list that the collision pass keeps; unlinked it
// points at itself.
struct InstanceListLink {
    InstanceListLink* next = this;
    InstanceListLink* prev = this;
    void* owner = nullptr;
    CInstance* instance = nullptr; // set when first linked
};

// The dispatch stamp: advanced at the start of each event stage; every
// instance records the one current when it was made.
int64_t Instance_DispatchStamp();
void Instance_AdvanceDispatchStamp();

class CInstance : public DVObjectBase {
public:
    int64_t createdStamp = 0; // the dispatch stamp when made
    CObjectDef* object = nullptr;
    CPhysicsObject* physicsObject = nullptr;
    void* skeletonAnimation = nullptr;
    void* skeletonState = nullptr;            // the mask's skeleton
    DVObjectBase* sequenceInstance = nullptr; // the owning sequence instance
    uint32_t instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
    int32_t id = 0;
    int32_t objectIndex = -1;
    int32_t spriteIndex = -1;
    float sequenceSpritePosition = 0;
    float placementFrame = 0;
    float sequenceSpriteSpeed = 1;
    float imageIndex = 0;
    float imageWrapCarry = 0; // frames added by wrap-around; cleared whenever imageIndex is written
    float imageSpeed = 1;
    float imageXScale = 1, imageYScale = 1, imageAngle = 0, imageAlpha = 1;
    uint32_t imageBlend = 0xFFFFFF;
    float x = 0, y = 0, xStart = 0, yStart = 0, xPrevious = 0, yPrevious = 0;
    float direction = 0, speed = 0, friction = 0, gravityDirection = 270, gravity = 0, hspeed = 0, vspeed = 0;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t alarms[INSTANCE_ALARM_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int64_t deferredDestroyFrame = -1;
    PathTimelineState* pathTimeline = nullptr;
    CCode* creationCode = nullptr;
    CCode* preCreationCode = nullptr;
    CObjectDef* objectBeforeChange = nullptr; // kept while a deferred change is pending
    int32_t layerId = -1;
    int32_t maskIndex = -1; // -1: the sprite is the mask
    int16_t reserved16 = 2;
    CInstance* roomNext = nullptr; // the next newer instance of the room's list
    CInstance* roomPrev = nullptr;
    RoomInstanceListState* roomList = nullptr; // the room list that holds it, null when none
    InstanceListLink collisionLink;
    InstanceListLink movedLink;
    // Links of the with-list (withList is &g_WithList while linked, else null).
    CInstance* withNext = nullptr;
    CInstance* withPrev = nullptr;
    struct WithListState* withList = nullptr;
    float depth = 0;
    float lastFrameCount = -1;  // the frame count the last GetImageIndex saw
    int32_t lastPassStamp = -1; // the collision pass in which it last tested
    int32_t reserved32 = -1;
    bool movedQueued = false; // waiting in the collision-update list
    bool tornDown = false;    // out of every engine table for good (set by the teardown)

    // An instance of that object at (x, y), entered in its object's lists when
    // asked; not in the id map nor in a room (the creating code does that).
    CInstance(float atX, float atY, int32_t instanceId, int32_t objectIndexValue, bool addToObjectLists);
    // A bare instance of the script runtime: the object pointer taken as given
    // (not entered in its lists), created and with an identity transform.
    CInstance(int32_t instanceId, CObjectDef* objectDef, uint32_t sizeHint = 0);
    // Leaves the engine's tables, then the collector's.
    ~CInstance() override;

    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
    void ClearWeakRefs() override;

    // Change of object at once: lists, mask, depth, solid, visible, persistent,
    // sprite and managed follow the new object. -1 is stored as 0.
    void SetObjectIndex(int32_t index, bool addToObjectLists);
    // Change of object whose list update waits for the pending-instance work.
    void ChangeObjectDeferred(int32_t index);
    // The body of an object that uses physics, made in the room's world from the
    // object's physics settings; nothing without a world or a valid sprite.
    void CreatePhysicsBody(CRoom* room);
    // Drops the body the instance has, then makes the object's body again.
    void RebuildPhysicsBody(CRoom* room);
    // That list update.
    void ApplyObjectChange();
    // Makes this instance a copy of the source (its id and whole flags word included).
    void CopyFrom(const CInstance* source, bool addToObjectLists);
    // Clones the source's script variables into this instance.
    void CopyVariables(const CInstance* source, bool keepOwnMap);
    // Activation changes: the flag at once, the room lists after the stage.
    void Activate();
    void Deactivate();
    void SetDeactivated(bool deactivated);
    // Leaves the pending lists, collision, and its object's lists.
    void UnlinkFromWorld();
    // The instance's record in the room state buffer.
    void WriteState(IBuffer* buffer);
    // False when the record ends before its last field; what was read stays.
    bool ReadState(IBuffer* buffer, bool addToObjectLists);

    // The motion stage: friction slows towards 0 without reversing, then gravity.
    void ApplyFrictionAndGravity();
    // motion_add: adds a vector (degrees, speed) to the motion.
    void AddMotion(float directionDegrees, float addedSpeed);
    // hspeed and vspeed from direction and speed, and back; each flags the box
    // and queues the instance.
    void ComputeHVSpeed();
    void ComputeDirectionSpeed();

    // Position, motion and image setters: an unchanged value does nothing unless
    // said otherwise; a change flags the box and queues the instance.
    void SetPosition(float newX, float newY);
    void SetHSpeed(float value);
    void SetVSpeed(float value);
    void SetSpeed(float value);
    // Wraps into 0..360, then recomputes hspeed and vspeed (always).
    void SetDirection(float degrees);
    void SetImageXScale(float value);
    void SetImageYScale(float value);
    // A NaN raises an error and is not stored.
    void SetImageAngle(float value);
    void UpdateIdentityFlag();
    // Drops the skeleton animation, restarts the image when the new sprite has
    // fewer frames.
    void SetSprite(int32_t sprite);
    void SetMaskIndex(int32_t mask);
    float GetImageIndex();
    int32_t GetImageNumber() const;
    // Alarm n for n in 0..11, else -1; SetAlarm ignores other n.
    int32_t GetAlarm(int32_t n) const { return n >= 0 && n < INSTANCE_ALARM_COUNT ? alarms[n] : -1; }
    void SetAlarm(int32_t n, int32_t value)
    {
        if (n >= 0 && n < INSTANCE_ALARM_COUNT) alarms[n] = value;
    }
    // Recomputes the box from the mask sprite, scale, angle and position.
    void ComputeBoundingBox(bool moveTreeEntry);
    // Recomputes the box when it is out of date.
    void EnsureBoundingBox(bool moveTreeEntry);
    void ComputeBox(bool moveTreeEntry); // ComputeBoundingBox without the profiler scope
    // The sprite of mask_index, else of sprite_index; null when neither exists.
    const CSprite* MaskSprite() const;
    // image_index plus the wrap carry; the carry is spent.
    int32_t CollisionFrame();
    // The corners (L, T), (R, T), (R, B), (L, B) of the mask box, scaled, rotated and placed.
    void GetOrientedBox(OrientedBox* out) const;
    // Collision tests of this instance's box and, when asked, its rotated box
    // and mask; a dead instance or one without a mask sprite never collides.
    bool CollisionPoint(float px, float py, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    // The ellipse inscribed in the rectangle.
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance* other, bool refreshBoxes);
    // The record of the path and time-line fields, made when missing.
    PathTimelineState* PathState();
    // Puts the instance on a path (a negative path takes it off); a missing or
    // empty path, or a negative scale, leaves it off.
    void StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative, int32_t endAction);
    // One step along the path; true when an end was reached with a non-zero
    // path speed (the caller raises End Of Path).
    bool AdvancePath();
    // Both clamp to 0..1.
    void SetPathPosition(float position);
    void SetPathPositionPrevious(float position);
    // Queues the instance for the collision update (and the next collision pass).
    void MarkMoved();
    // Onto the front of the collision-pass list when its object has Collision events.
    void QueueForCollision();
    // Box recomputed with force, then queued for the pass.
    void RefreshCollision();
    // Moves the tree entry from the previous box to the current one.
    void UpdateCollisionTree(float prevLeft, float prevTop, float prevRight, float prevBottom);
    // Leaves its tree and both collision lists.
    void RemoveFromCollision();
    // Step-by-step moves against solid instances (all: against every instance).
    void MoveContact(float directionDegrees, float distance, bool all);
    void MoveOutside(float directionDegrees, float distance, bool all);
    void MoveBounce(bool advanced, bool all);
    void MoveTowardsPoint(float toX, float toY, float newSpeed);
    void MoveSnap(float horizontal, float vertical);
    // Destroys the instance with its Destroy and Clean Up events (once).
    void Destroy();

    // Step planners towards a goal: target -3 with checkAll tests every
    // instance, -3 without it only solid ones, another target only its own.
    // The step forms move the instance; the path forms record the walk in the
    // path and leave the instance where it was. True when the goal is reached.
    bool LinearStep(float goalX, float goalY, float step, int32_t target, bool checkAll);
    bool LinearPath(class CPath* path, float goalX, float goalY, float step, int32_t target, bool checkAll);
    bool PotentialStep(float goalX, float goalY, float step, int32_t target, bool checkAll);
    bool PotentialPath(class CPath* path, float goalX, float goalY, float step, float lengthFactor, int32_t target,
                       bool checkAll);
    bool PotentialTryDirection(float directionDegrees, float step, int32_t target, bool checkAll);

    // Not marked for deletion, not deactivated, not pending destruction.
    bool IsLive() const
    {
        return (instanceFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY)) == 0;
    }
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

// The instances whose depth changed since the last re-sort; each once.
void DepthChangeList_Add(CInstance* instance);
// The instances a with-statement is collecting, each taken once, in the
// order they were last found.
struct WithListState {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
};
extern WithListState g_WithList;
// Unlinks every instance.
void WithList_Clear();
// Link the active instances of an object (its own instance list, then the
// pending lists' instances of it or its descendants) or of the room into the
// with-list; an instance met again moves to the end. Each answers how many
// instances were taken (the object's: -1 for an unknown object) and, when
// asked, the first two in the order they were first found.
int32_t WithList_CollectObject(int32_t objectIndex, CInstance** firstTwo = nullptr);
int32_t WithList_CollectRoom(CInstance** firstTwo = nullptr);

// The depth of an instance, or the current default depth for other objects.
float CInstance_GetDepthOrDefault(DVObjectBase* object);
// The default depth that CInstance_GetDepthOrDefault gives non-instances.
extern float Instance_DefaultDepth;
// Shut-down: deletes every instance the instance-id map still holds.
void InstanceMap_DeleteAll();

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
inline void Instance_AddToIdMap(CInstance* instance) { Instance_Register(instance); }
// Takes the instance out of the id map.
void Instance_RemoveFromIdMap(CInstance* instance);
// Removes an instance being torn down from the id map, the room's list and
// the pending lists and sets.
void Instance_Unregister(CInstance* instance);
// The instance with that id, whatever its flags; negative ids give null.
CInstance* Instance_FindById(int32_t id);

// The current room's instances from oldest to newest; null between rooms.
struct RoomInstanceListState {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;
};
extern RoomInstanceListState* RoomInstanceList;
void RoomInstanceList_Append(RoomInstanceListState* list, CInstance* instance);
// Unlinks the instance when the list holds it; false otherwise.
bool RoomInstanceList_Remove(RoomInstanceListState* list, CInstance* instance);

// Instances whose object changed during the current stage (the pending
// object-change list), instances made during the current stage that are not
// yet in the room's lists, and instances whose activation changed while they
// still sit in the other room list (the pending activation set, in the order
// they joined). Each holds an instance at most once.
struct PendingInstanceListsState {
    std::vector<CInstance*> changed;
    std::vector<CInstance*> created;
    std::vector<CInstance*> activation;
};
extern PendingInstanceListsState PendingInstanceLists;
// Raised on every activation change and destruction: the cached collections
// of active and of deactivated instances are out of date.
struct InstanceCollectionsStale {
    bool active = false;
    bool deactivated = false;
};
extern InstanceCollectionsStale g_InstanceCollectionsStale;

// The pending-instance work of one stage: the room's active and deactivated
// lists follow the activation set, then deferred object changes reach the
// object lists. Both are emptied.
void Instances_ApplyPendingChanges(CRoom* room);
// Moves every instance whose deactivated flag disagrees with its list to the
// end of the other list (leaving or rejoining its object's lists); with a
// room, its layer element moves to the front or the back of its layer.
void Instances_UpdateActiveLists(RoomInstanceListState* active, RoomInstanceListState* deactivated,
                                 CRoom* room = nullptr);

// Iteration over the instances a target number names: -1 self, -2 other,
// -3 every instance of the room's active list, -5 the global object, an object
// index (its all-instances list, then the pending object changes and the
// activated instances still in the deactivated list, then on request the
// deactivated list), an instance id. The walk holds plain pointers into the
// lists: the instance under the position must not leave its list before Next.
// Callers test the flags they care about.
struct CInstanceIterator {
    enum Phase : int32_t {
        PHASE_SINGLE = -1,
        PHASE_ROOM = -2,
        PHASE_OBJECT_LIST = 0,
        PHASE_CHANGED = 1,
        PHASE_ACTIVATED = 2,
        PHASE_DEACTIVATED = 3,
        PHASE_DONE = 4,
    };
    CObjectInstanceNode* node = nullptr;
    CInstance* roomPosition = nullptr;
    CInstance* deactivatedPosition = nullptr;
    CObjectDef* object = nullptr;
    DVObjectBase* single = nullptr;
    int32_t target = 0;
    int32_t phase = PHASE_SINGLE;
    int32_t index = 0;
    bool includeDeactivated = false;

    // A non-zero flags word asks for the deactivated list too.
    static void Init(CInstanceIterator* it, int32_t target, DVObjectBase* self, DVObjectBase* other, uint32_t flags);
    static DVObjectBase* Current(CInstanceIterator* it);
    static void Next(CInstanceIterator* it);
};
