#include "script/array_builtins.h"

#include "script/args.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/variable_access.h"

namespace {

// The value a slot reference points at, or the argument itself.
RValue* ArrayAccessFollowed(RValue* value)
{
    if (value->kind == VALUE_PTR && value->ptr) return static_cast<RValue*>(value->ptr);
    return value;
}

bool ArrayAccessHoldsArray(const RValue* value) { return value->kind == VALUE_ARRAY && value->arr; }

int32_t IndexArg(const RValue* args, int index) { return Arg_GetInt32(args, index) & 0x7fffffff; }

// Reads element `index` of `array` into the result; false when out of range.
bool ReadInto(RValue& result, RValue* array, int32_t index, bool asReference)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    return Variable_ReadElement(&result, array, nullptr, index, asReference, false);
}

void ReportGetRange(int32_t index, const RValue* array)
{
    Code_RaiseError("array_get :: Index [%d] out of range [%d]", index, array->arr->length);
}

void Get(RValue& result, int32_t argc, RValue* args, bool follow)
{
    RValue* array = follow ? ArrayAccessFollowed(&args[0]) : &args[0];
    if (array->kind != VALUE_ARRAY) {
        Code_RaiseError("array_get :: argument 0 is not an array %d(%08x)", int(array->kind), array->kind);
        return;
    }
    if (!array->arr) {
        Code_RaiseError("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = IndexArg(args, 1);
    const bool asReference = follow && argc > 2 && Arg_GetBool(args, 2);
    if (!ReadInto(result, array, index, asReference)) ReportGetRange(index, array);
}

} // namespace

void F_ArrayGet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) { Get(result, argc, args, false); }
void F_ArrayGetInternal(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Get(result, argc, args, true);
}

namespace {

// Stores value at index of the array in place; false when the index was out of range.
bool Store(RValue* array, int32_t index, const RValue* value)
{
    g_ArrayIndexError.raised = false;
    ArrayOwnerScope owner(array->arr->ownerStamp);
    Array_SetElementAt(array, value, nullptr, index);
    return !g_ArrayIndexError.raised;
}

void ReportStoreRange(const char* name)
{
    Code_RaiseError("%s :: variable Index [%d] out of range [%d]", name, g_ArrayIndexError.index,
                    g_ArrayIndexError.length);
}

void Set(RValue& result, int32_t argc, RValue* args, const char* name, bool pre)
{
    RValue* array = pre ? ArrayAccessFollowed(&args[0]) : &args[0];
    if (argc != 3 || !ArrayAccessHoldsArray(ArrayAccessFollowed(array))) {
        if (ArrayAccessHoldsArray(array))
            Code_RaiseError("%s :: takes 3 arguments", name);
        else
            Code_RaiseError("%s :: argument 0 is not an array", name);
        return;
    }
    array = ArrayAccessFollowed(array);
    if (!Store(array, Arg_GetInt32(args, 1), &args[2])) {
        ReportStoreRange(name);
        return;
    }
    if (pre) {
        RValue_Free(&result);
        RValue_CopyConstruct(&result, &args[2]);
    }
}

} // namespace

void F_ArraySet(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Set(result, argc, args, "array_set", false);
}
void F_ArraySetPre(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Set(result, argc, args, "array_set_pre", true);
}

void F_ArraySetPost(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // The count is checked before any argument is read.
    if (argc != 3) {
        Code_RaiseError("array_set_post :: takes 3 arguments");
        return;
    }
    RValue* array = ArrayAccessFollowed(&args[0]);
    const int32_t index = Arg_GetInt32(args, 1);
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    if (!Variable_ReadElement(&result, array, nullptr, index, false, false)) {
        Code_RaiseError("array_set_post :: variable Index [%d] out of range [%d]", index,
                        ArrayAccessHoldsArray(array) ? array->arr->length : 0);
        return;
    }
    if (ArrayAccessHoldsArray(array)) Store(array, index, &args[2]);
}

void F_ArrayGet2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue* array = ArrayAccessFollowed(&args[0]);
    if (argc != 3 || !ArrayAccessHoldsArray(array)) {
        if (array->kind == VALUE_ARRAY)
            Code_RaiseError("array_get_2D :: takes 3 arguments");
        else
            Code_RaiseError("array_get_2D :: argument 0 is not an array");
        return;
    }
    const int32_t i = Arg_GetInt32(args, 1), j = Arg_GetInt32(args, 2);
    RValue outer;
    RValue_InitUndefined(&outer);
    bool inRange;
    {
        ArrayOwnerScope owner(array->arr->ownerStamp);
        inRange = Variable_ReadElement(&outer, array, nullptr, i, false, false);
    }
    struct Release {
        RValue* v;
        ~Release() { RValue_Free(v); }
    } release{&outer};
    if (!inRange) {
        Code_RaiseError("array_get_2d :: variable Index [%d] out of range [%d]", i, array->arr->length);
        return;
    }
    RValue* inner = ArrayAccessFollowed(&outer);
    if (!ArrayAccessHoldsArray(inner)) {
        Code_RaiseError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    if (!Variable_ReadElement(&result, inner, nullptr, j, false, false))
        Code_RaiseError("array_get_2d :: variable Index [%d] out of range [%d]", j, inner->arr->length);
}

namespace {

enum Set2DMode { SET_2D, SET_2D_PRE, SET_2D_POST };

void Set2D(RValue& result, int32_t argc, RValue* args, Set2DMode mode, const char* lower, const char* upper)
{
    RValue* array = ArrayAccessFollowed(&args[0]);
    if (mode == SET_2D && argc != 4) {
        Code_RaiseError("%s :: takes 4 arguments", lower);
        return;
    }
    if (mode == SET_2D && array->kind == VALUE_ARRAY && !array->arr) return;
    if (argc != 4 || !ArrayAccessHoldsArray(array)) {
        if (array->kind == VALUE_ARRAY)
            Code_RaiseError("%s :: takes 4 arguments", lower);
        else
            Code_RaiseError("%s :: argument 0 is not an array", lower);
        return;
    }
    const int32_t i = Arg_GetInt32(args, 1), j = Arg_GetInt32(args, 2);
    RValue slot;
    RValue_InitUndefined(&slot);
    g_ArrayIndexError.raised = false;
    {
        // The outer array grows to i + 1 and a non-array element becomes an empty array.
        ArrayOwnerScope owner(array->arr->ownerStamp);
        if (!Variable_ReadElement(&slot, array, nullptr, i, true, true)) {
            ReportStoreRange(lower);
            return;
        }
    }
    RValue* inner = ArrayAccessFollowed(&slot);
    if (!ArrayAccessHoldsArray(inner)) {
        Code_RaiseError("%s :: first referenced entry is not an array", upper);
        return;
    }
    bool readInRange = true;
    if (mode == SET_2D_POST) {
        RValue_Free(&result);
        RValue_InitUndefined(&result);
        readInRange = Variable_ReadElement(&result, inner, nullptr, j, false, false);
    }
    const int32_t readLength = inner->arr->length;
    const bool stored = Store(inner, j, &args[3]);
    if (!readInRange) {
        Code_RaiseError("%s :: variable Index [%d] out of range [%d]", lower, j, readLength);
        return;
    }
    if (!stored) {
        ReportStoreRange(lower);
        return;
    }
    if (mode == SET_2D_PRE) {
        RValue_Free(&result);
        RValue_CopyConstruct(&result, &args[3]);
    }
}

} // namespace

void F_ArraySet2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Set2D(result, argc, args, SET_2D, "array_set_2d", "array_set_2D");
}
void F_ArraySet2DPre(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Set2D(result, argc, args, SET_2D_PRE, "array_set_2d_pre", "array_set_2D_pre");
}
void F_ArraySet2DPost(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Set2D(result, argc, args, SET_2D_POST, "array_set_2d_post", "array_set_2D_post");
}

void F_ArraySetOwner(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    Array_OwnerStamp = uint64_t(Arg_GetInt64(args, 0));
}
