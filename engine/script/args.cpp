#include "script/args.h"

#include <cstring>

#include "script/array.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/instance_services.h"
#include "script/js_convert.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/string.h"

namespace {

const char* RunningName() { return BuiltinEntry_GetName(g_RunningBuiltin); }

// "<builtin> argument <n> incorrect type (<kind>) expecting a <what>"
void RaiseType(const RValue* args, int index, const char* expecting)
{
    Code_RaiseError("%s argument %d incorrect type (%s) expecting a %s", RunningName(), index + 1,
                    RValue_KindName(&args[index]), expecting);
}

const char* StringText(const RValue* value) { return value->str ? value->str->Text() : ""; }

bool StartsWithDigit(const char* text) { return *text >= '0' && *text <= '9'; }

// A numeric string read through the JS-style conversion, then by the same reader.
template <typename Reader> auto ReadNumericString(const RValue* value, bool hexAsInt64, Reader reader)
{
    RValue number;
    JS_ToNumber(&number, value, hexAsInt64);
    return reader(&number, 0);
}

} // namespace

const char* BuiltinEntry_GetName(const BuiltinEntry* entry)
{
    return entry && entry->name ? entry->name : "Unknown Function";
}

void Builtin_RequireInstanceSelf(CInstance* self)
{
    if (!AsInstance(AsObject(self))) Code_RaiseError("%s() must be called in an instance context", RunningName());
}

bool Arg_GetBool(const RValue* args, int index)
{
    const RValue* value = &args[index];
    switch (value->Kind()) {
    case VALUE_REAL: return value->real > 0.5;
    case VALUE_BOOL: return value->real != 0.0; // NaN counts as true
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits) > 0;
    case VALUE_INT64: return value->i64 > 0;
    case VALUE_PTR:
    case VALUE_OBJECT: return value->ptr != nullptr;
    case VALUE_UNDEFINED: return false;
    default: RaiseType(args, index, "Boolean (DVGB)"); return false;
    }
}

double Arg_GetReal(const RValue* args, int index)
{
    const RValue* value = &args[index];
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return value->real;
    case VALUE_INT32:
    case VALUE_REF: return double(Bits_Low32(value->bits));
    case VALUE_INT64: return double(value->i64);
    case VALUE_STRING:
        if (StartsWithDigit(StringText(value))) return ReadNumericString(value, false, Arg_GetReal);
        break;
    default: break;
    }
    RaiseType(args, index, "Number (DVGR)");
    return 0.0;
}

float Arg_GetFloat(const RValue* args, int index)
{
    const RValue* value = &args[index];
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return float(value->real);
    case VALUE_INT32:
    case VALUE_REF: return float(Bits_Low32(value->bits));
    case VALUE_INT64: return float(value->i64);
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return float(id);
        break;
    case VALUE_STRING: {
        const char* text = StringText(value);
        if (StartsWithDigit(text) || (text[0] == '-' && StartsWithDigit(text + 1)))
            return ReadNumericString(value, false, Arg_GetFloat);
        break;
    }
    default: break;
    }
    RaiseType(args, index, "Number (DVGF)");
    return 0.0f;
}

int32_t Arg_GetInt32(const RValue* args, int index)
{
    const RValue* value = &args[index];
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return Bits_Low32(uint64_t(Real_TruncateToInt64(value->real)));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: return Bits_Low32(value->bits);
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return int32_t(id);
        break;
    case VALUE_STRING:
        if (StartsWithDigit(StringText(value))) return ReadNumericString(value, false, Arg_GetInt32);
        break;
    default: break;
    }
    RaiseType(args, index, "Number (DVGI32)");
    return 0;
}

uint32_t Arg_GetUInt32(const RValue* args, int index)
{
    const RValue* value = &args[index];
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (value->real < 0) return uint32_t(Real_TruncateToInt32(value->real));
        return uint32_t(Real_TruncateToInt64(value->real));
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: return uint32_t(value->bits);
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return uint32_t(id);
        break;
    case VALUE_STRING:
        if (StartsWithDigit(StringText(value))) return ReadNumericString(value, false, Arg_GetUInt32);
        break;
    default: break;
    }
    RaiseType(args, index, "Number (DVGU32)");
    return 0;
}

int64_t Arg_GetInt64(const RValue* args, int index)
{
    const RValue* value = &args[index];
    int64_t id;
    switch (value->Kind()) {
    case VALUE_REAL:
    case VALUE_BOOL: return Real_TruncateToInt64(value->real);
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits);
    case VALUE_INT64: return value->i64;
    case VALUE_OBJECT:
        if (RValue_InstanceId(value, &id)) return id;
        break;
    case VALUE_STRING:
        if (StartsWithDigit(StringText(value))) return ReadNumericString(value, true, Arg_GetInt64);
        break;
    default: break;
    }
    RaiseType(args, index, "Number");
    return 0;
}

int64_t Arg_GetNumberOrPtr(const RValue* args, int index)
{
    const RValue* value = &args[index];
    switch (value->Kind()) {
    case VALUE_REAL: return Real_TruncateToInt64(value->real);
    case VALUE_PTR:
    case VALUE_INT64: return value->i64;
    case VALUE_INT32:
    case VALUE_REF: return Bits_Low32(value->bits);
    default: RaiseType(args, index, "Number or Pointer"); return -1;
    }
}

void* Arg_GetPtr(const RValue* args, int index)
{
    if (args[index].Kind() == VALUE_PTR) return args[index].ptr;
    RaiseType(args, index, "Pointer");
    return nullptr;
}

const char* Arg_GetString(const RValue* args, int index)
{
    const RValue* value = &args[index];
    switch (value->Kind()) {
    case VALUE_STRING: return StringText(value);
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        // Rendered into a growing block, then kept in the frame's scratch memory.
        size_t capacity = 16;
        char* start = static_cast<char*>(Code_Alloc(capacity));
        memset(start, 0, capacity);
        char* position = start;
        RValue_AppendAsText(position, start, capacity, value);
        size_t length = strlen(start);
        char* text = static_cast<char*>(Nursery_Alloc(length + 1));
        memcpy(text, start, length + 1);
        Code_Free(start);
        return text;
    }
    default: RaiseType(args, index, "String (DVGS)"); return "";
    }
}

DVObjectBase* Arg_GetStruct(const RValue* args, int index)
{
    const RValue* value = &args[index];
    if (value->kind == VALUE_OBJECT && value->obj) {
        if (value->obj->kind != OBJECT_KIND_INSTANCE) return value->obj;
        Code_RaiseError("%s argument %d cannot be an instance", RunningName(), index + 1);
        return nullptr;
    }
    Code_RaiseError("%s argument %d incorrect type (%s) needs to be a struct", RunningName(), index + 1,
                    RValue_KindName(value));
    return nullptr;
}

RValueArray* Arg_GetArray(const RValue* args, int index, bool forWrite)
{
    const RValue* value = &args[index];
    if (value->Kind() != VALUE_ARRAY) {
        Code_RaiseError("%s :: argument %d is not an array", RunningName(), index);
        return nullptr;
    }
    if (forWrite && value->arr && (value->arr->flags & ARRAY_FLAG_IMMUTABLE)) {
        Code_RaiseError("%s :: argument %d cannot be an immutable array", RunningName(), index);
        return nullptr;
    }
    return value->arr;
}

RValue* Arg_GetMethod(RValue* args, int index, CInstance* self, CInstance* other)
{
    RValue* value = &args[index];
    if (value->Kind() == VALUE_OBJECT && value->obj && value->obj->kind == OBJECT_KIND_METHOD) return value;
    bool numeric = value->kind == VALUE_REAL || value->kind == VALUE_INT32 || value->kind == VALUE_INT64 ||
                   value->kind == VALUE_BOOL;
    bool scriptRef = value->kind == VALUE_REF && RefPayload_Type(value->bits) == REFTYPE_SCRIPT;
    if ((numeric || scriptRef) && Method_IsCallable(value)) {
        // An unbound method, as the method builtin makes it, living until the next frame.
        RValue* method = static_cast<RValue*>(Nursery_AllocAligned(sizeof(RValue)));
        Method_InitForFunction(method, RValue_ToInt32(value));
        return method;
    }
    Code_RaiseError("%s :: argument %d is neither a method or a function", RunningName(), index);
    return nullptr;
}

int64_t Arg_GetRefOfType(const RValue* args, int index, int32_t expected, bool quiet)
{
    constexpr int64_t kNone = 0xFFFFFFFF;
    const RValue* value = &args[index];
    switch (value->Kind()) {
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
        if (!quiet) RaiseType(args, index, RefType_GetName(expected));
        return kNone;
    case VALUE_REF:
        if (RefPayload_Type(value->bits) == expected) return int64_t(value->bits);
        if (!quiet)
            Code_RaiseError("%s argument %d incorrect type (%s) expecting a %s", RunningName(), index + 1,
                            RefType_GetName(RefPayload_Type(value->bits)), RefType_GetName(expected));
        return kNone;
    default: return uint32_t(Arg_GetInt32(args, index));
    }
}

int32_t Arg_GetRefIndex(const RValue* args, int index, int32_t expected, int32_t limit, void* const* table,
                        bool unchecked, bool quiet)
{
    int32_t idx = Bits_Low32(uint64_t(Arg_GetRefOfType(args, index, expected, quiet)));
    if (!unchecked && (idx < 0 || idx >= limit || (table && !table[idx])))
        Code_RaiseError("%s argument %d invalid reference to (%s) - requested %d max is %d", RunningName(), index + 1,
                        RefType_GetName(expected), idx, limit);
    return idx;
}

int32_t Arg_GetRefChecked(const RValue* args, int index, int32_t expected, bool (*test)(int32_t), bool unchecked,
                          bool quiet)
{
    int32_t idx = Bits_Low32(uint64_t(Arg_GetRefOfType(args, index, expected, quiet)));
    if (!unchecked && test && !test(idx))
        Code_RaiseError("%s argument %d invalid reference to (%s) - requested %d", RunningName(), index + 1,
                        RefType_GetName(expected), idx);
    return idx;
}
