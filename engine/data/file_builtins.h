// The file table of the builtin registry: the text and binary file builtins over their two
// slot tables, and the registration of the table's own families in their fixed order.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
struct LoadSaveFile;

// Handles are slot numbers 1 to 31; slot 0 is never used.
inline constexpr int32_t kFileSlots = 32;

// At shut-down: every binary file still open is closed (and written back when it was opened
// for writing) and every slot emptied.
void File_CloseAllBinary();
// At shut-down: every text file still open is closed, one open for writing written back.
void File_CloseAllText();
// Drops every text slot without writing (tests; a new life of the runtime).
void File_DropAllText();
// The record behind an open text or binary handle, or null (tests).
LoadSaveFile* File_TextRecord(int32_t handle);
LoadSaveFile* File_BinaryRecord(int32_t handle);

// Registers the 41 file_*, directory_*, filename_*, parameter_* and environment builtins in
// their fixed order; the ini, json and csv families follow from their own files.
void File_AddFunctions();
