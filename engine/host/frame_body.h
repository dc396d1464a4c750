// What one frame does between the graphics frame's start and its presentation:
// input, the update stages, the draw and a collector step; and the pending
// room switch carried out after it.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "instances/run_pending.h"

class CInstance;

// The frame body's steps and update stages, in the order they run. The frame
// reports each one to an observer (tests record the order through it).
enum class RunStage : uint8_t {
    FrameHook,
    ResetRenderState,
    ApplyQueuedLoad,
    UpdateInput,
    // Run_Update
    PrepareInstances,
    ScrollLayers,
    BeginStep,
    NetworkPoll,
    TimeLines,
    TimeSources,
    Alarms,
    KeyboardEvents,
    JoystickEvents,
    MouseEvents,
    Step,
    Broadcasts,
    Motion,
    Boundaries,
    AsyncEvents,
    Collisions,
    EndStep,
    Particles,
    // after the update
    Draw,
    CollectGarbage,
    // room switch and game flow
    RoomEnd,
    RoomStartNew,
    RoomStartRevisit,
    InstanceCreate,
    GameStartEvent,
    RoomCreationCode,
    RoomStartEvent,
    GameEndEvent,
};
using RunStageObserver = void (*)(RunStage stage);
// Null removes the observer.
void Run_SetStageObserver(RunStageObserver observer);
// Reports a stage to the observer.
void Run_NoteStage(RunStage stage);

void Run_FrameBody();
void Run_Update();
void Run_Draw();
void Run_CollectGarbage();
void Run_ProcessPendingInstances();
// Carries out the pending room switch; true when the game ends.
bool Run_HandleRoomSwitch();

// Pieces for the rollback frame hook.
using RunFrameHook = void (*)(void* argument);
void Run_SetFrameHook(RunFrameHook hook, void* argument = nullptr);
void* Run_GetFrameHookArgument();
void Run_ResetRenderState();
void Run_UpdateInput();
inline void Run_UpdateOnly() { Run_Update(); }
inline bool Run_SwitchRoomOnly() { return Run_HandleRoomSwitch(); }
void Run_SetRollbackStarted(bool started);
bool Run_GetRollbackStarted();
void Run_SetDeferredDestroyBound(int64_t frame);
int64_t Run_GetDeferredDestroyBound();

// Rebuilds the room's instance order and empties the depth-changed set.
void Run_ResortPendingDepths();
// Empties the collision-update and layer-move lists.
void Run_ClearPendingLists();
