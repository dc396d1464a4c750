// Data-structure values, the collector proxy, nested destruction and DS_DestroyAll.
//
// Nested destruction follows only flagged values, destroys a structure at most once per
// pass, and never re-enters a structure that is being cleared (its stamp is busy), so
// flags that form a cycle end. A conversion that fails on a flagged value names nothing.
#include "data/ds_element.h"

#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_grid.h"
#include "data/ds_queue.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/method.h"
#include "script/operators.h"

namespace {

uint32_t g_passCounter = 1;
uint32_t g_mapPass = 1;
uint32_t g_listPass = 1;

void (*g_destroyAllHook)() = nullptr;
void (*g_destroyFunctions[7])(void*) = {};

// The slot index a flagged value names, or -1 when it cannot be read as one.
int32_t NestedIndexOf(const RValue* value)
{
    ErrorProbeScope quiet;
    const int32_t index = RValue_ToInt32(value);
    return quiet.Failed() ? -1 : index;
}

void DestroyOtherKind(int32_t dsType)
{
    DS_Table* table = DS_GetTable(dsType);
    for (int32_t i = 0; i < table->used; ++i) {
        void* structure = table->slots[i];
        if (structure == nullptr) continue;
        table->slots[i] = nullptr;
        if (g_destroyFunctions[dsType]) g_destroyFunctions[dsType](structure);
    }
}

} // namespace

// ---- proxy ---------------------------------------------------------------------

DS_GCProxy::DS_GCProxy(int32_t kind, void* owner)
    : DVObjectBase(0, OBJECT_DEFAULT_MEMBER_KIND), dsKind(kind), structure(owner)
{
    GC_RegisterObject(this);
    this->kind = OBJECT_KIND_CONTAINER;
    GC_AddToRootContainer(this);
}

DS_GCProxy::~DS_GCProxy() = default;

bool DS_GCProxy::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    switch (dsKind) {
    case DS_TYPE_LIST: {
        const auto* list = static_cast<const CDS_List*>(structure);
        for (int32_t i = 0; i < list->count; ++i) GC_QueueValue(&list->items[i]);
        break;
    }
    case DS_TYPE_MAP:
        static_cast<const CDS_Map*>(structure)->ForEach([](const RValue* key, const RValue* value) {
            GC_QueueValue(key);
            GC_QueueValue(value);
        });
        break;
    case DS_TYPE_GRID: {
        const auto* grid = static_cast<const CDS_Grid*>(structure);
        const int64_t cells = grid->cells != nullptr ? int64_t(grid->width) * grid->height : 0;
        for (int64_t i = 0; i < cells; ++i) GC_QueueValue(&grid->cells[i]);
        break;
    }
    case DS_TYPE_QUEUE: {
        const auto* queue = static_cast<const CDS_Queue*>(structure);
        for (int32_t i = queue->head; i < queue->tail; ++i) GC_QueueValue(&queue->items[i]);
        break;
    }
    case DS_TYPE_STACK: {
        const auto* stack = static_cast<const CDS_Stack*>(structure);
        for (int32_t i = 0; i < stack->count; ++i) GC_QueueValue(&stack->items[i]);
        break;
    }
    case DS_TYPE_PRIORITY: {
        const auto* priority = static_cast<const CDS_Priority*>(structure);
        for (int32_t i = 0; i < priority->count; ++i) {
            GC_QueueValue(&priority->values[i]);
            GC_QueueValue(&priority->priorities[i]);
        }
        break;
    }
    default: break;
    }
    return true;
}

void DS_GCProxy::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void DS_GCProxy::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

void DS_NoteStore(DS_GCProxy** proxy, int32_t dsType, void* structure, const RValue* value)
{
    if (*proxy == nullptr && DS_IsCollectedKind(value)) *proxy = new DS_GCProxy(dsType, structure);
}

void DS_DetachProxy(DS_GCProxy** proxy)
{
    DS_GCProxy* p = *proxy;
    if (p == nullptr) return;
    p->dsKind = -1;
    p->structure = nullptr;
    DVObject_Unregister(p);
    *proxy = nullptr;
}

// ---- values --------------------------------------------------------------------

void DS_StoreValue(RValue* slot, const RValue* value, DS_GCProxy* proxy)
{
    GCWriteContextScope bracket(proxy);
    RValue_Assign(slot, value);
}

void DS_ReleaseValue(RValue* slot)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    RValue_Assign(slot, &undefined);
}

int DS_Compare(const RValue* a, const RValue* b) { return RValue_Compare(a, b, DS_GetPrecision(), false); }

// ---- nested destruction -------------------------------------------------------

bool DS_DestroyMapSlot(int32_t index)
{
    DsMutexLock hold;
    DS_Table* table = DS_GetTable(DS_TYPE_MAP);
    auto* map = static_cast<CDS_Map*>(table->At(index));
    if (map == nullptr) return false;
    table->slots[index] = nullptr;
    delete map;
    return true;
}

bool DS_DestroyListSlot(int32_t index)
{
    DS_Table* table = DS_GetTable(DS_TYPE_LIST);
    auto* list = static_cast<CDS_List*>(table->At(index));
    if (list == nullptr) return false;
    table->slots[index] = nullptr;
    delete list;
    return true;
}

void DS_DestroyNested(const RValue* value)
{
    const bool isMap = (value->kind & KIND_TAG_NESTED_MAP) != 0;
    const int32_t index = NestedIndexOf(value);
    DsMutexLock hold;
    DS_Table* table = DS_GetTable(isMap ? DS_TYPE_MAP : DS_TYPE_LIST);
    void* structure = table->At(index);
    if (structure == nullptr) return;
    uint32_t& stamp = isMap ? static_cast<CDS_Map*>(structure)->stamp : static_cast<CDS_List*>(structure)->stamp;
    uint32_t& pass = isMap ? g_mapPass : g_listPass;
    if (stamp >= pass) return;
    pass = stamp = ++g_passCounter;
    if (isMap)
        DS_DestroyMapSlot(index);
    else
        DS_DestroyListSlot(index);
}

// ---- clean-up ------------------------------------------------------------------

void DS_DestroyAll()
{
    {
        DsMutexLock hold;
        DS_Table* maps = DS_GetTable(DS_TYPE_MAP);
        for (int32_t i = 0; i < maps->used; ++i) DS_DestroyMapSlot(i);
        DS_Table* lists = DS_GetTable(DS_TYPE_LIST);
        for (int32_t i = 0; i < lists->used; ++i) DS_DestroyListSlot(i);
        DestroyOtherKind(DS_TYPE_STACK);
        DestroyOtherKind(DS_TYPE_QUEUE);
        DestroyOtherKind(DS_TYPE_GRID);
        DestroyOtherKind(DS_TYPE_PRIORITY);
    }
    if (g_destroyAllHook) g_destroyAllHook();
}

void DS_SetDestroyAllHook(void (*hook)()) { g_destroyAllHook = hook; }

void DS_SetDestroyFunction(int32_t dsType, void (*destroy)(void*))
{
    if (dsType >= 1 && dsType <= 6) g_destroyFunctions[dsType] = destroy;
}
