// The path table: paths by asset index with their names, filled from the PATH
// chunk and grown by scripts.
//
// Invariants: indices are never reused (new paths are appended); a deleted
// path leaves an empty slot; the name table and the path slots stay the same
// length, and a slot holds a path exactly while its name exists.
#pragma once

#include <cstdint>
#include <vector>

#include "instances/path.h"
#include "script/named_assets.h"

extern NamedAssets g_PathAssets;

// The path's index, or -1 when no path has that exact name.
int32_t Path_FindByName(const char* name);
bool Path_Exists(int32_t index);
// The path's name, or null when no path has that index.
const char* Path_GetName(int32_t index);
// Appends the index of every existing path.
void Path_ListIds(std::vector<int32_t>& out);

// A new empty path named "__newpath<index>"; its index.
int32_t Path_Create();
// A copy named "__newpath<index>"; -1 when the source is missing.
int32_t Path_Duplicate(int32_t index);
// False for a missing source or an out-of-range target, and (with its error)
// for a path assigned to itself; an empty target slot gets a new path.
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
// Null when out of range or empty.
CPath* Path_Data(int32_t index);
// The number of slots, empty ones included.
int32_t Path_Count();
int32_t Path_CountLive();
void Path_FreeAll();
// The chunk reader: a slot per entry, an empty slot for offset 0.
bool Path_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// The resource-table path builtins, and path_start / path_end of the game table.
void Path_AddFunctions();
void PathFollow_AddFunctions();
