// The room's builtin variables: the current room, its size, caption and persistence, its
// instances by position and its views. Without a room, reads give -1 (or noone) and writes do nothing.
#include "rooms/room_variables.h"

#include "script/args.h"
#include "script/builtin_variables.h"
#include "script/variable_access.h"
#include "script/variable_values.h"
#include "instances/instance.h"
#include "rooms/layer_draw.h"
#include "rooms/room.h"
#include "rooms/room_order.h"

namespace room_variables {
using namespace variable_values;

bool GetRoom(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, g_CurrentRoomIndex); }
bool SetRoom(CInstance*, int32_t, RValue* value)
{
    Room_RequestGoto(Arg_GetInt32(value, 0));
    return true;
}
bool GetRoomFirst(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, RoomOrder_GetFirst()); }
bool GetRoomLast(CInstance*, int32_t, RValue* out) { return Ref(out, REFTYPE_ROOM, RoomOrder_GetLast()); }

// A room's i32 field: -1 without a room; writes need a room.
template <int32_t CRoom::*Field> bool GetRoomInt(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? g_CurrentRoom->*Field : -1);
}
template <int32_t CRoom::*Field> bool SetRoomInt(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->*Field = NearestOf(value);
    return true;
}

bool GetRoomCaption(CInstance*, int32_t, RValue* out)
{
    return GlobalsText(out, g_CurrentRoom ? g_CurrentRoom->caption.c_str() : "");
}
bool SetRoomCaption(CInstance*, int32_t, RValue* value)
{
    if (!g_CurrentRoom) return true;
    const char* text = StringOf(value);
    g_CurrentRoom->caption = text ? text : "";
    return true;
}

bool GetRoomPersistent(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? (g_CurrentRoom->persistent ? 1 : 0) : -1);
}
bool SetRoomPersistent(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->persistent = FlagOf(value);
    return true;
}

bool GetInstanceCount(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? g_CurrentRoom->active.count : -1);
}
bool GetInstanceId(CInstance*, int32_t index, RValue* out)
{
    if (g_CurrentRoom && index >= 0 && index < g_CurrentRoom->active.count) {
        CInstance* i = g_CurrentRoom->active.first;
        for (int32_t n = 0; i && n < index; ++n) i = i->roomNext;
        if (i) return Ref(out, REFTYPE_INSTANCE, i->id);
    }
    return Ref(out, REFTYPE_INSTANCE, TARGET_NOONE);
}

// The view an access names (any index outside 0..7 means view 0), or null without a room.
CView* ViewOf(int32_t index)
{
    if (!g_CurrentRoom) return nullptr;
    return &g_CurrentRoom->views[index >= 0 && index < ROOM_VIEW_COUNT ? index : 0];
}

bool GetViewEnabled(CInstance*, int32_t, RValue* out)
{
    return Real(out, g_CurrentRoom ? (g_CurrentRoom->viewsEnabled ? 1 : 0) : -1);
}
bool SetViewEnabled(CInstance*, int32_t, RValue* value)
{
    if (g_CurrentRoom) g_CurrentRoom->viewsEnabled = FlagOf(value);
    return true;
}
bool GetViewCurrent(CInstance*, int32_t, RValue* out) { return Real(out, g_CurrentRoom ? Room_DrawingView() : -1); }

bool GetViewVisible(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? (view->visible ? 1 : 0) : -1);
}
bool SetViewVisible(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->visible = FlagOf(value);
    return true;
}

template <float CView::*Field> bool GetViewFloat(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? double(view->*Field) : -1);
}
template <float CView::*Field> bool SetViewFloat(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->*Field = float(Number(value));
    return true;
}
template <int32_t CView::*Field> bool GetViewInt(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? view->*Field : -1);
}
template <int32_t CView::*Field> bool SetViewInt(CInstance*, int32_t index, RValue* value)
{
    if (CView* view = ViewOf(index)) view->*Field = NearestOf(value);
    return true;
}

// Without a room no view names a camera: reads give 0.
bool GetViewCamera(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Real(out, view ? view->cameraId : 0);
}

// Without a room there is no target surface: reads give the reference to -1.
bool GetViewSurface(CInstance*, int32_t index, RValue* out)
{
    const CView* view = ViewOf(index);
    return Ref(out, REFTYPE_SURFACE, view ? view->surfaceId : -1);
}
bool SetViewSurface(CInstance*, int32_t index, RValue* value)
{
    const int32_t surface = int32_t(Arg_GetRefOfType(value, 0, REFTYPE_SURFACE));
    if (CView* view = ViewOf(index)) view->surfaceId = surface;
    return true;
}

} // namespace room_variables

void Rooms_ProvideVariables()
{
    using namespace room_variables;
    Variable_BuiltIn_Provide("room", GetRoom, SetRoom);
    Variable_BuiltIn_Provide("room_first", GetRoomFirst, nullptr);
    Variable_BuiltIn_Provide("room_last", GetRoomLast, nullptr);
    Variable_BuiltIn_Provide("instance_count", GetInstanceCount, nullptr);
    Variable_BuiltIn_Provide("instance_id", GetInstanceId, nullptr);
    Variable_BuiltIn_Provide("room_width", GetRoomInt<&CRoom::width>, SetRoomInt<&CRoom::width>);
    Variable_BuiltIn_Provide("room_height", GetRoomInt<&CRoom::height>, SetRoomInt<&CRoom::height>);
    Variable_BuiltIn_Provide("room_caption", GetRoomCaption, SetRoomCaption);
    Variable_BuiltIn_Provide("room_persistent", GetRoomPersistent, SetRoomPersistent);
    Variable_BuiltIn_Provide("view_enabled", GetViewEnabled, SetViewEnabled);
    Variable_BuiltIn_Provide("view_current", GetViewCurrent, nullptr);
    Variable_BuiltIn_Provide("view_visible", GetViewVisible, SetViewVisible);
    Variable_BuiltIn_Provide("view_xview", GetViewFloat<&CView::viewX>, SetViewFloat<&CView::viewX>);
    Variable_BuiltIn_Provide("view_yview", GetViewFloat<&CView::viewY>, SetViewFloat<&CView::viewY>);
    Variable_BuiltIn_Provide("view_wview", GetViewFloat<&CView::viewWidth>, SetViewFloat<&CView::viewWidth>);
    Variable_BuiltIn_Provide("view_hview", GetViewFloat<&CView::viewHeight>, SetViewFloat<&CView::viewHeight>);
    Variable_BuiltIn_Provide("view_xport", GetViewInt<&CView::portX>, SetViewInt<&CView::portX>);
    Variable_BuiltIn_Provide("view_yport", GetViewInt<&CView::portY>, SetViewInt<&CView::portY>);
    Variable_BuiltIn_Provide("view_wport", GetViewInt<&CView::portWidth>, SetViewInt<&CView::portWidth>);
    Variable_BuiltIn_Provide("view_hport", GetViewInt<&CView::portHeight>, SetViewInt<&CView::portHeight>);
    Variable_BuiltIn_Provide("view_angle", GetViewFloat<&CView::angle>, SetViewFloat<&CView::angle>);
    Variable_BuiltIn_Provide("view_hborder", GetViewInt<&CView::borderH>, SetViewInt<&CView::borderH>);
    Variable_BuiltIn_Provide("view_vborder", GetViewInt<&CView::borderV>, SetViewInt<&CView::borderV>);
    Variable_BuiltIn_Provide("view_hspeed", GetViewInt<&CView::speedH>, SetViewInt<&CView::speedH>);
    Variable_BuiltIn_Provide("view_vspeed", GetViewInt<&CView::speedV>, SetViewInt<&CView::speedV>);
    Variable_BuiltIn_Provide("view_object", GetViewInt<&CView::followedObject>, SetViewInt<&CView::followedObject>);
    Variable_BuiltIn_Provide("view_surface_id", GetViewSurface, SetViewSurface);
    Variable_BuiltIn_Provide("view_camera", GetViewCamera, SetViewInt<&CView::cameraId>);
}
