// The data-structure handle tables and "DsMutex".
//
// Slots are handed out lowest-free-first; a table grows by 16 slots and never shrinks,
// and its used length only grows. "DsMutex" is made once, on first use, and kept.
#include "data/ds_handles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "data/ds_list.h"
#include "platform/threads.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/text_format.h"

namespace {

// Indexed by DsType.
DS_Table g_tables[7];
double g_precision = 1e-8;

Mutex& DsMutex()
{
    // A function-local static is made once even when two threads ask at the same moment.
    static Mutex* lock = new Mutex("DsMutex");
    return *lock;
}

int32_t CountOccupied(int32_t dsType, int32_t* last, int32_t* length)
{
    const DS_Table& table = g_tables[dsType];
    int32_t count = 0, highest = -1;
    for (int32_t i = 0; i < table.used; ++i) {
        if (table.slots[i] == nullptr) continue;
        ++count;
        highest = i;
    }
    if (last) *last = highest;
    if (length) *length = table.used;
    return count;
}

void** TableSlots(int32_t dsType, int32_t* count)
{
    if (count) *count = g_tables[dsType].used;
    return g_tables[dsType].slots;
}

bool SlotOccupied(int32_t index, int32_t dsKind)
{
    DsMutexLock hold;
    const DS_Table* table = DS_GetTable(dsKind);
    return table != nullptr && table->At(index) != nullptr;
}

} // namespace

int32_t DS_RefTypeOf(int32_t dsType)
{
    switch (dsType) {
    case DS_TYPE_MAP: return REFTYPE_DS_MAP;
    case DS_TYPE_LIST: return REFTYPE_DS_LIST;
    case DS_TYPE_STACK: return REFTYPE_DS_STACK;
    case DS_TYPE_QUEUE: return REFTYPE_DS_QUEUE;
    case DS_TYPE_GRID: return REFTYPE_DS_GRID;
    case DS_TYPE_PRIORITY: return REFTYPE_DS_PRIORITY;
    default: return 0;
    }
}

DS_Table* DS_GetTable(int32_t dsType) { return dsType >= 1 && dsType <= 6 ? &g_tables[dsType] : nullptr; }

void DsMutex_Lock() { DsMutex().Lock(); }
void DsMutex_Unlock() { DsMutex().Unlock(); }

int32_t DS_AllocSlot(DS_Table* table)
{
    for (int32_t i = 0; i < table->used; ++i)
        if (table->slots[i] == nullptr) return i;
    if (table->used >= table->capacity) {
        const int32_t capacity = table->used + 16;
        void** slots = static_cast<void**>(std::realloc(table->slots, sizeof(void*) * size_t(capacity)));
        if (slots == nullptr) std::abort();
        std::memset(slots + table->used, 0, sizeof(void*) * size_t(capacity - table->used));
        table->slots = slots;
        table->capacity = capacity;
    }
    return table->used++;
}

int32_t DS_AllocMapSlot()
{
    DsMutexLock hold;
    return DS_AllocSlot(&g_tables[DS_TYPE_MAP]);
}

int32_t DS_AllocListSlot() { return DS_AllocSlot(&g_tables[DS_TYPE_LIST]); }

void** DS_GetGridTable(int32_t* count) { return TableSlots(DS_TYPE_GRID, count); }
void** DS_GetPriorityTable(int32_t* count) { return TableSlots(DS_TYPE_PRIORITY, count); }
void** DS_GetQueueTable(int32_t* count) { return TableSlots(DS_TYPE_QUEUE, count); }
void** DS_GetStackTable(int32_t* count) { return TableSlots(DS_TYPE_STACK, count); }

int32_t DS_CountMaps(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_MAP, last, length); }
int32_t DS_CountLists(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_LIST, last, length); }
int32_t DS_CountGrids(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_GRID, last, length); }
int32_t DS_CountQueues(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_QUEUE, last, length); }
int32_t DS_CountStacks(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_STACK, last, length); }
int32_t DS_CountPriorities(int32_t* last, int32_t* length) { return CountOccupied(DS_TYPE_PRIORITY, last, length); }

CDS_List* DS_GetList(int32_t index)
{
    auto* list = static_cast<CDS_List*>(g_tables[DS_TYPE_LIST].At(index));
    if (list == nullptr) Code_RaiseError("Data structure with index does not exist.");
    return list;
}

double DS_GetPrecision() { return g_precision; }
void DS_SetPrecision(double precision) { g_precision = std::fabs(precision); }

bool DS_Exists(const RValue* value, int32_t dsType)
{
    if (value->kind == VALUE_UNDEFINED) return false;
    DsMutexLock hold;
    const DS_Table* table = DS_GetTable(dsType);
    if (table == nullptr) return false;
    int32_t index;
    if (value->Kind() == VALUE_REF) {
        if (RefPayload_Type(value->bits) != DS_RefTypeOf(dsType)) return false;
        index = RefPayload_Index(value->bits);
    } else {
        index = Arg_GetInt32(value, 0);
    }
    return table->At(index) != nullptr;
}

void F_DsExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const bool exists = args[0].kind != VALUE_UNDEFINED && DS_Exists(&args[0], Arg_GetInt32(args, 1));
    Result_SetBool(result, exists);
}

void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DS_SetPrecision(Arg_GetReal(args, 0)); }

void DsHandles_AddFunctions()
{
    Function_Add("ds_set_precision", F_DsSetPrecision, 1, true);
    Function_Add("ds_exists", F_DsExists, 2, true);
    DsHandles_InstallRefCheck();
}

void DsHandles_InstallRefCheck() { g_RefValidityHooks.dsExists = SlotOccupied; }
