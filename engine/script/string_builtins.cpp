#include "script/string_builtins.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#include "script/args.h"
#include "script/array.h"
#include "script/array_range.h"
#include "script/builtin_result.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/text_format.h"
#include "script/utf8.h"

namespace {

using Text = const char*;

void SetText(RValue& result, const char* begin, size_t n)
{
    std::string s(begin, n);
    RValue_SetStringCopy(&result, s.c_str());
}

void SetOwnedText(RValue& result, char* text)
{
    RValue_SetStringCopy(&result, text ? text : "");
    Code_Free(text);
}

// Walks max(pos - 1, 0) characters; null when the end is met before that.
const char* SkipTo(const char* text, int32_t pos)
{
    for (int32_t i = 1; i < pos; ++i) {
        if (*text == 0) return nullptr;
        text = UTF8_Next(text);
    }
    return text;
}

// Like SkipTo, but stops at the end instead of failing.
const char* SkipClamped(const char* text, int32_t pos)
{
    const char* p = SkipTo(text, pos);
    return p ? p : text + std::strlen(text);
}

// Offset of character `index` (0-based), stopping at the end.
const char* CharAt(const char* text, int32_t index) { return SkipClamped(text, index + 1); }

const char* StepBack(const char* text, const char* p)
{
    do --p;
    while (p > text && UTF8_IsContinuation(uint8_t(*p)));
    return p;
}

// The string value itself when it is a string, for shared results.
bool IsExactString(const RValue& v) { return v.kind == VALUE_STRING; }

void ExpandInto(RValue& result, int32_t argc, RValue* args, bool escapes)
{
    if (argc <= 0) {
        RValue_SetStringCopy(&result, "");
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        TextBuffer text;
        TextBuffer_Reserve(&text, 256);
        TextBuffer_AppendValue(&text, &args[0]);
        RValue_SetStringCopy(&result, text.data);
        TextBuffer_Free(&text);
        return;
    }
    if (argc == 1) {
        RValue_SetStringShared(&result, args[0].str);
        return;
    }
    std::vector<std::string> texts;
    for (int32_t i = 1; i < argc; ++i) texts.emplace_back(Arg_GetString(args, i));
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    SetOwnedText(result,
                 String_ExpandPlaceholders(Arg_GetString(args, 0), pointers.data(), int32_t(pointers.size()), escapes));
}

void F_StringExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        Code_RaiseError("string_ext :: argument 0 is not a string");
        return;
    }
    if (argc < 2 || args[1].Kind() != VALUE_ARRAY || !args[1].arr) {
        Code_RaiseError("string_ext :: argument 1 is not an array");
        return;
    }
    const RValueArray* array = args[1].arr;
    std::vector<std::string> texts;
    for (int32_t i = 0; i < array->length; ++i) texts.emplace_back(Arg_GetString(array->elements, i));
    std::vector<const char*> pointers;
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    SetOwnedText(result,
                 String_ExpandPlaceholders(Arg_GetString(args, 0), pointers.data(), int32_t(pointers.size()), true));
}

void F_StringLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, String_UTF8Length(Arg_GetString(args, 0)));
}

void F_StringByteLength(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, double(std::strlen(Arg_GetString(args, 0))));
}

void F_StringCharAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    const char* p = SkipTo(text, Arg_GetInt32(args, 1));
    if (!p) {
        RValue_SetStringCopy(&result, "");
        return;
    }
    SetText(result, p, size_t(UTF8_Next(p) - p));
}

void F_StringOrdAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* p = SkipTo(Arg_GetString(args, 0), Arg_GetInt32(args, 1));
    Result_SetNumber(result, p ? double(UTF8_PeekChar(p)) : -1.0);
}

void F_StringByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    const int64_t length = int64_t(std::strlen(text));
    if (length == 0) {
        Result_SetNumber(result, 0);
        return;
    }
    const int64_t index = std::min<int64_t>(std::max<int64_t>(int64_t(Arg_GetInt32(args, 1)) - 1, 0), length - 1);
    Result_SetNumber(result, uint8_t(text[index]));
}

void F_StringSetByteAt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string copy = Arg_GetString(args, 0);
    const int64_t index = int64_t(Arg_GetInt32(args, 1)) - 1;
    const int32_t byte = Arg_GetInt32(args, 2);
    if (index < 0 || index >= int64_t(copy.size())) {
        RValue_SetStringCopy(&result, copy.c_str());
        Code_RaiseError("string_set_byte_at : index beyond end of string");
        return;
    }
    copy[size_t(index)] = char(byte & 0xFF);
    RValue_SetStringCopy(&result, copy.c_str()); // a 0 byte cuts the text
}

void F_StringCopy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    const char* begin = SkipTo(text, Arg_GetInt32(args, 1));
    const int32_t count = Arg_GetInt32(args, 2);
    if (!begin) {
        RValue_SetStringCopy(&result, "");
        return;
    }
    const char* end = begin;
    for (int32_t i = 0; i < count && *end; ++i) end = UTF8_Next(end);
    SetText(result, begin, size_t(end - begin));
}

// Start and count of the characters a position and signed count choose, as
// string_delete and string_foreach read them; false when pos is out of bounds.
bool CharacterSpan(int32_t L, int64_t p, int64_t c, int32_t* start, int32_t* count, bool* backwards)
{
    if (p > 0) --p;
    if (p < -int64_t(L) || p >= L) return false;
    const int64_t s = p >= 0 ? std::min<int64_t>(p, L - 1) : std::max<int64_t>(p + L, 0);
    *start = int32_t(s);
    *backwards = c < 0;
    *count = int32_t(c >= 0 ? std::min<int64_t>(c, L - s) : std::min<int64_t>(-c, s + 1));
    return true;
}

void F_StringDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    const int32_t L = String_UTF8Length(text);
    int32_t start = 0, count = 0;
    bool backwards = false;
    if (!CharacterSpan(L, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &start, &count, &backwards)) {
        Code_Warning("string_delete :: index is not within the string bounds.\n");
        RValue_SetStringCopy(&result, text);
        return;
    }
    const int32_t first = backwards ? start - count + 1 : start;
    const char* cut = CharAt(text, first);
    const char* rest = cut;
    for (int32_t i = 0; i < count && *rest; ++i) rest = UTF8_Next(rest);
    std::string out(text, size_t(cut - text));
    out += rest;
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringInsert(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const char* at = SkipClamped(text, Arg_GetInt32(args, 2));
    std::string out(text, size_t(at - text));
    out += sub;
    out += at;
    RValue_SetStringCopy(&result, out.c_str());
}

bool MatchAt(const char* p, const char* end, const char* sub, size_t n)
{
    return size_t(end - p) >= n && std::memcmp(p, sub, n) == 0;
}

// The forward search from p (at character position pos).
int32_t SearchForward(const char* p, const char* end, int32_t pos, const char* sub, size_t n)
{
    for (; size_t(end - p) >= n; p = UTF8_Next(p), ++pos) {
        if (std::memcmp(p, sub, n) == 0) return pos;
        if (*p == 0) break;
    }
    return 0;
}

void F_StringPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const char* end = text + std::strlen(text);
    Result_SetNumber(result, SearchForward(text, end, 1, sub.c_str(), sub.size()));
}

void F_StringPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const int32_t start = Arg_GetInt32(args, 2);
    const size_t length = std::strlen(text);
    if (start < 0 || length < sub.size()) {
        Result_SetNumber(result, 0);
        return;
    }
    const char* end = text + length;
    const char* p = SkipTo(text, start);
    int32_t pos = std::max(start, 1);
    if (!p) {
        p = end;
        pos = String_UTF8Length(text) + 1;
    }
    Result_SetNumber(result, SearchForward(p, end, pos, sub.c_str(), sub.size()));
}

int32_t SearchBackward(const char* text, const char* p, const char* end, int32_t pos, const std::string& sub)
{
    for (;;) {
        if (MatchAt(p, end, sub.c_str(), sub.size())) return pos;
        if (p <= text) return 0;
        p = StepBack(text, p);
        --pos;
    }
}

void F_StringLastPos(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const size_t length = std::strlen(text);
    if (length == 0 || length < sub.size()) {
        Result_SetNumber(result, 0);
        return;
    }
    const char* end = text + length;
    Result_SetNumber(result, SearchBackward(text, StepBack(text, end), end, String_UTF8Length(text), sub));
}

void F_StringLastPosExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const int32_t start = Arg_GetInt32(args, 2);
    const size_t length = std::strlen(text);
    if (start <= 0 || length < sub.size()) {
        Result_SetNumber(result, 0);
        return;
    }
    const char* end = text + length;
    const char* p = SkipTo(text, start);
    int32_t pos = start;
    if (!p) {
        p = end;
        pos = String_UTF8Length(text) + 1;
    }
    Result_SetNumber(result, SearchBackward(text, p, end, pos, sub));
}

void F_StringCount(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string sub = Arg_GetString(args, 0);
    Text text = Arg_GetString(args, 1);
    const char* end = text + std::strlen(text);
    int32_t count = 0;
    for (const char* p = text; *p; p = UTF8_Next(p)) count += MatchAt(p, end, sub.c_str(), sub.size());
    Result_SetNumber(result, count);
}

void ReplaceInto(RValue& result, RValue* args, bool all)
{
    std::string text = Arg_GetString(args, 0);
    std::string find = Arg_GetString(args, 1);
    Text replacement = Arg_GetString(args, 2);
    SetOwnedText(result, String_Replace(text.c_str(), find.c_str(), replacement, all));
}

void F_StringReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReplaceInto(result, args, false);
}
void F_StringReplaceAll(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReplaceInto(result, args, true);
}

void F_StringRepeat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text = Arg_GetString(args, 0);
    const int32_t count = Arg_GetInt32(args, 1);
    std::string out;
    if (count > 0) {
        out.reserve(text.size() * size_t(count));
        for (int32_t i = 0; i < count; ++i) out += text;
    }
    RValue_SetStringCopy(&result, out.c_str());
}

void MapCase(RValue& result, RValue* args, bool toLower)
{
    Text text = Arg_GetString(args, 0);
    std::string out;
    out.reserve(std::strlen(text));
    for (const char* p = text; *p;) {
        uint32_t cp = UTF8_DecodeChar(&p);
        if (cp < 0x10000) {
            const wint_t w = wint_t(cp);
            if (toLower && std::iswupper(w))
                cp = uint32_t(std::towlower(w));
            else if (!toLower && std::iswlower(w))
                cp = uint32_t(std::towupper(w));
        }
        char buffer[4];
        out.append(buffer, size_t(UTF8_EncodeChar(buffer, cp)));
    }
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { MapCase(result, args, true); }
void F_StringUpper(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { MapCase(result, args, false); }

template <int (*Keep)(int)> void Filter(RValue& result, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    std::string out;
    for (const char* p = text; *p;) {
        const char* next = UTF8_Next(p);
        const uint8_t b = uint8_t(*p);
        if (b < 0x80 && Keep(b)) out.append(p, size_t(next - p));
        p = next;
    }
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringLetters(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Filter<std::isalpha>(result, args);
}
void F_StringDigits(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Filter<std::isdigit>(result, args);
}
void F_StringLettersDigits(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Filter<std::isalnum>(result, args);
}

enum TrimSides { TRIM_START = 1, TRIM_END = 2 };

void Trim(RValue& result, int32_t argc, RValue* args, int sides, const char* countError, const char* name)
{
    if (argc != 1 && argc != 2) {
        Code_RaiseError("%s", countError);
        return;
    }
    Text text = Arg_GetString(args, 0);
    const char* begin = text;
    const char* end = text + std::strlen(text);
    if (argc == 1) {
        if (sides & TRIM_START)
            while (begin < end && UTF8_IsWhitespace(begin)) begin = UTF8_Next(begin);
        if (sides & TRIM_END) {
            const char* keep = begin;
            for (const char* p = begin; p < end; p = UTF8_Next(p))
                if (!UTF8_IsWhitespace(p)) keep = UTF8_Next(p);
            end = keep;
        }
        SetText(result, begin, size_t(end - begin));
        return;
    }
    const RValueArray* strings = Arg_GetArray(args, 1);
    if (!strings) return;
    if (sides & TRIM_START) {
        const int32_t drop = String_TrimStartLength(text, strings);
        if (drop < 0) {
            Code_RaiseError("%s :: argument1 should be an array of strings", name);
            return;
        }
        begin += drop;
    }
    if (sides & TRIM_END) {
        std::string rest(begin);
        const int32_t keep = String_TrimEndLength(rest.c_str(), strings);
        if (keep < 0) {
            Code_RaiseError("%s :: argument1 should be an array of strings", name);
            return;
        }
        end = begin + keep;
    }
    SetText(result, begin, size_t(end - begin));
}

void F_StringTrim(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TRIM_START | TRIM_END, "string_trim :: function expects either 1 or 2 arguments",
         "string_trim");
}
void F_StringTrimStart(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TRIM_START, "string_trim_start:: function expects either 1 or 2 arguments",
         "string_trim_start");
}
void F_StringTrimEnd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Trim(result, argc, args, TRIM_END, "string_trim_end :: function expects either 1 or 2 arguments",
         "string_trim_end");
}

void F_StringStartsWith(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text = Arg_GetString(args, 0);
    Text prefix = Arg_GetString(args, 1);
    Result_SetBool(result, text.compare(0, std::strlen(prefix), prefix) == 0);
}

void F_StringEndsWith(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text = Arg_GetString(args, 0);
    const std::string suffix = Arg_GetString(args, 1);
    Result_SetBool(result, text.size() >= suffix.size() &&
                               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The parts of a split, appended to a new array in the result.
struct SplitOutput {
    RValue& result;
    bool removeEmpty;
    void Add(const char* begin, const char* end)
    {
        if (begin == end && removeEmpty) return;
        RValue part;
        RValue_InitStringCopy(&part, std::string(begin, end).c_str());
        Array_AppendValue(&result, &part);
        RValue_Free(&part);
    }
};

void SingleElement(RValue& result, const RValue* value) { Array_AppendValue(&result, value); }

void Split(RValue& result, int32_t argc, RValue* args, bool ext)
{
    Result_NewArray(result);
    const RValueArray* delimiters = nullptr;
    std::vector<std::string> texts;
    if (ext) {
        if (argc < 2 || args[1].kind != VALUE_ARRAY || !args[1].arr) {
            Code_RaiseError("string_split_ext :: argument 1 is not an array");
            return;
        }
        delimiters = args[1].arr;
    }
    const bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
    const int32_t maxSplits = argc > 3 ? Arg_GetInt32(args, 3) : 2147483647;
    if (ext) {
        for (int32_t i = 0; i < delimiters->length; ++i) texts.emplace_back(Arg_GetString(delimiters->elements, i));
    } else {
        texts.emplace_back(Arg_GetString(args, 1));
    }
    if ((argc > 3 && maxSplits <= 0) || (!ext && texts[0].empty())) {
        SingleElement(result, &args[0]);
        return;
    }
    std::string text = Arg_GetString(args, 0);
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    SplitOutput out{result, removeEmpty};
    const char* segment = begin;
    const char* scan = begin;
    int32_t splits = 0;
    while (scan < end) {
        const std::string* hit = nullptr;
        bool tried = false;
        for (const std::string& d : texts) {
            if (d.empty() || size_t(end - scan) < d.size()) continue;
            tried = true;
            if (std::memcmp(scan, d.data(), d.size()) == 0) {
                hit = &d;
                break;
            }
        }
        if (hit) {
            out.Add(segment, scan);
            scan += hit->size();
            segment = scan;
            ++splits;
        } else if (tried) {
            scan = UTF8_Next(scan);
        } else {
            break;
        }
        if (splits >= maxSplits) break;
    }
    out.Add(segment, end);
}

void F_StringSplit(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Split(result, argc, args, false);
}
void F_StringSplitExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Split(result, argc, args, true);
}

// Joins the texts of a range of the array's elements; false when refused.
bool JoinRange(std::string& out, const char* name, int32_t argc, RValue* args, int32_t arrayIndex,
               const std::string* separator)
{
    const RValueArray* array = args[arrayIndex].arr;
    ArrayRange range;
    if (!Array_ResolveRange(name, array->length, argc, args, arrayIndex + 1, &range)) {
        // An offset refused by the warning leaves the result undefined; an
        // empty range gives the empty text.
        const double b = argc > arrayIndex + 1 ? Arg_GetReal(args, arrayIndex + 1) : 0.0;
        return !(b != 0 && (b < -array->length || b >= array->length));
    }
    for (int32_t k = 0; k < range.count; ++k) {
        const int32_t index = range.IndexAt(k);
        if (index < 0 || index >= array->length) break;
        if (k > 0 && separator) out += *separator;
        out += Arg_GetString(array->elements, index);
    }
    return true;
}

void F_StringJoin(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string out;
    if (argc >= 2) {
        const std::string separator = Arg_GetString(args, 0);
        for (int32_t i = 1; i < argc; ++i) {
            if (i > 1) out += separator;
            out += Arg_GetString(args, i);
        }
    }
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringJoinExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2 || args[1].kind != VALUE_ARRAY || !args[1].arr) {
        Code_RaiseError("string_join_ext :: argument 1 is not an array");
        return;
    }
    const std::string separator = Arg_GetString(args, 0);
    std::string out;
    if (JoinRange(out, "string_join_ext", argc, args, 1, &separator)) RValue_SetStringCopy(&result, out.c_str());
}

void F_StringConcat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Code_RaiseError("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    if (argc == 1 && IsExactString(args[0])) {
        RValue_SetStringShared(&result, args[0].str);
        return;
    }
    std::string out;
    for (int32_t i = 0; i < argc; ++i) out += Arg_GetString(args, i);
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringConcatExt(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1 || args[0].kind != VALUE_ARRAY || !args[0].arr) {
        Code_RaiseError("string_concat_ext :: argument 0 is not an array");
        return;
    }
    std::string out;
    if (JoinRange(out, "string_concat_ext", argc, args, 0, nullptr)) RValue_SetStringCopy(&result, out.c_str());
}

} // namespace

void F_StringFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (IsExactString(args[0])) {
        RValue_SetStringCopy(&result, args[0].str ? args[0].str->Text() : "");
        return;
    }
    const double value = Arg_GetReal(args, 0);
    const int64_t total = std::max(Arg_GetInt32(args, 1), 0);
    const int64_t decimals = std::max(Arg_GetInt32(args, 2), 0);
    const int64_t width = std::min<int64_t>(total + decimals + (decimals > 0 ? 1 : 0), 1 << 24);
    // Sized to the result: a long number or a wide field is never cut.
    const int needed = std::snprintf(nullptr, 0, "%*.*f", int(width), int(std::min<int64_t>(decimals, 1 << 24)), value);
    std::string out(size_t(std::max(needed, 0)) + 1, '\0');
    std::snprintf(out.data(), out.size(), "%*.*f", int(width), int(std::min<int64_t>(decimals, 1 << 24)), value);
    RValue_SetStringCopy(&result, out.c_str());
}

namespace {

void F_StringHashToNewline(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text text = Arg_GetString(args, 0);
    std::string out;
    bool escaped = false;
    for (const char* p = text; *p;) {
        const char* next = UTF8_Next(p);
        if (*p == '#') {
            if (escaped) {
                out.back() = '#';
            } else {
                out += "\r\n";
            }
            escaped = false;
        } else {
            out.append(p, size_t(next - p));
            escaped = *p == '\\';
        }
        p = next;
    }
    RValue_SetStringCopy(&result, out.c_str());
}

void F_StringForeach(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    std::string text = Arg_GetString(args, 0);
    RValue* function = Arg_GetMethod(args, 1, self, other);
    if (!function) return;
    RValue callee;
    RValue_CopyConstruct(&callee, function);
    const int32_t L = String_UTF8Length(text.c_str());
    const int64_t p = argc > 2 ? int64_t(Arg_GetReal(args, 2)) : 1;
    const int64_t c = argc > 3 ? int64_t(Arg_GetReal(args, 3)) : L;
    int32_t start = 0, count = 0;
    bool backwards = false;
    if (!CharacterSpan(L, p, c, &start, &count, &backwards)) {
        Code_Warning("string_foreach :: index is not within the string bounds.\n");
        RValue_Free(&callee);
        return;
    }
    // Character starts from the first character the walk may visit.
    const int32_t low = backwards ? start - count + 1 : start;
    std::vector<const char*> starts;
    const char* at = CharAt(text.c_str(), low);
    for (int32_t i = 0; i < count; ++i) {
        starts.push_back(at);
        at = UTF8_Next(at);
    }
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = backwards ? count - 1 - k : k;
        const char* ch = starts[size_t(i)];
        RValue call[3]; // the character, its position, the ignored result
        RValue_InitStringCopy(&call[0], std::string(ch, UTF8_Next(ch)).c_str());
        RValue_InitReal(&call[1], double(low + i + 1));
        RValue_InitUndefined(&call[2]);
        struct Release {
            RValue* values;
            ~Release()
            {
                for (int j = 0; j < 3; ++j) RValue_Free(&values[j]);
            }
        } release{call};
        Method_CallWithSelfOther(self, other, &call[2], &callee, 2, call);
    }
    RValue_Free(&callee);
}

} // namespace

void F_String(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ExpandInto(result, argc, args, true);
}
void F_StringNoEscapes(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ExpandInto(result, argc, args, false);
}

void StringBuiltins_Register()
{
    Function_Add("string_length", F_StringLength, 1, false);
    Function_Add("string_pos", F_StringPos, 2, false);
    Function_Add("string_pos_ext", F_StringPosExt, 3, false);
    Function_Add("string_last_pos", F_StringLastPos, 2, false);
    Function_Add("string_last_pos_ext", F_StringLastPosExt, 3, false);
    Function_Add("string_copy", F_StringCopy, 3, false);
    Function_Add("string_char_at", F_StringCharAt, 2, false);
    Function_Add("string_ord_at", F_StringOrdAt, 2, false);
    Function_Add("string_byte_length", F_StringByteLength, 1, false);
    Function_Add("string_byte_at", F_StringByteAt, 2, false);
    Function_Add("string_set_byte_at", F_StringSetByteAt, 3, false);
    Function_Add("string_delete", F_StringDelete, 3, false);
    Function_Add("string_insert", F_StringInsert, 3, false);
    Function_Add("string_lower", F_StringLower, 1, false);
    Function_Add("string_upper", F_StringUpper, 1, false);
    Function_Add("string_repeat", F_StringRepeat, 2, false);
    Function_Add("string_letters", F_StringLetters, 1, false);
    Function_Add("string_digits", F_StringDigits, 1, false);
    Function_Add("string_lettersdigits", F_StringLettersDigits, 1, false);
    Function_Add("string_replace", F_StringReplace, 3, false);
    Function_Add("string_replace_all", F_StringReplaceAll, 3, false);
    Function_Add("string_count", F_StringCount, 2, false);
    Function_Add("string_hash_to_newline", F_StringHashToNewline, 1, false);
    Function_Add("string_ext", F_StringExt, 2, false);
    Function_Add("string_trim_start", F_StringTrimStart, 1, false);
    Function_Add("string_trim_end", F_StringTrimEnd, 1, false);
    Function_Add("string_trim", F_StringTrim, 1, false);
    Function_Add("string_starts_with", F_StringStartsWith, 2, false);
    Function_Add("string_ends_with", F_StringEndsWith, 2, false);
    Function_Add("string_split", F_StringSplit, -1, false);
    Function_Add("string_split_ext", F_StringSplitExt, -1, false);
    Function_Add("string_join", F_StringJoin, -1, false);
    Function_Add("string_join_ext", F_StringJoinExt, -1, false);
    Function_Add("string_concat", F_StringConcat, -1, false);
    Function_Add("string_concat_ext", F_StringConcatExt, -1, false);
    Function_Add("string_foreach", F_StringForeach, -1, false);
}
