// Object definitions: the class of every instance, with its defaults, its
// parent, its complete event map (own events, inherited ones and collision
// events expanded to the other object's descendants) and its two instance
// lists. The object table (script/object_table.h) keys them by index.
//
// Invariants: an inherited event is the ancestor's CEvent record, owned by the
// map of the object named in the record (CEvent::objectIndex); the all-instances
// list of an object holds its own instances and every descendant's, each list
// in the order the instances were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "script/instance_services.h"

class CEvent;
class CInstance;

// CObjectDef::flags
inline constexpr uint32_t OBJECTDEF_SOLID = 0x1;
inline constexpr uint32_t OBJECTDEF_VISIBLE = 0x2;
inline constexpr uint32_t OBJECTDEF_PERSISTENT = 0x4;
inline constexpr uint32_t OBJECTDEF_HAS_COLLISION_EVENTS = 0x8;
inline constexpr uint32_t OBJECTDEF_COLLISION_TRACKED = 0x10;
inline constexpr uint32_t OBJECTDEF_COLLISION_QUERIED = 0x20;
inline constexpr uint32_t OBJECTDEF_COLLISIONS_EXPANDED = 0x40;
inline constexpr uint32_t OBJECTDEF_COLLIDES = 0x28; // takes part in collisions
inline constexpr uint32_t OBJECTDEF_DEFAULT_FLAGS = OBJECTDEF_VISIBLE | OBJECTDEF_COLLISION_TRACKED;

inline constexpr int32_t OBJECT_INDEX_LIMIT = 100000; // indices at and above it are instance ids

// The map key of an event.
inline constexpr uint64_t EventKey(int32_t type, int32_t subtype)
{
    return uint64_t(uint32_t(type)) << 32 | uint32_t(subtype);
}
inline constexpr int32_t EventKeyType(uint64_t key) { return int32_t(key >> 32); }
inline constexpr int32_t EventKeySubtype(uint64_t key) { return int32_t(uint32_t(key)); }

// Event key -> CEvent*: open addressing, linear probing, Robin Hood order.
// A bucket with hash 0 is empty.
class EventMap {
public:
    struct Entry {
        CEvent* value;
        uint64_t key;
        int32_t hash;
    };

    EventMap() { Reset(8); }
    // Inserting a present key replaces its value.
    void Insert(uint64_t key, CEvent* value);
    // The bucket holding the key, or null.
    const Entry* Find(uint64_t key) const;
    int32_t Count() const { return m_count; }
    int32_t Buckets() const { return int32_t(m_entries.size()); }
    void Clear() { Reset(8); }
    // Visits the entries in bucket order.
    template <typename F> void ForEach(F&& visit) const
    {
        for (const Entry& e : m_entries)
            if (e.hash != 0) visit(e.key, e.value);
    }

    static int32_t Hash(uint64_t key);

private:
    void Reset(size_t buckets);
    void Place(Entry entry);
    void Grow();
    int32_t DistanceOf(size_t bucket) const;

    std::vector<Entry> m_entries;
    int32_t m_count = 0;
    int32_t m_longestProbe = 0;
};

// A node of an object's instance list.
struct CObjectInstanceNode {
    CObjectInstanceNode* next; // towards newer
    CObjectInstanceNode* prev; // towards older
    CInstance* instance;
};

struct PhysicsPoint {
    float x, y;
};

class CObjectDef {
public:
    const char* name = nullptr; // owned when ownsName
    CObjectDef* parent = nullptr;
    std::vector<CObjectDef*> children; // direct children, set by the hierarchy pass
    EventMap events;
    std::vector<CEvent*> ownEvents; // the records this object defines and owns
    std::vector<PhysicsPoint> physicsPoints;
    bool usesPhysics = false;
    bool sensor = false;
    bool awake = true;
    bool kinematic = false;
    int32_t shapeKind = 0;
    int32_t collisionGroup = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    int32_t pointCount = 0;
    // The object's own instances, oldest first.
    CObjectInstanceNode* ownFirst = nullptr;
    CObjectInstanceNode* ownLast = nullptr;
    int32_t ownCount = 0;
    // Its own and its descendants' instances, oldest first.
    CObjectInstanceNode* instancesFirst = nullptr;
    CObjectInstanceNode* instancesLast = nullptr;
    int32_t instanceCount = 0;
    uint32_t flags = OBJECTDEF_DEFAULT_FLAGS;
    int32_t spriteIndex = -1;
    int32_t depth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index = -1;
    bool ownsName = false;

    explicit CObjectDef(int32_t objectIndex) : index(objectIndex) {}
    // A definition with a borrowed name and a parent linked at once (the script
    // runtime's tests build their objects this way).
    CObjectDef(const char* objectName, int32_t objectIndex, CObjectDef* parentDef = nullptr)
        : name(objectName), parent(parentDef), parentIndex(parentDef ? parentDef->index : -1), index(objectIndex)
    {}
    // Frees the events this object defines; the instances are untouched.
    ~CObjectDef();
    CObjectDef(const CObjectDef&) = delete;
    CObjectDef& operator=(const CObjectDef&) = delete;

    // Back to the initial fields; the instance lists are emptied, the event map
    // cleared (the records stay with their owner until it is deleted).
    void Clear();
    // Fills the definition from the OBJT entry at that file offset.
    void LoadFromChunk(uint32_t entryOffset, uint8_t formatVersion);
    void SetName(const char* text);
    void AdoptName(char* text);

    // Steps of the hierarchy pass.
    void InheritEvents();
    void ExpandCollisionEvents();
    void AddCollisionForDescendants(CEvent* event, CObjectDef* other, int32_t type);

    // Files an event this object defines (it takes the record); a record it
    // defined before under the same key is deleted.
    void DefineEvent(int32_t type, int32_t subtype, CEvent* event);
    CEvent* FindEvent(int32_t type, int32_t subtype) const;
    bool HasEvent(int32_t type, int32_t subtype) const;
    // Whether the index names a proper ancestor.
    bool IsDescendantOf(int32_t objectIndex) const;
    // Whether the index names this object or an ancestor.
    bool DescendsFrom(int32_t objectIndex) const;
    void FlagCollisionQueried();

    // Files the instance in its own list and the all-instances lists of the
    // object and every ancestor.
    void AddInstance(CInstance* instance);
    // Removes the instance from those lists.
    static void RemoveInstance(CObjectDef* object, CInstance* instance);

private:
    void FreeInstanceLists();
    void ReadEventTable(uint32_t tableOffset);
};

// Reads the OBJT chunk: one definition per entry, the hierarchy linked, then
// the internal object. A parent chain that loops refuses the chunk.
bool Object_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// Links parents and children, merges inherited events and expands collision
// events over the whole table; false (after refusing the chunk with a message
// naming the object) when a parent chain loops.
bool Object_LinkHierarchy();
bool Object_Prepare();
// Index of the internal object of auxiliary instances (-1 before a load).
int32_t Object_InternalIndex();
int32_t Object_Count();
// The bound of object references: the loader sets it; a table built by hand sets it too.
void Object_SetCount(int32_t count);

CObjectDef* Object_FindByIndex(int32_t index);
bool Object_Exists(int32_t index);
// The object's name, "<undefined>" when no definition has that index.
const char* Object_GetName(int32_t index);
