// The room builtins. They read and change the stored definitions only: the
// running room changes when it is next built from its definition. Room
// arguments are checked against the table; an empty slot makes a setter do nothing.
#include "rooms/room_builtins.h"

#include "rooms/room.h"
#include "rooms/room_info.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

int32_t RoomArg(const RValue* args, int index) { return Arg_GetRefIndex(args, index, REFTYPE_ROOM, Room_GetCount()); }

// The stored room that a checked index names, or null for an empty slot.
RoomDefinition* Editable(int32_t index)
{
    return Room_Data(index) != nullptr ? &g_RoomDefinitions[size_t(index)] : nullptr;
}

// The view of a stored room, or null when the room or the view index is missing.
RoomDefinition::View* ViewArg(const RValue* args)
{
    RoomDefinition* room = Editable(RoomArg(args, 0));
    const int32_t view = Arg_GetInt32(args, 1);
    if (room == nullptr || view < 0 || view >= ROOM_VIEW_COUNT) return nullptr;
    return &room->views[view];
}

void SetRef(RValue& result, int32_t code, int32_t index)
{
    RValue_Free(&result);
    RValue_InitRef(&result, code, uint32_t(index));
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { SetRef(result, REFTYPE_ROOM, Room_Add()); }

void F_RoomAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t room = RoomArg(args, 0);
    const int32_t source = RoomArg(args, 1);
    if (!Room_Assign(room, source)) Code_RaiseError("Error assigning a room.");
}

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetRef(result, REFTYPE_ROOM, Room_Duplicate(RoomArg(args, 0)));
}

int32_t UncheckedRoom(const RValue* args)
{
    return Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_GetCount(), nullptr, true, true);
}

void F_RoomExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, Room_Exists(UncheckedRoom(args)) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* name = Room_GetName(UncheckedRoom(args));
    RValue_Free(&result);
    RValue_SetStringCopy(&result, name != nullptr ? name : "<undefined>");
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomDefinition::View* view = ViewArg(args);
    Result_SetNumber(result, view != nullptr ? view->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition::View* view = ViewArg(args)) view->cameraId = Arg_GetInt32(args, 2);
}

// room_get_info (room, views, instances, layers, elements, tiles, live): absent or
// undefined parts are wanted, except live.
void F_RoomGetInfo(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    const int32_t room = RoomArg(args, 0);
    auto part = [&](int32_t k, bool fallback) {
        return argc > k && args[k].Kind() != VALUE_UNDEFINED ? Arg_GetBool(args, k) : fallback;
    };
    RoomInfoParts parts;
    parts.views = part(1, true), parts.instances = part(2, true), parts.layers = part(3, true);
    parts.elements = part(4, true), parts.tiles = part(5, true), parts.live = part(6, false);
    Room_GetInfo(result, room, parts);
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const RoomDefinition::View* view = ViewArg(args);
    const double values[5] = {view != nullptr && view->visible ? 1.0 : 0.0, view ? double(view->portX) : 0.0,
                              view ? double(view->portY) : 0.0, view ? double(view->portWidth) : 0.0,
                              view ? double(view->portHeight) : 0.0};
    RValueArray* array = Result_NewArray(result);
    Array_Resize(array, 5);
    for (int i = 0; i < 5; ++i) RValue_InitReal(&array->elements[i], values[i]);
}

void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    RoomDefinition::View* view = ViewArg(args);
    if (view == nullptr) return;
    view->visible = Arg_GetBool(args, 2);
    view->portX = Arg_GetInt32(args, 3);
    view->portY = Arg_GetInt32(args, 4);
    view->portWidth = Arg_GetInt32(args, 5);
    view->portHeight = Arg_GetInt32(args, 6);
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t room = RoomArg(args, 0);
    const float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2);
    SetRef(result, REFTYPE_INSTANCE, Room_AddPlacedInstance(room, x, y, Arg_GetInt32(args, 3)));
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition* room = Editable(RoomArg(args, 0))) {
        room->placed.clear();
        room->placedIds.clear();
    }
}

void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition* room = Editable(RoomArg(args, 0))) room->width = Arg_GetInt32(args, 1);
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition* room = Editable(RoomArg(args, 0))) room->height = Arg_GetInt32(args, 1);
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition* room = Editable(RoomArg(args, 0))) room->persistent = Arg_GetBool(args, 1);
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (RoomDefinition* room = Editable(RoomArg(args, 0))) room->viewsEnabled = Arg_GetBool(args, 1);
}

} // namespace

void Room_AddFunctions()
{
    Function_Add("room_add", F_RoomAdd, 0, false);
    Function_Add("room_assign", F_RoomAssign, 2, false);
    Function_Add("room_duplicate", F_RoomDuplicate, 1, false);
    Function_Add("room_exists", F_RoomExists, 1, false);
    Function_Add("room_get_camera", F_RoomGetCamera, 2, false);
    Function_Add("room_get_info", F_RoomGetInfo, 1, false);
    Function_Add("room_get_name", F_RoomGetName, 1, false);
    Function_Add("room_get_viewport", F_RoomGetViewport, 2, false);
    Function_Add("room_instance_add", F_RoomInstanceAdd, 4, false);
    Function_Add("room_instance_clear", F_RoomInstanceClear, 1, false);
    Function_Add("room_set_camera", F_RoomSetCamera, 3, false);
    Function_Add("room_set_height", F_RoomSetHeight, 2, false);
    Function_Add("room_set_persistent", F_RoomSetPersistent, 2, false);
    Function_Add("room_set_view_enabled", F_RoomSetViewEnabled, 2, false);
    Function_Add("room_set_viewport", F_RoomSetViewport, 7, false);
    Function_Add("room_set_width", F_RoomSetWidth, 2, false);
}
