// Text routines behind the string builtins: placeholder expansion, replace,
// trimming by a set of strings, and the validity test of reference values.
#pragma once

#include <cstdint>

struct RValueArray;

// "{0}".."{n-1}" in format replaced by texts[i]; with escapes, "{{" and "}}"
// give single braces. Returns a Code_Alloc text the caller frees.
char* String_ExpandPlaceholders(const char* format, const char* const* texts, int32_t count, bool escapes);

// text with find replaced by replacement (every match, or the first only).
// Returns a Code_Alloc text the caller frees; null for a null text.
char* String_Replace(const char* text, const char* find, const char* replacement, bool all);

// Bytes to drop from the start / bytes to keep from the start when the
// array's strings are trimmed away; -1 when an element is not a string.
int32_t String_TrimStartLength(const char* text, const RValueArray* strings);
int32_t String_TrimEndLength(const char* text, const RValueArray* strings);

// Whether a reference of that type code and index names something that exists.
bool Ref_IsValid(int32_t refType, int32_t index);

// Existence queries of tables that live outside the script runtime; their
// owners install them. Unset queries answer "nothing exists".
struct RefValidityHooks {
    bool (*dsExists)(int32_t index, int32_t dsKind) = nullptr;
    int32_t (*tableSize)(int32_t refType) = nullptr; // dbgref, particles, buffers, surfaces
    bool (*timeSourceExists)(int32_t index) = nullptr;
};
extern RefValidityHooks g_RefValidityHooks;
