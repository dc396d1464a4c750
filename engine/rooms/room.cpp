#include "rooms/room.h"

#include <cstdio>

#include "script/chunk_reader.h"
#include "platform/console.h"
#include "script/runner_state.h"
#include "script/game_header.h"
#include "script/game_state.h"
#include "instances/camera.h"
#include "instances/collision_tree.h"
#include "instances/events.h"
#include "instances/instance_create.h"
#include "instances/instance_ids.h"
#include "instances/physics.h"
#include "graphics/sprites.h"
#include "instances/world.h"
#include "rooms/layers.h"
#include "rooms/room_chunk.h"
#include "rooms/room_layer_data.h"
#include "rooms/room_order.h"
#include "rooms/target_room.h"
#include "script/code.h"
#include "script/errors.h"

int32_t g_CurrentRoomIndex = -1;
CRoom* g_CurrentRoom = nullptr;

namespace {
bool g_FirstRoomEntered = false;

// Registered here, in the file every build links, so the reader is never dropped.
const ChunkReaderRegistrar g_roomChunk(ChunkTag("ROOM"), ChunkPass::Second, Room_LoadChunk);
} // namespace
std::vector<RoomDefinition> g_RoomDefinitions;

const RoomDefinition* Room_Data(int32_t index)
{
    if (index < 0 || size_t(index) >= g_RoomDefinitions.size()) return nullptr;
    const RoomDefinition& room = g_RoomDefinitions[size_t(index)];
    return room.present ? &room : nullptr;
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
        if (g_RoomDefinitions[i].present && g_RoomDefinitions[i].name == name) return int32_t(i);
    return -1;
}

bool Room_Exists(int32_t index) { return Room_Data(index) != nullptr; }

void Room_ListIds(std::vector<int32_t>& out)
{
    for (size_t i = 0; i < g_RoomDefinitions.size(); ++i)
        if (g_RoomDefinitions[i].present) out.push_back(int32_t(i));
}

int32_t Room_IndexOf(const RoomDefinition* definition)
{
    if (definition == nullptr || g_RoomDefinitions.empty()) return -1;
    const RoomDefinition* first = g_RoomDefinitions.data();
    if (definition < first || definition >= first + g_RoomDefinitions.size()) return -1;
    return int32_t(definition - first);
}

void RoomTable_Free()
{
    Room_FreeStoredLayers();
    g_RoomDefinitions.clear();
    g_FirstRoomEntered = false;
}

bool Room_FirstRoomEntered() { return g_FirstRoomEntered; }

namespace {

std::string NewRoomName(size_t index) { return "__newroom" + std::to_string(index); }

} // namespace

int32_t Room_Add()
{
    RoomDefinition room;
    room.name = NewRoomName(g_RoomDefinitions.size());
    g_RoomDefinitions.push_back(std::move(room));
    return int32_t(g_RoomDefinitions.size() - 1);
}

int32_t Room_Duplicate(int32_t index)
{
    const RoomDefinition* source = Room_Data(index);
    if (source == nullptr) return -1;
    RoomDefinition copy = *source;
    copy.name = NewRoomName(g_RoomDefinitions.size());
    // The copy's views get cameras of their own, which room end must not free as view clones.
    for (RoomDefinition::View& view : copy.views) {
        if (view.cameraId < 0) continue;
        CCamera* camera = g_CameraManager.CloneCamera(view.cameraId);
        if (camera != nullptr) camera->roomViewClone = false;
        view.cameraId = camera != nullptr ? camera->id : -1;
    }
    g_RoomDefinitions.push_back(std::move(copy));
    const int32_t added = int32_t(g_RoomDefinitions.size() - 1);
    Room_CopyLayersFromDefinition(Room_StoredLayers(added), Room_StoredLayers(index));
    return added;
}

bool Room_Assign(int32_t index, int32_t source)
{
    if (Room_Data(index) == nullptr || Room_Data(source) == nullptr) return false;
    if (index == source) return true;
    RoomDefinition& room = g_RoomDefinitions[size_t(index)];
    std::string name = std::move(room.name);
    room = g_RoomDefinitions[size_t(source)];
    room.name = std::move(name);
    Room_CopyLayersFromDefinition(Room_StoredLayers(index), Room_StoredLayers(source));
    return true;
}

int32_t Room_AddPlacedInstance(int32_t index, float x, float y, int32_t objectIndex)
{
    if (Room_Data(index) == nullptr) return -1;
    RoomDefinition& room = g_RoomDefinitions[size_t(index)];
    RoomDefinition::Placed placed;
    placed.x = int32_t(x), placed.y = int32_t(y);
    placed.objectIndex = objectIndex;
    placed.id = ++Instance_NextId;
    room.placed.push_back(placed);
    // Before the game starts the first room runs creation in its own order list.
    if (!g_FirstRoomEntered && index == RoomOrder_GetFirst()) room.placedIds.push_back(placed.id);
    return placed.id;
}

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
        // Also once an earlier fatal error has silenced the report.
        g_PendingRoomSwitch = -400;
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

void CRoom::CopyFromDefinition(const RoomDefinition* definition, bool createInstances)
{
    if (definition == nullptr) return;
    CollisionTreeMode = false; // a query against all instances holds for one room
    name = definition->name;
    caption = definition->caption;
    width = definition->width;
    height = definition->height;
    speed = definition->speed;
    persistent = definition->persistent;
    creationCode = definition->creationCode;
    viewsEnabled = definition->viewsEnabled;
    clearViewBackground = definition->clearViewBackground;
    clearDisplayBuffer = definition->clearDisplayBuffer;
    physicsEnabled = definition->physicsEnabled;
    gravityX = definition->gravityX, gravityY = definition->gravityY;
    pixelsToMetres = definition->pixelsToMetres;
    delete physicsWorld;
    physicsWorld = nullptr;
    if (physicsEnabled) {
        physicsWorld = new CPhysicsWorld(pixelsToMetres, int32_t(g_GameHeader.gameSpeed));
        physicsWorld->SetGravity(float(gravityX), float(gravityY));
    }
    for (int32_t v = 0; v < ROOM_VIEW_COUNT; ++v) {
        const RoomDefinition::View& from = definition->views[v];
        CView& to = views[v];
        to.visible = from.visible;
        to.viewX = from.viewX, to.viewY = from.viewY, to.viewWidth = from.viewWidth, to.viewHeight = from.viewHeight;
        to.portX = from.portX, to.portY = from.portY, to.portWidth = from.portWidth, to.portHeight = from.portHeight;
        to.angle = 0;
        to.borderH = from.borderH, to.borderV = from.borderV;
        to.speedH = from.speedH, to.speedV = from.speedV;
        to.followedObject = from.followedObject;
        // A live room's view shows a clone of the definition's camera.
        const CCamera* clone = from.cameraId >= 0 ? g_CameraManager.CloneCamera(from.cameraId) : nullptr;
        to.cameraId = clone != nullptr ? clone->id : -1;
    }

    Room_CopyLayersFromDefinition(this, Room_StoredLayers(Room_IndexOf(definition)));

    // The first room keeps the order its creation-order list gives until it was entered once.
    const bool firstEntry = !g_FirstRoomEntered && Room_Data(RoomOrder_GetFirst()) == definition;
    placedIds = firstEntry ? definition->placedIds : std::vector<int32_t>{};
    if (createInstances) {
        for (const RoomDefinition::Placed& p : definition->placed) {
            if (p.objectIndex < 0 || Instance_FindById(p.id) != nullptr) continue;
            auto* instance = new CInstance(float(p.x), float(p.y), p.id, p.objectIndex, true);
            instance->creationCode = Code_GetByIndex(p.creationCode);
            instance->preCreationCode = Code_GetByIndex(p.preCreationCode);
            instance->imageXScale = p.xScale, instance->imageYScale = p.yScale;
            instance->imageSpeed = p.imageSpeed;
            instance->imageIndex = float(p.imageIndex);
            instance->imageBlend = p.colour & 0xFFFFFFu;
            instance->imageAlpha = float(p.colour >> 24) / 255.0f;
            instance->imageAngle = p.angle;
            instance->CreatePhysicsBody(this);
            // Onto the layer whose element names it (none: placed by depth at room start).
            Layer_AddInstance(this, Layer_FindById(this, Layer_GetInstanceLayerId(this, p.id)), instance, 0);
            RoomInstanceList_Append(&active, instance);
            Instance_Register(instance);
            if (!firstEntry) placedIds.push_back(p.id);
        }
    }
    if (firstEntry) g_FirstRoomEntered = true;
}

namespace {

void Unlink(RoomInstanceListState& list, CInstance* instance) { RoomInstanceList_Remove(&list, instance); }

// Deletes the doomed instances of the list; with a room they first leave its layers
// (an emptied dynamic layer goes with them), so no element keeps a freed instance.
void DeleteWhere(RoomInstanceListState& list, bool (*doomed)(const CInstance*), CRoom* layersOf = nullptr)
{
    for (CInstance* i = list.first; i != nullptr;) {
        CInstance* next = i->roomNext;
        if (doomed(i)) {
            if (layersOf != nullptr) Layer_RemoveInstance(layersOf, i);
            Unlink(list, i);
            delete i;
        }
        i = next;
    }
}

// Clean Up for each instance of the list that has none of the flags.
void CleanUpWhereNone(RoomInstanceListState& list, uint32_t flags)
{
    for (CInstance* i = list.first; i != nullptr; i = i->roomNext) {
        if ((i->instanceFlags & flags) != 0) continue;
        i->instanceFlags |= INSTANCE_DESTROYING;
        Perform_Event(i, i, EVENT_CLEAN_UP, 0);
    }
}

} // namespace

void CRoom::Clear()
{
    // The instances that end with the room clean up, with the room current meanwhile.
    if (active.first != nullptr || deactivated.first != nullptr) {
        CRoom* const previous = g_CurrentRoom;
        RoomInstanceListState* const previousList = RoomInstanceList;
        g_CurrentRoom = this;
        RoomInstanceList = &active;
        CleanUpWhereNone(active, INSTANCE_UI_LAYER | INSTANCE_PERSISTENT | INSTANCE_DEACTIVATED | INSTANCE_MARKED);
        CleanUpWhereNone(deactivated, INSTANCE_UI_LAYER | INSTANCE_PERSISTENT | INSTANCE_MARKED);
        g_CurrentRoom = previous == this ? nullptr : previous;
        RoomInstanceList = previousList;
    }
    if (RoomInstanceList == &active) RoomInstanceList = nullptr;
    Room_ClearLayers(this);
    CollisionTreeMode = false;
    auto all = [](const CInstance*) { return true; };
    DeleteWhere(active, all);
    DeleteWhere(deactivated, all);
    placedIds.clear();
    delete physicsWorld;
    physicsWorld = nullptr;
}

void CRoom::RemoveDeadInstances(int64_t)
{
    // Many removals at once: rebuilding the trees costs less than removing each entry.
    const bool rebuild = Instance_PendingRemovalCount() > 250;
    Instance_ResetPendingRemovalCount();
    if (rebuild) Collision_DestroyTrees();
    auto dead = [](const CInstance* i) { return (i->instanceFlags & INSTANCE_MARKED) != 0; };
    DeleteWhere(active, dead, this);
    DeleteWhere(deactivated, dead, this);
    if (rebuild) Collision_RebuildTrees(false);
}

namespace {

// Into [0, frames) by one step either way (nothing without frames).
float WrapOnce(float index, int32_t frames)
{
    if (frames <= 0) return index;
    if (index >= float(frames)) return index - float(frames);
    if (index < 0) return index + float(frames);
    return index;
}

void AdvanceBackground(LayerBackgroundData* s, double gameSpeed)
{
    if (s == nullptr) return;
    if (s->speedType == 1)
        s->imageIndex += s->imageSpeed;
    else if (gameSpeed != 0)
        s->imageIndex += float(s->imageSpeed / gameSpeed);
    else
        return;
    s->imageIndex = WrapOnce(s->imageIndex, Sprite_GetFrameCount(s->spriteIndex));
}

void AdvanceSprite(CLayerSpriteElement* e, double gameSpeed)
{
    const CSprite* sprite = Sprite_Data(e->sprite_index);
    if (sprite == nullptr) return;
    const double per = sprite->playbackSpeedType == 1 ? 1.0 : gameSpeed;
    if (per == 0) return;
    e->image_index += float(sprite->playbackSpeed / per * e->image_speed);
    e->image_index = WrapOnce(e->image_index, sprite->frameCount);
}

} // namespace

void CRoom::UpdateLayers(double gameSpeed)
{
    for (CLayer* layer = firstLayer; layer != nullptr; layer = layer->next) {
        layer->xoffset += layer->hspeed;
        layer->yoffset += layer->vspeed;
        for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) {
            if ((e->typeWord & LAYER_ELEMENT_QUEUED) != 0) continue;
            if (e->Kind() == LAYER_ELEMENT_BACKGROUND) {
                AdvanceBackground(static_cast<CLayerBackgroundElement*>(e)->settings, gameSpeed);
            } else if (e->Kind() == LAYER_ELEMENT_SPRITE) {
                AdvanceSprite(static_cast<CLayerSpriteElement*>(e), gameSpeed);
            } else if (e->Kind() == LAYER_ELEMENT_INSTANCE && layer->kind == LAYER_KIND_ROOM) {
                // Deactivated instances close a room layer's list: nothing follows them.
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                if (i != nullptr && (i->instanceFlags & INSTANCE_DEACTIVATED) != 0) break;
            }
        }
    }
}

void CRoom::SortInstanceLists() { Instances_UpdateActiveLists(&active, &deactivated, this); }

void CRoom::UnlinkInstance(CInstance* instance)
{
    Unlink(active, instance);
    Unlink(deactivated, instance);
}
