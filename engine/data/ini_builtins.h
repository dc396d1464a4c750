// The INI builtins: one current INI file that scripts open, read, change and close.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class IniFile;

void F_IniOpen(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniOpenFromString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniClose(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniReadString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniReadReal(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniWriteString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniWriteReal(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniKeyExists(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniSectionExists(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniKeyDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_IniSectionDelete(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Registers the eleven ini_* builtins in their fixed order; the file table calls it at its place.
void Ini_AddFunctions();

// The current INI file, or null (tests; game end drops it unwritten).
IniFile* Ini_Current();
void Ini_DropCurrent();
