// The interpreter's breakpoint table: up to 255 breakpoints, each at an
// instruction of a code buffer, with an optional condition (bytecode that the
// debugger sent). Armed, every used slot's instruction is overwritten with the
// break word; the breakpoint form of the extended instructions runs the
// condition, pauses, and runs the covered instruction.
#pragma once

#include <cstdint>

class VMBuffer;
struct VMExec;

inline constexpr int32_t VM_BREAKPOINT_SLOTS = 256;
inline constexpr uint64_t VM_BREAKPOINT_FREE = 0xFFFFFFFFu;
// The word armed breakpoints write; the debug loop's stepping word.
inline constexpr uint32_t VM_BREAK_WORD = 0xFFFF0000u;
inline constexpr uint32_t VM_STEP_WORD = 0xFF0F0000u;

struct BreakpointSlot {
    uint32_t savedWord;
    uint64_t address; // of the instruction; VM_BREAKPOINT_FREE when free
    int32_t conditionLength;
    uint8_t* conditionCode; // a memory-manager block the table owns, or null
};
struct BreakpointTable {
    BreakpointSlot slots[VM_BREAKPOINT_SLOTS];
};
extern BreakpointTable g_BreakpointTable;
// While set, a breakpoint that was hit is not re-armed.
extern bool g_VMBreakpointsSuspended;
// Holds the program while the debugger keeps it paused; null: no debugger to wait for.
extern void (*g_VMBreakpointPause)(VMExec* vm);

// Sets a breakpoint at the instruction that starts at `offset` of the buffer;
// false (nothing set) for an offset that is not an instruction start of the
// buffer, for a condition that fails VM_ValidateCode, when the instruction
// already has a breakpoint (the first condition stays) or when the table is
// full. The table takes the condition block in every case.
bool VM_SetBreakpoint(VMBuffer* buffer, int32_t offset, int32_t conditionLength, uint8_t* conditionCode);
// Frees the slot of that instruction (putting its word back when armed).
void VM_ClearBreakpointSlot(const VMBuffer* buffer, int32_t offset);
void VM_ClearAllBreakpoints();
// The interpreter's start-up step: an empty table.
void VM_InitBreakpoints();
// Forgets the breakpoints inside code that is going away.
void VM_ForgetBreakpointsIn(const uint8_t* code, int32_t length);
// Arms (unless suspended) and disarms the table.
void VM_ApplyBreakpoints();
void VM_DisarmBreakpoints();
int32_t VM_BreakpointCount();

// Checks bytecode from outside before it runs: every instruction and operand
// lies inside the code, string operands index their tables, call ids name
// functions, branches land on instruction starts, and no breakpoint or unknown
// extended form appears. On failure *reason (when given) says why.
bool VM_ValidateCode(const uint8_t* code, int32_t length, const char** reason = nullptr);

// The breakpoint form (break code 0) of the extended instructions.
uint8_t* VM_RunBreakpoint(uint8_t* sp, VMExec* vm, bool stepBack);

// The extended instructions (words from 0xFF000000 up), by break code.
// stepBack: the program counter has passed the word (its caller, popz, sets it).
uint8_t* VM_ExecBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* vm, bool stepBack);
