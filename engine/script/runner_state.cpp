// The run's switches, its pending room switch and the rollback state, held for every area.
#include "script/runner_state.h"

#include "script/rollback_state.h"

RunnerOptions g_RunnerOptions;
int32_t g_PendingRoomSwitch = -1;
RollbackStateRecord g_RollbackState;
