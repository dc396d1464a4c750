// Particle systems' elements on the room layers: placement, depth and layer
// moves, and persistent systems carried from one room to the next.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "instances/run_pending.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/target_room.h"

namespace {

// Per system position, the name of the room layer a persistent system left.
std::vector<char*> g_savedLayerNames;

int32_t AddAtDepth(CLayerParticleElement* e, float depth)
{
    return Layer_AddElementAtDepth(g_CurrentRoom, int32_t(depth), e, false, true);
}

void FreeSavedNames()
{
    for (char* n : g_savedLayerNames) std::free(n);
    g_savedLayerNames.clear();
}

} // namespace

int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t explicitId)
{
    CLayerParticleElement* e = nullptr;
    if (layerId == -1) {
        e = Layer_NewParticleElement();
        Layer_AddElementAtDepth(g_CurrentRoom, 0, e, false, true);
    } else {
        CRoom* target = Layer_GetTargetRoom();
        if (target == nullptr) return -1;
        CLayer* layer = Layer_FindById(target, layerId);
        if (layer == nullptr) return -1;
        e = Layer_NewParticleElement();
        if (target != g_CurrentRoom) {
            Layer_AddElementAtDepth(g_CurrentRoom, 0, e, false, true);
        } else if (Layer_AddElement(g_CurrentRoom, layer, e, false) == -1) {
            Layer_FreeElement(e);
            return -1;
        }
    }
    return ParticleSystem_Create(layerId, persistent, e, explicitId);
}

void ParticleSystem_SetDepth(int32_t id, float depth)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    s->depth = depth;
    std::vector<int32_t>& pending = g_RunPending.particleLayerMoves;
    if (std::find(pending.begin(), pending.end(), id) == pending.end()) pending.push_back(id);
}

void ParticleSystem_MoveToDepth(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr || g_CurrentRoom == nullptr) return;
    if (s->element != -1) Layer_RemoveElementById(g_CurrentRoom, s->element, true, false, true);
    CLayerParticleElement* e = Layer_NewParticleElement();
    e->system = id;
    s->element = AddAtDepth(e, s->depth);
}

int32_t ParticleSystem_GetLayer(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr || s->element == -1 || g_CurrentRoom == nullptr) return -1;
    CLayer* layer = nullptr;
    if (Layer_FindElementById(g_CurrentRoom, s->element, &layer) == nullptr || layer == nullptr) return -1;
    return layer->id;
}

void ParticleSystem_SetLayer(int32_t id, int32_t layerId)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr || g_CurrentRoom == nullptr) return;
    if (s->element != -1) Layer_RemoveElementById(g_CurrentRoom, s->element, true, false, true);
    s->element = -1;
    CLayerParticleElement* e = Layer_NewParticleElement();
    e->system = id;
    CRoom* target = Layer_GetTargetRoom();
    if (target == nullptr) {
        Layer_FreeElement(e);
        return;
    }
    CLayer* layer = Layer_FindById(target, layerId);
    if (layer != nullptr && target == g_CurrentRoom) {
        const int32_t added = Layer_AddElement(g_CurrentRoom, layer, e, false);
        if (added == -1) {
            Layer_FreeElement(e);
            return;
        }
        s->element = added;
        s->depth = float(layer->depth);
        return;
    }
    s->element = AddAtDepth(e, s->depth);
}

void Particles_ForgetLayerNames() { FreeSavedNames(); }

void Particles_RoomEnd()
{
    std::vector<CParticleSystem*> all;
    ParticleSystem_ListAll(all);
    FreeSavedNames();
    g_savedLayerNames.assign(size_t(ParticleSystem_SlotCount()), nullptr);
    // Table positions: the index array's slot is the id; the sorted array follows it.
    const int32_t indexed =
        ParticleSystem_SlotCount() -
        int32_t(std::count_if(all.begin(), all.end(), [](auto* s) { return s->id > kParticleIndexedIdMax; }));
    int32_t sortedPosition = indexed;
    for (CParticleSystem* s : all) {
        const size_t position = size_t(s->id > kParticleIndexedIdMax ? sortedPosition++ : s->id);
        CLayer* layer = nullptr;
        CLayerElement* element = nullptr;
        if (s->element != -1 && g_CurrentRoom != nullptr)
            element = Layer_FindElementById(g_CurrentRoom, s->element, &layer);
        const bool roomLayer = layer != nullptr && layer->dynamic == 0;
        if (s->destroy_at_room_end) {
            if (element != nullptr && roomLayer) {
                // The room keeps its element, now without a system.
                static_cast<CLayerParticleElement*>(element)->system = -1;
                s->element = -1;
            }
            ParticleSystem_Destroy(s->id);
            continue;
        }
        if (element != nullptr) Layer_RemoveElementById(g_CurrentRoom, s->element, true, false, true);
        s->element = -1;
        if (roomLayer && layer->name != nullptr && position < g_savedLayerNames.size()) {
            g_savedLayerNames[position] = static_cast<char*>(std::malloc(std::strlen(layer->name) + 1));
            std::strcpy(g_savedLayerNames[position], layer->name);
        }
    }
}

void Particles_RoomStart()
{
    std::vector<CParticleSystem*> all;
    ParticleSystem_ListAll(all);
    g_savedLayerNames.resize(size_t(ParticleSystem_SlotCount()), nullptr);
    const int32_t indexed =
        ParticleSystem_SlotCount() -
        int32_t(std::count_if(all.begin(), all.end(), [](auto* s) { return s->id > kParticleIndexedIdMax; }));
    int32_t sortedPosition = indexed;
    for (CParticleSystem* s : all) {
        const size_t position = size_t(s->id > kParticleIndexedIdMax ? sortedPosition++ : s->id);
        if (s->element != -1 || g_CurrentRoom == nullptr) continue;
        CLayerParticleElement* e = Layer_NewParticleElement();
        e->system = s->id;
        if (const char* name = position < g_savedLayerNames.size() ? g_savedLayerNames[position] : nullptr) {
            CLayer* layer = Layer_FindByName(g_CurrentRoom, name);
            if (layer == nullptr) layer = Layer_Create(g_CurrentRoom, int32_t(s->depth), name, LAYER_KIND_ROOM);
            s->element = Layer_AddElement(g_CurrentRoom, layer, e, false);
        }
        if (s->element == -1) s->element = AddAtDepth(e, s->depth);
    }
    FreeSavedNames();
}
