// The text form of data structures: a little-endian byte record of a structure's values,
// carried as upper-case hexadecimal text, and the older colon text of maps.
//
// Each kind writes its newest version (base + 3) and reads its three (base + 1 to base + 3).
// A reader first reads and checks the whole text into values of its own; only a text that
// was read whole, with every count and size covered by the bytes present, replaces what the
// structure held. A text that fails leaves the structure as it was. Nested-structure flags
// are never written and never come back from a text.
#pragma once

#include <cstdint>

#include "script/value.h"

class CStream;

// Versions written: the base of each kind plus 3.
enum DsTextVersion : int32_t {
    DS_TEXT_STACK = 100,
    DS_TEXT_QUEUE = 200,
    DS_TEXT_LIST = 300,
    DS_TEXT_MAP = 400,
    DS_TEXT_PRIORITY = 500,
    DS_TEXT_GRID = 600,
};

// Hands a text from WriteText to the result as a string and deletes it.
void DS_SetTextResult(RValue& result, char* text);

// The value record of one value (kind, then its payload).
void DS_WriteValue(CStream* stream, const RValue* value);
// Releases the value, then reads one record in the layout of level 1 to 3 (the version's
// offset from its base) or 0 (the legacy layout {kind, number, text}). False, with the value
// undefined, when a field runs past the bytes or a count cannot be covered by them.
bool DS_ReadValue(RValue* value, CStream* stream, int level);
