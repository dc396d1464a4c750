#include "script/array_builtins.h"

#include <algorithm>

#include "platform/console.h"
#include "script/args.h"
#include "script/array.h"
#include "script/array_range.h"
#include "script/builtin_result.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/method.h"

namespace {

// Values released at the end of the scope, also when a callback throws.
template <int N> struct ScopedValues {
    RValue v[N];
    ScopedValues()
    {
        for (RValue& x : v) RValue_InitUndefined(&x);
    }
    ~ScopedValues()
    {
        for (RValue& x : v) RValue_Free(&x);
    }
};

void SetResult(RValue& result, const RValue& value)
{
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &value);
}

// The array and function of a visiting builtin and the range over the array.
struct Visit {
    RValueArray* array = nullptr;
    ScopedValues<1> function;
    ArrayRange range{};
};

bool BeginVisit(Visit& visit, const char* name, int32_t argc, RValue* args, CInstance* self, CInstance* other,
                bool forWrite, int32_t offsetIndex)
{
    visit.array = Arg_GetArray(args, 0, forWrite);
    if (!visit.array) return false;
    RValue* function = Arg_GetMethod(args, 1, self, other);
    if (!function) return false;
    RValue_CopyConstruct(&visit.function.v[0], function);
    return Array_ResolveRange(name, visit.array->length, argc, args, offsetIndex, &visit.range);
}

// Calls the function with a copy of element `index` (undefined once the array
// has shrunk below it) and the index; the result lands in `answer`.
void CallForElement(const Visit& visit, int32_t index, CInstance* self, CInstance* other, RValue* answer)
{
    ScopedValues<2> args;
    if (index < visit.array->length) RValue_CopyConstruct(&args.v[0], &visit.array->elements[index]);
    RValue_InitReal(&args.v[1], index);
    Method_CallWithSelfOther(self, other, answer, &visit.function.v[0], 2, args.v);
}

bool CallTest(const Visit& visit, int32_t index, CInstance* self, CInstance* other)
{
    ScopedValues<1> answer;
    CallForElement(visit, index, self, other, &answer.v[0]);
    return RValue_ToBool(&answer.v[0]);
}

void AppendElement(RValue& result, const RValueArray* a, int32_t index)
{
    if (index < a->length) {
        Array_AppendValue(&result, &a->elements[index]);
    } else {
        RValue undefined;
        RValue_InitUndefined(&undefined);
        Array_AppendValue(&result, &undefined);
    }
}

} // namespace

void F_ArrayAll(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_SetBool(result, true);
    Visit visit;
    if (!BeginVisit(visit, "array_all", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k)
        if (!CallTest(visit, visit.range.IndexAt(k), self, other)) {
            Result_SetBool(result, false);
            return;
        }
}

void F_ArrayAny(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_SetBool(result, false);
    Visit visit;
    if (!BeginVisit(visit, "array_any", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k)
        if (CallTest(visit, visit.range.IndexAt(k), self, other)) {
            Result_SetBool(result, true);
            return;
        }
}

void F_ArrayFindIndex(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    Visit visit;
    if (!BeginVisit(visit, "array_find_index", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        const int32_t index = visit.range.IndexAt(k);
        if (CallTest(visit, index, self, other)) {
            Result_SetNumber(result, index);
            return;
        }
    }
}

void F_ArrayForeach(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Visit visit;
    if (!BeginVisit(visit, "array_for_each", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        ScopedValues<1> answer;
        CallForElement(visit, visit.range.IndexAt(k), self, other, &answer.v[0]);
    }
}

void F_ArrayFilter(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_NewArray(result);
    Visit visit;
    if (!BeginVisit(visit, "array_filter", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        const int32_t index = visit.range.IndexAt(k);
        if (CallTest(visit, index, self, other)) AppendElement(result, visit.array, index);
    }
}

void F_ArrayCopyWhile(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_NewArray(result);
    Visit visit;
    if (!BeginVisit(visit, "array_copy_while", argc, args, self, other, false, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        const int32_t index = visit.range.IndexAt(k);
        if (!CallTest(visit, index, self, other)) return;
        AppendElement(result, visit.array, index);
    }
}

void F_ArrayFilterExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    Visit visit;
    if (!BeginVisit(visit, "array_filter_ext", argc, args, self, other, true, 2)) return;
    int32_t write = visit.range.start, kept = 0;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        const int32_t index = visit.range.IndexAt(k);
        if (!CallTest(visit, index, self, other)) continue;
        RValueArray* a = visit.array;
        if (index < a->length && write >= 0 && write < a->length && write != index) {
            RValue copy;
            RValue_CopyConstruct(&copy, &a->elements[index]);
            RValue_Free(&a->elements[write]);
            a->elements[write] = copy;
        }
        write += visit.range.step;
        Result_SetNumber(result, ++kept);
    }
}

void F_ArrayMap(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValueArray* out = Result_NewArray(result);
    if (argc < 2) {
        Code_RaiseError("array_map : requires at least 2 arguments");
        return;
    }
    Visit visit;
    if (!BeginVisit(visit, "array_map", argc, args, self, other, false, 2)) return;
    Array_Resize(out, visit.range.count);
    for (int32_t k = 0; k < visit.range.count; ++k) {
        ScopedValues<1> answer;
        CallForElement(visit, visit.range.IndexAt(k), self, other, &answer.v[0]);
        RValue* slot = &out->elements[k];
        RValue_FreeIfOwned(slot);
        *slot = answer.v[0]; // the reference moves into the result
        RValue_InitUndefined(&answer.v[0]);
    }
}

void F_ArrayMapExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    Visit visit;
    if (!BeginVisit(visit, "array_map_ext", argc, args, self, other, true, 2)) return;
    for (int32_t k = 0; k < visit.range.count; ++k) {
        const int32_t index = visit.range.IndexAt(k);
        ScopedValues<1> answer;
        CallForElement(visit, index, self, other, &answer.v[0]);
        RValueArray* a = visit.array;
        if (index >= a->length) continue;
        GCWriteContextScope context(a->wrapper);
        RValue_Free(&a->elements[index]);
        RValue_CopyConstruct(&a->elements[index], &answer.v[0]);
    }
    Result_SetNumber(result, visit.range.count);
}

void F_ArrayReduce(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValueArray* array = Arg_GetArray(args, 0);
    if (!array) return;
    RValue* function = Arg_GetMethod(args, 1, self, other);
    if (!function) return;
    ScopedValues<2> held; // the function and the accumulator
    RValue_CopyConstruct(&held.v[0], function);
    RValue* accumulator = &held.v[1];

    const double L = array->length;
    const double b = argc > 3 ? Arg_GetReal(args, 3) : 0.0;
    if (b != 0 && (b < -L || b >= L)) {
        g_MainConsole->Output("array_reduce :: index is not within the array bounds.\n");
        return;
    }
    ArrayRange range;
    Array_ResolveRange("array_reduce", array->length, argc, args, 3, &range, false);

    int32_t k = 0;
    if (argc >= 3) {
        RValue_CopyConstruct(accumulator, &args[2]);
    } else if (range.count == 0) {
        Code_RaiseError("array_reduce :: called with both empty array and no initial value");
        return;
    } else {
        RValue_CopyConstruct(accumulator, &array->elements[range.start]);
        k = 1;
    }
    for (; k < range.count; ++k) {
        const int32_t index = range.IndexAt(k);
        ScopedValues<4> call; // accumulator, element, index, answer
        RValue_CopyConstruct(&call.v[0], accumulator);
        if (index < array->length) RValue_CopyConstruct(&call.v[1], &array->elements[index]);
        RValue_InitReal(&call.v[2], index);
        Method_CallWithSelfOther(self, other, &call.v[3], &held.v[0], 3, call.v);
        RValue_Free(accumulator);
        *accumulator = call.v[3];
        RValue_InitUndefined(&call.v[3]);
    }
    SetResult(result, *accumulator);
}

void F_ArrayCreateExt(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValueArray* out = Result_NewArray(result);
    if (argc < 1) return;
    RValue* function = argc > 1 ? Arg_GetMethod(args, 1, self, other) : nullptr;
    if (!function) return;
    ScopedValues<1> callee;
    RValue_CopyConstruct(&callee.v[0], function);
    const int32_t size = Arg_GetInt32(args, 0);
    if (size <= 0) return;
    Array_Resize(out, size);
    for (int32_t i = 0; i < size; ++i) {
        ScopedValues<2> call; // index, answer
        RValue_InitReal(&call.v[0], i);
        Method_CallWithSelfOther(self, other, &call.v[1], &callee.v[0], 1, call.v);
        if (i >= out->length) continue;
        RValue_FreeIfOwned(&out->elements[i]);
        out->elements[i] = call.v[1];
        RValue_InitUndefined(&call.v[1]);
    }
}
