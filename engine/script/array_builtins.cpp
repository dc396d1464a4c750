#include "script/array_builtins.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "script/checksum.h"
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
#include "script/operators.h"
#include "script/random.h"
#include "script/string.h"

namespace {

// Counted copies of values into the slots from `at` on (the array already holds them).
void StoreCopies(RValueArray* a, int32_t at, const RValue* values, int32_t count)
{
    GCWriteContextScope context(a->wrapper);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue_FreeIfOwned(&a->elements[at + i]);
        RValue_CopyConstruct(&a->elements[at + i], &values[i]);
    }
}

bool Equal(const RValue* a, const RValue* b) { return RValue_Compare(a, b, ComparisonEpsilon, false) == 0; }

bool IsArray(const RValue& v) { return v.kind == VALUE_ARRAY && v.arr; }

void F_ArrayCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValueArray* a = Result_NewArray(result);
    const int32_t size = argc > 0 ? Arg_GetInt32(args, 0) : 0;
    if (size <= 0) return;
    Array_Resize(a, size);
    for (int32_t i = 0; i < size; ++i) {
        RValue_FreeIfOwned(&a->elements[i]);
        if (argc > 1)
            RValue_CopyConstruct(&a->elements[i], &args[1]);
        else
            RValue_InitReal(&a->elements[i], 0);
    }
}

void F_ArrayCopy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    (void)result;
    if (argc != 5) {
        Code_RaiseError("array_copy :: takes 5 arguments");
        return;
    }
    RValueArray* dst = Arg_GetArray(args, 0, true);
    if (!dst) return;
    int32_t d = Arg_GetInt32(args, 1);
    RValueArray* src = Arg_GetArray(args, 2);
    if (!src) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_copy", src->length, argc, args, 3, &range, false)) {
        // Only the warning is skipped: an out-of-range index is clamped.
        const int32_t L = src->length;
        const double b = Arg_GetReal(args, 3);
        if (L == 0 || !(b < -L || b >= L)) return;
        RValue clamped[2];
        RValue_InitReal(&clamped[0], b < 0 ? 0 : L - 1);
        RValue_InitReal(&clamped[1], Arg_GetReal(args, 4));
        if (!Array_ResolveRange("array_copy", L, 2, clamped, 0, &range, false)) return;
    }
    if (d < 0) d = std::max(d + dst->length, 0);
    // Copies of the source range as it is now: an overlapping copy within
    // one array reads the old values. They are made for the destination, so
    // the write barrier sees its wrapper.
    std::vector<RValue> copies(size_t(range.count));
    {
        GCWriteContextScope context(dst->wrapper);
        for (int32_t k = 0; k < range.count; ++k)
            RValue_CopyConstruct(&copies[size_t(k)], &src->elements[range.IndexAt(k)]);
    }
    const int64_t needed = int64_t(d) + range.count;
    if (needed > dst->length) Array_Resize(dst, int32_t(needed));
    for (int32_t k = range.count - 1; k >= 0; --k) {
        RValue* slot = &dst->elements[d + k];
        RValue_FreeIfOwned(slot);
        *slot = copies[size_t(k)]; // takes over the reference
    }
}

void F_ArrayResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    const int32_t size = Arg_GetInt32(args, 1);
    Array_Resize(a, size);
}

void F_ArrayLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, IsArray(args[0]) ? args[0].arr->length : 0);
}

void F_ArrayLength2D(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    double length = 0;
    if (IsArray(args[0])) {
        const int32_t n = Arg_GetInt32(args, 1);
        const RValueArray* a = args[0].arr;
        if (n >= 0 && n < a->length && IsArray(a->elements[n])) length = a->elements[n].arr->length;
    }
    Result_SetNumber(result, length);
}

void F_ArrayHeight2D(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, argc == 1 && IsArray(args[0]) ? args[0].arr->length : 0);
}

// Index of the first element of the range equal to value, or -1.
int32_t FindInRange(const RValueArray* a, const ArrayRange& range, const RValue* value)
{
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t i = range.IndexAt(k);
        if (i >= a->length) break;
        if (Equal(&a->elements[i], value)) return i;
    }
    return -1;
}

void F_ArrayGetIndex(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_get_index", a->length, argc, args, 2, &range)) return;
    Result_SetNumber(result, FindInRange(a, range, &args[1]));
}

void F_ArrayContains(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetBool(result, false);
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_contains", a->length, argc, args, 2, &range)) return;
    Result_SetBool(result, FindInRange(a, range, &args[1]) >= 0);
}

void F_ArrayContainsExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetBool(result, false);
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    const RValueArray* values = Arg_GetArray(args, 1);
    if (!values) return;
    if (values->length == 0) {
        Result_SetBool(result, true);
        return;
    }
    const bool requireAll = argc > 2 && Arg_GetBool(args, 2);
    ArrayRange range;
    if (!Array_ResolveRange("array_contains_ext", a->length, argc, args, 3, &range)) return;
    // With "require all", every value must occur in the range.
    std::vector<bool> found(size_t(values->length), false);
    int32_t foundCount = 0;
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t i = range.IndexAt(k);
        if (i >= a->length) break;
        for (int32_t j = 0; j < values->length; ++j) {
            if (!Equal(&a->elements[i], &values->elements[j])) continue;
            if (!requireAll) {
                Result_SetBool(result, true);
                return;
            }
            if (!found[size_t(j)]) {
                found[size_t(j)] = true;
                ++foundCount;
            }
        }
    }
    Result_SetBool(result, requireAll && foundCount == values->length);
}

void F_ArrayPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a || argc < 2) return;
    a->flags |= 2; // grow by half from now on
    const int32_t at = a->length;
    const int64_t needed = int64_t(at) + argc - 1;
    if (needed > a->capacity) {
        const int64_t grown = std::max<int64_t>(needed, int64_t(a->capacity) * 3 / 2);
        Array_Resize(a, int32_t(std::min<int64_t>(grown, 0x7fffffff)));
    }
    Array_Resize(a, int32_t(needed));
    StoreCopies(a, at, args + 1, argc - 1);
}

void F_ArrayPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a || a->length == 0) return;
    RValue* last = &a->elements[a->length - 1];
    RValue_Free(&result);
    result = *last; // the reference moves to the result
    RValue_InitUndefined(last);
    --a->length;
}

void F_ArrayShift(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a || a->length == 0) return;
    RValue_Free(&result);
    result = a->elements[0];
    std::memmove(a->elements, a->elements + 1, sizeof(RValue) * size_t(a->length - 1));
    RValue_InitUnset(&a->elements[a->length - 1]);
    --a->length;
}

void F_ArrayInsert(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3) {
        Code_RaiseError("array_insert :: takes at least 3 arguments.");
        return;
    }
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    const int32_t L = a->length;
    int64_t index = Arg_GetInt32(args, 1);
    if (index < -int64_t(L)) index = -L;
    if (index < 0) index += L;
    const int32_t k = argc - 2;
    const int64_t newLength = std::max<int64_t>(L, index) + k;
    if (newLength > a->capacity) {
        const int64_t grown = (a->flags & 2) ? std::max<int64_t>(newLength, int64_t(a->capacity) * 3 / 2) : newLength;
        Array_Resize(a, int32_t(std::min<int64_t>(grown, 0x7fffffff)));
        Array_Resize(a, L);
    }
    if (index < L) {
        Array_Resize(a, int32_t(newLength));
        std::memmove(a->elements + index + k, a->elements + index, sizeof(RValue) * size_t(L - index));
        for (int32_t i = 0; i < k; ++i) RValue_InitReal(&a->elements[index + i], 0);
    } else {
        // Slots between the old end and the index read as 0.
        Array_Resize(a, int32_t(newLength));
        for (int64_t i = L; i < index; ++i) {
            RValue_FreeIfOwned(&a->elements[i]);
            RValue_InitReal(&a->elements[i], 0);
        }
        for (int32_t i = 0; i < k; ++i) {
            RValue_FreeIfOwned(&a->elements[index + i]);
            RValue_InitReal(&a->elements[index + i], 0);
        }
    }
    StoreCopies(a, int32_t(index), args + 2, k);
}

void F_ArrayDelete(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    if (argc < 3) {
        Code_RaiseError("array_delete :: takes 3 arguments.");
        return;
    }
    const int32_t L = a->length;
    const double b = Arg_GetReal(args, 1);
    const double c = Arg_GetReal(args, 2);
    if (b < -L || b >= L) {
        Code_Warning("array_delete :: index is not within the array bounds.\n");
        return;
    }
    const int32_t s = int32_t(b >= 0 ? std::min<double>(b, L - 1) : std::max<double>(b + L, 0));
    int32_t first = s, count;
    if (c >= 0) {
        count = int32_t(std::min<double>(c, L - s));
    } else {
        count = int32_t(std::min<double>(-c, s + 1));
        first = s - count + 1;
    }
    if (count <= 0) return;
    for (int32_t i = first; i < first + count; ++i) RValue_Free(&a->elements[i]);
    std::memmove(a->elements + first, a->elements + first + count, sizeof(RValue) * size_t(L - first - count));
    for (int32_t i = L - count; i < L; ++i) RValue_InitReal(&a->elements[i], 0);
    a->length = L - count;
}

void CopyElementTo(RValue& result, const RValueArray* a, int32_t index)
{
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &a->elements[index]);
}

void F_ArrayFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RValueArray* a = Arg_GetArray(args, 0);
    if (a && a->length > 0) CopyElementTo(result, a, 0);
}

void F_ArrayLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RValueArray* a = Arg_GetArray(args, 0);
    if (a && a->length > 0) CopyElementTo(result, a, a->length - 1);
}

// The arguments as arrays for the combining builtins; false when one is not.
bool CombinedArrays(const char* name, RValue& result, int32_t argc, RValue* args, std::vector<RValueArray*>& arrays)
{
    if (argc < 2) {
        Code_RaiseError("%s :: needs at least 2 arguments to operate on", name);
        return false;
    }
    Result_NewArray(result);
    for (int32_t i = 0; i < argc; ++i) {
        RValueArray* a = Arg_GetArray(args, i);
        if (!a) return false;
        arrays.push_back(a);
    }
    return true;
}

void FillResult(RValue& result, const std::vector<const RValue*>& values)
{
    RValueArray* out = result.arr;
    Array_Resize(out, int32_t(values.size()));
    for (size_t i = values.size(); i-- > 0;) {
        RValue_FreeIfOwned(&out->elements[i]);
        RValue_CopyConstruct(&out->elements[i], values[i]);
    }
}

void F_ArrayConcat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<RValueArray*> arrays;
    if (!CombinedArrays("array_concat", result, argc, args, arrays)) return;
    std::vector<const RValue*> values;
    for (RValueArray* a : arrays)
        for (int32_t i = 0; i < a->length; ++i) values.push_back(&a->elements[i]);
    FillResult(result, values);
}

void F_ArrayUnion(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<RValueArray*> arrays;
    if (!CombinedArrays("array_union", result, argc, args, arrays)) return;
    std::unordered_set<uint64_t> seen;
    std::vector<const RValue*> values;
    for (RValueArray* a : arrays)
        for (int32_t i = 0; i < a->length; ++i)
            if (seen.insert(RValue_Hash(&a->elements[i])).second) values.push_back(&a->elements[i]);
    FillResult(result, values);
}

void F_ArrayIntersection(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::vector<RValueArray*> arrays;
    if (!CombinedArrays("array_intersection", result, argc, args, arrays)) return;
    std::unordered_map<uint64_t, int32_t> counters;
    for (int32_t i = 1; i < argc; ++i) {
        for (int32_t j = 0; j < arrays[size_t(i)]->length; ++j) {
            const uint64_t key = RValue_Hash(&arrays[size_t(i)]->elements[j]);
            auto it = counters.find(key);
            if (i == 1)
                counters[key] = 1;
            else if (it != counters.end() && it->second == i - 1)
                it->second = i;
        }
    }
    std::vector<const RValue*> values;
    const RValueArray* first = arrays[0];
    for (int32_t j = 0; j < first->length; ++j) {
        auto it = counters.find(RValue_Hash(&first->elements[j]));
        if (it == counters.end() || it->second != argc - 1) continue;
        it->second = -1;
        values.push_back(&first->elements[j]);
    }
    FillResult(result, values);
}

bool EqualArrays(const RValueArray* a, const RValueArray* b)
{
    if (a == b) return true;
    if (a->length != b->length) return false;
    for (int32_t i = 0; i < a->length; ++i) {
        const RValue& x = a->elements[i];
        const RValue& y = b->elements[i];
        if (IsArray(x) && IsArray(y)) {
            if (!EqualArrays(x.arr, y.arr)) return false;
        } else if (!Equal(&x, &y)) {
            return false;
        }
    }
    return true;
}

void F_ArrayEquals(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetBool(result, false);
    if (argc != 2) {
        // The count is checked before any argument is read.
        Code_RaiseError("array_equals :: takes 2 arguments");
        if (argc < 2) return;
    }
    const RValueArray* a = Arg_GetArray(args, 0);
    const RValueArray* b = a ? Arg_GetArray(args, 1) : nullptr;
    if (a && b) Result_SetBool(result, EqualArrays(a, b));
}

void F_ArrayReverse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValueArray* out = Result_NewArray(result);
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_reverse", a->length, argc, args, 1, &range)) return;
    Array_Resize(out, range.count);
    for (int32_t k = 0; k < range.count; ++k) {
        RValue* slot = &out->elements[range.count - 1 - k];
        RValue_FreeIfOwned(slot);
        RValue_CopyConstruct(slot, &a->elements[range.IndexAt(k)]);
    }
}

void F_ArrayReverseExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_reverse_ext", a->length, argc, args, 1, &range)) return;
    const int32_t low = range.Lowest();
    std::reverse(a->elements + low, a->elements + low + range.count);
    Result_SetNumber(result, range.count);
}

void F_ArrayUnique(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_NewArray(result);
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_unique", a->length, argc, args, 1, &range)) return;
    std::unordered_set<uint64_t> seen;
    std::vector<const RValue*> values;
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* e = &a->elements[range.IndexAt(k)];
        if (seen.insert(RValue_Hash(e)).second) values.push_back(e);
    }
    FillResult(result, values);
}

void F_ArrayUniqueExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, 0);
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_unique_ext", a->length, argc, args, 1, &range)) return;
    std::unordered_set<uint64_t> seen;
    std::vector<RValue> kept;
    for (int32_t k = 0; k < range.count; ++k) {
        const RValue* e = &a->elements[range.IndexAt(k)];
        if (!seen.insert(RValue_Hash(e)).second) continue;
        RValue copy;
        RValue_CopyConstruct(&copy, e);
        kept.push_back(copy);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        RValue* slot = &a->elements[range.IndexAt(int32_t(k))];
        RValue_Free(slot);
        *slot = kept[k];
    }
    Result_SetNumber(result, double(kept.size()));
}

// 8 x n swaps of two drawn positions among the n elements from `low`.
void ShuffleSpan(RValue* elements, int32_t n)
{
    for (int64_t i = 0; i < int64_t(n) * 8; ++i) {
        const uint32_t x = Random_Mod(n);
        const uint32_t y = Random_Mod(n);
        std::swap(elements[x], elements[y]);
    }
}

void F_ArrayShuffle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const RValueArray* a = Arg_GetArray(args, 0);
    if (!a) return;
    ArrayRange range;
    const bool any = Array_ResolveRange("array_shuffle", a->length, argc, args, 1, &range);
    const double b = argc > 1 ? Arg_GetReal(args, 1) : 0.0;
    if (!any && b != 0 && (b < -a->length || b >= a->length)) return;
    RValueArray* out = Result_NewArray(result);
    if (!any) return;
    Array_Resize(out, range.count);
    const int32_t low = range.Lowest();
    for (int32_t k = 0; k < range.count; ++k) {
        RValue_FreeIfOwned(&out->elements[k]);
        RValue_CopyConstruct(&out->elements[k], &a->elements[low + k]);
    }
    ShuffleSpan(out->elements, range.count);
}

void F_ArrayShuffleExt(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    ArrayRange range;
    if (!Array_ResolveRange("array_shuffle_ext", a->length, argc, args, 1, &range)) return;
    ShuffleSpan(a->elements + range.Lowest(), range.count);
}

// ---- sorting -----------------------------------------------------------

// The comparisons in use; a comparison function may itself sort.
struct SortComparison {
    int (*compare)(const SortComparison&, const RValue*, const RValue*);
    bool ascending;
    RValue callee;
    CInstance* self;
    CInstance* other;
};
std::vector<const SortComparison*> g_SortComparisons;

int CompareByValue(const SortComparison& c, const RValue* a, const RValue* b)
{
    const int order = RValue_Compare(a, b, ComparisonEpsilon, true);
    return c.ascending ? order : -order;
}

int CompareByFunction(const SortComparison& c, const RValue* a, const RValue* b)
{
    RValue args[2];
    RValue_CopyConstruct(&args[0], a);
    RValue_CopyConstruct(&args[1], b);
    RValue answer;
    RValue_InitUndefined(&answer);
    struct Release {
        RValue* args;
        RValue* answer;
        ~Release()
        {
            RValue_Free(&args[0]);
            RValue_Free(&args[1]);
            RValue_Free(answer);
        }
    } release{args, &answer};
    RValue* argv[2] = {&args[0], &args[1]};
    Method_CallValue(c.self, c.other, &answer, 2, &c.callee, argv);
    return RValue_ToInt32(&answer);
}

// A merge sort of positions: bounded whatever the comparison answers, and a
// comparison that throws leaves nothing half-moved.
void SortPositions(std::vector<int32_t>& order, const std::vector<RValue>& values, const SortComparison& c)
{
    std::vector<int32_t> scratch(order.size());
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t low = 0; low < order.size(); low += 2 * width) {
            const size_t mid = std::min(low + width, order.size()), high = std::min(low + 2 * width, order.size());
            size_t i = low, j = mid, o = low;
            while (i < mid && j < high)
                scratch[o++] =
                    c.compare(c, &values[size_t(order[j])], &values[size_t(order[i])]) < 0 ? order[j++] : order[i++];
            while (i < mid) scratch[o++] = order[i++];
            while (j < high) scratch[o++] = order[j++];
        }
        order.swap(scratch);
    }
}

void F_ArraySort(RValue&, CInstance* self, CInstance* other, int32_t, RValue* args)
{
    RValueArray* a = Arg_GetArray(args, 0, true);
    if (!a) return;
    SortComparison c{};
    RValue_InitUndefined(&c.callee);
    c.self = self;
    c.other = other;
    if (args[1].kind == VALUE_BOOL) {
        c.compare = CompareByValue;
        c.ascending = args[1].real != 0;
    } else {
        RValue* method = Arg_GetMethod(args, 1, self, other);
        if (!method) return;
        RValue_CopyConstruct(&c.callee, method);
        c.compare = CompareByFunction;
    }
    // Sorted as counted copies, written back only when the sort finished and
    // the array still has its length.
    std::vector<RValue> values(size_t(a->length));
    for (int32_t i = 0; i < a->length; ++i) RValue_CopyConstruct(&values[size_t(i)], &a->elements[i]);
    struct Cleanup {
        std::vector<RValue>& values;
        RValue& callee;
        ~Cleanup()
        {
            for (RValue& v : values) RValue_Free(&v);
            RValue_Free(&callee);
            g_SortComparisons.pop_back();
        }
    } cleanup{values, c.callee};
    g_SortComparisons.push_back(&c);
    std::vector<int32_t> order(values.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    SortPositions(order, values, c);
    if (size_t(a->length) != values.size()) return;
    for (size_t i = 0; i < order.size(); ++i) {
        RValue_Free(&a->elements[i]);
        RValue_CopyConstruct(&a->elements[i], &values[size_t(order[i])]);
    }
}

} // namespace

void ArrayBuiltins_Register()
{
    Function_Add("array_length", F_ArrayLength, 1, false);
    Function_Add("array_length_1d", F_ArrayLength, 1, false);
    Function_Add("array_length_2d", F_ArrayLength2D, 2, false);
    Function_Add("array_height_2d", F_ArrayHeight2D, 1, false);
    Function_Add("@@array_get@@", F_ArrayGetInternal, 2, false);
    Function_Add("array_get", F_ArrayGet, 2, false);
    Function_Add("array_set", F_ArraySet, 3, false);
    Function_Add("array_set_pre", F_ArraySetPre, 3, false);
    Function_Add("array_set_post", F_ArraySetPost, 3, false);
    Function_Add("@@array_get_2D@@", F_ArrayGet2D, 3, false);
    Function_Add("array_set_2D", F_ArraySet2D, 4, false);
    Function_Add("array_set_2D_pre", F_ArraySet2DPre, 4, false);
    Function_Add("array_set_2D_post", F_ArraySet2DPost, 4, false);
    Function_Add("array_equals", F_ArrayEquals, 2, false);
    Function_Add("array_create", F_ArrayCreate, -1, false);
    Function_Add("array_copy", F_ArrayCopy, 5, false);
    Function_Add("array_resize", F_ArrayResize, 2, false);
    Function_Add("array_push", F_ArrayPush, -1, false);
    Function_Add("array_pop", F_ArrayPop, 1, false);
    Function_Add("array_shift", F_ArrayShift, 1, false);
    Function_Add("array_insert", F_ArrayInsert, -1, false);
    Function_Add("array_delete", F_ArrayDelete, 3, false);
    Function_Add("array_sort", F_ArraySort, 2, false);
    Function_Add("array_shuffle", F_ArrayShuffle, -1, false);
    Function_Add("array_shuffle_ext", F_ArrayShuffleExt, -1, false);
    Function_Add("array_first", F_ArrayFirst, 1, false);
    Function_Add("array_last", F_ArrayLast, 1, false);
    Function_Add("array_create_ext", F_ArrayCreateExt, 2, false);
    Function_Add("array_find_index", F_ArrayFindIndex, -1, false);
    Function_Add("array_get_index", F_ArrayGetIndex, -1, false);
    Function_Add("array_contains", F_ArrayContains, -1, false);
    Function_Add("array_contains_ext", F_ArrayContainsExt, -1, false);
    Function_Add("array_any", F_ArrayAny, -1, false);
    Function_Add("array_all", F_ArrayAll, -1, false);
    Function_Add("array_foreach", F_ArrayForeach, -1, false);
    Function_Add("array_reduce", F_ArrayReduce, -1, false);
    Function_Add("array_filter", F_ArrayFilter, -1, false);
    Function_Add("array_filter_ext", F_ArrayFilterExt, -1, false);
    Function_Add("array_map", F_ArrayMap, -1, false);
    Function_Add("array_map_ext", F_ArrayMapExt, -1, false);
    Function_Add("array_copy_while", F_ArrayCopyWhile, -1, false);
    Function_Add("array_unique", F_ArrayUnique, -1, false);
    Function_Add("array_unique_ext", F_ArrayUniqueExt, -1, false);
    Function_Add("array_reverse", F_ArrayReverse, -1, false);
    Function_Add("array_reverse_ext", F_ArrayReverseExt, -1, false);
    Function_Add("array_concat", F_ArrayConcat, -1, false);
    Function_Add("array_union", F_ArrayUnion, -1, false);
    Function_Add("array_intersection", F_ArrayIntersection, -1, false);
    Function_Add("@@array_set_owner@@", F_ArraySetOwner, 1, false);
}
