#include "script/text_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/array.h"
#include "script/assets.h"
#include "script/instance_services.h"
#include "script/string.h"
#include "script/utf8.h"
#include "script/value.h"

namespace {

void AppendBytes(TextBuffer* out, const char* bytes, size_t n)
{
    TextBuffer_Reserve(out, int32_t(n));
    std::memcpy(out->data + out->length, bytes, n);
    out->length += int32_t(n);
    out->data[out->length] = '\0';
}

// Entry i is "{i}" cut to 5 characters (as a 6-byte snprintf gives it).
struct PlaceholderToken {
    char text[6];
    uint8_t length;
};
std::vector<PlaceholderToken> g_PlaceholderTokens;

void GrowTokens(int32_t count)
{
    while (int32_t(g_PlaceholderTokens.size()) < count) {
        PlaceholderToken t{};
        // From 1000 on a token is cut to the brace and its first four digits.
        const int full = std::snprintf(t.text, sizeof t.text, "{%d}", int(g_PlaceholderTokens.size()));
        t.length = uint8_t(std::min(full, int(sizeof t.text) - 1));
        g_PlaceholderTokens.push_back(t);
    }
}

char* TakeText(TextBuffer* out)
{
    if (!out->data) return String_Duplicate("");
    return out->data;
}

} // namespace

char* String_ExpandPlaceholders(const char* format, const char* const* texts, int32_t count, bool escapes)
{
    if (!format) return String_Duplicate("");
    if (count <= 0) return String_Duplicate(format);
    GrowTokens(count);

    TextBuffer out;
    TextBuffer_Reserve(&out, 128);
    const char* copy = format;
    const char* scan = format;
    while (*scan) {
        bool matched = false;
        for (int32_t i = 0; i < count; ++i) {
            const PlaceholderToken& t = g_PlaceholderTokens[size_t(i)];
            if (std::strncmp(scan, t.text, t.length) == 0) {
                AppendBytes(&out, copy, size_t(scan - copy));
                TextBuffer_Append(&out, texts[i] ? texts[i] : "");
                scan += t.length;
                copy = scan;
                matched = true;
                break;
            }
        }
        if (!matched) {
            if (escapes && (scan[0] == '{' || scan[0] == '}') && scan[1] == scan[0]) {
                AppendBytes(&out, copy, size_t(scan - copy));
                AppendBytes(&out, scan, 1);
                scan += 2;
                copy = scan;
            } else {
                scan = UTF8_Next(scan);
            }
        }
        while (*scan && *scan != '{' && *scan != '}') scan = UTF8_Next(scan);
    }
    TextBuffer_Append(&out, copy);
    return TakeText(&out);
}

char* String_Replace(const char* text, const char* find, const char* replacement, bool all)
{
    if (!text) return nullptr;
    const size_t findLength = std::strlen(find);
    if (findLength == 0) return String_Duplicate(text);
    const size_t replacementLength = std::strlen(replacement);
    const size_t textLength = std::strlen(text);
    const char* end = text + textLength;

    size_t capacity = 256, used = 0;
    char* block = static_cast<char*>(Code_Alloc(capacity));
    auto append = [&](const char* bytes, size_t n) {
        if (used + n + 1 > capacity) {
            capacity = std::max(capacity * 2, used + n + 1);
            block = static_cast<char*>(Code_Realloc(block, capacity));
        }
        std::memcpy(block + used, bytes, n);
        used += n;
    };
    const char* copy = text;
    const char* scan = text;
    while (size_t(end - scan) >= findLength) {
        if (std::memcmp(scan, find, findLength) == 0) {
            append(copy, size_t(scan - copy));
            append(replacement, replacementLength);
            scan += findLength;
            copy = scan;
            if (!all) break;
            continue;
        }
        scan = UTF8_Next(scan);
        while (scan < end && *scan != find[0]) ++scan;
    }
    append(copy, size_t(end - copy));
    block[used] = '\0';
    return static_cast<char*>(Code_Realloc(block, used + 1));
}

namespace {

// Byte lengths of the array's elements; false when one is not a string.
bool StringLengths(const RValueArray* strings, std::vector<const char*>& texts, std::vector<size_t>& lengths)
{
    const int32_t n = strings ? strings->length : 0;
    for (int32_t i = 0; i < n; ++i) {
        const RValue& e = strings->elements[i];
        if (e.kind != VALUE_STRING) return false;
        const char* s = e.str ? e.str->Text() : "";
        texts.push_back(s);
        lengths.push_back(std::strlen(s));
    }
    return true;
}

} // namespace

int32_t String_TrimStartLength(const char* text, const RValueArray* strings)
{
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    if (!StringLengths(strings, texts, lengths)) return -1;
    const size_t length = std::strlen(text);
    size_t at = 0;
    for (size_t i = 0; i < texts.size();) {
        if (lengths[i] != 0 && lengths[i] <= length - at && std::memcmp(text + at, texts[i], lengths[i]) == 0) {
            at += lengths[i];
            i = 0;
        } else {
            ++i;
        }
    }
    return int32_t(at);
}

int32_t String_TrimEndLength(const char* text, const RValueArray* strings)
{
    std::vector<const char*> texts;
    std::vector<size_t> lengths;
    if (!StringLengths(strings, texts, lengths)) return -1;
    size_t keep = std::strlen(text);
    for (size_t i = 0; i < texts.size();) {
        if (lengths[i] != 0 && lengths[i] <= keep && std::memcmp(text + keep - lengths[i], texts[i], lengths[i]) == 0) {
            keep -= lengths[i];
            i = 0;
        } else {
            ++i;
        }
    }
    return int32_t(keep);
}

RefValidityHooks g_RefValidityHooks;

bool Ref_IsValid(int32_t refType, int32_t index)
{
    const uint32_t family = uint32_t(refType) >> 24;
    if (family == 0x01) return Asset_GetName(index, refType & 0xFFFFFF) != nullptr;
    if (family == 0x02) {
        int32_t dsKind = 0;
        switch (refType) {
        case REFTYPE_DS_LIST: dsKind = 2; break;
        case REFTYPE_DS_MAP: dsKind = 1; break;
        case REFTYPE_DS_GRID: dsKind = 5; break;
        case REFTYPE_DS_QUEUE: dsKind = 4; break;
        case REFTYPE_DS_STACK: dsKind = 3; break;
        case REFTYPE_DS_PRIORITY: dsKind = 6; break;
        default: break;
        }
        return g_RefValidityHooks.dsExists && g_RefValidityHooks.dsExists(index, dsKind);
    }
    switch (refType) {
    case REFTYPE_INSTANCE: return index == -4 || (index >= 100000 && index <= g_InstanceServices.lastId());
    case REFTYPE_DBGREF:
    case REFTYPE_PARTICLE_SYSTEM_INSTANCE:
    case REFTYPE_PARTICLE_TYPE:
    case REFTYPE_BUFFER:
    case REFTYPE_VERTEX_BUFFER:
    case REFTYPE_VERTEX_FORMAT:
    case REFTYPE_SURFACE: return g_RefValidityHooks.tableSize && index < g_RefValidityHooks.tableSize(refType);
    case REFTYPE_TIME_SOURCE: return g_RefValidityHooks.timeSourceExists && g_RefValidityHooks.timeSourceExists(index);
    default: return true;
    }
}
