#include "script/utf8.h"

#include <cstring>
#include <cwctype>

int UTF8_EncodeChar(char* buffer, uint32_t cp)
{
    auto* out = reinterpret_cast<uint8_t*>(buffer);
    if (cp < 0x80) {
        out[0] = uint8_t(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = uint8_t(0xC0 | ((cp >> 6) & 0x1F));
        out[1] = uint8_t(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = uint8_t(0xE0 | ((cp >> 12) & 0x0F));
        out[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
        out[2] = uint8_t(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | ((cp >> 18) & 0x07));
    out[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    out[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    out[3] = uint8_t(0x80 | (cp & 0x3F));
    return 4;
}

void UTF8_WriteChar(char** cursor, uint32_t cp) { *cursor += UTF8_EncodeChar(*cursor, cp); }

uint32_t UTF8_DecodeChar(const char** cursor)
{
    const auto* p = reinterpret_cast<const uint8_t*>(*cursor);
    const int width = UTF8_CharWidth(p[0]);
    static constexpr uint8_t kLeadMask[5] = {0, 0xFF, 0x1F, 0x0F, 0x07};
    uint32_t cp = p[0] & kLeadMask[width];
    int used = 1;
    // A NUL ends the text even inside a sequence: never read past it.
    for (; used < width && p[used] != 0; ++used) cp = (cp << 6) | (p[used] & 0x3F);
    if (used < width) cp <<= 6 * (width - used);
    *cursor += (p[0] == 0) ? 0 : used;
    return cp;
}

uint32_t UTF8_PeekChar(const char* text) { return UTF8_DecodeChar(&text); }

const char* UTF8_Next(const char* text)
{
    if (*text == 0) return text;
    const int width = UTF8_CharWidth(uint8_t(*text));
    int used = 1;
    while (used < width && text[used] != 0) ++used;
    return text + used;
}

bool UTF8_IsWhitespace(const char* text)
{
    const uint32_t c = UTF8_PeekChar(text);
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) return true;
    if (c < 0x85) return false;
    switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200D;
    }
}

int32_t String_UTF8Length(const char* text)
{
    const size_t bytes = std::strlen(text);
    const char* p = text;
    const char* const end = text + bytes;
    size_t continuation = 0;
    for (; end - p >= 4; p += 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        // A continuation byte has bit 7 set and bit 6 clear.
        continuation += size_t(__builtin_popcount(w & ~(w << 1) & 0x80808080u));
    }
    for (; p < end; ++p) continuation += UTF8_IsContinuation(uint8_t(*p));
    return int32_t(bytes - continuation);
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    int32_t compared = 0;
    for (;;) {
        const bool aEnd = *a == 0, bEnd = *b == 0;
        const uint32_t ca = UTF8_DecodeChar(&a), cb = UTF8_DecodeChar(&b);
        if (ca != cb || ++compared >= n || (aEnd && bEnd)) return int32_t(ca - cb);
    }
}

static uint32_t LowerBMP(uint32_t c) { return c < 0x10000 ? uint32_t(std::towlower(wint_t(c))) : c; }

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    for (;;) {
        const uint32_t ca = UTF8_DecodeChar(&a), cb = UTF8_DecodeChar(&b);
        if (ca == 0 || LowerBMP(ca) != LowerBMP(cb)) return int32_t(ca - cb);
    }
}

const char* UTF8_FindLastOfEither(const char* text, char first, char second)
{
    const char* p = text + std::strlen(text);
    while (p > text) {
        --p;
        while (p > text && UTF8_IsContinuation(uint8_t(*p))) --p;
        if (*p == first || *p == second) return p;
    }
    return nullptr;
}
