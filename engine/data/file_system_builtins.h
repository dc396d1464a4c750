// The file table's file-system families: testing, copying, renaming, deleting and listing
// files, folders, file-name parts, command-line parameters, the environment and load_csv.
// Every name passes through the file sandbox; changes happen only in the save area.
#pragma once

#include <cstdint>
#include <string>

#include "script/value.h"

// A builtin's number result (the file tables' common setter).
inline void File_SetNumber(RValue& result, double value) { RValue_AssignReal(&result, value); }

// The program parameters as start-up split them from the command line. The host hands its
// table down at start-up; without it there are none.
using ParameterCountFn = int32_t (*)();
using ParameterAtFn = const char* (*)(int32_t index);
void Parameter_SetSource(ParameterCountFn count, ParameterAtFn at);
int32_t Parameter_GetCount();
// False outside 0 .. count - 1.
bool Parameter_GetString(int32_t index, std::string* out);

// Frees the find list and ends the search (tests; file_find_close).
void File_FindClose();

// Registers file_exists .. environment_get_variable in their fixed order.
void FileSystem_AddFunctions();
// Registers load_csv, the last builtin of the file table.
void File_AddCsvFunction();
