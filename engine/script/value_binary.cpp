// The binary form of a value in a buffer: the kind word, then the payload by
// kind. Buffers and files are outside input, so the reader refuses what it
// cannot trust instead of building it.
#include <cstring>

#include "data/buffer.h"
#include "script/array.h"
#include "script/memory.h"
#include "script/string.h"
#include "script/value.h"

namespace {

// Nesting deeper than this is refused rather than risking the stack.
constexpr int kMaxArrayDepth = 1000;
// Each element takes at least its 4-byte kind word.
constexpr int32_t kMinElementBytes = 4;

void Serialise(const RValue* value, IBuffer* buffer)
{
    RValue& scratch = buffer->scratch;
    RValue_FreeIfOwned(&scratch);
    RValue_InitInt64(&scratch, int64_t(value->kind));
    buffer->Write(BUFFER_U32, &scratch);
    switch (value->kind) { // the whole word: tagged kinds write no payload
    case VALUE_REAL:
    case VALUE_BOOL:
        RValue_InitReal(&scratch, value->real);
        buffer->Write(BUFFER_F64, &scratch);
        break;
    case VALUE_STRING: buffer->WriteString(value->str ? value->str->Text() : ""); break;
    case VALUE_ARRAY:
        if (RValueArray* array = value->arr) {
            RValue_InitInt32(&scratch, array->length);
            buffer->Write(BUFFER_S32, &scratch);
            for (int32_t i = 0; i < array->length; ++i) Serialise(array->elements + i, buffer);
        }
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        RValue_InitInt64(&scratch, value->i64);
        buffer->Write(BUFFER_U64, &scratch);
        break;
    case VALUE_INT32:
        RValue_InitInt32(&scratch, value->i32);
        buffer->Write(BUFFER_S32, &scratch);
        break;
    default: break;
    }
    RValue_InitReal(&scratch, 0);
}

// Reads one typed item into the scratch value; false when the buffer ran out.
bool ReadItem(IBuffer* buffer, int32_t type) { return buffer->Read(type, &buffer->scratch) == BUFFER_OK; }

void Deserialise(RValue* value, IBuffer* buffer, int depth)
{
    RValue& scratch = buffer->scratch;
    value->bits = 0;
    value->flags = 0;
    if (!ReadItem(buffer, BUFFER_S32)) {
        value->kind = VALUE_UNDEFINED;
        return;
    }
    value->kind = uint32_t(scratch.i32);
    bool ok = true;
    switch (value->kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        ok = ReadItem(buffer, BUFFER_F64);
        if (ok) value->real = scratch.real;
        break;
    case VALUE_STRING: {
        char* text = buffer->ReadString();
        ok = text != nullptr;
        if (ok) RValue_InitStringCopy(value, text);
        MemoryManager::Free(text);
        break;
    }
    case VALUE_ARRAY: {
        ok = depth < kMaxArrayDepth && ReadItem(buffer, BUFFER_S32);
        int32_t count = ok ? scratch.i32 : -1;
        if (count < 0 || count > buffer->Remaining() / kMinElementBytes) {
            ok = false;
            break;
        }
        RValueArray* array = Array_New();
        array->elements =
            count ? static_cast<RValue*>(MemoryManager::Alloc(size_t(count) * sizeof(RValue), __FILE__, __LINE__, true))
                  : nullptr;
        array->length = array->capacity = count;
        value->arr = array;
        for (int32_t i = 0; i < count; ++i) Deserialise(array->elements + i, buffer, depth + 1);
        break;
    }
    case VALUE_PTR:
        // A pointer from outside input never becomes a live pointer.
        ReadItem(buffer, BUFFER_U64);
        value->kind = VALUE_UNDEFINED;
        break;
    case VALUE_INT64:
    case VALUE_REF:
        ok = ReadItem(buffer, BUFFER_U64);
        if (ok) value->i64 = scratch.i64;
        break;
    case VALUE_INT32:
        ok = ReadItem(buffer, BUFFER_S32);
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

void RValue_Deserialise(RValue* value, IBuffer* buffer) { Deserialise(value, buffer, 0); }
