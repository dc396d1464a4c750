// The bytecode listing: one line per instruction with its offset, word, bytes,
// mnemonic, type suffixes and operand, written to a console.
#pragma once

#include <cstdint>

#include "platform/console.h"

class VMBuffer;

struct TextBuffer;

// Formats into at most 4,096 bytes and appends them.
void TextBuffer_AppendFormat(TextBuffer* buffer, const char* format, ...) KELVRIN_PRINTF(2, 3);

// Whether VM_Exec lists each code buffer to the output console before it runs
// it. Off unless the program that embeds the runtime turns it on.
extern bool g_VMCodeDump;

// Lists the instruction at offset (the buffer is reset first) and answers the
// offset of the next one. An instruction that runs past codeLength is listed
// without its operand.
int32_t VMListing_PrintInstruction(TextBuffer* buffer, const uint8_t* code, int32_t offset, int32_t codeLength,
                                   tagIConsole* console);
void VMListing_PrintCode(const char* name, const VMBuffer* code, tagIConsole* console);

// The mnemonic of a word's top byte (the extended forms by their break code).
const char* VMListing_Mnemonic(uint32_t word);
