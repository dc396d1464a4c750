#include "rooms/room.h"

#include <cstdio>

#include "host/console.h"
#include "host/game_end.h"
#include "host/startup.h"
#include "instances/camera.h"
#include "instances/physics.h"
#include "rooms/layers.h"
#include "script/errors.h"

int32_t g_CurrentRoomIndex = -1;
std::vector<RoomDefinition> g_RoomDefinitions;

const RoomDefinition* Room_Data(int32_t index)
{
    return index >= 0 && size_t(index) < g_RoomDefinitions.size() ? &g_RoomDefinitions[size_t(index)] : nullptr;
}

int32_t Room_GetCount() { return int32_t(g_RoomDefinitions.size()); }

const char* Room_GetName(int32_t index)
{
    const RoomDefinition* room = Room_Data(index);
    return room != nullptr ? room->name.c_str() : nullptr;
}

int32_t Room_FindByName(const char* name)
{
    for (size_t i = 0; i < g_RoomDefinitions.size(); ++i)
        if (g_RoomDefinitions[i].name == name) return int32_t(i);
    return -1;
}

bool Room_Exists(int32_t index) { return Room_Data(index) != nullptr; }

void Room_ListIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_RoomDefinitions.size(); ++i) out.push_back(int32_t(i));
}

void RoomTable_Free() { g_RoomDefinitions.clear(); }

void Room_RequestGoto(int32_t index)
{
    if (g_PendingRoomSwitch == -100 || g_PendingRoomSwitch == -400) {
        g_MainConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    g_GameState.transitionKind = 0;
    if (Room_Data(index) == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "Unexisting room number: %d", index);
        Error_Report(text, true, true);
        return;
    }
    g_PendingRoomSwitch = index;
}

CRoom::~CRoom()
{
    Clear();
    while (firstLayer != nullptr) {
        CLayer* next = firstLayer->next;
        delete firstLayer;
        firstLayer = next;
    }
}

void CRoom::CopyFromDefinition(const RoomDefinition* definition, bool)
{
    if (definition == nullptr) return;
    name = definition->name;
    width = definition->width;
    height = definition->height;
    persistent = definition->persistent;
    creationCode = definition->creationCode;
    placedIds = definition->placedIds;
    viewsEnabled = definition->viewsEnabled;
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        const RoomDefinition::View& from = definition->views[v];
        CView& to = views[v];
        to.visible = from.visible;
        to.portX = from.portX, to.portY = from.portY, to.portWidth = from.portWidth, to.portHeight = from.portHeight;
        // A live room's view shows a clone of the definition's camera.
        const CCamera* clone = from.cameraId >= 0 ? g_CameraManager.CloneCamera(from.cameraId) : nullptr;
        to.cameraId = clone != nullptr ? clone->id : -1;
    }
}

namespace {

void Unlink(RoomInstanceListState& list, CInstance* instance) { RoomInstanceList_Remove(&list, instance); }

void DeleteWhere(RoomInstanceListState& list, bool (*doomed)(const CInstance*))
{
    for (CInstance* i = list.first; i != nullptr;) {
        CInstance* next = i->roomNext;
        if (doomed(i)) {
            Unlink(list, i);
            delete i;
        }
        i = next;
    }
}

} // namespace

void CRoom::Clear()
{
    if (RoomInstanceList == &active) RoomInstanceList = nullptr;
    Room_ClearLayers(this);
    auto all = [](const CInstance*) { return true; };
    DeleteWhere(active, all);
    DeleteWhere(deactivated, all);
    placedIds.clear();
    delete physicsWorld;
    physicsWorld = nullptr;
}

void CRoom::RemoveDeadInstances(int64_t)
{
    auto dead = [](const CInstance* i) { return (i->instanceFlags & INSTANCE_MARKED) != 0; };
    DeleteWhere(active, dead);
    DeleteWhere(deactivated, dead);
}

void CRoom::ScrollLayers() {}

void CRoom::UnlinkInstance(CInstance* instance)
{
    Unlink(active, instance);
    Unlink(deactivated, instance);
}
