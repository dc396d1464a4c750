// Game start, room changes (with persistent rooms and carried instances) and game end.
#include "host/room_switch.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "audio/audio_engine.h"
#include "script/debugger_link.h"
#include "platform/console.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/frame_body.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/input.h"
#include "host/startup.h"
#include "host/virtual_keys.h"
#include "script/event_context.h"
#include "instances/events.h"
#include "instances/object_lists.h"
#include "instances/world.h"
#include "net/extensions.h"
#include "net/network.h"
#include "render/draw_builtins.h"
#include "render/effects.h"
#include "rooms/classic_effects.h"
#include "rooms/layer_runtime.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/room_order.h"
#include "script/code.h"
#include "script/errors.h"
#include "script/object.h"
#include "script/gc.h"
#include "script/memory.h"

LiveRoomTable g_LiveRooms;
CarriedInstances g_Carried;

namespace {

constexpr uint32_t kNotCarriable = INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DEFERRED_DESTROY;

inline void RoomSwitchNote(RunStage stage) { Run_NoteStage(stage); }

void MakeCurrent(int32_t index, CRoom* room)
{
    g_CurrentRoomIndex = index;
    g_CurrentRoom = room;
    RoomInstanceList = room != nullptr ? &room->active : nullptr;
}

void RemoveDead()
{
    if (g_CurrentRoom != nullptr) g_CurrentRoom->RemoveDeadInstances(Run_GetDeferredDestroyBound());
}

void PendingWorkAndRemoveDead()
{
    Run_ProcessPendingInstances();
    RemoveDead();
}

// Placed-instance code is skipped once a change away from a non-persistent room
// was asked for, unless the instance goes along.
bool PlacedCodeMayRun(const CRoom* room, const CInstance* instance)
{
    if (g_PendingRoomSwitch == -1 || room->persistent) return true;
    return (instance->instanceFlags & (INSTANCE_PERSISTENT | INSTANCE_UI_LAYER)) != 0;
}

// Runs code with the event context given (none: left as it is), restoring the context afterwards.
void RunCodeIn(DVObjectBase* self, DVObjectBase* other, CCode* code, std::optional<EventContext> context)
{
    if (code == nullptr) return;
    const EventContext saved = g_EventContext;
    if (context) g_EventContext = *context;
    RValue result;
    Code_ExecuteOrReport(self, other, code, &result, 0);
    g_EventContext = saved;
}

// A room's creation code runs with a temporary struct as self and other.
void RunRoomCreationCode(CCode* code)
{
    if (code == nullptr) return;
    RValue scratch;
    RValue_InitObject(&scratch, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(&scratch);
    RunCodeIn(scratch.obj, scratch.obj, code, EventContext{EVENT_CONTEXT_ROOM_CREATION, -1, -1, 0});
    RValue_FreeIfOwned(&scratch);
}

} // namespace

void LiveRoomTable::SetLength(size_t length)
{
    for (size_t i = length; i < rooms.size(); ++i) {
        if (rooms[i] == g_CurrentRoom) MakeCurrent(-1, nullptr);
        delete rooms[i];
    }
    rooms.resize(length, nullptr);
}

// ---- Game life -----------------------------------------------------------------

bool Game_Prepare()
{
    Draw_ApplyConfiguredColour();
    Timing_SetGameSpeed(&g_FrameClock, g_GameHeader.gameSpeed);
    g_GameState.lives = -1;
    g_GameState.score = 0;
    g_GameState.framesDrawn = 0;
    g_GameState.transitionKind = 0;
    g_GameState.cursorSprite = -1;
    return true;
}

bool Game_Start(bool restart)
{
    tagIConsole* out = g_OutputConsole;
    EffectsManager_Init();
    out->Output("Done g_EffectsManager.Init()\n");
    RenderState_ResetAll();
    out->Output("Done RenderStateManager\n");
    ObjectLists_Build();
    out->Output("Done ObjectLists\n");
    if (!Extension_Initialize()) return false;
    out->Output("Done Extension_Initialize\n");
    if (restart) UILayers_Reset();
    if (restart) ParticleSystem_DestroyAll();
    g_LiveRooms.SetLength(size_t(Room_GetCount()));

    if (g_Carried.count > 0) {
        out->Output("Doing Persistent Instances\n");
        for (int32_t i = 0; i < g_Carried.count; ++i) {
            CInstance*& instance = g_Carried.instances[size_t(i)];
            if (instance == nullptr) continue;
            // A restart keeps the instances on UI layers.
            if (restart && (instance->instanceFlags & INSTANCE_UI_LAYER) != 0) continue;
            delete instance;
            instance = nullptr;
        }
        out->Output("Done Persistent Instances\n");
    }
    if (!restart) Run_FreeCarriedInstances();

    if (!Debugger_WaitRequested) {
        int32_t room = g_PendingRoomSwitch;
        if (room == -400 || room == -100) {
            g_MainConsole->Output("Game ended before loading first room\n");
            g_Runner.running = false;
            return true;
        }
        if (room == -200 || room == -1) room = RoomOrder_GetFirst();
        if (room >= 0) {
            out->Output("About to startroom\n");
            Room_Start(room, true);
            if (g_PendingRoomSwitch >= 0) Room_Goto(g_PendingRoomSwitch);
        }
    }
    MemoryManager::GetStats(nullptr, nullptr, false);
    return true;
}

void Runner_EndGame()
{
    try {
        UILayers_DetachAll();
        Room_End(true);
        g_LiveRooms.SetLength(0);
        MakeCurrent(-1, nullptr);
        if (!Extension_Finalize()) return;
        Audio_SoundStopAll();
        Draw_ApplyConfiguredColour();
        RenderState_ResetAll();
        Collision_ClearTrees();
        EffectsManager_Clear();
        TimeSources_ResetThird();
        GC_Step(4);
    } catch (DVKRSException& exception) {
        Exception_HandleUnhandled(exception);
    }
}

// ---- Rooms -------------------------------------------------------------------------

void Room_Goto(int32_t index)
{
    if (g_GameHeader.debugOff == 0) {
        const char* from = Room_GetName(g_CurrentRoomIndex);
        const char* to = Room_GetName(index);
        Debug_AddEventMessage(2, "Room switch from %s to %s", from ? from : "", to ? to : "");
    }
    Room_End(false);
    Room_Start(index, false);
}

void Room_End(bool gameEnd)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    RoomSwitchNote(RunStage::RoomEnd);
    CameraManager_DropUnkept(room);
    PendingWorkAndRemoveDead();
    const int32_t pending = g_PendingRoomSwitch;
    g_PendingRoomSwitch = -1;

    EffectsManager_CallHook("room_end");
    Perform_Event_All(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    PendingWorkAndRemoveDead();
    if (gameEnd) {
        RoomSwitchNote(RunStage::GameEndEvent);
        Perform_Event_All(EVENT_OTHER, EVENT_OTHER_GAME_END);
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext)
            if ((i->instanceFlags & INSTANCE_PERSISTENT) != 0) Perform_Event(i, i, EVENT_CLEAN_UP, 0);
        PendingWorkAndRemoveDead();
    }

    g_PendingRoomSwitch = pending;
    Particles_RoomEnd();
    Layer_DropScriptInstance();
    VirtualKeys_ReleaseAll();
    Run_ResortPendingDepths();
    Run_CollectCarriedInstances(true);
    InstanceCounts_Invalidate();

    if (room->persistent) {
        Layer_DetachUILayers(room);
        Room_ReleaseLayerRuntime(room);
        // The live copy keeps its instances for the next visit; they leave the
        // object lists and the id map meanwhile (not the room's own lists).
        MakeCurrent(-1, nullptr);
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
            if ((i->instanceFlags & (kNotCarriable | INSTANCE_PERSISTENT | INSTANCE_UI_LAYER)) != 0) continue;
            Instance_Unregister(i);
            if (i->object != nullptr) CObjectDef::RemoveInstance(i->object, i);
        }
        Room_ReleaseBackgrounds(room);
        Collision_ClearTrees();
    } else {
        Room_ReleaseLayerRuntime(room);
        Room_ReleaseBackgrounds(room);
        const int32_t index = g_CurrentRoomIndex;
        MakeCurrent(-1, nullptr);
        delete room;
        if (index >= 0 && size_t(index) < g_LiveRooms.rooms.size()) g_LiveRooms.rooms[size_t(index)] = nullptr;
    }
    g_RunPending.depthChanged.clear();
}

void Room_Start(int32_t index, bool gameStart)
{
    g_PendingRoomSwitch = -1;
    if (gameStart) IO_Clear();
    Effect_ClearGlobal();
    if (size_t(index) >= g_LiveRooms.rooms.size()) g_LiveRooms.SetLength(size_t(index) + 1);

    CRoom* room = g_LiveRooms.rooms[size_t(index)];
    const bool revisit = room != nullptr;
    if (revisit) {
        RoomSwitchNote(RunStage::RoomStartRevisit);
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
            if (i->object != nullptr) i->object->AddInstance(i);
            i->RebuildPhysicsBody(room);
            Instance_Register(i);
            i->instanceFlags &= ~INSTANCE_NOT_PLACED;
        }
        for (CInstance* i = room->deactivated.first; i != nullptr; i = i->roomNext) {
            i->RebuildPhysicsBody(room);
            i->instanceFlags &= ~INSTANCE_NOT_PLACED;
        }
    } else {
        RoomSwitchNote(RunStage::RoomStartNew);
        room = new CRoom();
        g_LiveRooms.rooms[size_t(index)] = room;
        room->CopyFromDefinition(Room_Data(index), true);
    }
    MakeCurrent(index, room);

    Collision_RebuildTrees(false);
    CameraManager_RoomStart();
    Particles_RoomStart();
    Room_FitWindowToViews();
    Layer_AdoptPendingLayers(room);
    UILayers_Attach(room);
    Run_PlaceCarriedInstances();
    Layer_FinishRoomSetup(room);
    Room_BuildLayerRuntime(room);

    if (!revisit) {
        for (int32_t id : room->placedIds) {
            CInstance* instance = Instance_FindById(id);
            if (instance == nullptr) continue;
            if ((instance->instanceFlags & INSTANCE_CARRIED) != 0) {
                instance->instanceFlags &= ~INSTANCE_CARRIED;
                continue;
            }
            if ((instance->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) != 0) continue;
            RoomSwitchNote(RunStage::InstanceCreate);
            Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
            if (PlacedCodeMayRun(room, instance))
                RunCodeIn(instance, instance, instance->preCreationCode,
                          EventContext{EVENT_PRE_CREATE, 0, instance->objectIndex, g_EventContext.actionNumber});
            instance->instanceFlags |= INSTANCE_ACTIVE;
            Perform_Event(instance, instance, EVENT_CREATE, 0);
            if (PlacedCodeMayRun(room, instance)) RunCodeIn(instance, instance, instance->creationCode, std::nullopt);
        }
        room->placedIds.clear();
    }
    PendingWorkAndRemoveDead();
    g_Carried.count = 0;

    if (gameStart) {
        RoomSwitchNote(RunStage::GameStartEvent);
        Perform_Event_All(EVENT_OTHER, EVENT_OTHER_GAME_START);
        PendingWorkAndRemoveDead();
    }
    if (!revisit && room->creationCode >= 0) {
        RoomSwitchNote(RunStage::RoomCreationCode);
        RunRoomCreationCode(Code_GetByIndex(room->creationCode));
    }
    RoomSwitchNote(RunStage::RoomStartEvent);
    Perform_Event_All(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    EffectsManager_CallHook("room_start");
    PendingWorkAndRemoveDead();
    room->started = true;
}

// ---- Carried instances ---------------------------------------------------------

void Run_CarryInstance(CInstance* instance, const char* layerName)
{
    CarriedInstances& c = g_Carried;
    if (size_t(c.count) >= c.instances.size()) {
        c.instances.resize(size_t(c.count) + 5, nullptr);
        c.layerNames.resize(size_t(c.count) + 5, nullptr);
    }
    c.instances[size_t(c.count)] = instance;
    c.layerNames[size_t(c.count)] = layerName != nullptr ? strdup(layerName) : nullptr;
    ++c.count;
}

void Run_CollectCarriedInstances(bool takePersistent)
{
    CRoom* room = g_CurrentRoom;
    Run_FreeCarriedInstances();
    g_Carried.instances.resize(10, nullptr);
    g_Carried.layerNames.resize(10, nullptr);
    if (room == nullptr) return;
    for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext) {
        const uint32_t f = i->instanceFlags;
        const bool ui = (f & INSTANCE_UI_LAYER) != 0;
        const bool persistent = takePersistent && (f & INSTANCE_PERSISTENT) != 0 && (f & kNotCarriable) == 0;
        if (ui || persistent) Run_CarryInstance(i, nullptr);
    }
    for (CInstance* i = room->deactivated.first; i != nullptr; i = i->roomNext)
        if ((i->instanceFlags & INSTANCE_UI_LAYER) != 0) Run_CarryInstance(i, nullptr);
    // Carried instances leave the room's lists whether or not it stays alive.
    for (int32_t k = 0; k < g_Carried.count; ++k) room->UnlinkInstance(g_Carried.instances[size_t(k)]);
    PendingWorkAndRemoveDead();
}

void Run_PlaceCarriedInstances()
{
    CRoom* room = g_CurrentRoom;
    CarriedInstances& c = g_Carried;
    for (int32_t k = 0; k < c.count && room != nullptr; ++k) {
        CInstance* instance = c.instances[size_t(k)];
        if (instance == nullptr) continue;
        // A persistent room's live copy may still hold an instance of that id:
        // it takes the carried state instead of a second copy being added.
        CInstance* same = nullptr;
        for (CInstance* i = room->active.first; i != nullptr; i = i->roomNext)
            if (i->id == instance->id && i != instance) same = i;
        if (same != nullptr) {
            room->UnlinkInstance(same);
            delete same;
        }
        RoomInstanceListState& list =
            (instance->instanceFlags & INSTANCE_DEACTIVATED) != 0 ? room->deactivated : room->active;
        RoomInstanceList_Append(&list, instance);
        instance->RebuildPhysicsBody(room);
        Instance_Register(instance);
        // Instances on UI layers keep their layer: it came along on the pending list.
        const uint32_t off = (instance->instanceFlags & INSTANCE_UI_LAYER) != 0
                                 ? INSTANCE_NOT_PLACED
                                 : INSTANCE_NOT_PLACED | INSTANCE_MANAGED_LAYER;
        instance->instanceFlags &= ~off;
        instance->instanceFlags |= INSTANCE_CARRIED | INSTANCE_BBOX_DIRTY;
    }
    Run_FreeCarriedInstances();
}

void Run_FreeCarriedInstances()
{
    for (int32_t k = 0; k < g_Carried.count; ++k) std::free(const_cast<char*>(g_Carried.layerNames[size_t(k)]));
    g_Carried.instances.clear();
    g_Carried.layerNames.clear();
    g_Carried.count = 0;
}
