// Element runtime parts and the layers across room start and room end.
#include "rooms/layer_runtime.h"

#include <cmath>
#include <vector>

#include "instances/instance.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/sequence_elements.h"

namespace {

std::vector<CLayer*>& PendingLayers()
{
    static std::vector<CLayer*> layers;
    return layers;
}

void BuildParticle(CLayer* layer, CLayerParticleElement* e)
{
    CParticleSystemAsset* asset = ParticleSystemAsset_Data(e->asset);
    if (asset != nullptr && ParticleSystem_Find(e->system) == nullptr)
        CParticleSystemAsset::Instantiate(asset, layer->id, false, e, e->system);
    e->runtimeBuilt = 1;
}

// The ids of a layer's elements, so a walk survives elements leaving meanwhile.
std::vector<int32_t> ElementIds(const CLayer* layer)
{
    std::vector<int32_t> ids;
    for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) ids.push_back(e->id);
    return ids;
}

void PlaceUnlayered(CRoom* room, RoomInstanceListState& list)
{
    for (CInstance* i = list.first; i != nullptr; i = i->roomNext)
        if (i->IsReachableById() && (i->instanceFlags & INSTANCE_MANAGED_LAYER) == 0) Layer_AddInstanceByDepth(room, i);
}

} // namespace

void Layer_BuildElementRuntime(CRoom* room, CLayer* layer, CLayerElement* element)
{
    if (room == nullptr || layer == nullptr || element == nullptr || element->runtimeBuilt != 0) return;
    switch (element->Kind()) {
    case LAYER_ELEMENT_INSTANCE:
        Layer_BindInstanceElement(room, layer, static_cast<CLayerInstanceElement*>(element));
        break;
    case LAYER_ELEMENT_PARTICLE: BuildParticle(layer, static_cast<CLayerParticleElement*>(element)); break;
    case LAYER_ELEMENT_SEQUENCE: SequenceElement_Build(room, static_cast<CLayerSequenceElement*>(element)); break;
    case LAYER_ELEMENT_OLD_TILELIST:
        Layer_BuildOldTileBlocks(room, layer, static_cast<CLayerOldTilemapElement*>(element));
        break;
    case LAYER_ELEMENT_BACKGROUND:
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_TILEMAP:
    case LAYER_ELEMENT_TILE:
    case LAYER_ELEMENT_TEXT: element->runtimeBuilt = 1; break;
    default: break;
    }
}

void Room_BuildLayerRuntime(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->firstLayer; layer != nullptr; layer = layer->next)
        for (int32_t id : ElementIds(layer)) {
            CLayer* owner = nullptr;
            if (CLayerElement* e = Layer_FindElementById(room, id, &owner)) Layer_BuildElementRuntime(room, owner, e);
        }
    // Instances carried in or made before their room existed.
    PlaceUnlayered(room, room->active);
    PlaceUnlayered(room, room->deactivated);

    for (CLayer* layer = room->firstLayer; layer != nullptr;) {
        CLayer* const next = layer->next;
        const int32_t layerId = layer->id;
        std::vector<int32_t> unbound;
        for (const CLayerElement* e = layer->firstElement; e != nullptr; e = e->next)
            if (e->Kind() == LAYER_ELEMENT_INSTANCE &&
                static_cast<const CLayerInstanceElement*>(e)->instance == nullptr)
                unbound.push_back(e->id);
        for (int32_t id : unbound) Layer_RemoveElementById(room, id, true, false, true);
        // An emptied dynamic layer is gone; the walk goes on with the one that followed.
        if (Layer_FindById(room, layerId) == layer && layer->kind == LAYER_KIND_ROOM) {
            for (CLayerElement* e = layer->lastElement; e != nullptr;) {
                CLayerElement* const previous = e->previous;
                if (e->Kind() == LAYER_ELEMENT_INSTANCE) {
                    CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                    if (i != nullptr && (i->instanceFlags & INSTANCE_DEACTIVATED) != 0)
                        Layer_ResortInstanceElement(room, i);
                }
                e = previous;
            }
        }
        layer = next;
    }
}

void Room_ReleaseLayerRuntime(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->firstLayer; layer != nullptr; layer = layer->next) {
        if (layer->kind != LAYER_KIND_ROOM) continue;
        for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) Layer_ReleaseElementRuntime(room, e);
    }
}

// ---- UI layers between rooms ----

void Layer_ParkPendingLayer(CLayer* layer)
{
    if (layer != nullptr) PendingLayers().push_back(layer);
}

int32_t Layer_PendingLayerCount() { return int32_t(PendingLayers().size()); }

void Layer_DetachUILayers(CRoom* room)
{
    if (room == nullptr) return;
    for (CLayer* layer = room->firstLayer; layer != nullptr;) {
        CLayer* const next = layer->next;
        if (layer->kind != LAYER_KIND_ROOM) {
            Layer_Unlink(room, layer);
            room->layerMap.Remove(layer->id);
            Layer_ParkPendingLayer(layer);
        }
        layer = next;
    }
}

void Layer_AdoptPendingLayers(CRoom* room)
{
    std::vector<CLayer*>& pending = PendingLayers();
    while (!pending.empty()) {
        CLayer* layer = pending.back();
        pending.pop_back();
        if (room == nullptr) {
            while (CLayerElement* e = layer->firstElement) {
                layer->firstElement = e->next;
                Layer_ReleaseElementRuntime(nullptr, e);
                Layer_FreeElement(e);
            }
            Layer_FreeRecord(layer);
            continue;
        }
        Layer_InsertByOrder(room, layer);
        for (CLayerElement* e = layer->firstElement; e != nullptr; e = e->next) {
            room->elementMap.Insert(e->id, e);
            if (e->Kind() == LAYER_ELEMENT_INSTANCE) {
                auto* ie = static_cast<CLayerInstanceElement*>(e);
                room->instanceMap.Insert(ie->inst_id, ie);
            } else if (e->Kind() == LAYER_ELEMENT_SEQUENCE && e->runtimeBuilt != 0) {
                room->sequenceElementIds.push_back(e->id);
            }
        }
    }
}
