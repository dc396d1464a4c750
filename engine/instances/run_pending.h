// The frame's pending-instance work: the lists the instances fill during the frame and the
// host's frame body carries out.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;

// The pending-instance work of the frame.
struct RunPendingLists {
    int32_t depthChangeCount = 0;
    std::unordered_set<CInstance*> depthChanged;
    std::vector<CInstance*> collisionUpdates; // each carries the queued flag
    std::vector<CInstance*> layerMoves;
    std::vector<int32_t> particleLayerMoves; // particle-system indices
    std::vector<void*> elementResorts;       // layer elements; queued flag on each
};
extern RunPendingLists g_RunPending;

// Removes the instance from the list, keeping the others' order; true when it was there.
bool Run_RemovePendingInstance(std::vector<CInstance*>& list, CInstance* instance);
