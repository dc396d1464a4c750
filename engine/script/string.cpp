#include "script/string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/console.h"
#include "script/array.h"
#include "script/assets.h"
#include "script/calls.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

// ---- Holders ---------------------------------------------------------------

void String_FreeHolder(RValueString* s)
{
    if (!s->IsStatic()) Code_Free(const_cast<char*>(s->text));
    delete s;
}

namespace {

RValueString* NewHolder(const char* text, uint32_t lengthWord) { return new RValueString{text, 1, lengthWord}; }

// A holder with its own copy of the text (null stays null).
RValueString* NewCopyHolder(const char* text)
{
    if (!text) return NewHolder(nullptr, 0);
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(Code_Alloc(n + 1));
    std::memcpy(copy, text, n + 1);
    return NewHolder(copy, static_cast<uint32_t>(n));
}

void StoreHolder(RValue* dst, RValueString* holder)
{
    dst->str = holder;
    dst->flags = 0;
    dst->kind = VALUE_STRING;
}

RValueString* HolderOf(const RValue* v) { return v->Kind() == VALUE_STRING ? v->str : nullptr; }

} // namespace

RValue* RValue_InitStaticString(RValue* dst, const char* staticText)
{
    const uint32_t word = staticText ? static_cast<uint32_t>(std::strlen(staticText)) | RValueString::StaticBit : 0;
    StoreHolder(dst, NewHolder(staticText, word));
    return dst;
}

RValue* RValue_InitStringCopy(RValue* dst, const char* text)
{
    StoreHolder(dst, NewCopyHolder(text));
    return dst;
}

void RValue_SetStringCopy(RValue* dst, const char* text)
{
    // The copy is made first: text may live in the string being released.
    RValueString* holder = NewCopyHolder(text);
    RValue_FreeIfOwned(dst);
    StoreHolder(dst, holder);
}

void RValue_SetStringShared(RValue* dst, RValueString* holder)
{
    String_AddRef(holder);
    RValue_FreeIfOwned(dst);
    StoreHolder(dst, holder);
}

void RValue_ConcatAssign(RValue* lhs, const RValue* rhs)
{
    RValueString* a = HolderOf(lhs);
    RValueString* b = HolderOf(rhs);
    const uint32_t la = a ? a->Length() : 0;
    const uint32_t lb = b ? b->Length() : 0;
    char* text = static_cast<char*>(Code_Alloc(size_t(la) + lb + 1));
    if (a && a->text) std::memcpy(text, a->text, la);
    if (b && b->text) std::memcpy(text + la, b->text, lb);
    text[la + lb] = '\0';
    RValueString* joined = NewHolder(text, la + lb);
    if (a)
        String_ReleaseRef(a);
    else
        RValue_FreeIfOwned(lhs);
    StoreHolder(lhs, joined);
}

void RValue_RepeatString(RValue* lhs, const RValue* rhs)
{
    RValueString* s = HolderOf(rhs);
    const char* text = s ? s->Text() : "";
    const size_t len = std::strlen(text);
    const int32_t n = RValue_ToInt32(lhs);
    size_t capacity = 0, used = 0;
    char* block = nullptr;
    for (int32_t i = 0; i < n && len > 0; ++i) {
        if (used + len + 1 > capacity) {
            capacity = std::max(capacity * 3 / 2, (used + len + 1) * 3 / 2);
            block = static_cast<char*>(Code_Realloc(block, capacity));
        }
        std::memcpy(block + used, text, len);
        used += len;
    }
    if (block) block[used] = '\0';
    RValue_SetStringCopy(lhs, block ? block : "");
    Code_Free(block);
}

const char* RValue_StringText(const RValue* v)
{
    if (v->Kind() != VALUE_STRING) return nullptr;
    return v->str ? v->str->Text() : "";
}

// ---- Text memory -------------------------------------------------------------

void* Code_Alloc(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, false); }

void* Code_Realloc(void* block, size_t size) { return MemoryManager::ReAlloc(block, size, __FILE__, __LINE__, false); }

void Code_Free(void* block)
{
    if (block) MemoryManager::Free(block);
}

char* String_Duplicate(const char* text)
{
    if (!text) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Code_Alloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

size_t String_LengthWithin(const char* text, size_t n)
{
    const void* nul = std::memchr(text, 0, n);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
}

// ---- Text of values ----------------------------------------------------------

void TextOut_Append(char*& position, char*& start, size_t& capacity, const char* text)
{
    const size_t used = start ? static_cast<size_t>(position - start) : 0;
    const size_t len = std::strlen(text);
    if (capacity < used + len + 1) {
        capacity = std::max(capacity * 2, used + len + 2);
        start = static_cast<char*>(Code_Realloc(start, capacity));
        position = start + used;
    }
    std::memcpy(position, text, len + 1);
    position += len;
}

namespace {

// Objects being written, sorted by address, so a container that holds itself
// is written once and then named as recursive.
struct TextVisitedSet {
    const void** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;

    int32_t UpperBound(const void* p) const
    {
        return static_cast<int32_t>(std::upper_bound(items, items + count, p) - items);
    }
    bool Contains(const void* p) const { return std::binary_search(items, items + count, p); }
    int32_t Insert(const void* p)
    {
        if (count == capacity) {
            capacity = capacity == 0 ? 10 : capacity * 3 / 2;
            items = static_cast<const void**>(Code_Realloc(items, sizeof(void*) * capacity));
        }
        const int32_t at = UpperBound(p);
        std::memmove(items + at + 1, items + at, sizeof(void*) * (count - at));
        items[at] = p;
        ++count;
        return at;
    }
    void Remove(const void* p)
    {
        const void** it = std::lower_bound(items, items + count, p);
        if (it == items + count || *it != p) {
            g_MainConsole->Output("This should not happen\n");
            return;
        }
        std::memmove(it, it + 1, sizeof(void*) * (items + count - it - 1));
        --count;
    }
};

TextVisitedSet g_TextVisited;
int32_t g_TextDepth = 0;

// Enters a container for the time it is written; an error raised inside
// (an unset element) still leaves the guard empty for the next top-level call.
class TextNesting {
public:
    explicit TextNesting(const void* container) : m_container(container)
    {
        ++g_TextDepth;
        if (m_container) g_TextVisited.Insert(m_container);
    }
    ~TextNesting()
    {
        if (m_container) g_TextVisited.Remove(m_container);
        --g_TextDepth;
    }
    TextNesting(const TextNesting&) = delete;
    TextNesting& operator=(const TextNesting&) = delete;

private:
    const void* m_container;
};

void AppendReal(char*& pos, char*& start, size_t& cap, double v)
{
    char buf[400];
    if (std::isnan(v)) {
        TextOut_Append(pos, start, cap, "NaN");
        return;
    }
    if (std::isinf(v)) {
        TextOut_Append(pos, start, cap, v < 0 ? "-inf" : "inf");
        return;
    }
    // Truncation as the hardware does it: out of range gives INT64_MIN, so huge
    // values are never "integral".
    int64_t t = INT64_MIN;
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) t = static_cast<int64_t>(v);
    if (static_cast<double>(t) == v)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(t));
    else
        std::snprintf(buf, sizeof buf, "%.2f", v);
    TextOut_Append(pos, start, cap, buf);
}

void AppendQuotedWarning(char*& pos, char*& start, size_t& cap, const char* text)
{
    TextOut_Append(pos, start, cap, "\"");
    TextOut_Append(pos, start, cap, text);
    TextOut_Append(pos, start, cap, "\"");
}

void AppendArray(char*& pos, char*& start, size_t& cap, RValueArray* array)
{
    if (!array || g_TextVisited.Contains(array)) {
        TextNesting nesting(nullptr);
        AppendQuotedWarning(pos, start, cap, "Warning: recursive array found");
        return;
    }
    TextNesting nesting(array);
    TextOut_Append(pos, start, cap, "[ ");
    const int32_t n = array->Length();
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) TextOut_Append(pos, start, cap, ",");
        RValue_AppendAsText(pos, start, cap, array->ElementAt(i));
    }
    TextOut_Append(pos, start, cap, " ]");
}

// Runs the object's "toString" when it is a method; false when there is none.
bool Object_CallToString(DVObjectBase* object, RValue* out)
{
    // Looked up each time: ids change when a game load resets the name tables.
    const int32_t toStringId = Variable_FindSlotByName(nullptr, "toString");
    RValue member;
    RValue_InitUnset(&member);
    object->GetVariable(toStringId, ARRAY_INDEX_NONE, &member, false, false);
    const bool callable = member.Kind() == VALUE_OBJECT && member.obj && member.obj->kind == OBJECT_KIND_METHOD;
    if (callable) Method_CallIfMethod(reinterpret_cast<CInstance*>(object), out, &member, 0, nullptr);
    RValue_FreeIfOwned(&member);
    return callable;
}

void AppendObject(char*& pos, char*& start, size_t& cap, DVObjectBase* object)
{
    if (!object) {
        TextOut_Append(pos, start, cap, "null");
        return;
    }
    if (g_TextVisited.Contains(object)) {
        TextNesting nesting(nullptr);
        AppendQuotedWarning(pos, start, cap, "Warning: recursive struct found");
        return;
    }
    TextNesting nesting(object);
    RValue text;
    RValue_InitUnset(&text);
    const int32_t savedDepth = g_TextDepth;
    g_TextDepth = 0;
    const bool called = Object_CallToString(object, &text);
    g_TextDepth = savedDepth;
    if (called && text.Kind() == VALUE_STRING && text.str) TextOut_Append(pos, start, cap, text.str->Text());
    RValue_FreeIfOwned(&text);
}

void AppendRef(char*& pos, char*& start, size_t& cap, uint64_t bits)
{
    char buf[320];
    const int32_t code = RefPayload_Type(bits);
    const int32_t index = RefPayload_Index(bits);
    const char* typeName = RefType_GetName(code);
    const char* assetName = nullptr;
    if ((static_cast<uint32_t>(code) >> 24) == 0x01 && index >= 0) {
        assetName = Asset_GetName(index, code - REFTYPE_ASSET_BASE);
        if (assetName && std::strcmp(assetName, "<undefined>") == 0) assetName = nullptr;
    }
    if (assetName)
        std::snprintf(buf, sizeof buf, "ref %s %s", typeName, assetName);
    else
        std::snprintf(buf, sizeof buf, "ref %s %d", typeName, index);
    TextOut_Append(pos, start, cap, buf);
}

} // namespace

void RValue_AppendAsText(char*& position, char*& start, size_t& capacity, const RValue* value)
{
    char buf[64];
    switch (value->Kind()) {
    case VALUE_REAL: AppendReal(position, start, capacity, value->real); break;
    case VALUE_STRING:
        if (value->str && value->str->text) {
            if (g_TextDepth > 0) TextOut_Append(position, start, capacity, "\"");
            TextOut_Append(position, start, capacity, value->str->text);
            if (g_TextDepth > 0) TextOut_Append(position, start, capacity, "\"");
        }
        break;
    case VALUE_ARRAY: AppendArray(position, start, capacity, value->arr); break;
    case VALUE_PTR:
        if (value->ptr) {
            std::snprintf(buf, sizeof buf, "%p", value->ptr);
            TextOut_Append(position, start, capacity, buf);
        } else {
            TextOut_Append(position, start, capacity, "null");
        }
        break;
    case VALUE_UNDEFINED: TextOut_Append(position, start, capacity, "undefined"); break;
    case VALUE_OBJECT: AppendObject(position, start, capacity, value->obj); break;
    case VALUE_INT32:
        std::snprintf(buf, sizeof buf, "%d", value->i32);
        TextOut_Append(position, start, capacity, buf);
        break;
    case VALUE_INT64:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value->i64));
        TextOut_Append(position, start, capacity, buf);
        break;
    case VALUE_BOOL: TextOut_Append(position, start, capacity, value->real != 0.0 ? "1" : "0"); break;
    case VALUE_REF: AppendRef(position, start, capacity, value->bits); break;
    case VALUE_UNSET: Code_RaiseError("STRING argument is unset"); break;
    default: break;
    }
}

void RValue_AppendAsNestedText(char*& position, char*& start, size_t& capacity, const RValue* value)
{
    TextNesting nesting(nullptr);
    RValue_AppendAsText(position, start, capacity, value);
}

void Value_VisitBegin(const void* container) { g_TextVisited.Insert(container); }
bool Value_IsBeingVisited(const void* container) { return g_TextVisited.Contains(container); }
void Value_VisitEnd(const void* container) { g_TextVisited.Remove(container); }

TextContainerScope::TextContainerScope(const void* container)
    : m_container(container && !g_TextVisited.Contains(container) ? container : nullptr)
{
    if (m_container) g_TextVisited.Insert(m_container);
}

TextContainerScope::~TextContainerScope()
{
    if (m_container) g_TextVisited.Remove(m_container);
}

// ---- Text buffers --------------------------------------------------------------

void TextBuffer_Reserve(TextBuffer* buffer, int32_t n)
{
    if (buffer->capacity - buffer->length - 1 >= n) return;
    int64_t capacity = buffer->capacity == 0 ? int64_t(n) * 3 / 2 : int64_t(buffer->capacity) * 3 / 2;
    if (capacity - buffer->length - 1 < n) capacity = (int64_t(buffer->length) + n) * 3 / 2;
    if (capacity - buffer->length - 1 < n) capacity = int64_t(buffer->length) + n + 1;
    char* data = static_cast<char*>(Code_Alloc(static_cast<size_t>(capacity)));
    if (buffer->data)
        std::memcpy(data, buffer->data, static_cast<size_t>(buffer->length) + 1);
    else
        data[0] = '\0';
    Code_Free(buffer->data);
    buffer->data = data;
    buffer->capacity = static_cast<int32_t>(capacity);
}

void TextBuffer_Append(TextBuffer* buffer, const char* text)
{
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    TextBuffer_Reserve(buffer, n);
    std::memcpy(buffer->data + buffer->length, text, static_cast<size_t>(n) + 1);
    buffer->length += n;
}

void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value)
{
    size_t capacity = 256;
    char* start = static_cast<char*>(Code_Alloc(capacity));
    char* position = start;
    *position = '\0';
    struct Release {
        char*& block;
        ~Release() { Code_Free(block); }
    } release{start};
    RValue_AppendAsText(position, start, capacity, value);
    TextBuffer_Append(buffer, start);
}

void TextBuffer_Free(TextBuffer* buffer)
{
    if (!buffer->data) return;
    Code_Free(buffer->data);
    buffer->data = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
}

void Method_ToStringNative(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    DVObjectBase* object = reinterpret_cast<DVObjectBase*>(self);
    const char* name =
        object && object->kind == OBJECT_KIND_METHOD ? static_cast<CScriptRef*>(object)->functionName : nullptr;
    if (!name) {
        RValue_SetStringCopy(&result, "function");
        return;
    }
    std::string text = "function ";
    text += name;
    RValue_SetStringCopy(&result, text.c_str());
}

// ---- Number text for the JS-style objects ----------------------------------------

char* Number_LayoutDigits(char* out, const char* digits, const char* digitsEnd, int exponent, bool negative,
                          size_t outSize)
{
    const int n = static_cast<int>(digitsEnd - digits);
    if (outSize < static_cast<size_t>(n) + 6) return nullptr;
    std::string text;
    if (negative) text += '-';
    if (exponent < -5 || exponent > n + 20) {
        text += digits[0];
        if (n > 1) {
            text += '.';
            text.append(digits + 1, digitsEnd);
        }
        text += 'e';
        const int e = exponent - 1;
        text += e >= 0 ? '+' : '-';
        text += std::to_string(e >= 0 ? e : -e);
    } else if (exponent > 0) {
        text.append(digits, digits + std::min(n, exponent));
        if (n > exponent) {
            text += '.';
            text.append(digits + exponent, digitsEnd);
        } else {
            text.append(static_cast<size_t>(exponent - n), '0');
        }
    } else {
        text += "0.";
        text.append(static_cast<size_t>(-exponent), '0');
        text.append(digits, digitsEnd);
    }
    if (text.size() + 1 > outSize) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

char* Number_ToShortestText(double value, char* out, size_t outSize)
{
    if (!std::isfinite(value)) return nullptr;
    static const char kZero[] = "0";
    if (value == 0.0) return Number_LayoutDigits(out, kZero, kZero + 1, 1, false, outSize);
    // Shortest round-trip digits in scientific form: d[.ddd]e[+-]x.
    char sci[64];
    const auto res = std::to_chars(sci, sci + sizeof sci - 1, std::fabs(value), std::chars_format::scientific);
    *res.ptr = '\0';
    char digits[32];
    int n = 0;
    const char* p = sci;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    const int e10 = std::atoi(p + 1);
    while (n > 1 && digits[n - 1] == '0') --n;
    return Number_LayoutDigits(out, digits, digits + n, e10 + 1, value < 0, outSize);
}

bool Char_IsDigitInRadix(int ch, int radix)
{
    static const char lower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static const char upper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (ch == 0 || radix <= 0) return false;
    const int n = std::min(radix, 36);
    return std::memchr(lower, ch, static_cast<size_t>(n)) || std::memchr(upper, ch, static_cast<size_t>(n));
}

namespace {

// Code points above 160 in the categories Mc, Zs, Zl, Zp, Cc, Cf, Cs, Co
// (Unicode 14), as inclusive ranges.
struct CodeRange {
    uint32_t first, last;
};
constexpr CodeRange kSpaceLikeRanges[] = {
    {0xAD, 0xAD},       {0x600, 0x605},       {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
    {0x890, 0x891},     {0x8E2, 0x8E2},       {0x903, 0x903},     {0x93B, 0x93B},     {0x93E, 0x940},
    {0x949, 0x94C},     {0x94E, 0x94F},       {0x982, 0x983},     {0x9BE, 0x9C0},     {0x9C7, 0x9C8},
    {0x9CB, 0x9CC},     {0x9D7, 0x9D7},       {0xA03, 0xA03},     {0xA3E, 0xA40},     {0xA83, 0xA83},
    {0xABE, 0xAC0},     {0xAC9, 0xAC9},       {0xACB, 0xACC},     {0xB02, 0xB03},     {0xB3E, 0xB3E},
    {0xB40, 0xB40},     {0xB47, 0xB48},       {0xB4B, 0xB4C},     {0xB57, 0xB57},     {0xBBE, 0xBBF},
    {0xBC1, 0xBC2},     {0xBC6, 0xBC8},       {0xBCA, 0xBCC},     {0xBD7, 0xBD7},     {0xC01, 0xC03},
    {0xC41, 0xC44},     {0xC82, 0xC83},       {0xCBE, 0xCBE},     {0xCC0, 0xCC4},     {0xCC7, 0xCC8},
    {0xCCA, 0xCCB},     {0xCD5, 0xCD6},       {0xD02, 0xD03},     {0xD3E, 0xD40},     {0xD46, 0xD48},
    {0xD4A, 0xD4C},     {0xD57, 0xD57},       {0xD82, 0xD83},     {0xDCF, 0xDD1},     {0xDD8, 0xDDF},
    {0xDF2, 0xDF3},     {0xF3E, 0xF3F},       {0xF7F, 0xF7F},     {0x102B, 0x102C},   {0x1031, 0x1031},
    {0x1038, 0x1038},   {0x103B, 0x103C},     {0x1056, 0x1057},   {0x1062, 0x1064},   {0x1067, 0x106D},
    {0x1083, 0x1084},   {0x1087, 0x108C},     {0x108F, 0x108F},   {0x109A, 0x109C},   {0x1680, 0x1680},
    {0x1715, 0x1715},   {0x1734, 0x1734},     {0x17B6, 0x17B6},   {0x17BE, 0x17C5},   {0x17C7, 0x17C8},
    {0x180E, 0x180E},   {0x1923, 0x1926},     {0x1929, 0x192B},   {0x1930, 0x1931},   {0x1933, 0x1938},
    {0x1A19, 0x1A1A},   {0x1A55, 0x1A55},     {0x1A57, 0x1A57},   {0x1A61, 0x1A61},   {0x1A63, 0x1A64},
    {0x1A6D, 0x1A72},   {0x1B04, 0x1B04},     {0x1B35, 0x1B35},   {0x1B3B, 0x1B3B},   {0x1B3D, 0x1B41},
    {0x1B43, 0x1B44},   {0x1B82, 0x1B82},     {0x1BA1, 0x1BA1},   {0x1BA6, 0x1BA7},   {0x1BAA, 0x1BAA},
    {0x1BE7, 0x1BE7},   {0x1BEA, 0x1BEC},     {0x1BEE, 0x1BEE},   {0x1BF2, 0x1BF3},   {0x1C24, 0x1C2B},
    {0x1C34, 0x1C35},   {0x1CE1, 0x1CE1},     {0x1CF7, 0x1CF7},   {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x2064},   {0x2066, 0x206F},     {0x3000, 0x3000},   {0x302E, 0x302F},   {0xA823, 0xA824},
    {0xA827, 0xA827},   {0xA880, 0xA881},     {0xA8B4, 0xA8C3},   {0xA952, 0xA953},   {0xA983, 0xA983},
    {0xA9B4, 0xA9B5},   {0xA9BA, 0xA9BB},     {0xA9BE, 0xA9C0},   {0xAA2F, 0xAA30},   {0xAA33, 0xAA34},
    {0xAA4D, 0xAA4D},   {0xAA7B, 0xAA7B},     {0xAA7D, 0xAA7D},   {0xAAEB, 0xAAEB},   {0xAAEE, 0xAAEF},
    {0xAAF5, 0xAAF5},   {0xABE3, 0xABE4},     {0xABE6, 0xABE7},   {0xABE9, 0xABEA},   {0xABEC, 0xABEC},
    {0xD800, 0xF8FF},   {0xFEFF, 0xFEFF},     {0xFFF9, 0xFFFB},   {0x11000, 0x11000}, {0x11002, 0x11002},
    {0x11082, 0x11082}, {0x110B0, 0x110B2},   {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x1112C, 0x1112C}, {0x11145, 0x11146},   {0x11182, 0x11182}, {0x111B3, 0x111B5}, {0x111BF, 0x111C0},
    {0x111CE, 0x111CE}, {0x1122C, 0x1122E},   {0x11232, 0x11233}, {0x11235, 0x11235}, {0x112E0, 0x112E2},
    {0x11302, 0x11303}, {0x1133E, 0x1133F},   {0x11341, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D},
    {0x11357, 0x11357}, {0x11362, 0x11363},   {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445},
    {0x114B0, 0x114B2}, {0x114B9, 0x114B9},   {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1},
    {0x115B8, 0x115BB}, {0x115BE, 0x115BE},   {0x11630, 0x11632}, {0x1163B, 0x1163C}, {0x1163E, 0x1163E},
    {0x116AC, 0x116AC}, {0x116AE, 0x116AF},   {0x116B6, 0x116B6}, {0x11720, 0x11721}, {0x11726, 0x11726},
    {0x1182C, 0x1182E}, {0x11838, 0x11838},   {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193D, 0x1193D},
    {0x11940, 0x11940}, {0x11942, 0x11942},   {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A39, 0x11A39}, {0x11A57, 0x11A58},   {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F}, {0x11C3E, 0x11C3E},
    {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1},   {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94},
    {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},   {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1},
    {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166},   {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

} // namespace

bool Char_IsWhiteSpace(uint32_t codePoint)
{
    if (codePoint <= 160) return codePoint == 32 || (codePoint >= 9 && codePoint <= 13) || codePoint == 160;
    if (codePoint == 8232) return true;
    const CodeRange* end = std::end(kSpaceLikeRanges);
    const CodeRange* it = std::upper_bound(std::begin(kSpaceLikeRanges), end, codePoint,
                                           [](uint32_t cp, const CodeRange& r) { return cp < r.first; });
    return it != std::begin(kSpaceLikeRanges) && codePoint <= (it - 1)->last;
}
