// The room builtins: rooms made, copied and changed at run time through the
// stored room table.
#pragma once

void Room_AddFunctions();
