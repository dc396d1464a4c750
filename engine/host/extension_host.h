// What native extensions get from the host: the run flags, where a library is
// looked for, the temporary self of their start and end functions, the async
// callbacks of "RegisterCallbacks" functions and the runner-interface table.
#pragma once

#include <cstddef>

// Installs everything before the game data is read.
void ExtensionHost_Install();

// The runner-interface table handed to a library's initialiser: 100 pointer slots.
struct DVRunnerInterface {
    void* slots[100];
};
static_assert(sizeof(DVRunnerInterface) == 800);
const DVRunnerInterface& ExtensionHost_RunnerInterface();
