// The ds_list and ds_map builtins, the direct map add of compiled code and the list and
// map operations handed to native code.
//
// Every map builtin and native operation holds "DsMutex" for its whole work; of the list
// builtins only create and clear do. Values read back never carry a nested flag.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;

// Registers the list and map builtins of the data-structure table.
void DsListMap_AddFunctions();

// ds_map_add for compiled code: false, with an error, for a map that does not exist.
bool DS_MapAdd(int32_t map, RValue* key, RValue* value);

// ---- native operations (plain slot indices) ------------------------------------------

// False for a map index that does not name a map, or a key already there.
bool DsMapAddString(int32_t map, const char* key, const char* text);
bool DsMapAddNumber(int32_t map, const char* key, double value);
bool DsMapAddInt64(int32_t map, const char* key, int64_t value);
// These read their indices as builtins read handles (a bad one raises).
void DsMapAddValue(int32_t map, const char* key, RValue* value);
void DsMapAddListHandle(int32_t map, const char* key, int32_t list);
void DsMapClearAll(int32_t map);
int32_t DsListNew();
void DsListAppendInt64(int32_t list, int64_t value);
// Appends the map index flagged as a nested map (the index is not checked).
void DsListAppendMap(int32_t list, int32_t map);
void DsListClearAll(int32_t list);
