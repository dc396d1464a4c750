// Registration of the physics builtin table.
#pragma once

// Adds the 100 physics builtins in their table order.
void Physics_AddFunctions();
