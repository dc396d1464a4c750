// The six data-structure handle tables, the lock "DsMutex" and the handle-level builtins.
//
// A handle is a slot index in its kind's table. Tables only grow (16 slots at a time),
// the lowest free slot is always taken first, and a slot is null exactly when free.
// The map table is touched only with "DsMutex" held; the lock is recursive.
#pragma once

#include <cstdint>

#include "script/value.h"

class CInstance;
class CDS_List;
class CDS_Map;

enum DsType : int32_t {
    DS_TYPE_MAP = 1,
    DS_TYPE_LIST = 2,
    DS_TYPE_STACK = 3,
    DS_TYPE_QUEUE = 4,
    DS_TYPE_GRID = 5,
    DS_TYPE_PRIORITY = 6,
};

// The reference type a handle of the kind carries; 0 for no kind.
int32_t DS_RefTypeOf(int32_t dsType);

struct DS_Table {
    void** slots = nullptr;
    int32_t used = 0;     // slots ever handed out
    int32_t capacity = 0; // slots the array holds

    void* At(int32_t index) const { return index >= 0 && index < used ? slots[index] : nullptr; }
};

// The table of a kind (1 to 6); null for any other number.
DS_Table* DS_GetTable(int32_t dsType);

// ---- the lock --------------------------------------------------------------

void DsMutex_Lock();
void DsMutex_Unlock();

class DsMutexLock {
public:
    DsMutexLock() { DsMutex_Lock(); }
    ~DsMutexLock() { DsMutex_Unlock(); }
    DsMutexLock(const DsMutexLock&) = delete;
    DsMutexLock& operator=(const DsMutexLock&) = delete;
};

// ---- slots -----------------------------------------------------------------

// The lowest free slot of the table, appended (and the table grown) when none is free.
// The caller stores its structure there before anyone else can allocate.
int32_t DS_AllocSlot(DS_Table* table);
// Under "DsMutex".
int32_t DS_AllocMapSlot();
// The caller holds "DsMutex".
int32_t DS_AllocListSlot();

void** DS_GetGridTable(int32_t* count);
void** DS_GetPriorityTable(int32_t* count);
void** DS_GetQueueTable(int32_t* count);
void** DS_GetStackTable(int32_t* count);

// Occupied slots; *last gets the highest occupied index (-1 when none), *length the used length.
int32_t DS_CountMaps(int32_t* last, int32_t* length);
int32_t DS_CountLists(int32_t* last, int32_t* length);
int32_t DS_CountGrids(int32_t* last, int32_t* length);
int32_t DS_CountQueues(int32_t* last, int32_t* length);
int32_t DS_CountStacks(int32_t* last, int32_t* length);
int32_t DS_CountPriorities(int32_t* last, int32_t* length);

// The list in the slot; a bad index raises "Data structure with index does not exist." and gives null.
CDS_List* DS_GetList(int32_t index);

// ---- handle-level operations ----------------------------------------------

// The comparison tolerance of every structure (1e-8 at start).
double DS_GetPrecision();
void DS_SetPrecision(double precision);

// Whether the value names a live structure of the kind (see ds_exists).
bool DS_Exists(const RValue* value, int32_t dsType);

void F_DsExists(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_DsSetPrecision(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// Registers ds_exists and ds_set_precision and lets reference checks ask the tables.
void DsHandles_AddFunctions();
// Lets reference checks of the script runtime ask the tables.
void DsHandles_InstallRefCheck();
