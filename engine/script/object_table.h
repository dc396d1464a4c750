// The object table: object index -> object definition, a chained hash map of
// 512 buckets that the object-index paths of variable access walk.
#pragma once

#include <cstdint>
#include <vector>

class CObjectDef;

struct ObjectTableNode {
    ObjectTableNode* prev;
    ObjectTableNode* next;
    int32_t index;
    CObjectDef* definition;
};
struct ObjectTableBucket {
    ObjectTableNode* head;
    ObjectTableNode* tail;
};
struct ObjectTableState {
    ObjectTableBucket* buckets;
    int32_t mask;
    int32_t count;
};

// The process's table (null until the game data makes it).
extern ObjectTableState* g_ObjectTable;
// Index of the engine's internal object, which ObjectTable_Free removes first.
extern int32_t g_ObjectTableInternalIndex;

ObjectTableState* ObjectTable_Create();
void ObjectTable_Insert(ObjectTableState* table, int32_t index, CObjectDef* definition);
// Removes every node; release kinds 1, 2 and 3 delete the definitions.
void ObjectTable_Clear(ObjectTableState* table, int32_t releaseKind);
void ObjectTable_Free();
// Called first by ObjectTable_Free, in the order added: owners of instances that
// belong to an object (such as the internal object) drop them while it exists.
void ObjectTable_AddBeforeFreeHook(void (*hook)());
CObjectDef* ObjectTable_Find(const ObjectTableState* table, int32_t index);
int32_t Object_FindIndexByName(const char* name);
// Appends the index of every object in the table's bucket order, leaving out
// the engine's internal objects (names beginning "__DVInternalObject__").
void Object_ListIds(std::vector<int32_t>& out);
