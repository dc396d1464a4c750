#include "script/function_registry.h"

#include <climits>
#include <cstring>
#include <vector>

#include "script/extensions.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/script.h"

BuiltinEntry* g_BuiltinTable = nullptr;
int32_t g_BuiltinCount = 0;
int32_t g_BuiltinCapacity = 0;

namespace {

std::vector<BuiltinEntry>* s_capture = nullptr;

constexpr int32_t kTableGrowth = 500;

uint64_t Fnv1a64(const char* text)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        h ^= *p;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Name -> table index: open addressing with linear probing over a power-of-two
// array, kept at most half full. Names are the registrants' texts, not copies.
class BuiltinNameMap {
public:
    int32_t Find(const char* name) const
    {
        if (!m_slots) return -1;
        uint64_t h = Fnv1a64(name);
        for (uint32_t i = uint32_t(h) & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.name) return -1;
            if (s.hash == h && std::strcmp(s.name, name) == 0) return s.index;
        }
    }

    // Maps the name to the index, replacing an earlier mapping of it.
    void Set(const char* name, int32_t index)
    {
        if ((m_count + 1) * 2 > int32_t(m_mask + 1) || !m_slots) Grow();
        uint64_t h = Fnv1a64(name);
        for (uint32_t i = uint32_t(h) & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (!s.name) {
                s = {name, h, index};
                ++m_count;
                return;
            }
            if (s.hash == h && std::strcmp(s.name, name) == 0) {
                s.name = name;
                s.index = index;
                return;
            }
        }
    }

    void Clear()
    {
        MM_FREE(m_slots);
        m_slots = nullptr;
        m_mask = 0;
        m_count = 0;
    }

private:
    struct Slot {
        const char* name;
        uint64_t hash;
        int32_t index;
    };

    void Grow()
    {
        uint32_t size = m_slots ? (m_mask + 1) * 2 : 1024;
        Slot* old = m_slots;
        uint32_t oldSize = m_slots ? m_mask + 1 : 0;
        m_slots = static_cast<Slot*>(MM_ALLOC(size * sizeof(Slot)));
        m_mask = size - 1;
        m_count = 0;
        for (uint32_t i = 0; i < oldSize; ++i)
            if (old[i].name) Set(old[i].name, old[i].index);
        MM_FREE(old);
    }

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    int32_t m_count = 0;
};

BuiltinNameMap g_nameMap;

CompiledCodeLinker g_linker = nullptr;

// Adds a base to an index unless the sum would pass INT32_MAX.
bool OffsetId(int32_t index, int32_t base, int32_t* id)
{
    if (index < 0 || index > INT32_MAX - base) return false;
    *id = base + index;
    return true;
}

} // namespace

void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount, bool)
{
    if (s_capture != nullptr) {
        s_capture->push_back({name, function, argumentCount});
        return;
    }
    if (g_BuiltinCount == g_BuiltinCapacity) {
        int32_t capacity = g_BuiltinCapacity + kTableGrowth;
        g_BuiltinTable =
            static_cast<BuiltinEntry*>(MM_REALLOC(g_BuiltinTable, size_t(capacity) * sizeof(BuiltinEntry)));
        g_BuiltinCapacity = capacity;
    }
    int32_t index = g_BuiltinCount++;
    g_BuiltinTable[index] = {name, function, argumentCount};
    // The newer entry takes the name before the error is raised, so it holds
    // even when raising unwinds out of here.
    bool duplicate = g_nameMap.Find(name) >= 0;
    g_nameMap.Set(name, index);
    if (duplicate) Code_RaiseError("Function_Add being called twice for the same function name %s", name);
}

void Function_BeginCapture(std::vector<BuiltinEntry>* into) { s_capture = into; }

void Function_EndCapture() { s_capture = nullptr; }

bool Function_Find(const char* name, int32_t* id)
{
    *id = FUNCTION_ID_NONE;
    if (!name || !*name) return false;
    int32_t index = Script_FindIndexByName(name);
    if (index >= 0) return OffsetId(index, FUNCTION_ID_SCRIPT_BASE, id);
    index = Extension_FindFunction(name);
    if (index >= 0) return OffsetId(index, FUNCTION_ID_EXTENSION_BASE, id);
    index = g_nameMap.Find(name);
    if (index >= 0) {
        *id = index;
        return true;
    }
    return false;
}

int32_t Function_FindBuiltin(const char* name)
{
    if (!name || !*name) return -1;
    const int32_t index = g_nameMap.Find(name);
    return index < g_BuiltinCount ? index : -1;
}

void Function_Replace(const char* name, BuiltinFunction function)
{
    if (!name) return;
    int32_t index = g_nameMap.Find(name);
    if (index >= 0 && index < g_BuiltinCount) g_BuiltinTable[index].function = function;
}

void Function_GetInfo(int32_t index, const char** name, BuiltinFunction* function, int32_t* argumentCount)
{
    if (index < 0 || index >= g_BuiltinCount) return;
    const BuiltinEntry& e = g_BuiltinTable[index];
    if (name) *name = e.name;
    if (function) *function = e.function;
    if (argumentCount) *argumentCount = e.argumentCount;
}

void Function_FreeTable()
{
    MM_FREE(g_BuiltinTable);
    g_BuiltinTable = nullptr;
    g_BuiltinCount = 0;
    g_BuiltinCapacity = 0;
}

void Function_ClearNames() { g_nameMap.Clear(); }

const BuiltinEntry* Function_EntryForCall(int32_t index, const char* name)
{
    if (index >= 0 && index < g_BuiltinCount) return &g_BuiltinTable[index];
    Code_RaiseError("Unable to call function %s: it is not a builtin function", name ? name : "<unknown>");
    return nullptr;
}

void Code_SetCompiledCodeLinker(CompiledCodeLinker linker) { g_linker = linker; }

void Code_LinkCompiledCode(CompiledCodeLink* link)
{
    if (link && g_linker) g_linker(link);
}

int32_t CompiledCodeLink_ResolveBuiltins(const CompiledCodeLink* link)
{
    int32_t walked = 0;
    if (!link || !link->builtinRefs) return 0;
    for (BuiltinRef** ref = link->builtinRefs; *ref; ++ref, ++walked) {
        int32_t id;
        Function_Find((*ref)->name, &id);
        (*ref)->index = id;
    }
    return walked;
}

int32_t CompiledCodeLink_ResolveFunctions(const CompiledCodeLink* link)
{
    if (!link || !link->compiledFunctions) return 0;
    int32_t count = link->compiledFunctionCount > 0 ? link->compiledFunctionCount : 0;
    for (int32_t i = 0; i < count; ++i) {
        CompiledFunctionEntry& entry = link->compiledFunctions[i];
        if (!entry.idRecord) continue;
        int32_t id;
        if (Function_Find(entry.name, &id) && id > 0) entry.idRecord->id = id;
    }
    return count;
}
