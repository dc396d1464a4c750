// The frame's pending-instance lists.
#include "instances/run_pending.h"

RunPendingLists g_RunPending;

bool Run_RemovePendingInstance(std::vector<CInstance*>& list, CInstance* instance)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it != instance) continue;
        list.erase(it);
        return true;
    }
    return false;
}
