#include <cstdint>

#include "script/checksum.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/string.h"

uint64_t RValue_Hash(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_STRING: return value->str ? uint64_t(CRC32_String(value->str->text)) : 0;
    case VALUE_UNDEFINED: return 1;
    case VALUE_INT32: return uint64_t(int64_t(value->i32));
    case VALUE_UNSET: Code_RaiseError("HASH argument is unset"); return value->bits;
    default: return value->bits;
    }
}

uint32_t RValue_Hash32(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL: return uint32_t(Real_TruncateToInt32(value->real));
    case VALUE_STRING: return value->str ? CRC32_String(value->str->text) : 0;
    case VALUE_ARRAY: return value->arr ? uint32_t(reinterpret_cast<uintptr_t>(value->arr->elements)) : 0;
    case VALUE_UNDEFINED: return 1;
    case VALUE_UNSET: Code_RaiseError("HASH argument is unset"); return uint32_t(value->bits);
    default: return uint32_t(value->bits);
    }
}
