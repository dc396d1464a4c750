// Script values to JSON trees and back, json_stringify and json_parse.
//
// Every tree made here is released by whoever received it; decode never keeps a tree.
// Containers enter the shared visit set for exactly the time they are being written, so a
// raised error cannot leave one behind (the scopes below undo it on every way out).
#include "data/json.h"

#include <json-c/json.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "script/args.h"
#include "script/array.h"
#include "script/assets.h"
#include "script/builtin_result.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/method.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"
#include "script/text_format.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace {

const RValue* g_stringifyFilter = nullptr;
const RValue* g_parseFilter = nullptr;
bool g_keepStrings = false;
bool g_strict = true;
const char* g_lastError = nullptr;

const char kExtraCharacters[] = "extra characters at the end of JSON";

// Puts a process-wide slot back when the scope ends, errors included.
template <typename T> class SlotScope {
public:
    SlotScope(T& slot, T value) : m_slot(slot), m_saved(slot) { slot = value; }
    ~SlotScope() { m_slot = m_saved; }
    SlotScope(const SlotScope&) = delete;
    SlotScope& operator=(const SlotScope&) = delete;

private:
    T& m_slot;
    T m_saved;
};

class VisitScope {
public:
    explicit VisitScope(const void* container) : m_container(container) { Value_VisitBegin(container); }
    ~VisitScope() { Value_VisitEnd(m_container); }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;

private:
    const void* m_container;
};

// A value owned by this file for one call.
struct OwnedValue {
    RValue v;
    OwnedValue() { RValue_InitUndefined(&v); }
    ~OwnedValue() { RValue_FreeIfOwned(&v); }
    OwnedValue(const OwnedValue&) = delete;
    OwnedValue& operator=(const OwnedValue&) = delete;
};

// filter(key, copy of value) with the global struct as self, into out.
void CallFilter(const RValue* filter, const char* key, const RValue* value, RValue* out)
{
    RValue args[2];
    RValue_InitStringCopy(&args[0], key ? key : "");
    RValue_CopyConstruct(&args[1], value);
    struct Release {
        RValue* args;
        ~Release()
        {
            RValue_FreeIfOwned(&args[0]);
            RValue_FreeIfOwned(&args[1]);
        }
    } release{args};
    Method_CallIfMethod(reinterpret_cast<CInstance*>(g_GlobalObject), out, filter, 2, args);
}

json_object* NumberOrSpecial(double d)
{
    if (std::isnan(d)) return json_object_new_string("@@nan$$");
    if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(d);
}

json_object* Int64Value(int64_t v)
{
    if (v >= -2147483647 && v <= 2147483646) return json_object_new_int(int32_t(v));
    const double d = double(v);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && int64_t(d) == v) return json_object_new_double(d);
    char text[64];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
    return json_object_new_string(text);
}

json_object* RefText(uint64_t bits)
{
    const int32_t code = RefPayload_Type(bits);
    const int32_t index = RefPayload_Index(bits);
    std::string text = "@ref ";
    text += RefType_GetName(code);
    const uint32_t group = uint32_t(code) >> 24;
    if (group == 0x01) {
        const char* name = Asset_GetName(index, code & 0xFFFFFF);
        text += "(";
        text += name ? name : "-1";
        text += ")";
    } else if (group == 0x02 || group == 0x04 || group == 0x08) {
        text += "(" + std::to_string(index) + ")";
    }
    return json_object_new_string(text.c_str());
}

json_object* ListToJSON(const CDS_List* list)
{
    json_object* out = json_object_new_array();
    char index[16];
    for (int32_t i = 0; i < list->Size(); ++i) {
        std::snprintf(index, sizeof index, "%d", i);
        json_object_array_add(out, JSON_FromRValue(index, list->GetItem(i)));
    }
    return out;
}

// A flagged handle inside a structure: the nested map or list, or null.
json_object* NestedToJSON(RValue* value)
{
    const bool isMap = (value->kind & KIND_TAG_NESTED_MAP) != 0;
    const int32_t index = Arg_GetRefIndex(value, 0, isMap ? REFTYPE_DS_MAP : REFTYPE_DS_LIST, 0, nullptr, true);
    void* structure = DS_GetTable(isMap ? DS_TYPE_MAP : DS_TYPE_LIST)->At(index);
    if (structure == nullptr || Value_IsBeingVisited(structure)) return nullptr;
    VisitScope visiting(structure);
    return isMap ? static_cast<CDS_Map*>(structure)->ToJSON() : ListToJSON(static_cast<CDS_List*>(structure));
}

json_object* ValueToJSON(RValue* value)
{
    if (value->kind & KIND_TAG_NESTED_MAP || value->kind & KIND_TAG_NESTED_LIST) return NestedToJSON(value);
    switch (value->kind) {
    case VALUE_REAL: return NumberOrSpecial(value->real);
    case VALUE_STRING: return json_object_new_string(value->str ? value->str->Text() : "");
    case VALUE_ARRAY: {
        RValueArray* array = value->arr;
        if (array == nullptr || Value_IsBeingVisited(array)) return nullptr;
        VisitScope visiting(array);
        json_object* out = json_object_new_array();
        char index[16];
        for (int32_t i = 0; i < array->Length(); ++i) {
            std::snprintf(index, sizeof index, "%d", i);
            json_object_array_add(out, JSON_FromRValue(index, array->ElementAt(i)));
        }
        return out;
    }
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[32];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT: {
        DVObjectBase* object = value->obj;
        if (object == nullptr || Value_IsBeingVisited(object)) return nullptr;
        VisitScope visiting(object);
        return Struct_ToJSONObject(object);
    }
    case VALUE_INT32: return json_object_new_int(value->i32);
    case VALUE_INT64: return Int64Value(value->i64);
    case VALUE_BOOL: return json_object_new_boolean(value->real != 0.0);
    case VALUE_REF: return RefText(value->bits);
    default: return nullptr;
    }
}

// A decoded child goes through the parse filter, which may replace it.
void FilterDecoded(RValue* result, const char* key)
{
    if (g_parseFilter == nullptr || !Method_IsCallable(g_parseFilter)) return;
    OwnedValue copy;
    copy.v = *result; // the copy takes the result's reference over
    RValue_InitUndefined(result);
    CallFilter(g_parseFilter, key, &copy.v, result);
}

void DecodeObject(RValue* result, json_object* tree)
{
    RValue_FreeIfOwned(result);
    RValue_InitNewStruct(result);
    DVObjectBase* object = result->obj;
    json_object_object_foreach(tree, name, member)
    {
        OwnedValue child;
        JSON_ToRValue(&child.v, name, member);
        // The key's name lives as long as some object has a member under it.
        object->AddValue(Variable_FindSlotForKey(name), &child.v);
    }
}

void DecodeArray(RValue* result, json_object* tree)
{
    Result_NewArray(*result);
    const int32_t length = int32_t(json_object_array_length(tree));
    char index[16];
    for (int32_t i = length - 1; i >= 0; --i) {
        std::snprintf(index, sizeof index, "%d", i);
        OwnedValue child;
        JSON_ToRValue(&child.v, index, json_object_array_get_idx(tree, size_t(i)));
        Variable_WriteElement(result, &child.v, nullptr, i);
    }
}

// The parse end may lie past the terminator when the library consumed it.
bool OnlySpaceAfter(const char* text, size_t offset)
{
    const size_t length = std::strlen(text);
    for (const char* p = text + (offset < length ? offset : length); *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p))) return false;
    return true;
}

// The tree of the text, or null with *error set (null error: the text is JSON null).
json_object* ParseText(const char* text, const char** error)
{
    *error = nullptr;
    json_tokener* tokener = json_tokener_new_ex(128);
    json_object* tree = json_tokener_parse_ex(tokener, text, -1);
    json_tokener_error status = json_tokener_get_error(tokener);
    // Text that ends inside a value is reported as an unfinished parse, whether or not
    // the library counted the terminator as input.
    if (status == json_tokener_error_parse_eof) status = json_tokener_continue;
    if (tree == nullptr && status != json_tokener_success) {
        *error = json_tokener_error_desc(status);
    } else if (g_strict && !OnlySpaceAfter(text, json_tokener_get_parse_end(tokener))) {
        json_object_put(tree);
        tree = nullptr;
        *error = kExtraCharacters;
    }
    json_tokener_free(tokener);
    return tree;
}

} // namespace

// ---- encoder ---------------------------------------------------------------------------

json_object* JSON_FromRValue(const char* key, RValue* value)
{
    OwnedValue filtered;
    if (g_stringifyFilter != nullptr && Method_IsCallable(g_stringifyFilter)) {
        CallFilter(g_stringifyFilter, key, value, &filtered.v);
        value = &filtered.v;
    }
    DsMutexLock hold;
    return ValueToJSON(value);
}

json_object* CDS_Map::ToJSON() const
{
    json_object* out = json_object_new_object();
    ForEach([out](const RValue* key, const RValue* value) {
        TextBuffer name;
        const char* text = RValue_StringText(key);
        if (text == nullptr || *text == '\0') {
            TextBuffer_AppendValue(&name, key);
            text = name.data ? name.data : "";
        }
        json_object_object_add(out, text, JSON_FromRValue(text, const_cast<RValue*>(value)));
        TextBuffer_Free(&name);
    });
    return out;
}

JsonOwnedTree::~JsonOwnedTree() { json_object_put(tree); }

const char* JSON_TreeText(json_object* tree, int flags)
{
    return tree ? json_object_to_json_string_ext(tree, flags) : "null";
}

// ---- decoders --------------------------------------------------------------------------

bool JSON_DecodeSpecialString(RValue* out, const char* text)
{
    if (text == nullptr || text[0] != '@') return false;
    if (std::strncmp(text, "@ref ", 5) == 0) {
        JSON_DecodeRef(out, text);
        return true;
    }
    if (std::strncmp(text, "@i64@", 5) == 0) {
        const size_t length = std::strlen(text);
        if (length <= 10 || std::strcmp(text + length - 5, "$i64$") != 0) return false;
        // strtoull, unlike a scanf conversion, is defined for digits past 64 bits.
        const unsigned long long bits = std::strtoull(text + 5, nullptr, 16);
        RValue_FreeIfOwned(out);
        RValue_InitInt64(out, int64_t(bits));
        return true;
    }
    double d;
    if (std::strcmp(text, "@@nan$$") == 0)
        d = std::nan("");
    else if (std::strcmp(text, "@@infinity$$") == 0)
        d = INFINITY;
    else if (std::strcmp(text, "@@-infinity$$") == 0)
        d = -INFINITY;
    else
        return false;
    RValue_FreeIfOwned(out);
    RValue_InitReal(out, d);
    return true;
}

void JSON_DecodeRef(RValue* result, const char* text)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    const char* open = std::strchr(text + 5, '(');
    if (open == nullptr) return;
    const std::string typeName(text + 5, size_t(open - (text + 5)));
    const int32_t type = RefType_FindByName(typeName.c_str());
    if (type == -1) return;
    const char* close = std::strchr(open + 1, ')');
    const std::string argument = close ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
    const uint32_t group = uint32_t(type) >> 24;
    if (group == 0x01) {
        int32_t kind = -1;
        const int32_t index = Asset_FindIndexByName(argument.c_str(), &kind);
        const bool found = index >= 0 && kind == (type & 0xFFFFFF) && Ref_IsValid(type, index);
        RValue_InitRef(result, type, uint32_t(found ? index : -1));
    } else if (group == 0x02 || group == 0x04 || group == 0x08) {
        const int32_t index = int32_t(std::strtol(argument.c_str(), nullptr, 10));
        const int32_t missing = type == REFTYPE_INSTANCE ? -4 : -1;
        RValue_InitRef(result, type, uint32_t(Ref_IsValid(type, index) ? index : missing));
    }
}

void JSON_ToRValue(RValue* result, const char* key, json_object* tree)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    switch (json_object_get_type(tree)) {
    case json_type_null: break;
    case json_type_boolean: RValue_InitBool(result, json_object_get_boolean(tree) != 0); break;
    case json_type_double: RValue_InitReal(result, json_object_get_double(tree)); break;
    case json_type_int: {
        const int64_t v = json_object_get_int64(tree);
        if (v >= -2147483647 && v <= 2147483647)
            RValue_InitReal(result, double(v));
        else
            RValue_InitInt64(result, v);
        break;
    }
    case json_type_string: {
        const char* text = json_object_get_string(tree);
        if (g_keepStrings || !JSON_DecodeSpecialString(result, text)) RValue_InitStringCopy(result, text);
        break;
    }
    case json_type_object: DecodeObject(result, tree); break;
    case json_type_array: DecodeArray(result, tree); break;
    }
    FilterDecoded(result, key ? key : "");
}

bool JSON_Parse(RValue* result, const char* text)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    if (text == nullptr) return true;
    const char* error = nullptr;
    json_object* tree = ParseText(text, &error);
    if (error != nullptr) {
        g_lastError = error;
        return false;
    }
    JsonOwnedTree owned{tree};
    JSON_ToRValue(result, "", tree);
    return true;
}

const char* JSON_GetLastError() { return g_lastError; }
void JSON_SetStrict(bool strict) { g_strict = strict; }
bool JSON_IsStrict() { return g_strict; }

// ---- builtins --------------------------------------------------------------------------

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Code_RaiseError("json_stringify expects a parameter");
        return;
    }
    const bool pretty = argc >= 2 && Arg_GetBool(args, 1);
    json_object* tree;
    {
        SlotScope<const RValue*> filter(g_stringifyFilter, argc >= 3 ? &args[2] : nullptr);
        tree = JSON_FromRValue(nullptr, &args[0]);
    }
    JsonOwnedTree owned{tree};
    RValue_SetStringCopy(&result, JSON_TreeText(tree, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN));
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        Code_RaiseError("json_parse : expects a string argument");
        return;
    }
    const bool keepStrings = argc >= 3 && Arg_GetBool(args, 2);
    const RValue* filter = argc >= 2 && args[1].Kind() != VALUE_UNDEFINED ? &args[1] : nullptr;
    const char* error = nullptr;
    {
        SlotScope<const RValue*> filterSlot(g_parseFilter, filter);
        SlotScope<bool> keep(g_keepStrings, keepStrings);
        if (args[0].str == nullptr || args[0].str->text == nullptr) return;
        json_object* tree = ParseText(args[0].str->text, &error);
        if (error == nullptr) {
            JsonOwnedTree owned{tree};
            OwnedValue decoded;
            JSON_ToRValue(&decoded.v, "", tree);
            RValue_Assign(&result, &decoded.v);
            return;
        }
    }
    g_lastError = error;
    Code_RaiseError("JSON parse error : %s", error);
}

namespace {
// Struct members are encoded by the same walk as every other value.
const bool s_structEncoderInstalled = (Struct_SetJSONValueEncoder(JSON_FromRValue), true);
} // namespace
