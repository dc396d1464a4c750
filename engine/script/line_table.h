// Source lines of bytecode: a code object's line data maps code offsets to
// source offsets (counted in code points); a source line table, built once per
// source text and kept for the run, maps those to line numbers and to the
// file names that "#line" directives set.
#pragma once

#include <cstdint>

class VMBuffer;

// One pair of a line-data buffer.
struct LineDataPair {
    int32_t codeOffset;
    int32_t sourceOffset;
};

struct SourceLineEntry {
    int32_t start; // code-point index of the newline that opens the line (0 for the first)
    int32_t line;
    const char* file; // from "#line", or null
};

struct SourceLineTable {
    int32_t lineCount;
    int64_t textLength; // bytes
    int32_t entryCount; // newlines + 2; the last entry closes the table
    SourceLineEntry* entries;
};

// The last pair whose code offset is not above codeOffset; null without line
// data or before the first pair.
const LineDataPair* Code_FindLineEntry(const VMBuffer* lineData, int32_t codeOffset);
// The line holding the pair's source offset, or -1. When asked and the line
// has a file name, *fileName receives a copy in a new memory-manager block.
int32_t Code_GetSourceLineNumber(const LineDataPair* pair, const char* source, char** fileName = nullptr);
// The text of that line in a static buffer of 256 bytes that the next call
// overwrites; "<unknown source line>" for a null pair.
const char* Code_GetSourceLineText(const LineDataPair* pair, const char* source);

// The table of a source text, built on first request and cached by address.
const SourceLineTable* SourceLineTable_Get(const char* source);
