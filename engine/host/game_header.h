// The readers of the game header chunk (GEN8; GEN7 or GENL in older files), the options chunk
// (OPTN) and the start-up keys of "options.ini"; the values they fill are script/game_header.h's.
#pragma once
#include <cstdint>

#include "script/game_header.h"

class IniFile;

// First pass: the header fields read before the builtins are registered.
void Header_ReadFirstPass(uint8_t* payload, uint32_t length);
// Second pass.
bool GEN8_Load(uint8_t* payload, uint32_t length, uint8_t* base);
void Options_ResetDefaults();
bool Option_Load(uint8_t* payload, uint32_t length, uint8_t* base);
void Options_ReadStartupIni(IniFile* options);
void Options_ReadPlatformIni(IniFile* options);
