// A small world for instance tests: a current room, an object table of heap
// definitions, events whose code is a native function, and instances made the
// way the room makes them. Everything is torn down with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/game_end.h"
#include "host/room_switch.h"
#include "instances/event_code.h"
#include "script/event_context.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/world.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/code.h"
#include "script/function_registry.h"
#include "script/object_table.h"
#include "support/script_runtime.h"

class InstanceWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        if (g_ObjectTable != nullptr) ObjectTable_Free();
        ObjectTable_Create();
        room = new CRoom();
        g_CurrentRoom = room;
        RoomInstanceList = &room->active;
        g_PendingRoomSwitch = -1;
        CollisionTreeMode = false; // a query of an eventless object turns it on for good
    }
    void TearDown() override
    {
        PendingInstanceLists.changed.clear();
        PendingInstanceLists.activation.clear();
        PendingInstanceLists.created.clear();
        g_CurrentRoom = nullptr;
        RoomInstanceList = nullptr;
        delete room;
        Layer_AdoptPendingLayers(nullptr); // the UI layers the room's end parked
        ObjectTable_Free();
        g_PendingRoomSwitch = -1;
        g_EventContext = EventContext{};
    }

    // A definition in the table; the parent (when any) must exist already.
    CObjectDef* Object(int32_t index, int32_t parentIndex = -1)
    {
        auto* d = new CObjectDef(index);
        d->parentIndex = parentIndex;
        d->parent = Object_FindByIndex(parentIndex);
        if (d->parent != nullptr) d->parent->children.push_back(d);
        ObjectTable_Insert(g_ObjectTable, index, d);
        return d;
    }
    // An event of the object whose code calls fn(self, other).
    CEvent* On(CObjectDef* object, int32_t type, int32_t subtype, ObjectEventFunction fn)
    {
        auto* entry = new CompiledFunctionEntry{"krs_Object_test", reinterpret_cast<void*>(fn), nullptr};
        entries.emplace_back(entry);
        auto* code = new CCode();
        code->function = entry;
        codes.emplace_back(code);
        auto* event = new CEvent();
        event->code = code;
        object->DefineEvent(type, subtype, event);
        return event;
    }
    // An instance of the object in the room's active list and the id map.
    CInstance* Spawn(int32_t objectIndex, float x = 0, float y = 0)
    {
        auto* i = new CInstance(x, y, nextId++, objectIndex, true);
        RoomInstanceList_Append(&room->active, i);
        Instance_Register(i);
        return i;
    }

    // Puts the instance on a new UI layer of the room (a GUI-pass one when asked), as the layer
    // code places instances: the layer's kind gives it its UI-layer flags.
    void PutOnUiLayer(CInstance* i, bool gui = false)
    {
        CLayer* layer = Layer_Create(room, -1000, "ui", gui ? LAYER_KIND_UI_GUI : LAYER_KIND_UI_VIEW);
        Layer_AddInstance(room, layer, i, 0);
    }

    CRoom* room = nullptr;
    int32_t nextId = 100001;
    std::vector<std::unique_ptr<CompiledFunctionEntry>> entries;
    std::vector<std::unique_ptr<CCode>> codes;
};
