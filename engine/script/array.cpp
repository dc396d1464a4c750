#include "script/array.h"

ArrayIndexError g_ArrayIndexError = {};
bool Array_CopyOnWrite = false;
uint64_t Array_OwnerStamp = 0;

RValue* RValueArray::ElementAt(int32_t index) const
{
    return reinterpret_cast<RValue*>(reinterpret_cast<char*>(elements) + 16 * static_cast<intptr_t>(index));
}
