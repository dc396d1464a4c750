// The frame body: input, the update stages in their fixed order, the draw and
// the collector step; and the pending room switch after it.
#include "host/frame_body.h"

#include "audio/audio_engine.h"
#include "data/game_save.h"
#include "script/debugger_link.h"
#include "platform/profiler.h"
#include "graphics/graphics_assets.h"
#include "graphics/text_draw.h"
#include "host/dialogs.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamepad_backends.h"
#include "host/gamepad_devices.h"
#include "host/input.h"
#include "host/os_info.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "host/window_builtins.h"
#include "instances/events.h"
#include "instances/object_lists.h"
#include "instances/world.h"
#include "net/network.h"
#include "platform/window.h"
#include "render/display.h"
#include "render/effects.h"
#include "render/video_player.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/room_draw.h"
#include "script/error_box.h"
#include "script/gc.h"
#include "sequences/sequences.h"

namespace {

RunStageObserver g_observer = nullptr;
RunFrameHook g_frameHook = nullptr;
void* g_frameHookArgument = nullptr;
bool g_rollbackStarted = false;
int64_t g_deferredDestroyBound = 0;

inline void Note(RunStage stage)
{
    if (g_observer != nullptr) g_observer(stage);
}

inline bool SwitchPending() { return g_PendingRoomSwitch != -1; }

// The pending work after a stage; true when the update must stop for a room change.
inline bool AfterStage()
{
    Run_ProcessPendingInstances();
    return SwitchPending();
}

void StepEvent(int32_t subtype, RunStage stage)
{
    Note(stage);
    Sequence_CallEventHooks(g_CurrentRoom, EVENT_STEP, subtype);
    Event_DispatchStep(subtype);
}

} // namespace

void Run_SetStageObserver(RunStageObserver observer) { g_observer = observer; }
void Run_NoteStage(RunStage stage) { Note(stage); }

void Run_SetFrameHook(RunFrameHook hook, void* argument)
{
    g_frameHook = hook;
    g_frameHookArgument = argument;
}
void* Run_GetFrameHookArgument() { return g_frameHookArgument; }
void Run_SetRollbackStarted(bool started) { g_rollbackStarted = started; }
bool Run_GetRollbackStarted() { return g_rollbackStarted; }
void Run_SetDeferredDestroyBound(int64_t frame) { g_deferredDestroyBound = frame; }
int64_t Run_GetDeferredDestroyBound() { return g_deferredDestroyBound; }

void Run_ResetRenderState()
{
    Note(RunStage::ResetRenderState);
    DebugTiming_Begin(0xFFFF0000, "Garbage Collector");
    DebugTiming_End();
    RenderStateManager_ApplyAll();
}

void Run_UpdateInput()
{
    Note(RunStage::UpdateInput);
    DebugTiming_Begin(0xFF00FF00, "IO&Dravin");
    IO_Update();
    PauseEvent_Update();
    DebugTiming_End();
}

void Run_FrameBody()
{
    Error_ShowPendingFromThreads();
    if (g_frameHook != nullptr) {
        Note(RunStage::FrameHook);
        g_frameHook(g_frameHookArgument);
        return;
    }
    Run_ResetRenderState();
    Note(RunStage::ApplyQueuedLoad);
    Game_ApplyQueuedLoad();
    Run_UpdateInput();
    if (g_GameOptions.Flag(kOptPauseWhenInactive) && !Window_IsActive()) return;
    Run_Update();
    if (SwitchPending()) return;
    Run_Draw();
    Run_CollectGarbage();
}

void Run_Update()
{
    DebugTiming_Begin(0xFF0000FF, "Update");
    CRoom* room = g_CurrentRoom;
    bool anyTimeline = false, anyPath = false;
    Note(RunStage::PrepareInstances);
    if (room != nullptr) Instances_BeginFrame(room, &anyTimeline, &anyPath);
    Note(RunStage::ScrollLayers);
    if (room != nullptr) room->UpdateLayers(Timing_GetGameSpeed(&g_FrameClock));

    StepEvent(EVENT_STEP_BEGIN, RunStage::BeginStep);
    if (AfterStage()) return;
    Note(RunStage::NetworkPoll);
    Network_Poll();
    DialogAsync_Poll();
    if (AfterStage()) return;
    Note(RunStage::TimeLines);
    if (anyTimeline) TimeLine_StepInstances();
    if (AfterStage()) return;
    Note(RunStage::TimeSources);
    TimeSources_Update();
    if (AfterStage()) return;
    Note(RunStage::Alarms);
    Event_DispatchAlarms();
    if (AfterStage()) return;
    Note(RunStage::KeyboardEvents);
    IO_KeyboardEvents();
    if (AfterStage()) return;
    Note(RunStage::JoystickEvents);
    Joystick_DispatchEvents();
    if (AfterStage()) return;
    Note(RunStage::MouseEvents);
    IO_MouseEvents();
    if (AfterStage()) return;
    EffectsManager_Step();
    Sequences_Update();
    StepEvent(EVENT_STEP_NORMAL, RunStage::Step);
    if (AfterStage()) return;
    // Broadcasts lead straight into the motion stage.
    Note(RunStage::Broadcasts);
    Sequences_DispatchBroadcasts();
    Sequences_ClearBroadcasts();

    Note(RunStage::Motion);
    Profiler::Push(6, 1);
    if (room != nullptr) {
        if (room->physicsWorld != nullptr)
            PhysicsWorld_Step(room, int32_t(Timing_GetGameSpeed(&g_FrameClock)), anyPath);
        else
            Instances_ApplyMotion(room);
    }
    Profiler::Pop();
    if (AfterStage()) return;
    Note(RunStage::Boundaries);
    Event_DispatchBoundaries();
    if (AfterStage()) return;
    Note(RunStage::AsyncEvents);
    DeferredCalls_Drain();
    Async_DispatchEvents();
    if (AfterStage()) return;
    Note(RunStage::Collisions);
    if (room == nullptr || room->physicsWorld == nullptr) Collision_Pass();
    if (AfterStage()) return;
    StepEvent(EVENT_STEP_END, RunStage::EndStep);
    if (AfterStage()) return;
    Note(RunStage::Particles);
    ParticleSystem_UpdateAll();
    DebugTiming_End();
}

void Run_Draw()
{
    if (SwitchPending()) return;
    Note(RunStage::Draw);
    DebugTiming_Begin(0xFF00FFFF, "Draw");
    TextureLoadManager_Update();
    if (g_CurrentRoom != nullptr) g_CurrentRoom->RemoveDeadInstances(g_deferredDestroyBound);
    if (g_GameState.drawingEnabled) {
        Room_DrawFrame();
        Run_ProcessPendingInstances();
    }
    DebugTiming_End();
    Video_AdvanceFrame(g_FrameStats.deltaTime);
    Run_ProcessPendingInstances();
    ++g_GameState.framesDrawn;
}

void Run_CollectGarbage()
{
    if (SwitchPending()) return;
    Note(RunStage::CollectGarbage);
    DebugTiming_Begin(0xFFFF0000, "Garbage Collector");
    GC_Step(-1);
    DebugTiming_End();
}

void Run_ResortPendingDepths()
{
    // Taken out first: a re-layered instance may queue itself again.
    std::vector<CInstance*> changed(g_RunPending.depthChanged.begin(), g_RunPending.depthChanged.end());
    g_RunPending.depthChanged.clear();
    g_RunPending.depthChangeCount = 0;
    for (CInstance* instance : changed) Layer_OnInstanceDepthChanged(g_CurrentRoom, instance);
}

void Run_ClearPendingLists()
{
    for (CInstance* moved : g_RunPending.collisionUpdates) moved->movedQueued = false;
    g_RunPending.collisionUpdates.clear();
    g_RunPending.layerMoves.clear();
}

void Run_ProcessPendingInstances()
{
    RunPendingLists& p = g_RunPending;
    Profiler::Push(6, 2);
    Instances_ApplyPendingChanges(g_CurrentRoom);
    if (p.depthChangeCount != 0) Run_ResortPendingDepths();
    // Walked by index: work added during the walk is done in the same call.
    for (size_t i = 0; i < p.collisionUpdates.size(); ++i) {
        CInstance* moved = p.collisionUpdates[i];
        moved->movedQueued = false;
        if ((moved->instanceFlags & INSTANCE_BBOX_DIRTY) != 0) moved->ComputeBoundingBox(true);
    }
    p.collisionUpdates.clear();
    p.layerMoves.clear();
    for (size_t i = 0; i < p.particleLayerMoves.size(); ++i) ParticleSystem_MoveToDepth(p.particleLayerMoves[i]);
    p.particleLayerMoves.clear();
    Layer_RemoveQueuedElements(g_CurrentRoom);
    p.elementResorts.clear();
    Audio_SubTick();
    Profiler::Pop();
}

bool Run_HandleRoomSwitch()
{
    const int32_t code = g_PendingRoomSwitch;
    switch (code) {
    case -1: return false;
    case -100:
    case -400: g_Runner.running = false; return true;
    case -300:
        // No save queue yet: the request only clears input.
        g_PendingRoomSwitch = -1;
        IO_Clear();
        return false;
    case -200:
        Runner_EndGame();
        GR_Text_ResetState();
        Gamepad_PostSlotNotices();
        Debug_ArmBreakpoints();
        Game_Start(true);
        return false;
    default:
        // Only room indices remain; an unknown negative code is dropped rather than entered.
        if (code >= 0)
            Room_Goto(code);
        else
            g_PendingRoomSwitch = -1;
        return false;
    }
}
