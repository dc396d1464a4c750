// The ds_queue, ds_stack and ds_priority builtins.
//
// None takes "DsMutex"; they run on the main thread. A handle argument is checked before
// anything changes; after an invalid-reference report the builtin returns at once.
#pragma once

// Registers the 39 builtins and the destroy functions of the three kinds.
void DsQueue_AddFunctions();
