#include "script/array.h"

ArrayIndexError g_ArrayIndexError = {};
bool Array_CopyOnWrite = false;
uint64_t Array_OwnerStamp = 0;

