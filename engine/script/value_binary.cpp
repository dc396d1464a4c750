// The binary form of a value in a buffer: the kind word, then the payload by
// kind. Buffers and files are outside input, so the reader refuses what it
// cannot trust instead of building it.
//
// The reader never leans on a read failing at the end: a wrap buffer reads on
// for ever. Every item read spends its bytes from a budget fixed at the start
// from the bytes the buffer really holds (one lap of it for a wrap buffer), and
// an array's count pays for the kind words of all its elements at once, so the
// items (never more than a quarter of those bytes), the nesting and the text of
// one value are bounded by the buffer's size.
#include <cstring>

#include "script/value_buffer.h"
#include "script/array.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxArrayDepth = 1000;
// Each element takes at least its 4-byte kind word.
constexpr int64_t kKindBytes = 4;

// The bytes one value may still read; once overspent, every later read fails.
struct ReadBudget {
    int64_t bytes;
    bool Spend(int64_t n)
    {
        if (n < 0 || n > bytes) {
            bytes = 0;
            return false;
        }
        bytes -= n;
        return true;
    }
};

ReadBudget BudgetOf(const IBuffer* buffer)
{
    const int64_t bytes = g_ValueBufferAccess.readable(buffer);
    return ReadBudget{bytes > 0 ? bytes : 0};
}

void Serialise(const RValue* value, IBuffer* buffer)
{
    RValue& scratch = *g_ValueBufferAccess.scratch(buffer);
    RValue_FreeIfOwned(&scratch);
    RValue_InitInt64(&scratch, int64_t(value->kind));
    g_ValueBufferAccess.write(buffer, BUFFER_U32, &scratch);
    switch (value->kind) { // the whole word: tagged kinds write no payload
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(&scratch, value->real);
        g_ValueBufferAccess.write(buffer, BUFFER_F64, &scratch);
        break;
    case VALUE_STRING: g_ValueBufferAccess.writeString(buffer, value->str ? value->str->Text() : ""); break;
    case VALUE_ARRAY:
        if (RValueArray* array = value->arr) {
            RValue_InitInt32(&scratch, array->length);
            g_ValueBufferAccess.write(buffer, BUFFER_S32, &scratch);
            for (int32_t i = 0; i < array->length; ++i) Serialise(array->elements + i, buffer);
        }
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        RValue_InitInt64(&scratch, value->i64);
        g_ValueBufferAccess.write(buffer, BUFFER_U64, &scratch);
        break;
    case VALUE_INT32:
        RValue_InitInt32(&scratch, value->i32);
        g_ValueBufferAccess.write(buffer, BUFFER_S32, &scratch);
        break;
    default: break;
    }
    RValue_InitReal(&scratch, 0);
}

// Reads one typed item into the scratch value; false when the buffer ran out.
bool ReadItem(IBuffer* buffer, int32_t type)
{
    return g_ValueBufferAccess.read(buffer, type, g_ValueBufferAccess.scratch(buffer)) == BUFFER_OK;
}

// `kindPaid`: the array that holds the value paid for its kind word.
void Deserialise(RValue* value, IBuffer* buffer, int depth, ReadBudget& budget, bool kindPaid)
{
    RValue& scratch = *g_ValueBufferAccess.scratch(buffer);
    value->bits = 0;
    value->flags = 0;
    if ((!kindPaid && !budget.Spend(kKindBytes)) || !ReadItem(buffer, BUFFER_S32)) {
        value->kind = VALUE_UNDEFINED;
        return;
    }
    value->kind = uint32_t(scratch.i32);
    bool ok = true;
    switch (value->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        ok = budget.Spend(8) && ReadItem(buffer, BUFFER_F64);
        if (ok) value->real = scratch.real;
        break;
    case VALUE_STRING: {
        char* text = g_ValueBufferAccess.readString(buffer);
        ok = text != nullptr && budget.Spend(int64_t(std::strlen(text)) + 1);
        if (ok) RValue_InitStringCopy(value, text);
        MemoryManager::Free(text);
        break;
    }
    case VALUE_ARRAY: {
        ok = depth < kMaxArrayDepth && budget.Spend(4) && ReadItem(buffer, BUFFER_S32);
        const int32_t count = ok ? scratch.i32 : -1;
        // Each element needs at least its kind word from what is left.
        if (count < 0 || !budget.Spend(int64_t(count) * kKindBytes)) {
            ok = false;
            break;
        }
        RValueArray* array = Array_New();
        array->elements =
            count ? static_cast<RValue*>(MemoryManager::Alloc(size_t(count) * sizeof(RValue), __FILE__, __LINE__, true))
                  : nullptr;
        array->length = array->capacity = count;
        value->arr = array;
        for (int32_t i = 0; i < count; ++i) Deserialise(array->elements + i, buffer, depth + 1, budget, true);
        break;
    }
    case VALUE_PTR:
        // A pointer from outside input never becomes a live pointer.
        if (budget.Spend(8)) ReadItem(buffer, BUFFER_U64);
        value->kind = VALUE_UNDEFINED;
        break;
    case VALUE_INT64:
    case VALUE_REF:
        ok = budget.Spend(8) && ReadItem(buffer, BUFFER_U64);
        if (ok) value->i64 = scratch.i64;
        break;
    case VALUE_INT32:
        ok = budget.Spend(4) && ReadItem(buffer, BUFFER_S32);
        if (ok) value->i32 = scratch.i32;
        break;
    default: break;
    }
    if (!ok) {
        value->bits = 0;
        value->kind = VALUE_UNDEFINED;
    }
    RValue_FreeIfOwned(&scratch);
    RValue_InitReal(&scratch, 0);
}

} // namespace

void RValue_Serialise(const RValue* value, IBuffer* buffer) { Serialise(value, buffer); }

void RValue_Deserialise(RValue* value, IBuffer* buffer)
{
    ReadBudget budget = BudgetOf(buffer);
    Deserialise(value, buffer, 0, budget, false);
}
