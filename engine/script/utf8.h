// UTF-8 on NUL-terminated byte texts. Nothing here validates: continuation
// bits are masked without a test, overlong forms and surrogates decode to
// whatever their bits give.
#pragma once

#include <cstddef>
#include <cstdint>

// Width of the character whose first byte is b: 1, 2, 3 or 4.
inline int UTF8_CharWidth(uint8_t b)
{
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    return (b & 0x20) ? 3 : 2;
}

inline bool UTF8_IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Writes cp (1-4 bytes) to buffer; returns the count written.
int UTF8_EncodeChar(char* buffer, uint32_t codePoint);
// Writes at the cursor and advances it.
void UTF8_WriteChar(char** cursor, uint32_t codePoint);
// The code point at the cursor, advancing it by the character's width. The
// read stops at a NUL inside a truncated sequence (the cursor lands on it).
uint32_t UTF8_DecodeChar(const char** cursor);
uint32_t UTF8_PeekChar(const char* text);
// The cursor moved past one character, never past the terminating NUL.
const char* UTF8_Next(const char* text);

bool UTF8_IsWhitespace(const char* text);
int32_t String_UTF8Length(const char* text);
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
int32_t UTF8_CompareNoCase(const char* a, const char* b);
const char* UTF8_FindLastOfEither(const char* text, char first, char second);
