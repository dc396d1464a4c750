#include "data/json.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "script/array.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// Containers being encoded: one met again inside itself becomes null.
std::unordered_set<const void*> g_Visiting;

json_object* NumberOrSpecial(double d)
{
    if (std::isnan(d)) return json_object_new_string("@@nan$$");
    if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(d);
}

json_object* Int64Value(int64_t v)
{
    if (v >= -2147483647 && v <= 2147483646) return json_object_new_int(int32_t(v));
    if (int64_t(double(v)) == v) return json_object_new_double(double(v));
    char text[64];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
    return json_object_new_string(text);
}

} // namespace

json_object* JSON_FromRValue(const char* key, RValue* value)
{
    (void)key;
    switch (value->kind) {
    case VALUE_REAL: return NumberOrSpecial(value->real);
    case VALUE_STRING: return json_object_new_string(value->str && value->str->Text() ? value->str->Text() : "");
    case VALUE_ARRAY: {
        RValueArray* array = value->arr;
        if (!array || !g_Visiting.insert(array).second) return nullptr;
        json_object* out = json_object_new_array();
        char index[16];
        for (int32_t i = 0; i < array->Length(); ++i) {
            std::snprintf(index, sizeof index, "%d", i);
            json_object_array_add(out, JSON_FromRValue(index, array->ElementAt(i)));
        }
        g_Visiting.erase(array);
        return out;
    }
    case VALUE_PTR: {
        if (!value->ptr) return nullptr;
        char text[32];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT: {
        DVObjectBase* object = value->obj;
        if (!object || !g_Visiting.insert(object).second) return nullptr;
        json_object* out = Struct_ToJSONObject(object);
        g_Visiting.erase(object);
        return out;
    }
    case VALUE_INT32: return json_object_new_int(value->i32);
    case VALUE_INT64: return Int64Value(value->i64);
    case VALUE_BOOL: return json_object_new_boolean(value->real != 0.0);
    default: return nullptr;
    }
}
