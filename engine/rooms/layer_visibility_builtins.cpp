// The layer builtins that put an instance on a layer, show or hide a layer
// (a UI layer laid out again and its instances activated or deactivated with
// it) and give a UI layer's flex-panel node.
#include "instances/instance.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "rooms/ui_layers.h"
#include "script/string.h"

namespace {

// Another room than the current one: only its records change. An element the
// instance already has there is dropped first, unless its layer is not the
// one the id map gives (the records disagree: warn, keep it).
void AddInstanceToStoredRoom(CRoom* room, CLayer* layer, int32_t instanceId)
{
    if (CLayerInstanceElement* old = room->instanceMap.Find(instanceId); old != nullptr && old->layer != nullptr) {
        if (Layer_FindById(room, old->layer->id) == old->layer)
            Layer_RemoveElement(room, old, true, false, true);
        else
            Code_Warning("Layer system integrity compromised, instance %d not on layer %d\n", instanceId,
                         old->layer->id);
    }
    auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->inst_id = instanceId;
    Layer_AddElement(room, layer, e, false);
}

} // namespace

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_add_instance", argc, 2)) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (layer == nullptr) {
        Code_RaiseError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    const int32_t id = Arg_GetInt32(args, 1);
    if (room != Layer_CurrentRoom()) return AddInstanceToStoredRoom(room, layer, id);
    CInstance* instance = Instance_FindById(id);
    if (instance == nullptr) {
        Code_RaiseError("layer_add_instance() - could not find specified instance");
        return;
    }
    Layer_RemoveInstance(room, instance);
    Layer_AddInstance(room, layer, instance, 0);
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_set_visible", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return Code_Warning("layer_set_visible() - could not find specified layer in current room\n");
    const bool visible = Arg_GetBool(args, 1);
    if (visible == (layer->visible != 0)) return;
    layer->visible = visible ? 1 : 0;
    if (layer->kind == LAYER_KIND_ROOM) return;
    if (visible)
        if (kv::uilayer::UILayer* ui = UILayer_FindByName(layer->name)) {
            float rect[4];
            if (layer->kind == LAYER_KIND_UI_GUI) {
                UILayer_GuiSpaceRect(rect);
                ui->Layout(rect, LAYER_KIND_UI_GUI);
            } else {
                UILayer_RoomSpaceRect(rect);
                ui->Layout(rect, LAYER_KIND_UI_VIEW);
            }
        }
    for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) {
        if (e->Kind() != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
        if (instance == nullptr) continue;
        if (visible)
            instance->Activate();
        else
            instance->Deactivate();
    }
}

void F_LayerGetFlexpanelNode(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    if (!LayerArgs_Count("layer_get_flexpanel_node", argc, 1)) return;
    if (args[0].Kind() != VALUE_STRING) return;
    const int32_t node = UILayer_GetFlexPanelNode(UILayer_FindByName(RValue_StringText(&args[0])));
    if (node >= 0) LayerResult_Ref(result, REFTYPE_FLEXPANEL, node);
}
