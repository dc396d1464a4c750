#include "script/object_table.h"

#include <cstring>

#include "script/instance_services.h"

ObjectTableState* g_ObjectTable = nullptr;
int32_t g_ObjectTableInternalIndex = -1;

static constexpr int32_t kObjectTableBuckets = 512;

ObjectTableState* ObjectTable_Create()
{
    auto* table = new ObjectTableState{new ObjectTableBucket[kObjectTableBuckets](), kObjectTableBuckets - 1, 0};
    if (!g_ObjectTable) g_ObjectTable = table;
    return table;
}

void ObjectTable_Insert(ObjectTableState* table, int32_t index, CObjectDef* definition)
{
    ObjectTableBucket& b = table->buckets[index & table->mask];
    auto* node = new ObjectTableNode{b.tail, nullptr, index, definition};
    (b.tail ? b.tail->next : b.head) = node;
    b.tail = node;
    ++table->count;
}

CObjectDef* ObjectTable_Find(const ObjectTableState* table, int32_t index)
{
    for (const ObjectTableNode* n = table->buckets[index & table->mask].head; n; n = n->next)
        if (n->index == index) return n->definition;
    return nullptr;
}

static void RemoveNode(ObjectTableState* table, ObjectTableNode* n, bool destroy)
{
    ObjectTableBucket& b = table->buckets[n->index & table->mask];
    (n->prev ? n->prev->next : b.head) = n->next;
    (n->next ? n->next->prev : b.tail) = n->prev;
    if (destroy && n->definition) g_InstanceServices.deleteDefinition(n->definition);
    delete n;
    --table->count;
}

void ObjectTable_Clear(ObjectTableState* table, int32_t releaseKind)
{
    const bool destroy = releaseKind >= 1 && releaseKind <= 3;
    for (int32_t i = 0; i <= table->mask; ++i)
        while (table->buckets[i].head) RemoveNode(table, table->buckets[i].head, destroy);
}

namespace {
void (*g_beforeFreeHooks[4])() = {};
int32_t g_beforeFreeHookCount = 0;
} // namespace

void ObjectTable_AddBeforeFreeHook(void (*hook)())
{
    if (g_beforeFreeHookCount < 4) g_beforeFreeHooks[g_beforeFreeHookCount++] = hook;
}

void ObjectTable_Free()
{
    for (int32_t i = 0; i < g_beforeFreeHookCount; ++i) g_beforeFreeHooks[i]();
    ObjectTableState* table = g_ObjectTable;
    if (!table) return;
    if (g_ObjectTableInternalIndex >= 0) {
        for (ObjectTableNode* n = table->buckets[g_ObjectTableInternalIndex & table->mask].head; n; n = n->next)
            if (n->index == g_ObjectTableInternalIndex) {
                RemoveNode(table, n, true);
                break;
            }
    }
    ObjectTable_Clear(table, 1);
    delete[] table->buckets;
    delete table;
    g_ObjectTable = nullptr;
}

int32_t Object_FindIndexByName(const char* name)
{
    const ObjectTableState* table = g_ObjectTable;
    if (!table) return -1;
    for (int32_t i = 0; i <= table->mask; ++i)
        for (const ObjectTableNode* n = table->buckets[i].head; n; n = n->next) {
            if (!n->definition) return -1;
            const char* defined = g_InstanceServices.definitionName(n->definition);
            if (defined && std::strcmp(defined, name) == 0) return n->index;
        }
    return -1;
}

void Object_ListIds(std::vector<int32_t>& out)
{
    const ObjectTableState* table = g_ObjectTable;
    if (!table) return;
    static constexpr char kInternalPrefix[] = "__DVInternalObject__";
    for (int32_t i = 0; i <= table->mask; ++i)
        for (const ObjectTableNode* n = table->buckets[i].head; n; n = n->next) {
            if (!n->definition) continue;
            const char* name = g_InstanceServices.definitionName(n->definition);
            if (name && std::strncmp(name, kInternalPrefix, sizeof kInternalPrefix - 1) == 0) continue;
            out.push_back(n->index);
        }
}
