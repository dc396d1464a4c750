// The miscellaneous builtin table: event dispatch from scripts, alarms, debug
// output and the debug overlay, debug_event, static structs, the collector's
// controls, the game speed, and the runs of the variable, struct and date
// builtins registered at their places in the table.
//
// Builtin identifiers are registry indices, so the registration order is part
// of the interface: the table keeps every name at its place, and a name whose
// native is not built yet is left out without moving the others' order.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// Registers the table in its order. external_define, external_call and
// external_free are left out of a Steam build (the header's window flag
// 0x1000 or "-steam").
void Misc_AddFunctions();

// The switches debug_event sets that have no other home.
struct DebugEventSwitches {
    bool activationDebug = false; // "DebugActivation"
    bool allowTearing = true;     // "WinAllowTearingOn" / "WinAllowTearingOff"
};
DebugEventSwitches& DebugEvent_Switches();
