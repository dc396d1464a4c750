// JSON and data structures: json_encode and json_decode over ds_map trees, and the JSON
// text routines of map files.
//
// A decoded JSON object becomes a new ds_map and an array a new ds_list; nested ones are
// stored as flagged slot numbers and take their slots before their holder. All of it runs
// under "DsMutex".
#pragma once

#include <cstdint>

struct RValue;
struct json_object;
class CInstance;
class CDS_Map;
class CDS_List;

void JSON_ScalarToDsValue(json_object* value, RValue* out);
void JSON_ObjectFillMap(json_object* object, CDS_Map* map);
int32_t JSON_ObjectToNewMap(json_object* object);
void JSON_ArrayFillList(json_object* array, CDS_List* list);
int32_t JSON_ArrayToNewList(json_object* array);

// Replaces *text (freed with free) with a malloc'd copy of the map's spaced JSON text when
// the map exists; otherwise leaves it.
void DS_MapToJSONText(int32_t map, char** text);
// A new map from a JSON object text (map < 0: answers the slot), or its members added to an
// existing map (answers -1). Text that is not a JSON object gives -1 and builds nothing.
int32_t DS_MapFromJSONText(const char* text, int32_t map);

void F_JsonEncode(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_JsonDecode(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Registers json_stringify, json_parse, json_encode and json_decode in the file table.
void Json_AddFunctions();
