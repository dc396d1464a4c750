// json_encode, json_decode and the map JSON text routines.
//
// A container takes its slot only after it is filled, so nested structures hold lower
// slots than their holders. Trees parsed here are released before the call returns.
#include "data/json_ds.h"

#include <json-c/json.h>

#include <cstdlib>
#include <cstring>

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/json.h"
#include "script/args.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

// The value a JSON member or element is stored as inside a structure.
void ToDsValue(json_object* value, RValue* out)
{
    switch (json_object_get_type(value)) {
    case json_type_object:
        RValue_InitReal(out, double(JSON_ObjectToNewMap(value)));
        out->kind |= KIND_TAG_NESTED_MAP;
        break;
    case json_type_array:
        RValue_InitReal(out, double(JSON_ArrayToNewList(value)));
        out->kind |= KIND_TAG_NESTED_LIST;
        break;
    default: JSON_ScalarToDsValue(value, out); break;
    }
}

int32_t StoreNewMap(CDS_Map* map)
{
    DsMutexLock hold;
    const int32_t index = DS_AllocMapSlot();
    DS_GetTable(DS_TYPE_MAP)->slots[index] = map;
    return index;
}

} // namespace

void JSON_ScalarToDsValue(json_object* value, RValue* out)
{
    switch (json_object_get_type(value)) {
    case json_type_boolean: RValue_InitReal(out, json_object_get_boolean(value) ? 1.0 : 0.0); break;
    case json_type_double: RValue_InitReal(out, json_object_get_double(value)); break;
    case json_type_int: {
        const int64_t v = json_object_get_int64(value);
        if (v >= -2147483647 && v <= 2147483647)
            RValue_InitReal(out, double(v));
        else
            RValue_InitInt64(out, v);
        break;
    }
    case json_type_string: {
        RValue_InitUndefined(out);
        const char* text = json_object_get_string(value);
        if (!JSON_DecodeSpecialString(out, text)) RValue_InitStringCopy(out, text);
        break;
    }
    default: RValue_InitUndefined(out); break;
    }
}

void JSON_ObjectFillMap(json_object* object, CDS_Map* map)
{
    json_object_object_foreach(object, name, member)
    {
        RValue key, value;
        RValue_InitStringCopy(&key, name);
        ToDsValue(member, &value);
        map->Add(&key, &value);
        RValue_FreeIfOwned(&key);
        RValue_FreeIfOwned(&value);
    }
}

int32_t JSON_ObjectToNewMap(json_object* object)
{
    DsMutexLock hold;
    auto* map = new CDS_Map();
    JSON_ObjectFillMap(object, map);
    return StoreNewMap(map);
}

void JSON_ArrayFillList(json_object* array, CDS_List* list)
{
    const size_t length = json_object_array_length(array);
    for (size_t i = 0; i < length; ++i) {
        RValue value;
        ToDsValue(json_object_array_get_idx(array, i), &value);
        list->Add(&value);
        RValue_FreeIfOwned(&value);
    }
}

int32_t JSON_ArrayToNewList(json_object* array)
{
    DsMutexLock hold;
    auto* list = new CDS_List();
    JSON_ArrayFillList(array, list);
    const int32_t index = DS_AllocListSlot();
    DS_GetTable(DS_TYPE_LIST)->slots[index] = list;
    return index;
}

void DS_MapToJSONText(int32_t map, char** text)
{
    DsMutexLock hold;
    auto* source = static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(map));
    if (source == nullptr) return;
    JsonOwnedTree tree{source->ToJSON()};
    std::free(*text);
    *text = strdup(json_object_to_json_string(tree.tree));
}

int32_t DS_MapFromJSONText(const char* text, int32_t map)
{
    if (text == nullptr) return -1;
    JsonOwnedTree tree{json_tokener_parse(text)};
    if (json_object_get_type(tree.tree) != json_type_object) return -1;
    DsMutexLock hold;
    if (map < 0) return JSON_ObjectToNewMap(tree.tree);
    if (auto* target = static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(map))) JSON_ObjectFillMap(tree.tree, target);
    return -1;
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const bool pretty = argc >= 2 && Arg_GetBool(args, 1);
    RValue_SetStringCopy(&result, "");
    DsMutexLock hold;
    auto* map = static_cast<CDS_Map*>(DS_GetTable(DS_TYPE_MAP)->At(index));
    if (map == nullptr) return;
    JsonOwnedTree tree{map->ToJSON()};
    RValue_SetStringCopy(&result, JSON_TreeText(tree.tree, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN));
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    JsonOwnedTree wrapper{json_object_new_object()};
    const char* text = RValue_StringText(&args[0]);
    if (text != nullptr) {
        // The empty text does not parse: it is kept as the "default" string.
        json_object* tree = *text != '\0' ? json_tokener_parse(text) : nullptr;
        if (json_object_get_type(tree) == json_type_object) {
            json_object_put(wrapper.tree);
            wrapper.tree = tree;
        } else {
            json_object_object_add(wrapper.tree, "default", tree ? tree : json_object_new_string(text));
        }
    } else {
        json_object_object_add(wrapper.tree, "default", json_object_new_double(Arg_GetReal(args, 0)));
    }
    const int32_t index = JSON_ObjectToNewMap(wrapper.tree);
    RValue_FreeIfOwned(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, uint32_t(index));
}

void Json_AddFunctions()
{
    Function_Add("json_encode", F_JsonEncode, -1, true);
    Function_Add("json_decode", F_JsonDecode, 1, true);
    Function_Add("json_stringify", F_JsonStringify, -1, true);
    Function_Add("json_parse", F_JsonParse, -1, true);
}
