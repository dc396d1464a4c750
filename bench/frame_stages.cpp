// One frame's Begin Step, Step and End Step over 1,000 instances whose
// events are empty, dispatched from the per-event object lists.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/game_end.h"
#include "host/room_switch.h"
#include "instances/event_code.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_lists.h"
#include "rooms/room.h"
#include "script/code.h"
#include "script/function_registry.h"
#include "script/object_table.h"

namespace {

void EmptyEvent(CInstance*, CInstance*) {}

void BM_StepStagesOverInstances(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    if (g_ObjectTable != nullptr) ObjectTable_Free();
    ObjectTable_Create();
    auto* object = new CObjectDef(0);
    ObjectTable_Insert(g_ObjectTable, 0, object);
    CompiledFunctionEntry entry{"krs_Object_bench", reinterpret_cast<void*>(&EmptyEvent), nullptr};
    std::vector<std::unique_ptr<CCode>> codes;
    for (int32_t subtype : {EVENT_STEP_NORMAL, EVENT_STEP_BEGIN, EVENT_STEP_END}) {
        auto* code = new CCode();
        code->function = &entry;
        codes.emplace_back(code);
        auto* event = new CEvent();
        event->code = code;
        object->DefineEvent(EVENT_STEP, subtype, event);
    }
    ObjectLists_Build();

    auto* room = new CRoom();
    g_CurrentRoom = room;
    RoomInstanceList = &room->active;
    g_PendingRoomSwitch = -1;
    for (int32_t i = 0; i < count; ++i) {
        auto* instance = new CInstance(float(i), 0, 100001 + i, 0, true);
        RoomInstanceList_Append(&room->active, instance);
        Instance_Register(instance);
    }

    for (auto _ : state) {
        Event_DispatchStep(EVENT_STEP_BEGIN);
        Event_DispatchStep(EVENT_STEP_NORMAL);
        Event_DispatchStep(EVENT_STEP_END);
    }
    state.SetItemsProcessed(state.iterations() * count * 3);

    g_CurrentRoom = nullptr;
    RoomInstanceList = nullptr;
    delete room;
    ObjectLists_Free();
    ObjectTable_Free();
}
BENCHMARK(BM_StepStagesOverInstances)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
