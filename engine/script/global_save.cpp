// The global variables in a game save: every number is a signed 32-bit
// integer, every value in its buffer form.
#include <cstdlib>

#include "script/value_buffer.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/hashmap.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_access.h"
#include "script/variable_names.h"

namespace {

void WriteS32(IBuffer* buffer, int32_t n)
{
    RValue v;
    RValue_InitReal(&v, double(n));
    g_ValueBufferAccess.write(buffer, BUFFER_S32, &v);
}

// False when the buffer ran out.
bool ReadS32(IBuffer* buffer, int32_t* n)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (g_ValueBufferAccess.read(buffer, BUFFER_S32, &v) != BUFFER_OK) return false;
    *n = v.Kind() == VALUE_INT32 ? v.i32 : int32_t(v.real);
    return true;
}

bool FormatChanged()
{
    Code_RaiseError("Save game format has changed");
    return false;
}

} // namespace

void Variable_Global_Serialise(IBuffer* buffer)
{
    const VariableNameRegistry& g = g_VariableNames;
    WriteS32(buffer, g.declaredVariableCount);
    WriteS32(buffer, g.declaredGlobalFlagCount);
    for (int32_t i = 0; i < g.declaredGlobalFlagCount; ++i) WriteS32(buffer, g.declaredGlobalFlags[i]);
    const CVarHashMap* members = g_GlobalObject ? g_GlobalObject->members : nullptr;
    WriteS32(buffer, members ? members->count : 0);
    if (!members) return;
    const bool hinted = g_VariableNames.memberSlotHint != 0;
    members->ForEach([&](uint32_t id, RValue* value) {
        if (hinted && value->Kind() == VALUE_UNSET) {
            RValue method;
            if (Variable_MethodForFunctionName(int32_t(id), &method)) *value = method;
        }
        Variable_KeepName(int32_t(id)); // the save holds the id
        WriteS32(buffer, int32_t(id));
        RValue_Serialise(value, buffer);
    });
}

bool Variable_Global_Deserialise(IBuffer* buffer, bool restoreObjects)
{
    VariableNameRegistry& g = g_VariableNames;
    int32_t declared = 0, flagCount = 0;
    if (!ReadS32(buffer, &declared) || declared != g.declaredVariableCount) return FormatChanged();
    // Each count must fit in what the buffer still holds (four bytes a number).
    if (!ReadS32(buffer, &flagCount) || flagCount < 0 || flagCount > g_ValueBufferAccess.remaining(buffer) / 4)
        return FormatChanged();
    uint8_t* flags = flagCount > 0 ? static_cast<uint8_t*>(std::calloc(size_t(flagCount), 1)) : nullptr;
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t flag = 0;
        ReadS32(buffer, &flag);
        flags[i] = flag > 0 ? 1 : 0;
    }
    std::free(g.declaredGlobalFlags);
    g.declaredGlobalFlags = flags;
    g.declaredGlobalFlagCount = flagCount;

    int32_t memberCount = 0;
    if (!ReadS32(buffer, &memberCount) || memberCount < 0 || memberCount > g_ValueBufferAccess.remaining(buffer) / 8)
        return FormatChanged();
    const int32_t current = g_GlobalObject && g_GlobalObject->members ? g_GlobalObject->members->count : 0;
    if (memberCount != current) FormatChanged();
    for (int32_t i = 0; i < memberCount; ++i) {
        int32_t id = -1;
        if (!ReadS32(buffer, &id) || id < 0 || id == INT32_MAX) return FormatChanged();
        RValue value;
        RValue_InitUndefined(&value);
        RValue_Deserialise(&value, buffer);
        const RValueKind kind = value.Kind();
        // A pointer in a file is never a live pointer.
        if (kind != VALUE_PTR && (restoreObjects || (kind != VALUE_OBJECT && kind != VALUE_ACCESSOR)))
            Variable_SetGlobal(id, ARRAY_INDEX_NONE, &value);
        RValue_FreeIfOwned(&value);
    }
    return true;
}

bool Variable_Global_Check(IBuffer* buffer)
{
    int32_t declared = 0, flagCount = 0, memberCount = 0;
    if (!ReadS32(buffer, &declared) || declared != g_VariableNames.declaredVariableCount) return false;
    if (!ReadS32(buffer, &flagCount) || flagCount < 0 || flagCount > g_ValueBufferAccess.remaining(buffer) / 4)
        return false;
    for (int32_t i = 0; i < flagCount; ++i) {
        int32_t flag = 0;
        if (!ReadS32(buffer, &flag)) return false;
    }
    if (!ReadS32(buffer, &memberCount) || memberCount < 0 || memberCount > g_ValueBufferAccess.remaining(buffer) / 8)
        return false;
    for (int32_t i = 0; i < memberCount; ++i) {
        int32_t id = -1;
        if (!ReadS32(buffer, &id) || id < 0 || id == INT32_MAX) return false;
        RValue value;
        RValue_InitUndefined(&value);
        RValue_Deserialise(&value, buffer);
        RValue_FreeIfOwned(&value);
    }
    return true;
}
