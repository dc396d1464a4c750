// The graphics builtin table, registered as one run.
#pragma once

#include "script/function_registry.h"

// Registers the graphics builtins in their fixed order, then the rest of the
// areas' builtins of this group.
void GraphicsTable_AddFunctions();
// True for the stand-in native of a builtin that is not built yet.
bool GraphicsTable_IsNotBuilt(BuiltinFunction native);
