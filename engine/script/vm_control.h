// State of the interpreter's control instructions: the branch counter that
// paces message-queue drains, and the with frame that pushenv leaves on the
// value stack for popenv.
#pragma once

#include <cstdint>

// Every b, bt and bf counts here, taken or not; each 4,096th drains the
// window's message queue through g_VMMessageDrain (the host installs ProcessMessages;
// nothing until then).
extern uint32_t g_VMBranchCount;
extern void (*g_VMMessageDrain)();
inline constexpr uint32_t VM_BRANCHES_PER_DRAIN = 4096;

// The with frame, from the top: an 8-byte iteration word, then the saved
// other and the saved self. The word is 0 (no further instance), an instance
// still to visit, or VM_WITH_LIST_MODE, when a cursor and the base of a
// null-headed instance list lie between it and the saved pair.
inline constexpr int64_t VM_WITH_LIST_MODE = -1;
inline constexpr int32_t VM_WITH_FRAME_BYTES = 24;
inline constexpr int32_t VM_WITH_LIST_FRAME_BYTES = 40;
// pushenv with this bit takes the struct on top as its environment.
inline constexpr uint32_t VM_PUSHENV_STRUCT_FORM = 1u << 23;
// popenv whose bits 16-23 hold this leaves the loop early.
inline constexpr uint32_t VM_POPENV_DROP_FORM = 0xF0;
// call.i of this id enters the script whose id is the first argument.
inline constexpr int32_t FUNCTION_ID_SCRIPT_BY_ARGUMENT = 499999;
