#include "script/variable_names.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/threads.h"
#include "script/builtin_variables.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/object.h"

VariableNameRegistry g_VariableNames;

// The ids the variable chunk gave its names, in chunk order. The bytecode holds
// these ids once the chunk is read; a load without a compiled-code link resets
// the tables before its chunk loop and puts these names back at their ids.
static std::vector<std::pair<std::string, int32_t>> g_ChunkNames;

static char* CopyName(const char* name) { return strdup(name); }

constexpr int32_t kMaxPresizedNames = 1 << 16;
// Key names added before the first release pass; later passes wait for twice
// the key names the last one kept, or an eighth of the live objects, when more.
constexpr int32_t kKeyNamesBeforeRelease = 4096;

// Grows a name array to hold at least `needed` entries, null-filling.
static void GrowNames(char**& array, int32_t& capacity, int32_t needed)
{
    if (needed <= capacity) return;
    int32_t next = (capacity * 3 + 2) / 2;
    if (next < needed) next = needed;
    array = static_cast<char**>(std::realloc(array, size_t(next) * sizeof(char*)));
    std::memset(array + capacity, 0, size_t(next - capacity) * sizeof(char*));
    capacity = next;
}

// The legacy table is kept the same length as the name table so that one id
// never names two variables; it has no separate capacity, so it grows exactly.
static void GrowLegacy(int32_t needed)
{
    VariableNameRegistry& g = g_VariableNames;
    if (needed <= g.legacyCount) return;
    g.legacyNames = static_cast<char**>(std::realloc(g.legacyNames, size_t(needed) * sizeof(char*)));
    for (int32_t i = g.legacyCount; i < needed; ++i) g.legacyNames[i] = i < g.namesUsed ? g.names[i] : nullptr;
    g.legacyCount = needed;
}

// Places past the kinds array are kept names.
static void SetNameKind(int32_t place, uint8_t kind)
{
    VariableNameRegistry& g = g_VariableNames;
    if (place >= g.nameKindsCapacity) {
        if (kind == NAME_KEPT) return;
        int32_t next = g.nameKindsCapacity * 2 > place + 1 ? g.nameKindsCapacity * 2 : place + 1;
        if (next < 64) next = 64;
        g.nameKinds = static_cast<uint8_t*>(std::realloc(g.nameKinds, size_t(next)));
        std::memset(g.nameKinds + g.nameKindsCapacity, NAME_KEPT, size_t(next - g.nameKindsCapacity));
        g.nameKindsCapacity = next;
    }
    g.nameKinds[place] = kind;
}

static uint8_t NameKindAt(int32_t place)
{
    const VariableNameRegistry& g = g_VariableNames;
    return place >= 0 && place < g.nameKindsCapacity ? g.nameKinds[place] : NAME_KEPT;
}

// A key name found by a caller that may keep its id becomes a kept name.
static void KeepPlace(int32_t place)
{
    if (NameKindAt(place) != NAME_KEY) return;
    SetNameKind(place, NAME_KEPT);
    --g_VariableNames.keyNames;
}

// Gives a name (already copied) the next free id in both tables: a released
// key name's place first, else the place past both tables.
static int32_t AppendName(char* copy, uint8_t kind = NAME_KEPT)
{
    VariableNameRegistry& g = g_VariableNames;
    int32_t place;
    if (g.freeCount > 0) {
        place = g.freePlaces[--g.freeCount];
    } else {
        place = g.namesUsed > g.legacyCount ? g.namesUsed : g.legacyCount;
        GrowNames(g.names, g.namesCapacity, place + 1);
        g.namesUsed = place + 1;
        GrowLegacy(place + 1);
    }
    g.names[place] = copy;
    g.legacyNames[place] = copy;
    SetNameKind(place, kind);
    if (kind == NAME_KEY) ++g.keyNames;
    const int32_t id = SLOT_ID_FIRST_NAME + place;
    g.nameMap.Insert(copy, id);
    return id;
}

int32_t Variable_FindSlotByName(DVObjectBase*, const char* name)
{
    if (const StrIntMap::Entry* e = g_VariableNames.nameMap.Find(name)) {
        KeepPlace(e->value - SLOT_ID_FIRST_NAME);
        return e->value;
    }
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return AppendName(CopyName(name));
}

int32_t Variable_FindSlotForKey(const char* name)
{
    VariableNameRegistry& g = g_VariableNames;
    if (const StrIntMap::Entry* e = g.nameMap.Find(name)) return e->value;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    // The release pass walks the collector's objects: the main thread's alone
    // (before any thread is tagged there is only one).
    if (Thread_HasMain() && !Thread_IsMain()) return AppendName(CopyName(name));
    if (g.keyNames >= std::max(g.keyNamesLimit, kKeyNamesBeforeRelease)) Variable_ReleaseUnusedKeyNames();
    return AppendName(CopyName(name), NAME_KEY);
}

void Variable_KeepName(int32_t slotId) { KeepPlace(slotId - SLOT_ID_FIRST_NAME); }

int32_t Variable_CountNames() { return g_VariableNames.nameMap.count; }

// Shrinks a name array to `wanted` entries (at least one).
static void ShrinkNames(char**& array, int32_t& capacity, int32_t wanted)
{
    if (wanted < 1) wanted = 1;
    array = static_cast<char**>(std::realloc(array, size_t(wanted) * sizeof(char*)));
    capacity = wanted;
}

int32_t Variable_ReleaseUnusedKeyNames()
{
    VariableNameRegistry& g = g_VariableNames;
    int32_t released = 0;
    const int32_t places = std::min(g.namesUsed, g.nameKindsCapacity);
    if (g.keyNames > 0 && places > 0) {
        // Every object the collector knows, reachable or not: each member
        // keeps its name. Objects out of the table are dead.
        std::vector<uint8_t> held(size_t(places), 0);
        const int size = g_GCObjectTable.Size();
        for (int slot = 0; slot < size; ++slot) {
            if (!g_GCObjectTable.IsOccupied(slot)) continue;
            const DVObjectBase* object = g_GCObjectTable.At(slot);
            if (!object || !object->members) continue;
            object->members->ForEach([&](uint32_t id, RValue*) {
                const uint32_t place = id - uint32_t(SLOT_ID_FIRST_NAME);
                if (place < uint32_t(places)) held[place] = 1;
            });
        }
        for (int32_t place = 0; place < places; ++place) {
            if (g.nameKinds[place] != NAME_KEY || held[size_t(place)]) continue;
            char* text = g.names[place];
            // A place another table entry also names is never handed out again.
            const StrIntMap::Entry* e = text ? g.nameMap.Find(text) : nullptr;
            if (!e || e->value != SLOT_ID_FIRST_NAME + place || place >= g.legacyCount ||
                g.legacyNames[place] != text) {
                KeepPlace(place);
                continue;
            }
            g.nameMap.Remove(text);
            std::free(text);
            g.names[place] = nullptr;
            g.legacyNames[place] = nullptr;
            g.nameKinds[place] = NAME_FREE;
            --g.keyNames;
            ++released;
        }
    }
    if (released > 0) {
        // Free places at the end leave both tables; the rest are handed out again.
        if (g.legacyCount == g.namesUsed) {
            int32_t end = g.namesUsed;
            while (end > 0 && NameKindAt(end - 1) == NAME_FREE) SetNameKind(--end, NAME_KEPT);
            if (end < g.namesUsed) {
                // The legacy table has no capacity of its own: it is cut to its length.
                int32_t legacyCapacity = 0;
                ShrinkNames(g.legacyNames, legacyCapacity, end);
            }
            g.namesUsed = g.legacyCount = end;
            if (g.namesCapacity > 1024 && end < g.namesCapacity / 4) ShrinkNames(g.names, g.namesCapacity, end * 2);
            if (g.nameKindsCapacity > 1024 && end < g.nameKindsCapacity / 4) {
                g.nameKindsCapacity = std::max(end * 2, 64);
                g.nameKinds = static_cast<uint8_t*>(std::realloc(g.nameKinds, size_t(g.nameKindsCapacity)));
            }
        }
        g.freeCount = 0;
        for (int32_t place = std::min(g.namesUsed, g.nameKindsCapacity) - 1; place >= 0; --place) {
            if (g.nameKinds[place] != NAME_FREE) continue;
            if (g.freeCount == g.freeCapacity) {
                g.freeCapacity = g.freeCapacity ? g.freeCapacity * 2 : 64;
                g.freePlaces = static_cast<int32_t*>(std::realloc(g.freePlaces, size_t(g.freeCapacity) * 4));
            }
            g.freePlaces[g.freeCount++] = place;
        }
        if (g.freeCapacity > 1024 && g.freeCount < g.freeCapacity / 4) {
            g.freeCapacity = std::max(g.freeCount, 64);
            g.freePlaces = static_cast<int32_t*>(std::realloc(g.freePlaces, size_t(g.freeCapacity) * 4));
        }
        g.nameMap.ShrinkToFit();
    }
    g.keyNamesLimit = std::max({kKeyNamesBeforeRelease, g.keyNames * 2, g_GCObjectTable.Count() / 8});
    return released;
}

int32_t Variable_FindSlot(DVObjectBase*, const char* name)
{
    const int32_t id = g_VariableNames.nameMap.Get(name, -1);
    return id >= 0 ? id : Variable_BuiltIn_Find(name);
}

int32_t Variable_MapFind(const char* name) { return g_VariableNames.nameMap.Get(name, -1); }

int32_t Variable_FindSlotForScope(const char* name, int32_t scopeKind)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    switch (scopeKind) {
    case 0:
    case 1:
    case 2:
    case 4: return Variable_MapFind(name);
    default: return -1;
    }
}

const char* Variable_GetSlotName(DVObjectBase*, int32_t slotId)
{
    if (slotId < SLOT_ID_FIRST_NAME) return Variable_BuiltIn_GetName(slotId);
    const VariableNameRegistry& g = g_VariableNames;
    const int32_t n = slotId - SLOT_ID_FIRST_NAME;
    const char* first = nullptr;
    const char* second = nullptr;
    if (n < g.namesUsed) (g.dynamicNames ? first : second) = g.names[n];
    if (n < g.legacyCount) (g.dynamicNames ? second : first) = g.legacyNames[n];
    if (first) return first;
    return second ? second : "<unknown variable>";
}

// The declared-name list is not searched: every non-builtin name in it is in
// the name map with the id it was given, which is the answer it must get.
int32_t Variable_RegisterDeclared(const char* name)
{
    const int32_t id = g_VariableNames.nameMap.Get(name, -1);
    if (id >= 0) {
        KeepPlace(id - SLOT_ID_FIRST_NAME);
        return id;
    }
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    return AppendName(CopyName(name));
}

void Variable_RegisterNameWithId(const char* name, int32_t id) { g_VariableNames.nameMap.Insert(CopyName(name), id); }

// Legacy names go into the main tables as well, so that a later run-time
// registration cannot hand their ids to another name.
int32_t Variable_LegacyFindOrAdd(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    const int32_t id = g_VariableNames.nameMap.Get(name, -1);
    if (id >= 0) {
        KeepPlace(id - SLOT_ID_FIRST_NAME);
        return id;
    }
    return AppendName(CopyName(name));
}

// A place given its name by id: kept, and off the free list when it was there.
static void ClaimPlace(int32_t place)
{
    VariableNameRegistry& g = g_VariableNames;
    KeepPlace(place);
    if (NameKindAt(place) != NAME_FREE) return;
    SetNameKind(place, NAME_KEPT);
    for (int32_t i = 0; i < g.freeCount; ++i)
        if (g.freePlaces[i] == place) {
            g.freePlaces[i] = g.freePlaces[--g.freeCount];
            break;
        }
}

// Makes `name` the name of `id` (100000 or more) in both tables, whatever the
// tables held at that place, and the map's answer for the name.
static void SetNameOfId(const char* name, int32_t id)
{
    VariableNameRegistry& g = g_VariableNames;
    const int32_t place = id - SLOT_ID_FIRST_NAME;
    ClaimPlace(place);
    GrowNames(g.names, g.namesCapacity, place + 1);
    if (place >= g.namesUsed) g.namesUsed = place + 1;
    GrowLegacy(place + 1);
    if (!g.names[place] || !String_Equal(g.names[place], name)) {
        g.names[place] = CopyName(name);
        g.nameMap.Insert(g.names[place], id);
    }
    g.legacyNames[place] = g.names[place];
}

void Variable_ResetNames(int32_t declaredCapacity, int32_t nameCapacity, int32_t)
{
    VariableNameRegistry& g = g_VariableNames;
    g_ChunkNames.clear();
    // The legacy table only mirrors these texts; the map keys are these texts.
    for (int32_t i = 0; i < g.namesUsed; ++i) std::free(g.names[i]);
    for (int32_t i = 0; i < g.declaredUsed; ++i) std::free(g.declaredNames[i]);
    std::free(g.names);
    std::free(g.declaredNames);
    std::free(g.legacyNames);
    std::free(g.nameKinds);
    std::free(g.freePlaces);
    g.names = nullptr;
    g.declaredNames = nullptr;
    g.legacyNames = nullptr;
    g.nameKinds = nullptr;
    g.freePlaces = nullptr;
    g.nameKindsCapacity = g.freeCount = g.freeCapacity = 0;
    g.keyNames = 0;
    g.keyNamesLimit = kKeyNamesBeforeRelease;
    g.namesCapacity = g.namesUsed = 0;
    g.declaredCapacity = g.declaredUsed = 0;
    g.legacyCount = 0;
    // The capacities are hints read from the game file; the arrays grow on demand
    // past them, so a corrupt count cannot ask for gigabytes up front.
    GrowNames(g.names, g.namesCapacity, std::clamp(nameCapacity, 0, kMaxPresizedNames));
    GrowNames(g.declaredNames, g.declaredCapacity, std::clamp(declaredCapacity, 0, kMaxPresizedNames));
    g.nameMap.capacity = 8;
    g.nameMap.Init();
}

void Variable_FreeNames() {}

void Variable_RegisterLinkNames(VariableRef** refs, int32_t declaredCount, int32_t nameCount)
{
    VariableNameRegistry& g = g_VariableNames;
    if (declaredCount >= 1) g.declaredVariableCount = declaredCount;
    if (nameCount >= 1) g.memberSlotHint = nameCount;
    std::vector<std::pair<std::string, int32_t>> chunkNames = std::move(g_ChunkNames);
    Variable_ResetNames(g.declaredVariableCount, g.memberSlotHint);
    if (!refs) {
        // No link: the variable chunk's names are the only ones, and the code
        // already carries their ids.
        for (const auto& [name, id] : chunkNames) SetNameOfId(name.c_str(), id);
        g_ChunkNames = std::move(chunkNames);
        return;
    }
    for (int32_t i = 0; i < g.declaredVariableCount && refs[i]; ++i) {
        char* copy = CopyName(refs[i]->name);
        refs[i]->id = Variable_RegisterDeclared(copy);
        GrowNames(g.declaredNames, g.declaredCapacity, g.declaredUsed + 1);
        g.declaredNames[g.declaredUsed++] = copy;
    }
}

void Variable_ResolveLinkNames(VariableRef** refs, int32_t nameCount)
{
    GrowLegacy(nameCount);
    if (!refs) return;
    for (VariableRef** r = refs; *r; ++r) {
        VariableRef& ref = **r;
        if (ref.id < SLOT_ID_FIRST_NAME) {
            ref.id = Variable_LegacyFindOrAdd(ref.name);
            continue;
        }
        SetNameOfId(ref.name, ref.id);
    }
}

// ---- The variable chunk --------------------------------------------------

static char g_VariErrorText[160];

static bool VariFail(const char** error, const char* format, uint32_t a, uint32_t b)
{
    std::snprintf(g_VariErrorText, sizeof g_VariErrorText, format, a, b);
    if (error) *error = g_VariErrorText;
    return false;
}

static uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A name is a NUL-terminated text that lies wholly inside the image.
static const char* NameAt(const uint8_t* image, size_t imageSize, uint32_t offset)
{
    if (offset >= imageSize) return nullptr;
    const void* end = std::memchr(image + offset, 0, imageSize - offset);
    return end ? reinterpret_cast<const char*>(image + offset) : nullptr;
}

// Writes the slot id into every occurrence of a chain. The patched word keeps
// its top 5 bits; before the patch its low `width` bits, sign-extended, are the
// distance to the next occurrence.
static bool PatchChain(uint8_t* image, size_t imageSize, uint32_t first, int32_t count, int width, int32_t slotId)
{
    if (count < 0 || uint64_t(count) > imageSize / 8) return false;
    int64_t at = first;
    for (int32_t i = 0; i < count; ++i) {
        if (at < 0 || uint64_t(at) + 8 > imageSize) return false;
        uint8_t* wordAt = image + at + 4;
        const uint32_t word = ReadU32(wordAt);
        const int32_t distance = int32_t(word << (32 - width)) >> (32 - width);
        const uint32_t patched = (word & 0xF8000000u) | (uint32_t(slotId) & 0x07FFFFFFu);
        std::memcpy(wordAt, &patched, 4);
        at += distance;
    }
    return true;
}

bool VARI_Load(const uint8_t* payload, uint32_t size, uint8_t* image, size_t imageSize, const char** error)
{
    VariableNameRegistry& g = g_VariableNames;
    if (error) *error = nullptr;
    g_ChunkNames.clear();
    if (size < 32) {
        Variable_ResetNames(0, 0, 0);
        return false;
    }
    uint32_t at = 0;
    const uint32_t entrySize = g.dynamicNames ? 20 : 12;
    if (g.dynamicNames) {
        g.declaredVariableCount = int32_t(ReadU32(payload));
        const int32_t hint = int32_t(ReadU32(payload + 4));
        g.memberSlotHint = hint == 0 ? 2 : hint;
        g.localsCount = int32_t(ReadU32(payload + 8));
        Variable_ResetNames(g.declaredVariableCount, int32_t((uint64_t(size) + 7) / 20));
        at = 12;
    }
    for (uint32_t index = 0; size - at >= entrySize; at += entrySize, ++index) {
        const uint8_t* e = payload + at;
        const uint32_t nameOffset = ReadU32(e);
        if (nameOffset == 0) break;
        const char* name = NameAt(image, imageSize, nameOffset);
        if (!name) return VariFail(error, "variable %u: name offset %u is outside the file", index, nameOffset);
        const int32_t count = int32_t(ReadU32(e + entrySize - 8));
        const uint32_t first = ReadU32(e + entrySize - 4);
        const int32_t id = g.dynamicNames ? Variable_RegisterDeclared(name) : Variable_LegacyFindOrAdd(name);
        if (id >= SLOT_ID_FIRST_NAME) g_ChunkNames.emplace_back(name, id);
        if (!PatchChain(image, imageSize, first, count, g.dynamicNames ? 28 : 29, id))
            return VariFail(error, "variable %u: occurrence chain from %u leaves the file", index, first);
    }
    return true;
}

// ---- Declared globals ------------------------------------------------------

void Variable_Global_Init()
{
    VariableNameRegistry& g = g_VariableNames;
    std::free(g.declaredGlobalFlags);
    g.declaredGlobalFlags = static_cast<uint8_t*>(std::calloc(10000, 1));
    g.declaredGlobalFlagCount = 10000;
}

bool Variable_IsDeclaredGlobal(int32_t slotId)
{
    const VariableNameRegistry& g = g_VariableNames;
    const int64_t n = int64_t(slotId) - SLOT_ID_FIRST_NAME;
    return n >= 0 && n < g.declaredGlobalFlagCount && g.declaredGlobalFlags[n] != 0;
}

// ---- Integer text ----------------------------------------------------------

bool g_StrictNumbers = true;

static bool IsBaseDigit(char c, int base)
{
    switch (base) {
    case 2: return c == '0' || c == '1';
    case 10: return c >= '0' && c <= '9';
    default: return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    }
}

// Parses the first run with the C conversion, then appends each run that
// follows a run of underscores. Answers the end of the last run, or null when
// nothing was consumed.
template <typename Unsigned, typename First>
static const char* ParseDigitRuns(const char* text, Unsigned* value, First first)
{
    int base = 10;
    const char* digits = text;
    if (text[0] == '0' && text[1] == 'b')
        base = 2, digits = text + 2;
    else if (text[0] == '0' && text[1] == 'x')
        base = 16, digits = text + 2;
    char* end = nullptr;
    *value = first(digits, &end, base);
    if (end == digits) return nullptr;
    const char* at = end;
    while (*at == '_') {
        const char* run = at;
        while (*run == '_') ++run;
        if (!IsBaseDigit(*run, base)) break;
        Unsigned v = *value;
        for (; IsBaseDigit(*run, base); ++run)
            v = v * Unsigned(base) + Unsigned(*run <= '9' ? *run - '0' : *run - 'A' + 10);
        *value = v;
        at = run;
    }
    return at;
}

bool String_ParseInt32(const char* text, int32_t* out)
{
    uint32_t value = 0;
    const char* end = ParseDigitRuns<uint32_t>(text, &value, [](const char* s, char** e, int base) {
        long v = std::strtol(s, e, base);
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        return uint32_t(int32_t(v));
    });
    *out = int32_t(value);
    return end && *end == '\0';
}

bool String_ParseInt64(const char* text, int64_t* out)
{
    uint64_t value = 0;
    const char* end = ParseDigitRuns<uint64_t>(
        text, &value, [](const char* s, char** e, int base) { return uint64_t(std::strtoull(s, e, base)); });
    *out = int64_t(value);
    return end && (!g_StrictNumbers || *end == '\0');
}
