// Code objects: all runnable code the game data names. A code
// object calls a compiled function, runs a bytecode buffer in the
// interpreter, or hands back a stored constant.
#pragma once

#include <cstdint>

#include "script/value.h"

class VMBuffer;
struct CompiledFunctionEntry;

// Flag bits of CCode::flags.
inline constexpr int32_t CODE_FLAG_KEEP_LOCALS = 1 << 1; // a method call's locals are left to the collector
inline constexpr int32_t CODE_FLAG_NO_LOCALS = 1 << 2;   // a call runs without a locals object
inline constexpr uint32_t CODE_FLAG_CONSTRUCTOR = 0x80000000u;

struct CCode {
    // A bare code object, not linked in the global list; its owner fills it.
    CCode() { RValue_InitUnset(&constant); }
    // The code object of a code index (bit 31: constructor) from the compiled
    // code or the code chunk, linked at the head of the global list.
    CCode(int32_t codeIndex, uint8_t kindArgument);
    // Leaves the global list (unless keepInList) and deletes its buffers.
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    CCode* next = nullptr;
    int32_t kind = 1; // 1 and 2 code, 3 a stored constant
    uint8_t made = 0;
    const char* source = nullptr;
    RValue constant;
    VMBuffer* bytecode = nullptr;
    VMBuffer* lineData = nullptr;
    const char* sourceCopy = nullptr;
    const char* name = nullptr;
    int32_t index = 0;
    CompiledFunctionEntry* function = nullptr;
    uint8_t keepInList = 0;
    int32_t entryOffset = 0; // bytecode: where the interpreter starts
    int32_t locals = 0;
    int32_t arguments = 0;
    uint32_t flags = 0;
    DVObjectBase* staticObject = nullptr; // made on first static access

    bool IsConstructor() const { return (flags & CODE_FLAG_CONSTRUCTOR) != 0; }
};

// The global list of code objects, newest first.
extern CCode* g_CodeListHead;
extern int32_t g_CodeListCount;

// Whether the game's compiled functions are linked, and how many code entries
// there are (compiled functions when linked, else the code chunk's entries).
bool Code_HasCompiledCode();
int32_t Code_EntryCount();
// Whether a code object of this index gets runnable code: a linked compiled
// function, or a code chunk entry that lies wholly inside the file.
bool Code_EntryUsable(int32_t codeIndex);

// The code table of creation code attached after loading. Code_Append makes a
// code object for the index (none for -1) and answers its table index.
int32_t Code_Append(int32_t codeIndex, uint8_t kindArgument);
CCode* Code_GetByIndex(int32_t index);
int32_t Code_TableCount();
int32_t Code_TableCapacity();
void Code_FreeTable();

// Runs a code object; false when the run raised an error.
bool Code_Execute(DVObjectBase* self, DVObjectBase* other, CCode* code, RValue* result, int32_t argument);
// Code_Execute, raising the pending error text when the run failed.
bool Code_ExecuteOrReport(DVObjectBase* self, DVObjectBase* other, CCode* code, RValue* result, int32_t argument);

// The text of the last failed run, "" when there is none.
const char* Code_PendingErrorText();
void Code_SetPendingErrorText(const char* text);
