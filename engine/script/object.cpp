#include "script/object.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/threads.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

ObjectRecycleList g_ObjectRecycleLists[OBJECT_KIND_COUNT];
ObjectPropertyHooks g_ObjectPropertyHooks = {DVObjectBase_GetOwnPropertyHook, DVObjectBase_DeletePropertyHook,
                                             DVObjectBase_DefineOwnPropertyHook};
int32_t g_DisposeSlotId = -1;
bool g_DisposeLookupEnabled = false;
DVObjectBase* g_GlobalObject = nullptr;

namespace {

// A member map this small survives recycling.
constexpr int32_t kKeptMapCapacity = 8;

// Emptied member maps of the default size, kept for the next object that
// needs a map: deleting one and making another costs two heap frees and two
// heap allocations under the heap's lock. Main thread only; the collector
// thread hands its maps over through the release list.
constexpr int32_t kPooledMapLimit = 65536;
// Never destroyed: maps pooled at exit stay reachable, and nothing freed
// after static destruction can push into a destroyed vector.
std::vector<CVarHashMap*>& MapPool()
{
    static auto* pool = new std::vector<CVarHashMap*>();
    return *pool;
}

bool Poolable(const CVarHashMap* map) { return map->capacity == CVarHashMap::DefaultCapacity && map->buckets; }

// A map made or freed on another thread bypasses the pool.
bool PoolReachable() { return Thread_IsMain() || !Thread_HasMain(); }

void ReleaseSlot(RValue* slot)
{
    RValue_FreeIfOwned(slot);
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNDEFINED;
    RValuePool_FreeSlot(slot);
}

// The collected object a value refers to (an array's wrapper, a struct or an
// accessor's method), or null.
DVObjectBase* CollectedObjectOf(const RValue& v)
{
    switch (v.Kind()) {
    case VALUE_ARRAY: return v.arr ? v.arr->wrapper : nullptr;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR: return v.obj;
    default: return nullptr;
    }
}

bool HoldsObjectOfKind(const RValue* v, int32_t kind)
{
    return v && v->Kind() == VALUE_OBJECT && v->obj && v->obj->kind == kind;
}

} // namespace

// ---- Construction and the ten operations ---------------------------------------

DVObjectBase::DVObjectBase(uint32_t hint, uint32_t memberKind)
    : sizeHint(hint), largestSizeHint(hint), creationStamp(GC_GetCurrentCycle()), defaultMemberKind(memberKind)
{}

DVObjectBase::~DVObjectBase()
{
    ReleaseMembers(false);
    MemoryManager::Free(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
    prototype = nullptr;
}

void DVObjectBase::CreateMemberMap()
{
    std::vector<CVarHashMap*>& pool = MapPool();
    if (!pool.empty() && PoolReachable()) {
        members = pool.back();
        pool.pop_back();
    } else {
        members = new CVarHashMap(CVarHashMap::DefaultCapacity);
    }
    mapCreated = 0;
}

void MemberMap_Discard(CVarHashMap* map)
{
    if (!map) return;
    std::vector<CVarHashMap*>& pool = MapPool();
    if (!Poolable(map) || pool.size() >= size_t(kPooledMapLimit) || !PoolReachable()) {
        delete map;
        return;
    }
    map->Clear();
    pool.push_back(map);
}

void MemberMap_TakeBack(CVarHashMap** maps, int32_t count)
{
    std::vector<CVarHashMap*>& pool = MapPool();
    for (int32_t i = 0; i < count; ++i) {
        if (pool.size() < size_t(kPooledMapLimit))
            pool.push_back(maps[i]);
        else
            delete maps[i];
    }
}

int32_t MemberMap_PooledCount() { return int32_t(MapPool().size()); }
int32_t MemberMap_PoolRoom() { return std::max<int32_t>(0, kPooledMapLimit - int32_t(MapPool().size())); }

void MemberMap_FreePooled()
{
    std::vector<CVarHashMap*>& pool = MapPool();
    for (CVarHashMap* map : pool) delete map;
    pool.clear();
    pool.shrink_to_fit();
}

RValue* DVObjectBase::NewOwnSlot(int32_t slotId)
{
    EnsureMemberMap();
    RValue* slot = RValuePool_AllocSlot();
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = defaultMemberKind;
    members->Insert(static_cast<uint32_t>(slotId), slot);
    return slot;
}

RValue* DVObjectBase::FindOwnSlot(int32_t slotId) const
{
    return members ? members->Find(static_cast<uint32_t>(slotId)) : nullptr;
}

RValue* DVObjectBase::FindSlotInChain(int32_t slotId) const
{
    for (const DVObjectBase* o = this; o; o = o->prototype)
        if (RValue* slot = o->FindOwnSlot(slotId)) return slot;
    return nullptr;
}

RValue* DVObjectBase::GetOrCreateSlot(int32_t slotId)
{
    EnsureMemberMap();
    RValue* slot = members->Find(static_cast<uint32_t>(slotId));
    if (!slot) {
        slot = prototype ? prototype->FindSlotInChain(slotId) : nullptr;
        if (!slot) return NewOwnSlot(slotId);
    }
    if (HoldsObjectOfKind(slot, OBJECT_KIND_PROPERTY)) {
        // The property's current value, in scratch memory valid for this frame.
        RValue* scratch = static_cast<RValue*>(Nursery_AllocAligned(sizeof(RValue)));
        RValue_InitUndefined(scratch);
        Property_GetValue(scratch, slot, this, ARRAY_INDEX_NONE);
        return scratch;
    }
    return slot;
}

RValue* DVObjectBase::GetOrCreateOwnSlot(int32_t slotId)
{
    RValue* slot = members ? members->Find(static_cast<uint32_t>(slotId)) : nullptr;
    return slot ? slot : NewOwnSlot(slotId);
}

bool DVObjectBase::TraceThisOnly(uint32_t* survivorBits, int32_t bitCount)
{
    const uint32_t cycle = GC_GetCurrentCycle();
    if (reachedStamp == cycle) return false;
    reachedStamp = cycle;
    if (tableIndex >= 0 && tableIndex < bitCount) survivorBits[tableIndex >> 5] |= 1u << (tableIndex & 31);
    return true;
}

void DVObjectBase::TraceDirectChildren(uint32_t* survivorBits, int32_t bitCount)
{
    if (prototype) prototype->TraceThisOnly(survivorBits, bitCount);
    if (!members) return;
    members->ForEach([&](uint32_t, RValue* v) {
        const RValueKind k = v->Kind();
        if ((k == VALUE_OBJECT || k == VALUE_ACCESSOR) && v->obj) v->obj->TraceThisOnly(survivorBits, bitCount);
    });
}

void DVObjectBase::ReleaseMembers(bool keepMap)
{
    if (!members) return;
    members->ForEach([](uint32_t, RValue* slot) { ReleaseSlot(slot); });
    if (keepMap && members->capacity <= kKeptMapCapacity) {
        members->Clear();
    } else {
        MemberMap_Discard(members);
        members = nullptr;
    }
}

void DVObjectBase::Free(bool keepMap)
{
    ClearWeakRefs();
    ReleaseMembers(keepMap);
    prototype = nullptr;
}

void DVObjectBase::ThreadFreeSlots(bool keepMap, GCReleaseList* releaseList)
{
    if (members) {
        members->ForEach([&](uint32_t, RValue* slot) {
            const RValueKind k = slot->Kind();
            if (releaseList && (k == VALUE_STRING || k == VALUE_ARRAY)) {
                releaseList->PushValue(slot, true);
                return;
            }
            RValue_FreeIfOwned(slot);
            slot->i64 = 0;
            slot->flags = 0;
            slot->kind = VALUE_UNDEFINED;
            GCReleaseList::PushSlot(slot, releaseList);
        });
        if (keepMap && members->capacity <= kKeptMapCapacity) {
            members->Clear();
        } else if (releaseList && Poolable(members)) {
            // Emptied here, off the main thread, and pooled there.
            members->Clear();
            releaseList->PushMap(members);
            members = nullptr;
        } else {
            if (releaseList)
                delete members;
            else
                MemberMap_Discard(members);
            members = nullptr;
        }
    }
}

void DVObjectBase::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    ClearWeakRefs();
    ThreadFreeSlots(keepMap, releaseList);
    prototype = nullptr;
}

void DVObjectBase::ClearWeakRefs()
{
    for (uint32_t i = 0; i < weakRefCount; ++i) weakRefs[i]->target = nullptr;
    MemoryManager::Free(weakRefs);
    weakRefs = nullptr;
    weakRefCount = 0;
}

RValue* DVObjectBase::GetDisposeMethod()
{
    if (!g_DisposeLookupEnabled || g_DisposeSlotId < 0) return nullptr;
    RValue* slot = FindOwnSlot(g_DisposeSlotId);
    return slot && slot->Kind() == VALUE_OBJECT && slot->obj ? slot : nullptr;
}

void DVObjectBase::AddWeakRef(CWeakRef* weakRef)
{
    // Grows by exactly one entry: objects rarely have more than a few.
    weakRefs = static_cast<CWeakRef**>(
        MemoryManager::ReAlloc(weakRefs, sizeof(CWeakRef*) * (weakRefCount + 1), __FILE__, __LINE__, false));
    weakRefs[weakRefCount++] = weakRef;
    GC_WriteBarrier(this, weakRef);
}

// ---- Recycling -------------------------------------------------------------------

DVObjectBase* DVObjectBase_AllocStruct(uint32_t sizeHint, uint32_t defaultMemberKind, int32_t kind)
{
    ObjectRecycleList& list = g_ObjectRecycleLists[kind];
    DVObjectBase* object = list.head;
    if (object) {
        list.head = object->recycleNext;
        if (list.head) list.head->recyclePrev = nullptr;
        --list.count;
        object->sizeHint = sizeHint;
        object->largestSizeHint = std::max(object->largestSizeHint, sizeHint);
        object->recycleNext = object->recyclePrev = nullptr;
        object->prototype = nullptr;
        object->defaultMemberKind = defaultMemberKind;
    } else {
        object = new DVObjectBase(sizeHint, defaultMemberKind);
    }
    object->kind = kind;
    GC_RegisterObject(object);
    object->creationStamp = GC_GetCurrentCycle();
    object->flags = OBJFLAG_ACCEPTS_MEMBERS;
    return object;
}

void DVObjectBase_Recycle(DVObjectBase* object, bool keepMap)
{
    object->ReleaseMembers(keepMap);
    object->className = nullptr;
    object->prototype = nullptr;
    object->flags = OBJFLAG_ACCEPTS_MEMBERS;
    ObjectRecycleList& list = g_ObjectRecycleLists[object->kind];
    object->recyclePrev = nullptr;
    object->recycleNext = list.head;
    if (list.head) list.head->recyclePrev = object;
    list.head = object;
    ++list.count;
}

int32_t DVObjectBase_DeleteRecycled(int32_t limit)
{
    int32_t deleted = 0;
    for (ObjectRecycleList& list : g_ObjectRecycleLists) {
        while (list.head && (limit < 0 || deleted < limit)) {
            DVObjectBase* object = list.head;
            list.head = object->recycleNext;
            if (list.head) list.head->recyclePrev = nullptr;
            --list.count;
            delete object;
            ++deleted;
        }
    }
    return deleted;
}

int32_t DVObjectBase_RecycledCount(int32_t kind) { return g_ObjectRecycleLists[kind].count; }

// ---- Member add functions ----------------------------------------------------------

RValue* DVObjectBase::AddValue(int32_t slotId, const RValue* value, uint32_t attributes)
{
    if (!AcceptsMembers()) return nullptr;
    RValue* slot = GetOrCreateOwnSlot(slotId);
    GC_PushWriteContext(this);
    RValue_AssignEngine(slot, value);
    GC_PopWriteContext(1);
    slot->flags = attributes;
    return slot;
}

namespace {

// The own slot for a new member value, with its old owned payload released.
RValue* SlotForStore(DVObjectBase* object, int32_t slotId)
{
    if (!object->AcceptsMembers()) return nullptr;
    RValue* slot = object->GetOrCreateOwnSlot(slotId);
    RValue_FreeIfOwned(slot);
    return slot;
}

} // namespace

RValue* DVObjectBase::AddInt(int32_t slotId, int64_t value, uint32_t attributes)
{
    return AddReal(slotId, static_cast<double>(value), attributes);
}

RValue* DVObjectBase::AddReal(int32_t slotId, double value, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    RValue_InitReal(slot, value)->flags = attributes;
    return slot;
}

RValue* DVObjectBase::AddObject(int32_t slotId, DVObjectBase* object, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    RValue_InitObject(slot, object)->flags = attributes;
    GC_WriteBarrier(this, object);
    return slot;
}

RValue* DVObjectBase::AddString(int32_t slotId, const char* text, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    RValue_InitUndefined(slot);
    RValue_InitStringCopy(slot, text)->flags = attributes;
    return slot;
}

RValue* DVObjectBase::AddInt64(int32_t slotId, int64_t value, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    RValue_InitInt64(slot, value)->flags = attributes;
    return slot;
}

RValue* DVObjectBase::AddBool(int32_t slotId, int32_t value, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    slot->real = static_cast<double>(static_cast<uint8_t>(value));
    slot->flags = attributes;
    slot->kind = VALUE_BOOL;
    return slot;
}

RValue* DVObjectBase::AddRef(int32_t slotId, uint64_t payload, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, slotId);
    if (!slot) return nullptr;
    slot->bits = payload;
    slot->flags = attributes;
    slot->kind = VALUE_REF;
    return slot;
}

namespace {
int32_t SlotIdForName(DVObjectBase* object, const char* name) { return Variable_FindSlotByName(object, name); }
} // namespace

RValue* DVObjectBase::AddValueByName(const char* name, const RValue* value, uint32_t attributes)
{
    return AddValue(SlotIdForName(this, name), value, attributes);
}
RValue* DVObjectBase::AddIntByName(const char* name, int64_t value, uint32_t attributes)
{
    return AddInt(SlotIdForName(this, name), value, attributes);
}
RValue* DVObjectBase::AddRealByName(const char* name, double value, uint32_t attributes)
{
    return AddReal(SlotIdForName(this, name), value, attributes);
}
RValue* DVObjectBase::AddObjectByName(const char* name, DVObjectBase* object, uint32_t attributes)
{
    return AddObject(SlotIdForName(this, name), object, attributes);
}
RValue* DVObjectBase::AddStringByName(const char* name, const char* text, uint32_t attributes)
{
    return AddString(SlotIdForName(this, name), text, attributes);
}
RValue* DVObjectBase::AddInt64ByName(const char* name, int64_t value, uint32_t attributes)
{
    return AddInt64(SlotIdForName(this, name), value, attributes);
}
RValue* DVObjectBase::AddBoolByName(const char* name, int32_t value, uint32_t attributes)
{
    return AddBool(SlotIdForName(this, name), value, attributes);
}
RValue* DVObjectBase::AddRefByName(const char* name, uint64_t payload, uint32_t attributes)
{
    return AddRef(SlotIdForName(this, name), payload, attributes);
}
RValue* DVObjectBase::AddPtrByName(const char* name, void* pointer, uint32_t attributes)
{
    RValue* slot = SlotForStore(this, SlotIdForName(this, name));
    if (!slot) return nullptr;
    slot->ptr = pointer;
    slot->flags = attributes;
    slot->kind = VALUE_PTR;
    return slot;
}

// ---- Own-member lookups by name ----------------------------------------------------

RValue* Object_FindOrAddOwnSlot(void* object, int32_t slotId)
{
    return static_cast<DVObjectBase*>(object)->FindOrAddOwnSlot(slotId);
}

RValue* DVObjectBase_GetOrCreateMemberByName(DVObjectBase* object, const char* name)
{
    return object->FindOrAddOwnSlot(Variable_FindSlotByName(object, name));
}

RValue* DVObjectBase_FindMemberByName(DVObjectBase* object, const char* name)
{
    const int32_t id = Variable_FindSlot(object, name);
    return id < 0 ? nullptr : object->FindOwnSlot(id);
}

bool DVObjectBase_HasMember(DVObjectBase* object, const char* name)
{
    const RValue* slot = DVObjectBase_FindMemberByName(object, name);
    return slot && slot->Kind() != VALUE_UNSET;
}

bool DVObjectBase_AcceptsMembers(DVObjectBase* object) { return object->AcceptsMembers(); }

// ---- Hooks, prototypes and accessors ---------------------------------------------------

void DVObjectBase_InstallHooks(DVObjectBase* object, bool getOwnOnly)
{
    object->getOwnPropertyHook = g_ObjectPropertyHooks.getOwnProperty;
    object->deletePropertyHook = getOwnOnly ? nullptr : g_ObjectPropertyHooks.deleteProperty;
    object->defineOwnPropertyHook = getOwnOnly ? nullptr : g_ObjectPropertyHooks.defineOwnProperty;
}

namespace {

DVObjectBase* g_GenericStructPrototype = nullptr;

PropertyNative AccessorNative(DVObjectBase* accessor, int32_t member)
{
    const RValue* slot = accessor->FindOwnSlot(member);
    return slot && slot->Kind() == VALUE_PTR ? reinterpret_cast<PropertyNative>(slot->ptr) : nullptr;
}

// The self an accessor's native runs with: its store, else the caller's self.
DVObjectBase* AccessorSelf(DVObjectBase* accessor, DVObjectBase* self)
{
    const RValue* slot = accessor->FindOwnSlot(0);
    DVObjectBase* store = slot && slot->Kind() == VALUE_PTR ? static_cast<DVObjectBase*>(slot->ptr) : nullptr;
    return store ? store : self;
}

void StorePointerMember(DVObjectBase* object, int32_t slotId, void* pointer)
{
    RValue* slot = object->GetOrCreateOwnSlot(slotId);
    slot->ptr = pointer;
    slot->flags = 0;
    slot->kind = VALUE_PTR;
}

} // namespace

void Struct_InitGeneric(RValue* value)
{
    DVObjectBase* object = value->obj;
    object->flags |= OBJFLAG_ACCEPTS_MEMBERS;
    object->className = "Object";
    DVObjectBase_InstallHooks(object, false);
    if (!g_GenericStructPrototype) {
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->className = "___struct___";
        if (DVObjectBase* text = Method_CreateForBuiltin(Struct_DefaultText, 0, false))
            proto->AddObjectByName("toString", text, MEMBER_ATTR_HIDDEN);
        DVObjectBase_InstallHooks(proto, true);
        GC_AddToRootContainer(proto);
        g_GenericStructPrototype = proto;
    }
    object->prototype = g_GenericStructPrototype;
    GC_WriteBarrier(object, g_GenericStructPrototype);
}

void Struct_ForgetGenericPrototype() { g_GenericStructPrototype = nullptr; }

DVObjectBase* Prototype_Create()
{
    DVObjectBase* root = Struct_CreateRootPrototype();
    DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    proto->className = "[[Method]]";
    proto->prototype = root;
    GC_WriteBarrier(proto, root);
    DVObjectBase_InstallHooks(proto, true);
    GC_AddToRootContainer(proto);
    return proto;
}

DVObjectBase* Property_Create(DVObjectBase* store, PropertyNative getter, PropertyNative setter)
{
    DVObjectBase* accessor = DVObjectBase_AllocStruct(3, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_PROPERTY);
    accessor->className = "Property";
    DVObjectBase_InstallHooks(accessor, false);
    StorePointerMember(accessor, 0, store);
    StorePointerMember(accessor, 1, reinterpret_cast<void*>(getter));
    StorePointerMember(accessor, 2, reinterpret_cast<void*>(setter));
    return accessor;
}

void DVObjectBase::SetupNativeClass(DVObjectBase** prototypeAddress, const char* name, const char* prototypeName,
                                    const NativeClassMember* table, int32_t count)
{
    flags |= OBJFLAG_ACCEPTS_MEMBERS;
    DVObjectBase_InstallHooks(this, false);
    className = name;
    if (!prototypeAddress) return;
    if (!*prototypeAddress) {
        DVObjectBase* root = Struct_CreateRootPrototype();
        DVObjectBase* proto = DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_NATIVE_PROTOTYPE);
        proto->prototype = root;
        GC_WriteBarrier(proto, root);
        proto->className = prototypeName;
        DVObjectBase_InstallHooks(proto, true);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = Variable_FindSlotByName(proto, table[i].name);
            proto->AddObject(id, Property_Create(nullptr, table[i].getter, table[i].setter));
        }
        GC_AddToRootContainer(proto);
        *prototypeAddress = proto;
    }
    prototype = *prototypeAddress;
    GC_WriteBarrier(this, prototype);
}

void Property_GetValue(RValue* result, const RValue* value, DVObjectBase* self, int32_t index)
{
    if (!HoldsObjectOfKind(value, OBJECT_KIND_PROPERTY)) {
        if (result != value) RValue_AssignEngine(result, value);
        return;
    }
    DVObjectBase* accessor = value->obj;
    const PropertyNative getter = AccessorNative(accessor, 1);
    if (!getter) {
        Code_RaiseError("Unable to get property");
        return;
    }
    DVObjectBase* target = AccessorSelf(accessor, self);
    if (!target) {
        Code_RaiseError("Dynamically bound property called with NULL self");
        return;
    }
    if (target->kind == OBJECT_KIND_NATIVE_PROTOTYPE) return;
    RValue arg;
    RValue_InitInt64(&arg, index);
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    getter(*result, Object_AsInstance(target), Object_AsInstance(target), 1, &arg);
    if (DVObjectBase* held = CollectedObjectOf(*result)) GC_WriteBarrier(GC_GetWriteContext(), held);
}

void Property_SetValue(RValue* slot, const RValue* value, DVObjectBase* self, int32_t index)
{
    if (HoldsObjectOfKind(slot, OBJECT_KIND_PROPERTY)) {
        DVObjectBase* accessor = slot->obj;
        if (accessor->FindOwnSlot(0) && accessor->FindOwnSlot(2)) {
            const PropertyNative setter = AccessorNative(accessor, 2);
            if (!setter) {
                Code_RaiseError("Unable to set property");
                return;
            }
            DVObjectBase* target = AccessorSelf(accessor, self);
            if (!target) {
                Code_RaiseError("Dynamically bound property called with NULL self");
                return;
            }
            RValue args[2];
            RValue_CopyConstructEngine(&args[0], value);
            RValue_InitInt64(&args[1], index);
            RValue result;
            RValue_InitUndefined(&result);
            struct Release {
                RValue* a;
                RValue* r;
                ~Release()
                {
                    RValue_FreeIfOwned(a);
                    RValue_FreeIfOwned(r);
                }
            } release{&args[0], &result};
            setter(result, Object_AsInstance(target), Object_AsInstance(target), 1, args);
            return;
        }
    }
    if (slot != value) RValue_AssignEngine(slot, value);
}

DVObjectBase* GlobalObject_Create(uint32_t sizeHint)
{
    DVObjectBase* global = DVObjectBase_AllocStruct(sizeHint, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT);
    DVObjectBase* root = Struct_CreateRootPrototype();
    global->prototype = root;
    GC_WriteBarrier(global, root);
    g_GlobalObject = global;
    return global;
}
