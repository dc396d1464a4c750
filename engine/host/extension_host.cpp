#include "host/extension_host.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/buffer.h"
#include "data/buffer_lock.h"
#include "data/buffer_table.h"
#include "data/ds_list_map_builtins.h"
#include "data/http_client.h"
#include "data/ds_map.h"
#include "data/sandbox.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "net/extensions.h"
#include "net/network.h"
#include "net/steam_functions.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/threads.h"
#include "script/args.h"
#include "script/array.h"
#include "script/checksum.h"
#include "script/conversions.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/script.h"
#include "script/value_text.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "script/errors.h"
#include "script/runner_state.h"
#include "script/string.h"

namespace {

bool ResolveBundleLibrary(const char* name, std::string* path)
{
    if (!LoadSave_FileExists(name)) return false;
    char out[1024];
    if (LoadSave_ResolveReadPath(out, sizeof out, name) != 0) return false;
    *path = out;
    return true;
}

// One instance of the internal object serves every start and end function; it is never in a list.
CInstance* TempInstance()
{
    static CInstance* instance = nullptr;
    if (!instance) instance = new CInstance(0, 0, 0, Object_InternalIndex(), false);
    return instance;
}

void RunnerDebugPrint(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_MainConsole->Output("%s", text);
}

void RunnerConsolePrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(size_t(size > 0 ? size : 0) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    g_OutputConsole->Output("%s", text.c_str());
}

void PostMapEventSlot(int32_t map, int32_t subtype) { Async_PostMapEvent(map, subtype); }

void* RunnerReAlloc(void* block, size_t size) { return Code_Realloc(block, size); }

uint32_t RunnerKind(const RValue* value) { return value->kind & KIND_MASK; }

int32_t RunnerFreeValue(RValue* value)
{
    RValue_FreeIfOwned(value);
    RValue_InitUndefined(value);
    return 0;
}

void RunnerCopyValue(RValue* destination, const RValue* source)
{
    RValue_FreeIfOwned(destination);
    RValue_CopyConstruct(destination, source);
}

Mutex* RunnerMutexCreate(const char*) { return new Mutex(); }
void RunnerMutexDestroy(Mutex* mutex) { delete mutex; }
void RunnerMutexLock(Mutex* mutex) { mutex->Lock(); }
void RunnerMutexUnlock(Mutex* mutex) { mutex->Unlock(); }

// Slot 51: a copy of the buffer's used bytes (Code_Alloc block, the library frees it).
bool RunnerBufferGetContent(int32_t index, void** data, int32_t* size)
{
    MutexLock hold(Buffer_GetMutex());
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    *data = nullptr;
    *size = 0;
    if (buffer->usedSize > 0 && buffer->data) {
        *data = Code_Alloc(size_t(buffer->usedSize));
        std::memcpy(*data, buffer->data, size_t(buffer->usedSize));
        *size = buffer->usedSize;
    }
    return true;
}

int32_t RunnerBufferWriteContent(int32_t index, int32_t offset, const void* data, int32_t size, bool grow, bool wrap)
{
    MutexLock hold(Buffer_GetMutex());
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return -1;
    return Buffer_CopyMemory(buffer, data, size, 0, size, offset, grow, wrap, false);
}

// Slot 54 points here; the runtime keeps it at zero.
void* g_RunnerZeroField = nullptr;

// Slot 65: false unless the text (in 4-byte groups, less one for the NUL) holds the encoding.
bool RunnerBase64Encode(const void* data, int32_t length, char* text, int32_t textSize)
{
    if (textSize < 4) return false;
    const int32_t groups = length / 3 + (length % 3 != 0 ? 1 : 0);
    if (textSize / 4 - 1 < groups) return false;
    return Base64_Encode(data, length, text, textSize) >= 0;
}

void RunnerCreateStruct(RValue* value)
{
    RValue_FreeIfOwned(value);
    RValue_InitObject(value, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(value);
}

void StructPut(RValue* target, const char* name, RValue* value)
{
    if (!target || target->Kind() != VALUE_OBJECT || !target->obj || !name) {
        RValue_FreeIfOwned(value);
        return;
    }
    GCWriteContextScope context(target->obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(target->obj, name), value);
    RValue_FreeIfOwned(value);
}

void RunnerStructAddBool(RValue* target, const char* name, bool flag)
{
    RValue v;
    RValue_InitBool(&v, flag);
    StructPut(target, name, &v);
}
void RunnerStructAddReal(RValue* target, const char* name, double number)
{
    RValue v;
    RValue_InitReal(&v, number);
    StructPut(target, name, &v);
}
void RunnerStructAddInt(RValue* target, const char* name, int32_t number)
{
    RValue v;
    RValue_InitInt32(&v, number);
    StructPut(target, name, &v);
}
void RunnerStructAddInt64(RValue* target, const char* name, int64_t number)
{
    RValue v;
    RValue_InitInt64(&v, number);
    StructPut(target, name, &v);
}
void RunnerStructAddValue(RValue* target, const char* name, const RValue* value)
{
    RValue v;
    RValue_CopyConstruct(&v, value);
    StructPut(target, name, &v);
}
void RunnerStructAddString(RValue* target, const char* name, const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text ? text : "");
    StructPut(target, name, &v);
}

RValue* RunnerStructGetMember(RValue* target, const char* name)
{
    if (!target || target->Kind() != VALUE_OBJECT || !target->obj || !name) return nullptr;
    return DVObjectBase_FindMemberByName(target->obj, name);
}

// Slot 92: up to *count names in bucket order; answers the number of members.
int32_t RunnerStructGetKeys(RValue* target, const char** names, int32_t* count)
{
    const int32_t room = count ? *count : 0;
    int32_t stored = 0;
    if (!target || target->Kind() != VALUE_OBJECT || !target->obj || !target->obj->members) {
        if (count) *count = 0;
        return 0;
    }
    const CVarHashMap* map = target->obj->members;
    map->ForEach([&](uint32_t slot, RValue*) {
        if (stored < room && names) names[stored++] = Variable_GetSlotName(target->obj, int32_t(slot));
    });
    if (count) *count = stored;
    return map->count;
}

// Slots 33-35: an extension's callbacks take (record, user record, map out); the runtime's take
// (record, map out), so the extension's pair and user record ride in a holder.
using ExtensionProcess = int32_t (*)(HTTP_REQ_CONTEXT*, void*, int32_t*);
using ExtensionCleanup = void (*)(HTTP_REQ_CONTEXT*);
struct ExtensionHttpUser {
    ExtensionProcess process;
    ExtensionCleanup cleanup;
    void* user;
};

int32_t ExtensionHttpProcess(HTTP_REQ_CONTEXT* record, int32_t* map)
{
    auto* holder = static_cast<ExtensionHttpUser*>(record->user);
    return holder && holder->process ? holder->process(record, holder->user, map) : 0;
}

void ExtensionHttpCleanup(HTTP_REQ_CONTEXT* record)
{
    auto* holder = static_cast<ExtensionHttpUser*>(record->user);
    if (!holder) return;
    record->user = holder->user;
    if (holder->cleanup) holder->cleanup(record);
    record->user = nullptr;
    delete holder;
}

void RunnerHttpGet(const char* url, ExtensionProcess process, ExtensionCleanup cleanup, void* user)
{
    HTTP_Get(url, ExtensionHttpProcess, ExtensionHttpCleanup, new ExtensionHttpUser{process, cleanup, user},
             HTTP_GetConnectTimeout());
}

void RunnerHttpPost(const char* url, const char* body, ExtensionProcess process, ExtensionCleanup cleanup, void* user)
{
    HTTP_Post(url, body, ExtensionHttpProcess, ExtensionHttpCleanup, new ExtensionHttpUser{process, cleanup, user},
              HTTP_GetConnectTimeout());
}

void RunnerHttpRequest(const char* url, const char* method, const char* headers, const void* body,
                       ExtensionProcess process, ExtensionCleanup cleanup, void* user, int32_t bodyLength)
{
    HTTP_Request(url, method, headers, body, ExtensionHttpProcess, ExtensionHttpCleanup,
                 new ExtensionHttpUser{process, cleanup, user}, HTTP_GetConnectTimeout(), bodyLength, false);
}

void RunnerDestroyDsMap(int32_t map) { DestroyDsMap(map, false); }

bool RunnerDsMapAddBool(int32_t map, const char* key, bool flag)
{
    return key && DsMapAddBoolByIndex(map, key, flag ? 1 : 0);
}

bool RunnerResolveReadPath(char* out, int32_t size, const char* name)
{
    return LoadSave_ResolveReadPath(out, size, name) == 0;
}

bool RunnerResolveWritePath(char* out, int32_t size, const char* name)
{
    return LoadSave_ResolveWritePath(out, size, name) == 0;
}

int32_t RunnerBufferTell(const IBuffer* buffer) { return buffer ? buffer->cursor : 0; }
void* RunnerBufferData(const IBuffer* buffer) { return buffer ? buffer->data : nullptr; }

const CExtensionOption* RunnerFindOption(const char* package, const char* option)
{
    const CExtensionPackage* p = package ? Extension_GetPackage(Extension_FindPackage(package)) : nullptr;
    return p && option ? p->FindOption(option) : nullptr;
}

void RunnerExtOptionValue(RValue* result, const char* package, const char* option)
{
    RValue_FreeIfOwned(result);
    RValue_InitUndefined(result);
    if (const CExtensionOption* o = RunnerFindOption(package, option)) Extension_OptionValue(*o, result);
}

// The text form of the option's value; a copy the library frees with slot 6.
const char* RunnerExtOptionString(const char* package, const char* option)
{
    RValue value;
    RValue_InitUndefined(&value);
    RunnerExtOptionValue(&value, package, option);
    char* text = String_Duplicate(RValue_ToText(&value).c_str());
    RValue_FreeIfOwned(&value);
    return text;
}

double RunnerExtOptionReal(const char* package, const char* option)
{
    RValue value;
    RValue_InitUndefined(&value);
    RunnerExtOptionValue(&value, package, option);
    const double payload = value.real;
    RValue_FreeIfOwned(&value);
    return payload;
}

void* RunnerArgGetPointer(const RValue* args, int32_t index)
{
    const RValue* arg = &args[index];
    if (arg->Kind() == VALUE_PTR) return arg->ptr;
    Code_RaiseError("%s argument %d incorrect type (%s) expecting a Pointer", "Unknown Function", index + 1,
                    RValue_KindName(arg));
    return nullptr;
}

int64_t RunnerToPointer(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL: return int64_t(value->real);
    case VALUE_BOOL: return int64_t(RValue_ToReal(value));
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        return text ? int64_t(std::strtoull(text, nullptr, 16)) : 0;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_OBJECT:
    case VALUE_INT64: return value->i64;
    case VALUE_INT32:
    case VALUE_REF: return int64_t(value->i32);
    case VALUE_UNDEFINED: Code_RaiseError("PTR argument is undefined"); return 0;
    case VALUE_UNSET: Code_RaiseError("PTR argument is unset"); return 0;
    default: Code_RaiseError("PTR argument incorrect type %d", int(value->Kind())); return 0;
    }
}

uint32_t RunnerHash(const RValue* value)
{
    switch (value->Kind()) {
    case VALUE_REAL: return uint32_t(int64_t(value->real));
    case VALUE_STRING: {
        const char* text = RValue_StringText(value);
        return text ? CRC32_String(text) : 0;
    }
    case VALUE_ARRAY: return value->arr ? uint32_t(reinterpret_cast<uintptr_t>(value->arr->ElementAt(0))) : 0;
    case VALUE_UNDEFINED: return 1;
    case VALUE_UNSET: Code_RaiseError("HASH argument is unset"); return 0;
    default: return uint32_t(value->bits);
    }
}

void RunnerCreateRealArray(RValue* value, int32_t count, const double* numbers)
{
    RValue_FreeIfOwned(value);
    RValue_InitObject(value, nullptr);
    value->arr = Array_New();
    value->kind = VALUE_ARRAY;
    value->flags = 0;
    for (int32_t i = 0; i < count; ++i) {
        RValue number;
        RValue_InitReal(&number, numbers[i]);
        Array_AppendValue(value, &number);
    }
}

RValue* RunnerArgGetStruct(RValue* args, int32_t index)
{
    RValue* arg = &args[index];
    if (arg->Kind() == VALUE_OBJECT && arg->obj && arg->obj->kind == OBJECT_KIND_STRUCT) return arg;
    Code_RaiseError("%s argument %d incorrect type (%s) expecting a struct (object)", "Unknown Function", index + 1,
                    RValue_KindName(arg));
    return nullptr;
}

// Slots 67-70 and 81-83: the sandbox's allow-lists (main thread).
void RunnerAllowReadPrefixUTF8(const char* path)
{
    if (path && !LoadSave_MatchAllowedPrefixUTF8(g_pReadAllowedPaths, path))
        LoadSave_AddAllowedPrefix(&g_pReadAllowedPaths, path, true);
}
void RunnerAllowReadPrefix(const char* path)
{
    if (path && !LoadSave_MatchAllowedPrefix(g_pReadAllowedPaths, path))
        LoadSave_AddAllowedPrefix(&g_pReadAllowedPaths, path, true);
}
void RunnerAllowWritePrefixUTF8(const char* path)
{
    if (path && !LoadSave_MatchAllowedPrefixUTF8(g_pWriteAllowedPaths, path))
        LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, path, true);
}
void RunnerAllowWritePrefix(const char* path)
{
    if (path && !LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, path))
        LoadSave_AddAllowedPrefix(&g_pWriteAllowedPaths, path, true);
}
bool RunnerIsReadAllowedUTF8(const char* path) { return LoadSave_MatchAllowedPrefixUTF8(g_pReadAllowedPaths, path); }
bool RunnerIsWriteAllowed(const char* path) { return LoadSave_MatchAllowedPrefix(g_pWriteAllowedPaths, path); }
const char* RunnerAddReadPrefix(const char* path, bool)
{
    if (!path) return nullptr;
    LoadSave_AddAllowedPrefix(&g_pReadAllowedPaths, path, true);
    return g_pReadAllowedPaths ? g_pReadAllowedPaths->text : nullptr;
}

bool RunnerReadElement(RValue* result, RValue* value, DVObjectBase* self, int32_t index)
{
    return Variable_ReadElement(result, value, self, index, false, false);
}

double RunnerArrayLength(const RValue* value)
{
    return value && value->Kind() == VALUE_ARRAY && value->arr ? double(value->arr->length) : -1.0;
}

const char* RunnerExtVersion(const char* package)
{
    const CExtensionPackage* p = Extension_GetPackage(Extension_FindPackage(package));
    return p ? p->version.c_str() : nullptr;
}

template <class F> void* Slot(F* function) { return reinterpret_cast<void*>(function); }

DVRunnerInterface BuildRunnerInterface()
{
    DVRunnerInterface table{};
    // Slots not listed stay null until their operations exist.
    table.slots[0] = Slot(RunnerDebugPrint);
    table.slots[1] = Slot(RunnerConsolePrint);
    table.slots[2] = Slot(Dialog_ShowMessage);
    table.slots[3] = Slot(static_cast<void (*)(const char*, ...)>(Code_RaiseError));
    table.slots[4] = Slot(Code_Alloc);
    table.slots[5] = Slot(RunnerReAlloc);
    table.slots[6] = Slot(Code_Free);
    table.slots[7] = Slot(String_Duplicate);
    table.slots[8] = Slot(Arg_GetBool);
    table.slots[9] = Slot(Arg_GetFloat);
    table.slots[10] = Slot(Arg_GetReal);
    table.slots[11] = Slot(Arg_GetInt32);
    table.slots[12] = Slot(Arg_GetUInt32);
    table.slots[13] = Slot(Arg_GetInt64);
    table.slots[14] = Slot(RunnerArgGetPointer);
    table.slots[15] = Slot(Arg_GetNumberOrPtr);
    table.slots[16] = Slot(Arg_GetString);
    table.slots[17] = Slot(RValue_ToBool);
    table.slots[18] = Slot(RValue_ToReal);
    table.slots[19] = Slot(RunnerToPointer);
    table.slots[20] = Slot(RValue_ToInt64);
    table.slots[21] = Slot(RValue_ToInt32);
    table.slots[22] = Slot(RunnerHash);
    table.slots[23] = Slot(Variable_WriteElement);
    table.slots[24] = Slot(RunnerReadElement);
    table.slots[25] = Slot(RunnerCopyValue);
    table.slots[26] = Slot(RunnerKind);
    table.slots[27] = Slot(RunnerFreeValue);
    table.slots[28] = Slot(RValue_SetStringCopy);
    table.slots[29] = Slot(RunnerCreateRealArray);
    table.slots[30] = Slot(Script_FindByName);
    table.slots[31] = Slot(Function_ExecuteById);
    table.slots[32] = Slot(Function_Find);
    table.slots[33] = Slot(RunnerHttpGet);
    table.slots[34] = Slot(RunnerHttpPost);
    table.slots[35] = Slot(RunnerHttpRequest);
    table.slots[39] = Slot(Timing_Time);
    table.slots[40] = Slot(Timing_SleepPrecise);
    table.slots[41] = Slot(RunnerMutexCreate);
    table.slots[42] = Slot(RunnerMutexDestroy);
    table.slots[43] = Slot(RunnerMutexLock);
    table.slots[44] = Slot(RunnerMutexUnlock);
    table.slots[45] = Slot(PostMapEventSlot);
    table.slots[46] = Slot(Async_PostMapBufferEvent);
    table.slots[47] = Slot(CreateDsMap);
    table.slots[48] = Slot(DsMapAddNumber);
    table.slots[49] = Slot(DsMapAddString);
    table.slots[51] = Slot(RunnerBufferGetContent);
    table.slots[52] = Slot(RunnerBufferWriteContent);
    table.slots[53] = Slot(Buffer_Create);
    table.slots[54] = &g_RunnerZeroField;
    table.slots[55] = const_cast<void*>(Async_NextIdAddress());
    table.slots[50] = Slot(DsMapAddInt64);
    table.slots[56] = Slot(DsListNew);
    table.slots[57] = Slot(DsMapAddListHandle);
    table.slots[58] = Slot(DsListAppendMap);
    table.slots[59] = Slot(DsMapClearAll);
    table.slots[60] = Slot(DsListClearAll);
    table.slots[61] = Slot(LoadSave_FileExists);
    table.slots[62] = Slot(RunnerResolveReadPath);
    table.slots[64] = Slot(RunnerResolveWritePath);
    table.slots[72] = Slot(RunnerDsMapAddBool);
    table.slots[73] = Slot(DsMapAddValue);
    table.slots[74] = Slot(RunnerDestroyDsMap);
    table.slots[81] = Slot(RunnerIsReadAllowedUTF8);
    table.slots[82] = Slot(RunnerIsWriteAllowed);
    table.slots[83] = Slot(RunnerAddReadPrefix);
    table.slots[84] = Slot(Directory_Exists);
    table.slots[86] = Slot(RunnerBufferTell);
    table.slots[87] = Slot(RunnerBufferData);
    table.slots[93] = Slot(RunnerArgGetStruct);
    table.slots[94] = Slot(RunnerExtOptionValue);
    table.slots[95] = Slot(RunnerExtOptionString);
    table.slots[96] = Slot(RunnerExtOptionReal);
    table.slots[63] = Slot(LoadSave_SaveFileExists);
    table.slots[65] = Slot(RunnerBase64Encode);
    table.slots[66] = Slot(DsListAppendInt64);
    table.slots[67] = Slot(RunnerAllowReadPrefixUTF8);
    table.slots[68] = Slot(RunnerAllowReadPrefix);
    table.slots[69] = Slot(RunnerAllowWritePrefixUTF8);
    table.slots[70] = Slot(RunnerAllowWritePrefix);
    table.slots[71] = Slot(RValue_KindName);
    table.slots[75] = Slot(RunnerCreateStruct);
    table.slots[76] = Slot(RunnerStructAddBool);
    table.slots[77] = Slot(RunnerStructAddReal);
    table.slots[78] = Slot(RunnerStructAddInt);
    table.slots[79] = Slot(RunnerStructAddValue);
    table.slots[80] = Slot(RunnerStructAddString);
    table.slots[85] = Slot(Buffer_Get);
    table.slots[88] = Slot(GetSavePrePend);
    table.slots[89] = Slot(RunnerStructAddInt);
    table.slots[90] = Slot(RunnerStructAddInt64);
    table.slots[91] = Slot(RunnerStructGetMember);
    table.slots[92] = Slot(RunnerStructGetKeys);
    table.slots[98] = Slot(RunnerArrayLength);
    table.slots[99] = Slot(RunnerExtVersion);
    return table;
}

} // namespace

const DVRunnerInterface& ExtensionHost_RunnerInterface()
{
    static const DVRunnerInterface table = BuildRunnerInterface();
    return table;
}

void ExtensionHost_Install()
{
    Steam_RegisterModule();
    Extension_SetRunFlags(g_RunnerOptions.ext, g_RunnerOptions.wallpaper);
    Extension_SetBundleResolver(ResolveBundleLibrary);
    Extension_SetTempInstanceHooks(TempInstance, nullptr);
    Extension_SetRegisterCallbacks(reinterpret_cast<void*>(PostMapEventSlot), reinterpret_cast<void*>(CreateDsMap),
                                   reinterpret_cast<void*>(DsMapAddNumber), reinterpret_cast<void*>(DsMapAddString));
    Extension_SetRunnerInterface(&ExtensionHost_RunnerInterface(), sizeof(DVRunnerInterface));
}
