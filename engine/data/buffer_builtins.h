// The buffer builtins: scripts reach buffers through the buffer table. A
// buffer argument naming a free slot reports "Illegal Buffer Index %d" and the
// builtin does nothing else.
#pragma once

// Registers the buffer table's builtins and makes its locks.
void Buffer_AddFunctions();
