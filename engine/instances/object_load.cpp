// The object table as the game data fills it: the OBJT chunk reader, the
// hierarchy pass over every definition, the internal object, and the lookups
// every other area uses.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "script/chunk_reader.h"
#include "platform/console.h"
#include "script/game_header.h"
#include "instances/object_def.h"
#include "platform/clock.h"
#include "script/object_table.h"

namespace {

int32_t g_ObjectCount = 0;

template <typename F> void ForEachDefinition(F&& visit)
{
    const ObjectTableState* table = g_ObjectTable;
    if (table == nullptr) return;
    for (int32_t b = 0; b <= table->mask; ++b)
        for (const ObjectTableNode* n = table->buckets[b].head; n; n = n->next)
            if (n->definition != nullptr) visit(n->definition);
}

// The definition inside the loop a parent chain runs into, or null when the
// chain ends (two walkers, one twice as fast).
CObjectDef* LoopOnChain(CObjectDef* start)
{
    CObjectDef* slow = start;
    CObjectDef* fast = start;
    while (fast != nullptr && fast->parent != nullptr) {
        slow = slow->parent;
        fast = fast->parent->parent;
        if (slow == fast) return slow;
    }
    return nullptr;
}

// Refuses the chunk for every loop and cuts it, so later walks end.
bool CutParentLoops()
{
    bool acyclic = true;
    ForEachDefinition([&](CObjectDef* d) {
        while (CObjectDef* looped = LoopOnChain(d)) {
            GameData_RefuseChunk("object %d (%s): its parent chain loops back to it", looped->index,
                                 looped->name ? looped->name : "<unnamed>");
            looped->parent = nullptr;
            looped->parentIndex = -1;
            acyclic = false;
        }
    });
    return acyclic;
}

void ResetObjects()
{
    ObjectTable_Free();
    g_ObjectTableInternalIndex = -1;
    g_ObjectCount = 0;
}

bool ReadObjects(uint8_t* payload, uint32_t length, uint8_t* base) { return Object_Load(payload, length, base); }

const ChunkReaderRegistrar g_objectChunk(ChunkTag("OBJT"), ChunkPass::Second, ReadObjects);
const bool g_objectSteps = (GameData_RegisterLoadStep(LoadStep::ResetObjects, ResetObjects),
                            GameData_RegisterPrepareStep(PrepareStep::Objects, Object_Prepare), true);

} // namespace

bool Object_Load(uint8_t* payload, uint32_t length, uint8_t*)
{
    ResetObjects();
    ObjectTable_Create();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4) || count >= uint32_t(OBJECT_INDEX_LIMIT)) {
        if (cursor.Ok()) GameData_RefuseChunk("%u objects do not fit in the chunk", count);
        return true;
    }
    g_ObjectCount = int32_t(count);
    const uint8_t version = g_GameHeader.version;
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) {
        const uint32_t entry = cursor.U32();
        if (entry == 0) continue;
        auto* d = new CObjectDef(int32_t(i));
        d->LoadFromChunk(entry, version);
        if (GameData_InFile(entry, 4)) d->SetName(GameData_String(LoadU32(GameData_Base() + entry)));
        ObjectTable_Insert(g_ObjectTable, int32_t(i), d);
    }
    Object_LinkHierarchy();

    const int32_t internal = int32_t(count);
    auto* d = new CObjectDef(internal);
    char name[48];
    std::snprintf(name, sizeof name, "__DVInternalObject__%d", internal);
    d->AdoptName(strdup(name));
    ObjectTable_Insert(g_ObjectTable, internal, d);
    g_ObjectTableInternalIndex = internal;
    g_ObjectCount = internal + 1;
    return true;
}

bool Object_LinkHierarchy()
{
    ForEachDefinition([](CObjectDef* d) {
        d->parent = nullptr;
        d->children.clear();
    });
    ForEachDefinition([](CObjectDef* d) {
        if (d->parentIndex < 0 || d->parentIndex >= OBJECT_INDEX_LIMIT) return;
        CObjectDef* parent = Object_FindByIndex(d->parentIndex);
        if (parent == nullptr) return;
        d->parent = parent;
        parent->children.push_back(d);
    });
    const bool acyclic = CutParentLoops();
    const int64_t start = Timing_Time();
    ForEachDefinition([](CObjectDef* d) { d->InheritEvents(); });
    ForEachDefinition([](CObjectDef* d) { d->ExpandCollisionEvents(); });
    g_MainConsole->Output("Collision Event time(microsecs)=%" PRId64 "\n", Timing_Time() - start);
    return acyclic;
}

bool Object_Prepare() { return true; }

int32_t Object_InternalIndex() { return g_ObjectTableInternalIndex; }
int32_t Object_Count() { return g_ObjectCount; }
void Object_SetCount(int32_t count) { g_ObjectCount = count; }

CObjectDef* Object_FindByIndex(int32_t index)
{
    return g_ObjectTable ? ObjectTable_Find(g_ObjectTable, index) : nullptr;
}

bool Object_Exists(int32_t index) { return Object_FindByIndex(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    const CObjectDef* d = Object_FindByIndex(index);
    return d && d->name ? d->name : "<undefined>";
}
