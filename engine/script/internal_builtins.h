// The compiler's internal builtins (names scripts cannot spell).
#pragma once

// Registers the internal builtins, in table order.
void InternalBuiltins_Register();
