// The ds_list and ds_map builtins and the native list and map operations.
//
// A handle argument is checked before anything changes; after an invalid-reference report
// the builtin returns at once, leaving its result as it was. Values handed back are new
// references with the top byte of the kind word cleared. Map work holds "DsMutex".
#include "data/ds_list_map_builtins.h"

#include "data/ds_element.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_map_secure.h"
#include "data/ds_text.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/variable_access.h"

namespace {

using Args = RValue*;

// Bits builtins clear before they set a nested flag on a handle.
constexpr uint32_t kFlagRange = 0xF0000000u;

DS_Table* Lists() { return DS_GetTable(DS_TYPE_LIST); }
DS_Table* Maps() { return DS_GetTable(DS_TYPE_MAP); }

CDS_List* ListArg(Args args, int index)
{
    DS_Table* t = Lists();
    const int32_t slot = Arg_GetRefIndex(args, index, REFTYPE_DS_LIST, t->used, t->slots);
    return static_cast<CDS_List*>(t->At(slot));
}

CDS_Map* MapArg(Args args, int index)
{
    DS_Table* t = Maps();
    const int32_t slot = Arg_GetRefIndex(args, index, REFTYPE_DS_MAP, t->used, t->slots);
    return static_cast<CDS_Map*>(t->At(slot));
}

// A handle given by native code as a slot index, checked as a builtin checks its argument.
CDS_List* NativeList(int32_t index)
{
    RValue handle;
    RValue_InitReal(&handle, double(index));
    return ListArg(&handle, 0);
}

CDS_Map* NativeMap(int32_t index)
{
    RValue handle;
    RValue_InitReal(&handle, double(index));
    return MapArg(&handle, 0);
}

void SetHandle(RValue& result, int32_t refType, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, refType, uint32_t(index));
}

// The handle argument with its flag bits replaced by one nested flag (bitwise copy).
RValue FlaggedHandle(const RValue* handle, uint32_t flag)
{
    RValue v = *handle;
    v.kind = (v.kind & ~kFlagRange) | flag;
    return v;
}

// A string value made for one call and released with it.
struct TextValue {
    RValue v;
    explicit TextValue(const char* text) { RValue_InitStringCopy(&v, text); }
    ~TextValue() { RValue_Free(&v); }
    TextValue(const TextValue&) = delete;
    TextValue& operator=(const TextValue&) = delete;
};

// ---- lists ---------------------------------------------------------------------------

void F_DsListCreate(RValue& result, CInstance*, CInstance*, int32_t, Args)
{
    DsMutexLock hold;
    const int32_t index = DS_AllocListSlot();
    Lists()->slots[index] = new CDS_List();
    SetHandle(result, REFTYPE_DS_LIST, index);
}

void F_DsListDestroy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DS_Table* t = Lists();
    const int32_t index = Arg_GetRefIndex(args, 0, REFTYPE_DS_LIST, t->used);
    if (index >= 0 && index < t->used) DS_DestroyListSlot(index);
}

void F_DsListClear(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_List* list = ListArg(args, 0)) list->Clear();
}

void F_DsListCopy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_List* destination = ListArg(args, 0);
    if (destination == nullptr) return;
    if (CDS_List* source = ListArg(args, 1)) destination->Assign(source);
}

void F_DsListSize(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) Result_SetNumber(result, list->Size());
}

void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) Result_SetNumber(result, list->Empty() ? 1.0 : 0.0);
}

void F_DsListAdd(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_DsListInsert(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Insert(Arg_GetInt32(args, 1), &args[2]);
}

void F_DsListReplace(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Replace(Arg_GetInt32(args, 1), &args[2]);
}

void F_DsListDelete(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Delete(Arg_GetInt32(args, 1));
}

void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) Result_SetNumber(result, list->FindIndex(&args[1]));
}

void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    if (const RValue* item = list->GetItem(Arg_GetInt32(args, 1))) DS_SetCopy(result, item);
}

void ListFlagQuery(RValue& result, Args args, uint32_t flag)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    if (const RValue* item = list->GetItem(Arg_GetInt32(args, 1))) Result_SetBool(result, (item->kind & flag) != 0);
}

void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    ListFlagQuery(result, args, KIND_TAG_NESTED_MAP);
}

void F_DsListIsList(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    ListFlagQuery(result, args, KIND_TAG_NESTED_LIST);
}

void ListMark(RValue& result, Args args, uint32_t flag)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    RValue* item = list->GetItem(Arg_GetInt32(args, 1));
    if (item == nullptr) {
        Result_SetNumber(result, -1.0);
        return;
    }
    item->kind |= flag;
    DS_SetCopy(result, item);
}

void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    ListMark(result, args, KIND_TAG_NESTED_LIST);
}

void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    ListMark(result, args, KIND_TAG_NESTED_MAP);
}

void F_DsListSort(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Sort(Arg_GetBool(args, 1));
}

void F_DsListShuffle(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) list->Shuffle();
}

void F_DsListSet(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    const int32_t position = Arg_GetInt32(args, 1);
    if (position < 0) {
        Code_Warning("LIST %d index is negative (%d)\n", Arg_GetInt32(args, 0), position);
        return;
    }
    list->Set(position, &args[2]);
}

void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    list->Set(Arg_GetInt32(args, 1), &args[2], &result);
    result.kind &= KIND_MASK;
}

void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    list->Set(Arg_GetInt32(args, 1), &args[2]);
    DS_SetCopy(result, &args[2]);
}

void F_DsListWrite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    if (CDS_List* list = ListArg(args, 0)) DS_SetTextResult(result, list->WriteText());
}

void F_DsListRead(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    CDS_List* list = ListArg(args, 0);
    if (list == nullptr) return;
    const char* text = Arg_GetString(args, 1);
    const bool legacy = argc == 3 && Arg_GetReal(args, 2) > 0;
    if (text != nullptr) list->ReadText(text, legacy);
}

// ---- maps ----------------------------------------------------------------------------

void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    // A bucket count below 1 would leave no bucket to hash into: the map gets the default.
    const int32_t buckets = argc >= 1 ? Arg_GetInt32(args, 0) : 256;
    DsMutexLock hold;
    const int32_t index = DS_AllocMapSlot();
    Maps()->slots[index] = new CDS_Map(buckets);
    SetHandle(result, REFTYPE_DS_MAP, index);
}

void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    DS_Table* t = Maps();
    const int32_t index = Arg_GetRefIndex(args, 0, REFTYPE_DS_MAP, t->used);
    if (index < 0 || index >= t->used) return;
    if (!DS_DestroyMapSlot(index))
        Code_Warning("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", index);
}

void F_DsMapClear(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) map->Clear();
}

void F_DsMapCopy(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* destination = MapArg(args, 0);
    if (destination == nullptr) return;
    if (CDS_Map* source = MapArg(args, 1)) destination->Assign(source);
}

void F_DsMapSize(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) Result_SetNumber(result, map->Size());
}

void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) Result_SetNumber(result, map->Empty() ? 1.0 : 0.0);
}

void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) Result_SetNumber(result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapSet(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) map->Set(&args[1], &args[2]);
}

void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    DS_SetCopy(result, &args[2]);
    map->Set(&args[1], &args[2]);
}

void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    map->Set(&args[1], &args[2], &result);
    result.kind &= KIND_MASK;
}

void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr || ListArg(args, 2) == nullptr) return;
    const RValue flagged = FlaggedHandle(&args[2], KIND_TAG_NESTED_LIST);
    Result_SetNumber(result, map->Add(&args[1], &flagged) ? 1.0 : 0.0);
}

void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr || MapArg(args, 2) == nullptr) return;
    const RValue flagged = FlaggedHandle(&args[2], KIND_TAG_NESTED_MAP);
    Result_SetNumber(result, map->Add(&args[1], &flagged) ? 1.0 : 0.0);
}

void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) Result_SetNumber(result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    if (Lists()->At(Arg_GetInt32(args, 2)) == nullptr) {
        Code_RaiseError("Invalid list index for value");
        return;
    }
    const RValue flagged = FlaggedHandle(&args[2], KIND_TAG_NESTED_LIST);
    Result_SetNumber(result, map->Replace(&args[1], &flagged) ? 1.0 : 0.0);
}

void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    const int32_t other = Arg_GetInt32(args, 2);
    if (other == Arg_GetInt32(args, 0)) {
        Code_RaiseError("Unable to use same map for replace");
        return;
    }
    if (Maps()->At(other) == nullptr) {
        Code_RaiseError("Invalid map index for value");
        return;
    }
    const RValue flagged = FlaggedHandle(&args[2], KIND_TAG_NESTED_MAP);
    Result_SetNumber(result, map->Replace(&args[1], &flagged) ? 1.0 : 0.0);
}

void F_DsMapDelete(RValue&, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) map->Delete(&args[1]);
}

void F_DsMapExists(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) Result_SetNumber(result, map->Exists(&args[1]) ? 1.0 : 0.0);
}

void MapToArray(RValue& result, int32_t argc, Args args, bool keys)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    int32_t position = 0;
    if (argc >= 2) {
        if (args[1].Kind() != VALUE_ARRAY) {
            Code_RaiseError("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Assign(&result, &args[1]);
        position = result.arr ? result.arr->Length() : 0;
    } else {
        Result_NewArray(result);
    }
    map->ForEach([&](const RValue* key, const RValue* value) {
        RValue copy = *(keys ? key : value);
        copy.kind &= KIND_MASK;
        Variable_WriteElement(&result, &copy, nullptr, position++);
    });
}

void F_DsMapKeysToArray(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    MapToArray(result, argc, args, true);
}

void F_DsMapValuesToArray(RValue& result, CInstance*, CInstance*, int32_t argc, Args args)
{
    MapToArray(result, argc, args, false);
}

void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = map->Find(&args[1])) DS_SetCopy(result, &entry->value);
}

void MapFlagQuery(RValue& result, Args args, uint32_t flag)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = map->Find(&args[1])) Result_SetBool(result, (entry->value.kind & flag) != 0);
}

void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapFlagQuery(result, args, KIND_TAG_NESTED_MAP);
}

void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapFlagQuery(result, args, KIND_TAG_NESTED_LIST);
}

template <DsMapEntry* (CDS_Map::*Walk)() const> void MapEnd(RValue& result, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = (map->*Walk)()) DS_SetCopy(result, &entry->key);
}

template <DsMapEntry* (CDS_Map::*Walk)(const RValue*) const> void MapStep(RValue& result, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = (map->*Walk)(&args[1])) DS_SetCopy(result, &entry->key);
}

void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapEnd<&CDS_Map::FindFirst>(result, args);
}

void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapEnd<&CDS_Map::FindLast>(result, args);
}

void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapStep<&CDS_Map::FindNext>(result, args);
}

void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    MapStep<&CDS_Map::FindPrevious>(result, args);
}

void F_DsMapWrite(RValue& result, CInstance*, CInstance*, int32_t, Args args)
{
    DsMutexLock hold;
    if (CDS_Map* map = MapArg(args, 0)) DS_SetTextResult(result, map->WriteText());
}

void F_DsMapRead(RValue&, CInstance*, CInstance*, int32_t argc, Args args)
{
    DsMutexLock hold;
    CDS_Map* map = MapArg(args, 0);
    if (map == nullptr) return;
    const char* text = Arg_GetString(args, 1);
    if (argc >= 3) Arg_GetInt32(args, 2); // read, and of no effect
    map->ReadText(text);
}

} // namespace

void DsListMap_AddFunctions()
{
    Function_Add("ds_list_create", F_DsListCreate, 0, true);
    Function_Add("ds_list_destroy", F_DsListDestroy, 1, true);
    Function_Add("ds_list_clear", F_DsListClear, 1, true);
    Function_Add("ds_list_copy", F_DsListCopy, 2, true);
    Function_Add("ds_list_size", F_DsListSize, 1, true);
    Function_Add("ds_list_empty", F_DsListEmpty, 1, true);
    Function_Add("ds_list_add", F_DsListAdd, -1, true);
    Function_Add("ds_list_insert", F_DsListInsert, 3, true);
    Function_Add("ds_list_replace", F_DsListReplace, 3, true);
    Function_Add("ds_list_delete", F_DsListDelete, 2, true);
    Function_Add("ds_list_find_index", F_DsListFindIndex, 2, true);
    Function_Add("ds_list_find_value", F_DsListFindValue, 2, true);
    Function_Add("ds_list_is_map", F_DsListIsMap, 2, true);
    Function_Add("ds_list_is_list", F_DsListIsList, 2, true);
    Function_Add("ds_list_mark_as_list", F_DsListMarkAsList, 2, true);
    Function_Add("ds_list_mark_as_map", F_DsListMarkAsMap, 2, true);
    Function_Add("ds_list_sort", F_DsListSort, 2, true);
    Function_Add("ds_list_shuffle", F_DsListShuffle, 1, true);
    Function_Add("ds_list_set", F_DsListSet, 3, true);
    Function_Add("ds_list_set_post", F_DsListSetPost, 3, true);
    Function_Add("ds_list_set_pre", F_DsListSetPre, 3, true);
    Function_Add("ds_list_write", F_DsListWrite, 1, true);
    Function_Add("ds_list_read", F_DsListRead, -1, true);

    Function_Add("ds_map_create", F_DsMapCreate, -1, true);
    Function_Add("ds_map_destroy", F_DsMapDestroy, 1, true);
    Function_Add("ds_map_clear", F_DsMapClear, 1, true);
    Function_Add("ds_map_copy", F_DsMapCopy, 2, true);
    Function_Add("ds_map_size", F_DsMapSize, 1, true);
    Function_Add("ds_map_empty", F_DsMapEmpty, 1, true);
    Function_Add("ds_map_add", F_DsMapAdd, 3, true);
    Function_Add("ds_map_set", F_DsMapSet, 3, true);
    Function_Add("ds_map_set_pre", F_DsMapSetPre, 3, true);
    Function_Add("ds_map_set_post", F_DsMapSetPost, 3, true);
    Function_Add("ds_map_add_list", F_DsMapAddList, 3, true);
    Function_Add("ds_map_add_map", F_DsMapAddMap, 3, true);
    Function_Add("ds_map_replace", F_DsMapReplace, 3, true);
    Function_Add("ds_map_replace_list", F_DsMapReplaceList, 3, true);
    Function_Add("ds_map_replace_map", F_DsMapReplaceMap, 3, true);
    Function_Add("ds_map_delete", F_DsMapDelete, 2, true);
    Function_Add("ds_map_exists", F_DsMapExists, 2, true);
    Function_Add("ds_map_keys_to_array", F_DsMapKeysToArray, -1, true);
    Function_Add("ds_map_values_to_array", F_DsMapValuesToArray, -1, true);
    Function_Add("ds_map_find_value", F_DsMapFindValue, 2, true);
    Function_Add("ds_map_is_map", F_DsMapIsMap, 2, true);
    Function_Add("ds_map_is_list", F_DsMapIsList, 2, true);
    Function_Add("ds_map_find_first", F_DsMapFindFirst, 1, true);
    Function_Add("ds_map_find_last", F_DsMapFindLast, 1, true);
    Function_Add("ds_map_find_next", F_DsMapFindNext, 2, true);
    Function_Add("ds_map_find_previous", F_DsMapFindPrevious, 2, true);
    Function_Add("ds_map_write", F_DsMapWrite, 1, true);
    Function_Add("ds_map_read", F_DsMapRead, -1, true);
    DsMapSecure_AddFunctions();
}

bool DS_MapAdd(int32_t map, RValue* key, RValue* value)
{
    DsMutexLock hold;
    auto* target = static_cast<CDS_Map*>(Maps()->At(map));
    if (target == nullptr) {
        Code_RaiseError("Data structure with index %d, does not exist", map);
        return false;
    }
    return target->Add(key, value);
}

// ---- native operations ---------------------------------------------------------------

bool DsMapAddString(int32_t map, const char* key, const char* text)
{
    DsMutexLock hold;
    auto* target = static_cast<CDS_Map*>(Maps()->At(map));
    if (target == nullptr) return false;
    TextValue k(key), v(text);
    return target->Add(&k.v, &v.v);
}

bool DsMapAddNumber(int32_t map, const char* key, double value)
{
    DsMutexLock hold;
    auto* target = static_cast<CDS_Map*>(Maps()->At(map));
    if (target == nullptr) return false;
    TextValue k(key);
    RValue v;
    RValue_InitReal(&v, value);
    return target->Add(&k.v, &v);
}

bool DsMapAddInt64(int32_t map, const char* key, int64_t value)
{
    DsMutexLock hold;
    auto* target = static_cast<CDS_Map*>(Maps()->At(map));
    if (target == nullptr) return false;
    TextValue k(key);
    RValue v;
    RValue_InitInt64(&v, value);
    return target->Add(&k.v, &v);
}

void DsMapAddValue(int32_t map, const char* key, RValue* value)
{
    DsMutexLock hold;
    CDS_Map* target = NativeMap(map);
    if (target == nullptr) return;
    TextValue k(key);
    target->Add(&k.v, value);
}

void DsMapAddListHandle(int32_t map, const char* key, int32_t list)
{
    DsMutexLock hold;
    CDS_Map* target = NativeMap(map);
    if (target == nullptr || NativeList(list) == nullptr) return;
    TextValue k(key);
    RValue v;
    RValue_InitReal(&v, double(list));
    v.kind |= KIND_TAG_NESTED_LIST;
    target->Add(&k.v, &v);
}

void DsMapClearAll(int32_t map)
{
    DsMutexLock hold;
    if (CDS_Map* target = NativeMap(map)) target->Clear();
}

int32_t DsListNew()
{
    DsMutexLock hold;
    const int32_t index = DS_AllocListSlot();
    Lists()->slots[index] = new CDS_List();
    return index;
}

void DsListAppendInt64(int32_t list, int64_t value)
{
    DsMutexLock hold;
    CDS_List* target = NativeList(list);
    if (target == nullptr) return;
    RValue v;
    RValue_InitInt64(&v, value);
    target->Add(&v);
}

void DsListAppendMap(int32_t list, int32_t map)
{
    DsMutexLock hold;
    CDS_List* target = NativeList(list);
    if (target == nullptr) return;
    RValue v;
    RValue_InitReal(&v, double(map));
    target->Add(&v);
    target->GetItem(target->Size() - 1)->kind |= KIND_TAG_NESTED_MAP;
}

void DsListClearAll(int32_t list)
{
    DsMutexLock hold;
    if (CDS_List* target = NativeList(list)) target->Clear();
}
