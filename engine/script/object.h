// Script objects: the base of everything the collector owns (structs,
// instances, methods, accessors, array wrappers, weak references, containers
// and the script faces of engine objects), member storage along the
// prototype chain, recycling of plain structs and the shared prototypes.
#pragma once

#include <cstdint>

#include "script/hashmap.h"
#include "script/value.h"

struct RValue;
struct CVarHashMap;
struct GCReleaseList;
class CWeakRef;
class CInstance;
class DVObjectBase;

enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_ACCESSOR_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_PROPERTY = 4,
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIMCURVE = 11,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 12,
    OBJECT_KIND_ANIMCURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINESLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP_FILE = 28,
    OBJECT_KIND_NATIVE_PROTOTYPE = 29,
};
inline constexpr int OBJECT_KIND_COUNT = 30;

// DVObjectBase::flags
inline constexpr uint32_t OBJFLAG_ACCEPTS_MEMBERS = 0x01;
inline constexpr uint32_t OBJFLAG_DISPOSED = 0x02;
inline constexpr uint32_t OBJFLAG_CONSTRUCTOR = 0x04;
inline constexpr uint32_t OBJFLAG_CLASS_NAME_SET = 0x08;
inline constexpr uint32_t OBJFLAG_QUEUED = 0x10;
inline constexpr uint32_t OBJFLAG_REMEMBERED = 0x20;
inline constexpr uint32_t OBJFLAG_OLD_CONTAINER = 0x40;

// The member kind a lookup gives a slot it creates: unset for ordinary
// objects, undefined for argument lists.
inline constexpr uint32_t OBJECT_DEFAULT_MEMBER_KIND = 0xFFFFFF;

// Member attributes (a value's flags word): enumerable, configurable, writable.
inline constexpr uint32_t MEMBER_ATTR_NORMAL = 7;
inline constexpr uint32_t MEMBER_ATTR_HIDDEN = 6;

// The property hooks of the JS-style object model.
using GetOwnPropertyHook = void (*)(DVObjectBase* object, RValue* out, const char* name);
using DeletePropertyHook = void (*)(DVObjectBase* object, bool* out, const char* name, bool strict);
// Define-own answers 1 when defined; a refusal answers 2 in strict mode, else 0.
using DefineOwnPropertyHook = int32_t (*)(DVObjectBase* object, const char* name, RValue* value, uint32_t attributes,
                                          bool strict);

// A native class member served through a property accessor.
using PropertyNative = void (*)(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
struct NativeClassMember {
    const char* name;
    PropertyNative getter;
    PropertyNative setter;
};

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    // The slot a read of the member uses, found along the prototype chain or created.
    virtual RValue* GetOrCreateSlot(int32_t slotId) = 0;
    // The object's own slot for the member, created when missing.
    virtual RValue* GetOrCreateOwnSlot(int32_t slotId) = 0;
};

class DVObjectBase : public CInstanceBase {
public:
    CVarHashMap* members = nullptr;
    DVObjectBase* recycleNext = nullptr;
    // Also the this-value of a Locals object in use.
    DVObjectBase* recyclePrev = nullptr;
    DVObjectBase* prototype = nullptr;
    const char* className = nullptr;
    GetOwnPropertyHook getOwnPropertyHook = nullptr;
    DeletePropertyHook deletePropertyHook = nullptr;
    DefineOwnPropertyHook defineOwnPropertyHook = nullptr;
    CWeakRef** weakRefs = nullptr;
    uint32_t weakRefCount = 0;
    uint32_t sizeHint = 0;
    uint32_t flags = OBJFLAG_ACCEPTS_MEMBERS;
    uint32_t largestSizeHint = 0;
    // While the object is queued: its entry on the collector's work list.
    uint32_t reserved = 0;
    uint32_t reachedStamp = 0;
    int32_t generation = 0;
    uint32_t creationStamp = 0;
    int32_t tableIndex = -1;
    int32_t kind = OBJECT_KIND_STRUCT;
    uint32_t defaultMemberKind = OBJECT_DEFAULT_MEMBER_KIND;
    int32_t mapCreated = 0;

    explicit DVObjectBase(uint32_t sizeHint = 0, uint32_t defaultMemberKind = OBJECT_DEFAULT_MEMBER_KIND);
    DVObjectBase(const DVObjectBase&) = delete;
    DVObjectBase& operator=(const DVObjectBase&) = delete;

    // The ten operations, in slot order.
    ~DVObjectBase() override;
    RValue* GetOrCreateSlot(int32_t slotId) override;
    RValue* GetOrCreateOwnSlot(int32_t slotId) override;
    // The collector's visit (defined with the collector).
    virtual bool Trace(uint32_t* survivorBits, int32_t bitCount);
    virtual bool TraceThisOnly(uint32_t* survivorBits, int32_t bitCount);
    virtual void TraceDirectChildren(uint32_t* survivorBits, int32_t bitCount);
    virtual void Free(bool keepMap);
    virtual void FreeDeferred(bool keepMap, GCReleaseList* releaseList);
    virtual void ClearWeakRefs();
    virtual RValue* GetDisposeMethod();

    // Member access by slot id without a virtual call where the member sits
    // in its home bucket (most do): what GetOrCreateSlot and
    // GetOrCreateOwnSlot answer, looked up inline first.
    RValue* HomeBucketSlot(int32_t slotId) const
    {
        const CVarHashMap* m = members;
        if (!m || !m->buckets) return nullptr;
        const uint32_t h = CVarHashMap::HashOf(static_cast<uint32_t>(slotId));
        const CVarHashMap::Bucket& b = m->buckets[h & static_cast<uint32_t>(m->mask)];
        return b.hash == h ? b.value : nullptr;
    }
    RValue* SlotForRead(int32_t slotId)
    {
        RValue* slot = HomeBucketSlot(slotId);
        // A property object answers through its getter: the general path.
        if (slot && (slot->Kind() != VALUE_OBJECT || !slot->obj || slot->obj->kind != OBJECT_KIND_PROPERTY))
            return slot;
        return GetOrCreateSlot(slotId);
    }
    RValue* SlotForWrite(int32_t slotId)
    {
        RValue* slot = HomeBucketSlot(slotId);
        return slot ? slot : GetOrCreateOwnSlot(slotId);
    }

    // Own members.
    RValue* FindOrAddOwnSlot(int32_t slotId) { return GetOrCreateOwnSlot(slotId); }
    RValue* FindOwnSlot(int32_t slotId) const;
    // The slot of the first object along the prototype chain that holds the
    // member, or null; creates nothing.
    RValue* FindSlotInChain(int32_t slotId) const;
    bool AcceptsMembers() const { return (flags & OBJFLAG_ACCEPTS_MEMBERS) != 0; }

    void AddWeakRef(CWeakRef* weakRef);
    void SetupNativeClass(DVObjectBase** prototypeAddress, const char* className, const char* prototypeName,
                          const NativeClassMember* table, int32_t count);
    // Releases every member; the map is kept when asked and it has at most 8 buckets.
    void ReleaseMembers(bool keepMap);
    // The collector thread's half of ReleaseMembers.
    void ThreadFreeSlots(bool keepMap, GCReleaseList* releaseList);

    // Member add functions: each answers the member's slot, or null without
    // any change when the object does not accept members.
    RValue* AddValue(int32_t slotId, const RValue* value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddInt(int32_t slotId, int64_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddReal(int32_t slotId, double value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddObject(int32_t slotId, DVObjectBase* object, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddString(int32_t slotId, const char* text, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddInt64(int32_t slotId, int64_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddBool(int32_t slotId, int32_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddRef(int32_t slotId, uint64_t payload, uint32_t attributes = MEMBER_ATTR_NORMAL);

    RValue* AddValueByName(const char* name, const RValue* value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddIntByName(const char* name, int64_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddRealByName(const char* name, double value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddObjectByName(const char* name, DVObjectBase* object, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddStringByName(const char* name, const char* text, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddInt64ByName(const char* name, int64_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddBoolByName(const char* name, int32_t value, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddRefByName(const char* name, uint64_t payload, uint32_t attributes = MEMBER_ATTR_NORMAL);
    RValue* AddPtrByName(const char* name, void* pointer, uint32_t attributes = MEMBER_ATTR_NORMAL);

    // Variable access by slot id (builtin variables of instances included);
    // defined with the rest of variable access.
    bool GetVariable(int32_t slotId, int32_t index, RValue* out, bool create, bool grow);
    bool SetVariable(int32_t slotId, int32_t index, const RValue* value);
    // The constructor protocol of compiled code.
    static void LinkStaticChain(DVObjectBase* object, DVObjectBase* staticObject, DVObjectBase* parentStatic);
    static void SetClassNameOnce(DVObjectBase* object, const char* name);
    // Existence tests of the struct builtins (defined with them).
    bool HasVariableByName(const char* name);
    bool HasVariableById(int32_t slotId);

protected:
    void EnsureMemberMap()
    {
        if (!members) CreateMemberMap();
    }
    void CreateMemberMap();
    RValue* NewOwnSlot(int32_t slotId);
};

// One recycle list per object kind, linked through recycleNext/recyclePrev.
struct ObjectRecycleList {
    DVObjectBase* head = nullptr;
    int32_t count = 0;
};
extern ObjectRecycleList g_ObjectRecycleLists[OBJECT_KIND_COUNT];

// A plain object of the kind, reused from that kind's recycle list when it has one.
DVObjectBase* DVObjectBase_AllocStruct(uint32_t sizeHint, uint32_t defaultMemberKind, int32_t kind);
// Puts a released plain object (kinds 0, 2, 4) on its kind's recycle list.
void DVObjectBase_Recycle(DVObjectBase* object, bool keepMap);
// Deletes objects waiting on the recycle lists: at most `limit` (all when
// negative); answers how many were deleted.
int32_t DVObjectBase_DeleteRecycled(int32_t limit);

// The pool of emptied default-size member maps (main thread only). A map
// given back is emptied and reused by the next object that needs one; a
// grown map, or one past the pool's limit, is deleted.
void MemberMap_Discard(CVarHashMap* map);
// Maps the collector thread emptied.
void MemberMap_TakeBack(CVarHashMap** maps, int32_t count);
// How many more maps the pool takes.
int32_t MemberMap_PoolRoom();
int32_t MemberMap_PooledCount();
void MemberMap_FreePooled();
int32_t DVObjectBase_RecycledCount(int32_t kind);

RValue* Object_FindOrAddOwnSlot(void* object, int32_t slotId);
RValue* DVObjectBase_GetOrCreateMemberByName(DVObjectBase* object, const char* name);
RValue* DVObjectBase_FindMemberByName(DVObjectBase* object, const char* name);
bool DVObjectBase_HasMember(DVObjectBase* object, const char* name);
bool DVObjectBase_AcceptsMembers(DVObjectBase* object);

// Makes the object of an object value a plain script struct.
void Struct_InitGeneric(RValue* value);
// Drops the pointer to the generic struct prototype once the roots are released.
void Struct_ForgetGenericPrototype();
// A shared prototype (class name "[[Method]]" until the caller renames it).
DVObjectBase* Prototype_Create();
// An accessor object: members 0, 1, 2 hold the store, getter and setter.
DVObjectBase* Property_Create(DVObjectBase* store, PropertyNative getter, PropertyNative setter);
// Reads through an accessor, or copies the value into result.
void Property_GetValue(RValue* result, const RValue* value, DVObjectBase* self, int32_t index);
// Writes through an accessor held by the slot, or copies the value into it.
void Property_SetValue(RValue* slot, const RValue* value, DVObjectBase* self, int32_t index);

// The runtime's own property hooks, installed on structs, prototypes and
// native objects; the JS-style object model registers them at start-up.
struct ObjectPropertyHooks {
    GetOwnPropertyHook getOwnProperty = nullptr;
    DeletePropertyHook deleteProperty = nullptr;
    DefineOwnPropertyHook defineOwnProperty = nullptr;
};
extern ObjectPropertyHooks g_ObjectPropertyHooks;
void DVObjectBase_InstallHooks(DVObjectBase* object, bool getOwnOnly);

// Dispose methods are looked up only while the game runs and once the
// collector knows the slot id of "@@Dispose@@" (-1 until then).
extern int32_t g_DisposeSlotId;
extern bool g_DisposeLookupEnabled;

// The global object: the struct whose members are the global variables.
extern DVObjectBase* g_GlobalObject;
DVObjectBase* GlobalObject_Create(uint32_t sizeHint);
