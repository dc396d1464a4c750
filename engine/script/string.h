// Script strings: immutable, reference-counted byte texts, and the text of any value.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <sys/single_threaded.h>

#include "script/value.h"

class CInstance;

// The holder a string value points to. Shared and never changed once made:
// every operation that "changes" a string makes a new holder.
struct RValueString {
    const char* text;              // NUL-terminated; null reads as the empty text
    std::atomic<int32_t> refCount; // values holding this holder; any thread may release
    uint32_t length;               // byte length in bits 0-30; StaticBit: text is never freed

    static constexpr uint32_t StaticBit = 0x80000000u;
    static constexpr uint32_t LengthMask = 0x7fffffffu;

    uint32_t Length() const { return length & LengthMask; }
    bool IsStatic() const { return (length & StaticBit) != 0; }
    const char* Text() const { return text ? text : ""; }
};
static_assert(sizeof(RValueString) == 16, "string holder layout");

static_assert(std::atomic<int32_t>::is_always_lock_free, "string counts are plain words");

// Counts are atomic, so taking and releasing a reference need no lock: the
// release that brings the count to 0 is the only one that sees it there, and
// the acquire-release order makes every earlier use happen before the free.
// While the process has a single thread (the C library keeps the flag, and
// it never turns back on once a thread was started) no other thread can
// touch a count, and plain loads and stores do, as std::shared_ptr does.
inline void String_AddRef(RValueString* s)
{
    if (!s) return;
    if (__libc_single_threaded)
        s->refCount.store(s->refCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    else
        s->refCount.fetch_add(1, std::memory_order_relaxed);
}
// Frees the text (unless static) and the holder of a string whose count reached 0.
void String_FreeHolder(RValueString* s);
// Counts down; at 0 frees the text and the holder.
inline void String_ReleaseRef(RValueString* s)
{
    if (!s) return;
    int32_t left;
    if (__libc_single_threaded) {
        left = s->refCount.load(std::memory_order_relaxed) - 1;
        s->refCount.store(left, std::memory_order_relaxed);
    } else {
        left = s->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    if (left == 0) String_FreeHolder(s);
}

// --- String values --------------------------------------------------------
// The Init forms treat dst as raw storage; the Set forms release its owned payload first.
RValue* RValue_InitStaticString(RValue* dst, const char* staticText);
RValue* RValue_InitStringCopy(RValue* dst, const char* text);
void RValue_SetStringCopy(RValue* dst, const char* text);
void RValue_SetStringShared(RValue* dst, RValueString* holder);
// lhs = lhs's text followed by rhs's text (both string values).
void RValue_ConcatAssign(RValue* lhs, const RValue* rhs);
// lhs (a number) = rhs's text repeated lhs times.
void RValue_RepeatString(RValue* lhs, const RValue* rhs);
// The text of a string value ("" for a missing holder), or null when it is not a string.
const char* RValue_StringText(const RValue* v);

// A string constant of compiled code: made once by static initialisation and
// released by its exit-time destructor; its text is never freed.
class ScriptStringConstant {
public:
    explicit ScriptStringConstant(const char* text) { RValue_InitStaticString(&m_value, text); }
    ~ScriptStringConstant() { RValue_Free(&m_value); }
    ScriptStringConstant(const ScriptStringConstant&) = delete;
    ScriptStringConstant& operator=(const ScriptStringConstant&) = delete;
    const RValue* Value() const { return &m_value; }

private:
    RValue m_value;
};

// --- Text memory ----------------------------------------------------------
void* Code_Alloc(size_t size);
void* Code_Realloc(void* block, size_t size);
void Code_Free(void* block);
char* String_Duplicate(const char* text);
size_t String_LengthWithin(const char* text, size_t n);

// --- Text of values -------------------------------------------------------
// Cursor owned by the caller: write position, block start (a Code_Alloc block
// or null) and capacity. The text stays NUL-terminated.
void TextOut_Append(char*& position, char*& start, size_t& capacity, const char* text);
void RValue_AppendAsText(char*& position, char*& start, size_t& capacity, const RValue* value);
// The text of a value held inside a container being written (strings quoted).
void RValue_AppendAsNestedText(char*& position, char*& start, size_t& capacity, const RValue* value);

// The set of containers being converted on the present path, shared by the text and
// JSON conversions: a container met again inside itself is cut there.
void Value_VisitBegin(const void* container);
bool Value_IsBeingVisited(const void* container);
void Value_VisitEnd(const void* container);

// Marks a container as being written for the scope, unless it already is, so
// a value inside it that refers back is named as recursive.
class TextContainerScope {
public:
    explicit TextContainerScope(const void* container);
    ~TextContainerScope();
    TextContainerScope(const TextContainerScope&) = delete;
    TextContainerScope& operator=(const TextContainerScope&) = delete;

private:
    const void* m_container;
};

// Growable message text.
struct TextBuffer {
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
};
void TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
void TextBuffer_Append(TextBuffer* buffer, const char* text);
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value);
void TextBuffer_Free(TextBuffer* buffer);

// "toString" of the method and function prototypes: "function", then a blank
// and the method's name when it has one.
void Method_ToStringNative(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Number text for the JS-style runtime objects. digits..digitsEnd are the
// shortest round-trip digits d1..dn; the value is 0.d1..dn * 10^exponent.
// Returns out, or null when outSize < n + 6.
char* Number_LayoutDigits(char* out, const char* digits, const char* digitsEnd, int exponent, bool negative,
                          size_t outSize);
// Shortest round-trip text of a finite double in that layout; returns out or null.
char* Number_ToShortestText(double value, char* out, size_t outSize);

bool Char_IsDigitInRadix(int ch, int radix);
bool Char_IsWhiteSpace(uint32_t codePoint);
