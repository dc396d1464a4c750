#include "rooms/room_save.h"

#include <cstdint>
#include <string>

#include "data/game_save.h"
#include "instances/instance.h"
#include "instances/instance_save.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_layer_data.h"

namespace {

// The smallest instance record: its fixed run of numbers.
constexpr int32_t kMinInstanceBytes = 100;
// The smallest saved layer: sixteen numbers and an empty name.
constexpr int32_t kLayerBytes = 16 * 4 + 1;

void WriteView(IBuffer* buffer, const CView& v)
{
    GameSave_PutS32(buffer, v.visible ? 1 : 0);
    // The view rectangle travels as whole numbers (truncated toward zero).
    for (float f : {v.viewX, v.viewY, v.viewWidth, v.viewHeight}) GameSave_PutS32(buffer, int32_t(f));
    for (int32_t n : {v.portX, v.portY, v.portWidth, v.portHeight}) GameSave_PutS32(buffer, n);
    GameSave_PutF32(buffer, v.angle);
    for (int32_t n : {v.borderH, v.borderV, v.speedH, v.speedV, v.followedObject, v.surfaceId, v.cameraId})
        GameSave_PutS32(buffer, n);
}

void ReadView(GameSaveReader& in, CView* v)
{
    v->visible = in.S32() != 0;
    for (float* f : {&v->viewX, &v->viewY, &v->viewWidth, &v->viewHeight}) *f = float(in.S32());
    for (int32_t* n : {&v->portX, &v->portY, &v->portWidth, &v->portHeight}) *n = in.S32();
    v->angle = in.F32();
    for (int32_t* n : {&v->borderH, &v->borderV, &v->speedH, &v->speedV, &v->followedObject}) *n = in.S32();
    v->surfaceId = in.S32In(-1, INT32_MAX);
    v->cameraId = in.S32In(-1, INT32_MAX);
}

void WriteInstances(IBuffer* buffer, const RoomInstanceListState& list)
{
    GameSave_PutS32(buffer, list.count);
    for (CInstance* i = list.first; i; i = i->roomNext) i->WriteState(buffer);
}

// The room's settings and views: what both reading passes share.
void ReadSettings(GameSaveReader& in, CRoom* room)
{
    CRoom scratch;
    CRoom* into = room ? room : &scratch;
    into->caption = in.Text();
    into->width = in.S32In(0, INT32_MAX);
    into->height = in.S32In(0, INT32_MAX);
    into->speed = in.S32In(0, INT32_MAX);
    into->persistent = in.S32() != 0;
    in.Text(); // creation-code name: the code index comes from the room's definition
    into->viewsEnabled = in.S32() != 0;
    for (CView& v : into->views) ReadView(in, &v);
}

} // namespace

void Room_WriteState(CRoom* room, IBuffer* buffer)
{
    GameSave_PutText(buffer, room->caption.c_str());
    GameSave_PutS32(buffer, room->width);
    GameSave_PutS32(buffer, room->height);
    GameSave_PutS32(buffer, room->speed);
    GameSave_PutS32(buffer, room->persistent ? 1 : 0);
    GameSave_PutText(buffer, nullptr);
    GameSave_PutS32(buffer, room->viewsEnabled ? 1 : 0);
    for (const CView& v : room->views) WriteView(buffer, v);
    // UI-kind layers are no room data: they stay on their own across a load.
    int32_t layers = 0;
    for (CLayer* l = room->firstLayer; l; l = l->next) layers += l->kind == LAYER_KIND_ROOM ? 1 : 0;
    GameSave_PutS32(buffer, layers);
    for (CLayer* l = room->firstLayer; l; l = l->next)
        if (l->kind == LAYER_KIND_ROOM) Room_WriteSavedLayer(buffer, l);
    WriteInstances(buffer, room->active);
    WriteInstances(buffer, room->deactivated);
}

bool Room_CheckState(IBuffer* buffer)
{
    GameSaveReader in(buffer);
    ReadSettings(in, nullptr);
    const int32_t layers = in.Count(kLayerBytes);
    for (int32_t k = 0; k < layers && in.Ok(); ++k)
        if (!Room_ReadSavedLayer(nullptr, buffer)) in.Fail();
    for (int pass = 0; pass < 2 && in.Ok(); ++pass) {
        const int32_t count = in.Count(kMinInstanceBytes);
        for (int32_t k = 0; k < count && in.Ok(); ++k)
            if (!Instance_CheckState(buffer)) in.Fail();
    }
    return in.Ok();
}

bool Room_ReadState(CRoom* room, int32_t slot, IBuffer* buffer, bool current)
{
    room->CopyFromDefinition(Room_Data(slot), false);
    room->placedIds.clear();
    GameSaveReader in(buffer);
    ReadSettings(in, room);
    // The record holds every layer: none is kept from the definition.
    Room_ClearLayers(room);
    const int32_t layers = in.Count(kLayerBytes);
    for (int32_t k = 0; k < layers && in.Ok(); ++k)
        if (!Room_ReadSavedLayer(room, buffer)) in.Fail();
    for (RoomInstanceListState* list : {&room->active, &room->deactivated}) {
        const int32_t count = in.Count(kMinInstanceBytes);
        for (int32_t k = 0; k < count && in.Ok(); ++k) {
            auto* instance = new CInstance(0, 0, 0, -1, false);
            if (!instance->ReadState(buffer, current && list == &room->active)) {
                delete instance;
                in.Fail();
                break;
            }
            // No element came with it: room start puts it back on its recorded layer.
            instance->instanceFlags &= ~INSTANCE_MANAGED_LAYER;
            RoomInstanceList_Append(list, instance);
            if (list == &room->deactivated) {
                // Held in the deactivated list, and deactivated as when it was saved (the record
                // gives back only its layer flag): the next sort must not bring it back.
                instance->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST | INSTANCE_DEACTIVATED;
                // The current room's ids name its deactivated instances too.
                if (current) Instance_Register(instance);
            }
        }
    }
    return in.Ok();
}
