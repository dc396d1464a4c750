// Calls registered builtins by name with argument values, for the tests of
// the builtin tables.
#pragma once

#include <string>
#include <vector>

#include "support/builtin_call.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

// Owns a value and frees it at the end of the scope.
struct TestOwned {
    RValue v;
    TestOwned() { RValue_InitUndefined(&v); }
    TestOwned(const TestOwned& o) { RValue_CopyConstruct(&v, &o.v); }
    TestOwned& operator=(const TestOwned& o)
    {
        if (this != &o) {
            RValue copy;
            RValue_CopyConstruct(&copy, &o.v);
            RValue_Free(&v);
            v = copy;
        }
        return *this;
    }
    ~TestOwned() { RValue_Free(&v); }
};

inline TestOwned TestStr(const char* text)
{
    TestOwned o;
    RValue_InitStringCopy(&o.v, text);
    return o;
}

inline TestOwned TestNum(double d)
{
    TestOwned o;
    RValue_InitReal(&o.v, d);
    return o;
}

inline TestOwned TestArrayOf(const std::vector<TestOwned>& items)
{
    TestOwned o;
    o.v.arr = Array_New();
    o.v.flags = 0;
    o.v.kind = VALUE_ARRAY;
    for (const TestOwned& item : items) Array_AppendValue(&o.v, &item.v);
    return o;
}

// Looks the name up (registering its table again when another suite emptied
// the registry) through the shared helper.
inline TestOwned TestCallBuiltin(void (*registerTable)(), const char* name, const std::vector<TestOwned>& args,
                                 CInstance* self = nullptr)
{
    BuiltinFunction function = TestBuiltins_Native(registerTable, name);
    if (!function) return TestOwned();
    std::vector<RValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) RValue_CopyConstruct(&values[i], &args[i].v);
    TestOwned result;
    struct Release {
        std::vector<RValue>& values;
        ~Release()
        {
            for (RValue& v : values) RValue_Free(&v);
        }
    } release{values};
    function(result.v, self, self, int32_t(values.size()), values.data());
    return result;
}

// The text of a value as the string builtins would show it.
inline std::string TestText(const RValue& v)
{
    TextBuffer buffer;
    TextBuffer_Reserve(&buffer, 16);
    TextBuffer_AppendValue(&buffer, &v);
    std::string s = buffer.data;
    TextBuffer_Free(&buffer);
    return s;
}

#include "script/runtime_objects.h"

// A method value around a native, for callbacks.
inline TestOwned TestMethodOf(BuiltinFunction native)
{
    TestOwned o;
    RValue_InitObject(&o.v, Method_CreateForBuiltin(native, -1, false));
    return o;
}

inline TestOwned TestNums(std::vector<double> values)
{
    std::vector<TestOwned> items;
    for (double d : values) items.push_back(TestNum(d));
    return TestArrayOf(items);
}

// "[1,[2,x]]" for arrays (nested ones too), else the value's text.
inline std::string TestElements(const RValue& v)
{
    if (v.Kind() != VALUE_ARRAY || !v.arr) return TestText(v);
    std::string s = "[";
    for (int32_t i = 0; i < v.arr->length; ++i) s += (i ? "," : "") + TestElements(v.arr->elements[i]);
    return s + "]";
}
