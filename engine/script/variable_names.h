// Variable names and slot ids. Every variable or member name is known at run
// time by a 32-bit slot id: a builtin variable's table index (below 100000) or
// 100000 plus the name's place in the variable-name table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/strintmap.h"

class DVObjectBase;
class IBuffer;
struct VariableRef;

inline constexpr int32_t SLOT_ID_FIRST_NAME = 100000;
// Ids at or below this are taken as builtin variables by the access paths.
inline constexpr int32_t SLOT_ID_BUILTIN_LIMIT = 9999;

struct VariableNameRegistry {
    char** names = nullptr; // entry n names id 100000 + n
    int32_t namesCapacity = 0;
    int32_t namesUsed = 0;
    StrIntMap nameMap;
    char** declaredNames = nullptr; // the compiled code's first block, in id order
    int32_t declaredCapacity = 0;
    int32_t declaredUsed = 0;
    char** legacyNames = nullptr; // entry n names id 100000 + n
    int32_t legacyCount = 0;
    int32_t declaredVariableCount = 0;
    int32_t memberSlotHint = 0;
    int32_t localsCount = 0;
    uint8_t* declaredGlobalFlags = nullptr;
    int32_t declaredGlobalFlagCount = 0;
    bool dynamicNames = false;
    // Per place of the name table: NAME_KEPT, NAME_KEY or NAME_FREE.
    uint8_t* nameKinds = nullptr;
    int32_t nameKindsCapacity = 0;
    // Places of released key names, handed out again before the table grows.
    int32_t* freePlaces = nullptr;
    int32_t freeCount = 0;
    int32_t freeCapacity = 0;
    int32_t keyNames = 0;      // names of kind NAME_KEY
    int32_t keyNamesLimit = 0; // the count at which the next release pass runs
};
extern VariableNameRegistry g_VariableNames;

// A name added at run time as a data key (an object key read from JSON) is held
// only by the members made under it: once no object has such a member, a
// release pass frees its text and hands its id out again. Every other way to
// a name keeps it for the run: load-time names, Variable_FindSlotByName (its
// callers may keep the id) and Variable_KeepName.
inline constexpr uint8_t NAME_KEPT = 0;
inline constexpr uint8_t NAME_KEY = 1;
inline constexpr uint8_t NAME_FREE = 2;

// Run-time find-or-add: the name's id, the builtin index, or a new id. The
// name is kept for the run.
int32_t Variable_FindSlotByName(DVObjectBase* object, const char* name);
// The same for an object key made from data: a name it adds is a key name.
// The id must go into a member at once (nothing may hold it otherwise).
int32_t Variable_FindSlotForKey(const char* name);
// Keeps the name of an id for the run (an id held outside object members).
void Variable_KeepName(int32_t slotId);
// Frees every key name no live object has a member under; answers how many.
// Runs by itself when key names pile up; only on the main thread.
int32_t Variable_ReleaseUnusedKeyNames();
// Names in the table (released ones not counted).
int32_t Variable_CountNames();
// Lookup without adding: id, builtin index or -1.
int32_t Variable_FindSlot(DVObjectBase* object, const char* name);
int32_t Variable_MapFind(const char* name);
int32_t Variable_FindSlotForScope(const char* name, int32_t scopeKind);
const char* Variable_GetSlotName(DVObjectBase* object, int32_t slotId);
// Load-time registration of a declared name.
int32_t Variable_RegisterDeclared(const char* name);
void Variable_RegisterNameWithId(const char* name, int32_t id);
int32_t Variable_LegacyFindOrAdd(const char* name);
void Variable_ResetNames(int32_t declaredCapacity, int32_t nameCapacity, int32_t unused = 0);
void Variable_FreeNames();

// The compiled-code link's names: before the chunk loop the first
// declaredCount records are registered in order (ids 100000, 100001, ...);
// after it every other record gets its builtin index or a name id. Without a
// link (no records) the tables are reset all the same and the variable
// chunk's names are put back at the ids its bytecode was patched with.
void Variable_RegisterLinkNames(VariableRef** refs, int32_t declaredCount, int32_t nameCount);
void Variable_ResolveLinkNames(VariableRef** refs, int32_t nameCount);

// The variable chunk. Patches the occurrence chains inside the file image,
// which must be writable. False means not loaded: too short (error stays
// null), or broken, when *error names the fault. Offsets are checked against
// the image before use.
bool VARI_Load(const uint8_t* payload, uint32_t size, uint8_t* image, size_t imageSize, const char** error = nullptr);

// Declared-global flags and the global-variable block of a game save.
void Variable_Global_Init();
bool Variable_IsDeclaredGlobal(int32_t slotId);
void Variable_Global_Serialise(IBuffer* buffer);
bool Variable_Global_Deserialise(IBuffer* buffer, bool restoreObjects);
// Reads past the global-variable section, changing nothing; false when it does not fit this game.
bool Variable_Global_Check(IBuffer* buffer);

// Integer text with "0x"/"0b" prefixes and '_' digit separators.
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);
// Off when the options ask for lenient 64-bit parsing.
extern bool g_StrictNumbers;
