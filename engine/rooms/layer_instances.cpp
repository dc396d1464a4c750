// Instances on layers: instance elements, an instance's layer id and flags,
// placement by layer or depth, depth changes and (de)activation order.
//
// Invariant: an instance carries flag 0x400 exactly while an element of its
// room's instance map is bound to it; its layer id is then that element's layer.
#include <cmath>

#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/sequence_elements.h"
#include "script/errors.h"

namespace {

constexpr uint32_t kLayerFlags = INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER | INSTANCE_UI_LAYER_GUI;

void TakeLayerFlags(CInstance* instance, const CLayer* layer)
{
    instance->instanceFlags |= INSTANCE_MANAGED_LAYER;
    instance->layerId = layer->id;
    if (layer->kind == LAYER_KIND_ROOM)
        instance->instanceFlags &= ~INSTANCE_UI_LAYER;
    else
        instance->instanceFlags |= INSTANCE_UI_LAYER;
    if (layer->kind == LAYER_KIND_UI_GUI)
        instance->instanceFlags |= INSTANCE_UI_LAYER_GUI;
    else
        instance->instanceFlags &= ~INSTANCE_UI_LAYER_GUI;
}

void DropLayerFlags(CInstance* instance)
{
    instance->instanceFlags &= ~kLayerFlags;
    instance->layerId = -1;
}

// The first dynamic layer of that depth, or a new one after the layers of that depth.
CLayer* DynamicLayerFor(CRoom* room, int32_t depth)
{
    if (CLayer* found = Layer_FindByDepth(room, depth, true)) return found;
    return Layer_CreateDynamic(room, depth);
}

void MoveElementTo(CLayer* layer, CLayerElement* e, bool toEnd)
{
    Layer_UnlinkElement(layer, e);
    Layer_LinkElementAfter(layer, e, toEnd ? layer->lastElement : nullptr);
}

} // namespace

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId)
{
    if (room == nullptr) return -1;
    const CLayerInstanceElement* e = room->instanceMap.Find(instanceId);
    return e != nullptr && e->layer != nullptr ? e->layer->id : -1;
}

void Layer_AddInstance(CRoom* room, CLayer* layer, CInstance* instance, int32_t orderKey)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->instanceFlags & INSTANCE_MANAGED_LAYER) != 0) return;
    CLayerInstanceElement* element = room->instanceMap.Find(instance->id);
    const bool reused = element != nullptr;
    if (reused && element->instance != nullptr) {
        Code_Warning("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    if (!reused) {
        element = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        element->inst_id = instance->id;
        element->orderKey = orderKey;
    }
    element->instance = instance;
    TakeLayerFlags(instance, layer);
    instance->depth = float(layer->depth);
    element->runtimeBuilt = 1;
    if (!reused) {
        Layer_AddElement(room, layer, element, false);
        // A listed-deactivated instance goes to the end, others to the front.
        if ((instance->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0) MoveElementTo(layer, element, true);
        return;
    }
    CLayer* own = Layer_FindById(room, instance->layerId);
    if ((instance->instanceFlags & INSTANCE_DEACTIVATED) != 0 && element->layer != nullptr && own != nullptr &&
        own->kind == LAYER_KIND_ROOM)
        MoveElementTo(element->layer, element, true);
}

void Layer_AddInstanceByDepth(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->instanceFlags & INSTANCE_MANAGED_LAYER) != 0) return;
    CLayer* layer = instance->layerId != -1 ? Layer_FindById(room, instance->layerId) : nullptr;
    if (layer == nullptr) layer = DynamicLayerFor(room, int32_t(std::trunc(instance->depth)));
    Layer_AddInstance(room, layer, instance, 0);
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return;
    if (CLayer* layer = Layer_FindById(room, instance->layerId))
        Layer_RemoveInstanceFromLayer(room, layer, instance);
    else
        DropLayerFlags(instance);
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (room == nullptr || layer == nullptr || instance == nullptr) return;
    if ((instance->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return;
    CLayerInstanceElement* element = room->instanceMap.Find(instance->id);
    if (element == nullptr || element->layer == nullptr) return;
    if (element->layer != layer) {
        Code_Warning("Layer system integrity compromised, instance %d not on layer %d\n", instance->id, layer->id);
        return;
    }
    element->instance = nullptr;
    element->runtimeBuilt = 0;
    Layer_RemoveElementOfLayer(room, layer, element, false, true);
    DropLayerFlags(instance);
    if (layer->dynamic != 0 && layer->elementCount == 0) Layer_Destroy(room, layer->id);
}

void Layer_BindInstanceElement(CRoom* room, CLayer* layer, CLayerInstanceElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->inst_id < 0) return;
    CInstance* instance = Instance_FindById(element->inst_id);
    if (instance == nullptr || !instance->IsReachableById()) return;
    if ((instance->instanceFlags & INSTANCE_MANAGED_LAYER) != 0 && instance->layerId != -1) {
        // Another element of this instance gives way to the one from the room data.
        for (CLayer* l = room->firstLayer; l != nullptr; l = l->next) {
            if (l->id != instance->layerId) continue;
            CLayerElement* other = l->firstElement;
            while (other != nullptr && !(other != element && other->Kind() == LAYER_ELEMENT_INSTANCE &&
                                         static_cast<CLayerInstanceElement*>(other)->instance == instance))
                other = other->next;
            if (other == nullptr) continue;
            auto* taken = static_cast<CLayerInstanceElement*>(other);
            taken->instance = nullptr;
            taken->runtimeBuilt = 0;
            // The instance map keeps pointing at the element being bound.
            taken->inst_id = -14;
            Layer_RemoveElementOfLayer(room, l, taken, false, true);
            break;
        }
    }
    element->instance = instance;
    TakeLayerFlags(instance, layer);
    room->instanceMap.Insert(element->inst_id, element);
    element->runtimeBuilt = 1;
}

void Layer_ReleaseElementRuntime(CRoom* room, CLayerElement* element)
{
    if (element != nullptr && element->Kind() == LAYER_ELEMENT_SEQUENCE)
        return SequenceElement_Release(room, static_cast<CLayerSequenceElement*>(element));
    if (element != nullptr && element->Kind() == LAYER_ELEMENT_OLD_TILELIST)
        return Layer_ReleaseOldTileBlocks(static_cast<CLayerOldTilemapElement*>(element));
    if (element == nullptr || element->Kind() != LAYER_ELEMENT_INSTANCE) return;
    auto* ie = static_cast<CLayerInstanceElement*>(element);
    if (ie->runtimeBuilt != 0 && ie->inst_id >= 0) {
        CInstance* instance = Instance_FindById(ie->inst_id);
        if (instance != nullptr && instance == ie->instance && instance->IsReachableById()) DropLayerFlags(instance);
        ie->instance = nullptr;
    }
    ie->runtimeBuilt = 0;
}

void Layer_OnInstanceDepthChanged(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return;
    CLayer* layer = Layer_FindById(room, instance->layerId);
    if (layer == nullptr) return;
    const float newDepth = instance->depth;
    const int32_t d = int32_t(std::trunc(newDepth));
    if (layer->depth == d) return;
    if (std::fabs(newDepth - float(layer->depth)) < 20.0f && layer->dynamic != 0 && layer->elementCount == 1) {
        const CLayerInstanceElement* mine = room->instanceMap.Find(instance->id);
        if (mine != nullptr && layer->firstElement == mine) Layer_SetDepth(room, layer, d, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    if ((instance->instanceFlags & INSTANCE_MANAGED_LAYER) != 0) return;
    instance->layerId = -1;
    Layer_AddInstance(room, DynamicLayerFor(room, d), instance, 0);
}

void Layer_ResortInstanceElement(CRoom* room, CInstance* instance)
{
    if (room == nullptr || instance == nullptr || (instance->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) return;
    CLayer* layer = Layer_FindById(room, instance->layerId);
    CLayerInstanceElement* element = room->instanceMap.Find(instance->id);
    if (layer == nullptr || element == nullptr || element->layer != layer || layer->kind != LAYER_KIND_ROOM) return;
    MoveElementTo(layer, element, (instance->instanceFlags & INSTANCE_DEACTIVATED) != 0);
}
