// The layer builtins that act on whole layers and on elements of any kind,
// and the registration of the layer table. Every builtin acts on the target
// room; a builtin aimed at a room other than the current one changes only that
// room's stored layer records and makes or touches no instance.
//
// Invariant: registration order fixes the builtins' identifiers; entries are
// only ever added at their place.
#include "rooms/layer_builtins.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "instances/instance.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "rooms/ui_layers.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

bool g_depthForced = false;
float g_forcedDepth = 0;

// The text form of any value (numbers without decimals when integral).
std::string ValueText(const RValue* value)
{
    size_t capacity = 16;
    char* start = static_cast<char*>(Code_Alloc(capacity));
    start[0] = '\0';
    char* position = start;
    RValue_AppendAsText(position, start, capacity, value);
    std::string text(start);
    Code_Free(start);
    return text;
}

void SetLayerRef(RValue& result, int32_t id) { LayerResult_Ref(result, REFTYPE_LAYER, id); }

void PushLayerRef(RValue& array, int32_t index, int32_t id)
{
    RValue_InitRef(Array_SlotForWrite(&array, index), REFTYPE_LAYER, uint32_t(id));
}

// Instance elements whose instance is going away are not listed.
bool InstanceGoing(const CLayerElement* e)
{
    if (e->Kind() != LAYER_ELEMENT_INSTANCE) return false;
    const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
    return i != nullptr && (i->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) != 0;
}

// Bound instances of a layer's instance elements, from the first or the last.
CInstance* BoundInstance(CLayerElement* e)
{
    return e->Kind() == LAYER_ELEMENT_INSTANCE ? static_cast<CLayerInstanceElement*>(e)->instance : nullptr;
}

// Walks from the back and stops at the first instance already active (the
// element order of a room layer keeps deactivated instances last).
void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("instance_activate_layer", argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->lastElement; e != nullptr; e = e->previous) {
        CInstance* i = BoundInstance(e);
        if (i == nullptr) continue;
        if ((i->instanceFlags & INSTANCE_DEACTIVATED) == 0) break;
        i->SetDeactivated(false);
    }
}

// Walks from the front and stops at the first instance already deactivated.
void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("instance_deactivate_layer", argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) {
        CInstance* i = BoundInstance(e);
        if (i == nullptr) continue;
        if ((i->instanceFlags & INSTANCE_DEACTIVATED) != 0) break;
        i->SetDeactivated(true);
    }
}

// Re-sorts a room layer and gives its instances the new depth after the stage.
void F_LayerDepth(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 2) {
        Code_RaiseError("layer_depth() - wrong number of parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    const int32_t depth = Arg_GetInt32(args, 1);
    if (layer == nullptr) return Code_Warning("layer_depth() - can't find specified layer\n");
    if (layer->kind != LAYER_KIND_ROOM) {
        Code_RaiseError("Can't set depth on a UI layer");
        return;
    }
    if (layer->depth == depth) return;
    Layer_SetDepth(room, layer, depth, false);
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
        if (CInstance* i = BoundInstance(e)) {
            i->depth = float(depth);
            DepthChangeList_Add(i);
        }
}

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    SetLayerRef(result, -1);
    if (argc < 1) {
        Code_RaiseError("layer_create() - must have at least 1 argument");
        return;
    }
    const int32_t depth = Arg_GetInt32(args, 0);
    std::string name;
    const bool named = argc >= 2;
    if (named) name = ValueText(&args[1]);
    CLayer* layer = Layer_Create(Layer_GetTargetRoom(), depth, named ? name.c_str() : nullptr, LAYER_KIND_ROOM);
    if (named) {
        if (name.find("gui_gui_layer") != std::string::npos)
            layer->kind = LAYER_KIND_UI_GUI;
        else if (name.find("gui_layer") != std::string::npos)
            layer->kind = LAYER_KIND_UI_VIEW;
    } else {
        char made[32];
        std::snprintf(made, sizeof made, "%s_%x", "_layer", unsigned(layer->id));
        layer->name = strdup(made); // released with std::free
    }
    SetLayerRef(result, layer->id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_destroy", argc, 1)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (layer == nullptr) {
        Code_Warning("layer_destroy() - layer not found in current room\n");
        return;
    }
    Layer_Destroy(room, layer->id);
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_destroy_instances() - takes one argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (layer == nullptr) {
        Code_Warning("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    for (CLayerElement* e = layer->firstElement; e != nullptr;) {
        if (e->Kind() != LAYER_ELEMENT_INSTANCE) {
            e = e->next;
            continue;
        }
        CLayerElement* before = e->previous;
        Layer_RemoveElementById(room, e->id, false, true, true);
        e = before != nullptr ? before->next : layer->firstElement;
    }
}

void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 2) {
        Code_RaiseError("layer_element_move() - takes two parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) {
        Code_Warning("layer_element_move() - room is invalid\n");
        return;
    }
    CLayerElement* e = Layer_FindElementById(room, Arg_GetInt32(args, 0), nullptr);
    if (e == nullptr) {
        Code_Warning("layer_element_move() - can't find specified element\n");
        return;
    }
    CLayer* target = Layer_FromArg(room, args, 1);
    if (target == nullptr) {
        Code_Warning("layer_element_move() - can't find target layer\n");
        return;
    }
    if (e->layer == target) return;
    if (CLayer* from = e->layer) {
        if (e->previous != nullptr)
            e->previous->next = e->next;
        else
            from->firstElement = e->next;
        if (e->next != nullptr)
            e->next->previous = e->previous;
        else
            from->lastElement = e->previous;
        e->next = e->previous = nullptr;
        --from->elementCount;
    }
    CInstance* instance = nullptr;
    if (e->Kind() == LAYER_ELEMENT_INSTANCE) instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance != nullptr) {
        instance->layerId = target->id;
        instance->instanceFlags |= INSTANCE_MANAGED_LAYER;
        instance->instanceFlags &= ~(INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI);
        if (target->kind != LAYER_KIND_ROOM) instance->instanceFlags |= INSTANCE_UI_LAYER;
        if (target->kind == LAYER_KIND_UI_GUI) instance->instanceFlags |= INSTANCE_UI_LAYER_GUI;
    }
    Layer_LinkElement(room, target, e, false);
    e->layer = target;
    if (instance != nullptr) Layer_ResortInstanceElement(room, instance);
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, 0);
    if (!LayerArgs_Count("layer_exists", argc, 1)) return;
    Result_SetNumber(result, Layer_FromArg(Layer_GetTargetRoom(), args, 0) != nullptr ? 1 : 0);
}

void F_LayerForceDrawDepth(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    if (argc != 2) {
        Code_RaiseError("layer_force_draw_depth() - takes two parameters");
        return;
    }
    g_depthForced = Arg_GetBool(args, 0);
    g_forcedDepth = std::clamp(float(Arg_GetInt32(args, 1)), -16000.0f, 16000.0f);
}

void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs)
{
    Result_SetNumber(result, -1);
    if (argc != 0) {
        Code_RaiseError("layer_get_all() - doesn't take any arguments");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    Result_NewArray(result);
    int32_t n = 0;
    for (CLayer* l = room->firstLayer; l != nullptr; l = l->next)
        if (l->dynamic == 0) PushLayerRef(result, n++, l->id);
}

void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_get_all_elements() - takes one argument");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (layer == nullptr) {
        Code_Warning("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    Result_NewArray(result);
    int32_t n = 0;
    for (CLayerElement* e = layer->firstElement; e != nullptr && n < layer->elementCount; e = e->next)
        if (!InstanceGoing(e)) RValue_InitReal(Array_SlotForWrite(&result, n++), e->id);
}

// Getters of one layer field; a layer that is not found gives the default.
template <typename Read>
void GetLayerField(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback,
                   const char* notFound, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        if (notFound != nullptr) Code_Warning("%s", notFound);
        return;
    }
    Result_SetNumber(result, read(layer));
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_depth", -1, "layer_get_depth() - layer not found in current room\n",
                  [](CLayer* l) { return double(l->depth); });
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_get_element_layer() - takes a single parameter");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return Code_Warning("layer_get_element_layer() - room is invalid\n");
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    if (e == nullptr) return Code_Warning("layer_get_element_layer() - can't find specified element\n");
    if (e->layer == nullptr) return Code_Warning("layer_get_element_layer() - element is not on a valid layer\n");
    Result_SetNumber(result, e->layer->id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_get_element_type() - takes a single parameter");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return Code_Warning("layer_get_element_type() - room is invalid\n");
    CLayerElement* e = Layer_FindElementById(room, id, nullptr);
    if (e == nullptr) return Code_Warning("layer_get_element_type() - can't find specified element\n");
    Result_SetNumber(result, double(e->typeWord));
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs)
{
    Result_SetNumber(result, g_forcedDepth);
}

void F_LayerGetHspeed(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_hspeed", 0, nullptr, [](CLayer* l) { return double(l->hspeed); });
}

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    SetLayerRef(result, -1);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    if (argc != 1) {
        Code_RaiseError("layer_get_id() - takes a single argument");
        return;
    }
    const std::string name = ValueText(&args[0]);
    if (CLayer* layer = Layer_FindByName(room, name.c_str())) SetLayerRef(result, layer->id);
}

void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_get_id_at_depth() - takes a single argument");
        return;
    }
    Result_NewArray(result);
    int32_t n = 0;
    if (CRoom* room = Layer_GetTargetRoom()) {
        const int32_t depth = Arg_GetInt32(args, 0);
        for (CLayer* l = room->firstLayer; l != nullptr; l = l->next)
            if (l->dynamic == 0 && l->depth == depth) PushLayerRef(result, n++, l->id);
    }
    if (n == 0) PushLayerRef(result, 0, -1);
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 1) {
        Code_RaiseError("layer_get_name() - takes a layer name or ID");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (layer == nullptr) return Code_Warning("layer_get_name() - can't find specified layer\n");
    RValue_Free(&result);
    RValue_InitStringCopy(&result, layer->name != nullptr ? layer->name : "");
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_SHADER, -1);
    if (!LayerArgs_Count("layer_get_shader", argc, 1)) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0))
        LayerResult_Ref(result, REFTYPE_SHADER, layer->shaderID);
}

void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs)
{
    Result_SetNumber(result, Layer_GetTargetRoomIndex());
}

void F_LayerGetType(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) Result_SetNumber(result, layer->kind);
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_visible", 0,
                  "layer_get_visible() - could not find specified layer in current room\n",
                  [](CLayer* l) { return l->visible != 0 ? 1.0 : 0.0; });
}

void F_LayerGetVspeed(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_vspeed", 0, nullptr, [](CLayer* l) { return double(l->vspeed); });
}

// A layer of another kind reads the offset of the UI layer that owns it (0 for none).
void F_LayerGetX(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_x", 0, nullptr, [](CLayer* l) {
        return l->kind == LAYER_KIND_ROOM ? double(l->xoffset) : double(UILayer_GetOffsetX(UILayer_FindForLayer(l)));
    });
}

void F_LayerGetY(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    GetLayerField(result, argc, args, "layer_get_y", 0, nullptr, [](CLayer* l) {
        return l->kind == LAYER_KIND_ROOM ? double(l->yoffset) : double(UILayer_GetOffsetY(UILayer_FindForLayer(l)));
    });
}

// An instance id: its own layer membership; an object index: any bound
// instance of the layer of that object or a descendant.
void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetBool(result, false);
    if (!LayerArgs_Count("layer_has_instance", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr)
        return Code_Warning("layer_has_instance() - could not find specified layer in current room\n");
    const int32_t value = Arg_GetInt32(args, 1);
    if (value >= 100000) {
        CInstance* i = Instance_FindById(value);
        if (i == nullptr) return Code_Warning("layer_has_instance() - could not find specified instance\n");
        Result_SetBool(result, (i->instanceFlags & INSTANCE_MANAGED_LAYER) != 0 && i->layerId == layer->id);
        return;
    }
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
        if (CInstance* i = BoundInstance(e); i != nullptr && i->DescendsFrom(value))
            return Result_SetBool(result, true);
}

void F_LayerHspeed(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_hspeed", argc, 2)) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) layer->hspeed = Arg_GetFloat(args, 1);
}

void F_LayerInstanceGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_INSTANCE, -4);
    if (!LayerArgs_Count("layer_instance_get_instance", argc, 1)) return;
    if (auto* e = Layer_ElementOfKind<CLayerInstanceElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0),
                                                             LAYER_ELEMENT_INSTANCE))
        LayerResult_Ref(result, REFTYPE_INSTANCE, e->inst_id);
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs)
{
    Result_SetNumber(result, g_depthForced ? 1 : 0);
}

void F_LayerResetTargetRoom(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    Layer_SetTargetRoomIndex(-1);
}

void F_LayerSetTargetRoom(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    Layer_SetTargetRoomIndex(Arg_GetInt32(args, 0));
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_shader", argc, 2)) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0)) layer->shaderID = Arg_GetInt32(args, 1);
}

} // namespace

CLayer* Layer_FromArg(CRoom* room, LayerArgs args, int index)
{
    if (args[index].Kind() == VALUE_STRING) return Layer_FindByName(room, RValue_StringText(&args[index]));
    const int32_t id = int32_t(Arg_GetRefOfType(args, index, REFTYPE_LAYER) & 0xFFFFFFFF);
    return Layer_FindById(room, id);
}

CLayerElement* Layer_ElementInList(const CLayer* layer, int32_t id)
{
    if (layer == nullptr) return nullptr;
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
        if (e->id == id) return e;
    return nullptr;
}

int32_t Layer_ElementIdByName(const CLayer* layer, const char* name, int32_t kind)
{
    if (layer == nullptr || name == nullptr) return -1;
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
        if (e->name != nullptr && strcasecmp(e->name, name) == 0) return e->typeWord == uint32_t(kind) ? e->id : -1;
    return -1;
}

bool Layer_IsDrawDepthForced() { return g_depthForced; }
float Layer_ForcedDrawDepth() { return g_forcedDepth; }

void LayerCore_AddFunctions()
{
    LayerTable_Add("instance_activate_layer", F_InstanceActivateLayer, 1);
    LayerTable_Add("instance_deactivate_layer", F_InstanceDeactivateLayer, 1);
    LayerTable_Add("layer_add_instance", F_LayerAddInstance, 2);
    LayerTable_Add("layer_create", F_LayerCreate, -1);
    LayerTable_Add("layer_depth", F_LayerDepth, 2);
    LayerTable_Add("layer_destroy", F_LayerDestroy, 1);
    LayerTable_Add("layer_destroy_instances", F_LayerDestroyInstances, 1);
    LayerTable_Add("layer_element_move", F_LayerElementMove, 2);
    LayerTable_Add("layer_exists", F_LayerExists, 1);
    LayerTable_Add("layer_force_draw_depth", F_LayerForceDrawDepth, 2);
    LayerTable_Add("layer_get_all", F_LayerGetAll, 0);
    LayerTable_Add("layer_get_all_elements", F_LayerGetAllElements, 1);
    LayerTable_Add("layer_get_depth", F_LayerGetDepth, 1);
    LayerTable_Add("layer_get_element_layer", F_LayerGetElementLayer, 1);
    LayerTable_Add("layer_get_element_type", F_LayerGetElementType, 1);
    LayerTable_Add("layer_get_flexpanel_node", F_LayerGetFlexpanelNode, 1);
    LayerTable_Add("layer_get_forced_depth", F_LayerGetForcedDepth, 0);
    LayerTable_Add("layer_get_hspeed", F_LayerGetHspeed, 1);
    LayerTable_Add("layer_get_id", F_LayerGetId, 1);
    LayerTable_Add("layer_get_id_at_depth", F_LayerGetIdAtDepth, 1);
    LayerTable_Add("layer_get_name", F_LayerGetName, 1);
    LayerTable_Add("layer_get_script_begin", F_LayerGetScriptBegin, 1);
    LayerTable_Add("layer_get_script_end", F_LayerGetScriptEnd, 1);
    LayerTable_Add("layer_get_shader", F_LayerGetShader, 1);
    LayerTable_Add("layer_get_target_room", F_LayerGetTargetRoom, 0);
    LayerTable_Add("layer_get_type", F_LayerGetType, 1);
    LayerTable_Add("layer_get_visible", F_LayerGetVisible, 1);
    LayerTable_Add("layer_get_vspeed", F_LayerGetVspeed, 1);
    LayerTable_Add("layer_get_x", F_LayerGetX, 1);
    LayerTable_Add("layer_get_y", F_LayerGetY, 1);
    LayerTable_Add("layer_has_instance", F_LayerHasInstance, 2);
    LayerTable_Add("layer_hspeed", F_LayerHspeed, 2);
    LayerTable_Add("layer_instance_get_instance", F_LayerInstanceGetInstance, 1);
    LayerTable_Add("layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0);
    LayerTable_Add("layer_reset_target_room", F_LayerResetTargetRoom, 0);
    LayerTable_Add("layer_script_begin", F_LayerScriptBegin, 2);
    LayerTable_Add("layer_script_end", F_LayerScriptEnd, 2);
    LayerTable_Add("layer_set_target_room", F_LayerSetTargetRoom, 1);
    LayerTable_Add("layer_set_visible", F_LayerSetVisible, 2);
    LayerTable_Add("layer_shader", F_LayerShader, 2);
}
