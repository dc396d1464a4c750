// The script value: a 16-byte tagged record passed by pointer between compiled
// scripts, the interpreter, builtins and the engine. Values are raw storage:
// nothing here constructs or destructs them; the routines below initialise them
// in place and every holder of an owned kind releases it exactly once.
#pragma once

#include <cstdint>

class DVObjectBase;
class CInstance;
class IBuffer;
struct RValueString;
struct RValueArray;

// Low 24 bits of the kind word.
enum RValueKind : uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

// The high 8 bits of the kind word belong to the data-structure code.
inline constexpr uint32_t KIND_MASK = 0x00FFFFFFu;
inline constexpr uint32_t KIND_TAG_NESTED_MAP = 0x80000000u;
inline constexpr uint32_t KIND_TAG_NESTED_LIST = 0x40000000u;

// Flags bit 3: a pointer value owns its object and deletes it when released.
// Such a pointer must point at an RValueOwnedObject.
inline constexpr uint32_t VALUE_FLAG_OWNS_POINTER = 8u;

class RValueOwnedObject {
public:
    virtual ~RValueOwnedObject();
};

// Bit (kind & 31) of this mask selects the owned kinds: string, array, object.
inline constexpr uint32_t OWNED_KIND_MASK = 0x46u;

struct RValue {
    union {
        double real;
        int32_t i32;
        int64_t i64;
        uint64_t bits;
        void* ptr;
        RValueString* str;
        RValueArray* arr;
        DVObjectBase* obj;
    };
    uint32_t flags;
    uint32_t kind;

    RValueKind Kind() const { return RValueKind(kind & KIND_MASK); }

    static RValue* FromFloat(RValue* dst, float value)
    {
        dst->real = double(value);
        dst->flags = 0;
        dst->kind = VALUE_REAL;
        return dst;
    }
};
static_assert(sizeof(RValue) == 16, "RValue is 16 bytes");

inline bool RValue_KindIsOwned(uint32_t kindWord) { return ((OWNED_KIND_MASK >> (kindWord & 31)) & 1u) != 0; }
inline bool RValue_IsOwned(const RValue* v) { return RValue_KindIsOwned(v->kind); }

// Copy-on-write of arrays and the current owner stamp live with the arrays.

// x86-style truncation of a double: NaN or a value outside the target's
// range gives the lowest value of the type, never undefined behaviour.
inline int32_t Real_TruncateToInt32(double d) { return d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN; }
inline int64_t Real_TruncateToInt64(double d)
{
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? int64_t(d) : INT64_MIN;
}

// ---- Reference types and asset ids -------------------------------------

enum RefType : int32_t {
    REFTYPE_ASSET_BASE = 0x1000000,
    REFTYPE_OBJECT = 0x1000000,
    REFTYPE_SPRITE = 0x1000001,
    REFTYPE_SOUND = 0x1000002,
    REFTYPE_ROOM = 0x1000003,
    REFTYPE_PATH = 0x1000004,
    REFTYPE_SCRIPT = 0x1000005,
    REFTYPE_FONT = 0x1000006,
    REFTYPE_TIMELINE = 0x1000007,
    REFTYPE_SHADER = 0x1000008,
    REFTYPE_SEQUENCE = 0x1000009,
    REFTYPE_ANIMCURVE = 0x100000a,
    REFTYPE_PARTICLE_SYSTEM_RESOURCE = 0x100000b,
    REFTYPE_TILEMAP = 0x100000c,
    REFTYPE_TILESET = 0x100000d,
    REFTYPE_DS_LIST = 0x2000001,
    REFTYPE_DS_MAP = 0x2000002,
    REFTYPE_DS_GRID = 0x2000004,
    REFTYPE_DS_QUEUE = 0x2000008,
    REFTYPE_DS_STACK = 0x2000010,
    REFTYPE_DS_PRIORITY = 0x2000020,
    REFTYPE_INSTANCE = 0x4000001,
    REFTYPE_DBGREF = 0x4000002,
    REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004,
    REFTYPE_PARTICLE_EMITTER = 0x4000008,
    REFTYPE_PARTICLE_TYPE = 0x4000010,
    REFTYPE_BUFFER = 0x8000001,
    REFTYPE_VERTEX_BUFFER = 0x8000002,
    REFTYPE_VERTEX_FORMAT = 0x8000003,
    REFTYPE_SURFACE = 0x8000004,
    REFTYPE_TIME_SOURCE = 0x8000005,
    REFTYPE_LAYER = 0x8000006,
    REFTYPE_FLEXPANEL = 0x8000007,
};

struct RefTypeEntry {
    const char* name;
    int32_t code;
};
inline constexpr int REFTYPE_COUNT = 32;
extern const RefTypeEntry RefType_Table[REFTYPE_COUNT];

// Name of the first entry with that code, or "unknown".
const char* RefType_GetName(int32_t code);
// Code of the first entry whose name equals the text exactly, or -1.
int32_t RefType_FindByName(const char* name);

// Asset ids: asset kind in the top byte, index in the low 24 bits. Top byte 14
// stands for an instance and 15 for a particle system instance.
inline constexpr uint32_t ASSETID_TYPE_INSTANCE = 14;
inline constexpr uint32_t ASSETID_TYPE_PARTICLE_SYSTEM_INSTANCE = 15;
inline constexpr uint32_t AssetId_Make(uint32_t type, uint32_t index) { return (type << 24) | (index & 0xFFFFFFu); }
inline constexpr uint32_t AssetId_Type(uint32_t id) { return id >> 24; }
inline constexpr uint32_t AssetId_Index(uint32_t id) { return id & 0xFFFFFFu; }

// Reference payload: type code in the upper 32 bits, index in the lower 32.
inline constexpr uint64_t RefPayload_Make(int32_t code, uint32_t index)
{
    return (uint64_t(uint32_t(code)) << 32) | index;
}
inline constexpr int32_t RefPayload_Type(uint64_t bits) { return int32_t(bits >> 32); }
inline constexpr int32_t RefPayload_Index(uint64_t bits) { return int32_t(uint32_t(bits)); }

// ---- Initialisers: the destination is raw storage, nothing is released ----

inline RValue* RValue_InitUnset(RValue* dst)
{
    dst->i64 = 0;
    dst->flags = 0;
    dst->kind = VALUE_UNSET;
    return dst;
}
inline RValue* RValue_InitUndefined(RValue* dst)
{
    dst->i64 = 0;
    dst->flags = 0;
    dst->kind = VALUE_UNDEFINED;
    return dst;
}
inline RValue* RValue_InitReal(RValue* dst, double value)
{
    dst->real = value;
    dst->flags = 0;
    dst->kind = VALUE_REAL;
    return dst;
}
inline RValue* RValue_InitRealFromInt(RValue* dst, int value) { return RValue_InitReal(dst, double(value)); }
inline RValue* RValue_InitInt32(RValue* dst, int value)
{
    dst->i64 = 0;
    dst->i32 = value;
    dst->flags = 0;
    dst->kind = VALUE_INT32;
    return dst;
}
inline RValue* RValue_InitInt64(RValue* dst, int64_t value)
{
    dst->i64 = value;
    dst->flags = 0;
    dst->kind = VALUE_INT64;
    return dst;
}
inline RValue* RValue_InitBool(RValue* dst, bool value)
{
    dst->real = value ? 1.0 : 0.0;
    dst->flags = 0;
    dst->kind = VALUE_BOOL;
    return dst;
}
// No write barrier and no count: the caller stores a fresh or rooted object.
inline RValue* RValue_InitObject(RValue* dst, DVObjectBase* object)
{
    dst->obj = object;
    dst->flags = 0;
    dst->kind = VALUE_OBJECT;
    return dst;
}
inline RValue* RValue_InitRef(RValue* dst, int32_t code, uint32_t index)
{
    dst->bits = RefPayload_Make(code, index);
    dst->flags = 0;
    dst->kind = VALUE_REF;
    return dst;
}
// Flags are left as they are.
inline RValue* RValue_InitAssetRef(RValue* dst, uint32_t assetId)
{
    uint32_t type = AssetId_Type(assetId);
    int32_t code = type == ASSETID_TYPE_INSTANCE                   ? REFTYPE_INSTANCE
                   : type == ASSETID_TYPE_PARTICLE_SYSTEM_INSTANCE ? REFTYPE_PARTICLE_SYSTEM_INSTANCE
                                                                   : int32_t(REFTYPE_ASSET_BASE + type);
    dst->bits = RefPayload_Make(code, AssetId_Index(assetId));
    dst->kind = VALUE_REF;
    return dst;
}

// ---- Assigners: release the destination's owned payload first ----------

void RValue_AssignReal(RValue* dst, double value);
void RValue_AssignRealFromInt(RValue* dst, int value);
void RValue_AssignInt64(RValue* dst, int64_t value);
void RValue_AssignBool(RValue* dst, bool value);
// The assignment of compiled code: safe when src lives inside what dst releases.
RValue* RValue_Assign(RValue* dst, const RValue* src);
void RValue_AssignEngine(RValue* dst, const RValue* src);

// ---- Copies and releases -------------------------------------------------

// Stores src's owned payload into dst and takes the reference (counts and
// write barrier); kind and flags are the caller's business.
void RValue_AddRefPayload(RValue* dst, const RValue* src);
void RValue_AddRefPayloadEngine(RValue* dst, const RValue* src);
// dst (raw storage) becomes a copy of src; returns dst.
inline RValue* RValue_CopyConstruct(RValue* dst, const RValue* src)
{
    dst->kind = src->kind;
    dst->flags = src->flags;
    if (RValue_IsOwned(src))
        RValue_AddRefPayload(dst, src);
    else
        dst->bits = src->bits;
    return dst;
}
RValue* RValue_CopyConstructEngine(RValue* dst, const RValue* src);
// Copies into an already released dst; an undefined src that replaces a
// collected reference tells the collector about the dropped reference.
void RValue_Copy(RValue* dst, const RValue* src);
// Releases the payload by kind; the kind word is left unchanged.
void RValue_Free(RValue* value);
// The clean-up form: releases only owned kinds and never throws.
inline void RValue_FreeIfOwned(RValue* value) noexcept
{
    if (RValue_IsOwned(value)) RValue_Free(value);
}

// The instance or struct a value names, or null.
DVObjectBase* RValue_ToInstance(const RValue* value);

// Binary form in a buffer (kind word first, then the payload by kind).
void RValue_Serialise(const RValue* value, IBuffer* buffer);
// Reads into a value whose old payload is dropped without release.
void RValue_Deserialise(RValue* value, IBuffer* buffer);

// Member slots of script objects for compiled code.
RValue* Variable_SlotForRead(DVObjectBase* object, int32_t slotId);
RValue* Variable_SlotForWrite(DVObjectBase* object, int32_t slotId);
