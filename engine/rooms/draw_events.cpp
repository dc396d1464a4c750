// Draw-event dispatch over the layers, the layer effect hooks and shaders.
#include "rooms/draw_events.h"

#include <vector>

#include "instances/camera.h"
#include "script/event_context.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "instances/object_lists.h"
#include "render/display.h"
#include "render/matrices.h"
#include "render/shaders.h"
#include "rooms/layer_builtins.h"
#include "rooms/layer_scripts.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/room_draw.h"
#include "rooms/target_room.h"

namespace {

LayerEffectMethodCaller g_effectCaller = nullptr;
LayerShaderSetter g_shaderSet = Shader_SetDirect;
LayerShaderResetter g_shaderReset = Shader_ResetDirect;

constexpr uint32_t kLiveVisibleMask =
    INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_VISIBLE | INSTANCE_DEFERRED_DESTROY;

bool VisibleAndActive(const CInstance* i) { return (i->instanceFlags & kLiveVisibleMask) == INSTANCE_VISIBLE; }

bool ObjectHasEvent(const CInstance* i, int32_t type, int32_t subtype)
{
    const CObjectDef* object = Object_FindByIndex(i->objectIndex);
    return object != nullptr && object->HasEvent(type, subtype);
}

// The Pre-Draw clear: once, right before the first instance performs the event.
struct PendingClear {
    bool wanted = false;
    bool done = false;
    void BeforeEvent()
    {
        if (!wanted || done) return;
        done = true;
        const RoomDrawHost& host = Room_DrawHost();
        GR_Draw_Clear(host.clearColour != nullptr ? host.clearColour() : 0xFF000000u);
    }
};

void Perform(CInstance* i, int32_t type, int32_t subtype, PendingClear* clear)
{
    if (clear != nullptr) clear->BeforeEvent();
    Perform_Event(i, i, type, subtype);
}

// The single instance that has the event, when the shortcut applies.
enum class Shortcut { None, Walk, Candidate };
Shortcut FindSingleCandidate(int32_t type, int32_t subtype, CInstance** candidate)
{
    const std::vector<int32_t>& objects = ObjectLists_Get(type, subtype);
    if (objects.empty()) return Shortcut::None;
    bool counted = false;
    *candidate = nullptr;
    for (int32_t index : objects) {
        const CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr || object->ownFirst == nullptr) continue;
        const CInstance* first = object->ownFirst->instance;
        if (first == nullptr || (first->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) != 0) continue;
        if (objects.size() == 1 && object->ownCount == 1 && !counted) {
            *candidate = object->ownFirst->instance;
        } else if (*candidate == nullptr) {
            return Shortcut::Walk;
        }
        counted = true;
    }
    if (!counted) return Shortcut::None;
    return *candidate != nullptr ? Shortcut::Candidate : Shortcut::Walk;
}

// The layer's surroundings of a dispatch: view set-up, effect begin, shader.
void EnterLayer(CLayer* layer, int32_t type, int32_t subtype, bool viewSetup)
{
    if (viewSetup) layer->BeginUIView();
    if (Layer_HasActiveEffect(layer)) Layer_CallEffectHook(layer, "layer_begin", type, subtype);
    Layer_ApplyShader(layer->shaderID);
}

void LeaveLayer(CLayer* layer, int32_t type, int32_t subtype, bool viewSetup)
{
    Layer_ResetShader(layer->shaderID);
    if (Layer_HasActiveEffect(layer)) Layer_CallEffectHook(layer, "layer_end", type, subtype);
    if (viewSetup) layer->EndUIView();
}

// The instances of one layer that perform the event; on a room layer the walk
// ends at the first element that is no instance and the first deactivated one.
void PerformOnLayer(CLayer* layer, int32_t type, int32_t subtype, PendingClear* clear)
{
    const bool roomLayer = layer->kind == LAYER_KIND_ROOM;
    for (CLayerElement* e = layer->firstElement; e != nullptr;) {
        CLayerElement* next = e->next;
        if (e->Kind() != LAYER_ELEMENT_INSTANCE) {
            if (roomLayer) break;
            e = next;
            continue;
        }
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (i != nullptr) {
            if (roomLayer && (i->instanceFlags & INSTANCE_DEACTIVATED) != 0) break;
            if (VisibleAndActive(i) && ObjectHasEvent(i, type, subtype)) Perform(i, type, subtype, clear);
        }
        e = next;
    }
}

// The layers' ids at the start: scripts and events may destroy layers.
std::vector<int32_t> LayerIds(CRoom* room)
{
    std::vector<int32_t> ids;
    ids.reserve(size_t(room->layerCount));
    for (CLayer* layer = room->firstLayer; layer != nullptr; layer = layer->next) ids.push_back(layer->id);
    return ids;
}

// The general walk shared by both dispatchers.
void WalkLayers(CRoom* room, int32_t type, int32_t subtype, int32_t kindMask, bool scripts, bool viewSetup,
                PendingClear* clear)
{
    for (int32_t id : LayerIds(room)) {
        CLayer* layer = Layer_FindById(room, id);
        if (layer == nullptr || layer->visible == 0 || (layer->kind & kindMask) == 0) continue;
        EnterLayer(layer, type, subtype, viewSetup);
        try {
            if (scripts) Layer_RunScript(layer, &layer->beginScript, type, subtype);
            if (viewSetup) Layer_SetDrawDepth(layer);
            PerformOnLayer(layer, type, subtype, clear);
            if (scripts) Layer_RunScript(layer, &layer->endScript, type, subtype);
        } catch (...) {
            LeaveLayer(layer, type, subtype, viewSetup);
            throw;
        }
        LeaveLayer(layer, type, subtype, viewSetup);
    }
}

// The single candidate on its layer; false when its layer is missing, hidden
// or of a kind outside the mask.
bool PerformCandidate(CInstance* i, int32_t type, int32_t subtype, int32_t kindMask, bool viewSetup,
                      PendingClear* clear)
{
    CLayer* layer = Layer_FindById(Layer_CurrentRoom(), i->layerId);
    if (layer == nullptr || layer->visible == 0 || (layer->kind & kindMask) == 0) return false;
    EnterLayer(layer, type, subtype, viewSetup);
    try {
        if ((i->instanceFlags & INSTANCE_DEACTIVATED) == 0 && VisibleAndActive(i) && ObjectHasEvent(i, type, subtype)) {
            if (viewSetup) Layer_SetDrawDepth(layer);
            Perform(i, type, subtype, clear);
        }
    } catch (...) {
        LeaveLayer(layer, type, subtype, viewSetup);
        throw;
    }
    LeaveLayer(layer, type, subtype, viewSetup);
    return true;
}

} // namespace

void Room_SetDrawRectangle(const DrawRect& rect)
{
    GR_SetCullRect(GRCullRect{rect.left, rect.top, rect.right, rect.bottom});
}

DrawRect Room_GetDrawRectangle()
{
    const GRCullRect& c = GR_GetCullRect();
    return DrawRect{c.left, c.top, c.right, c.bottom};
}

void Event_DispatchDrawEvent(const DrawRect& rect, int32_t type, int32_t subtype, int32_t kindMask)
{
    Room_SetDrawRectangle(rect);
    if (Layer_CurrentRoom() == nullptr) return;
    if (Layer_ScriptInstance() == nullptr) {
        CInstance* candidate = nullptr;
        switch (FindSingleCandidate(type, subtype, &candidate)) {
        case Shortcut::None: return;
        case Shortcut::Candidate: PerformCandidate(candidate, type, subtype, kindMask, true, nullptr); return;
        case Shortcut::Walk: WalkLayers(Layer_CurrentRoom(), type, subtype, kindMask, false, true, nullptr); return;
        }
    }
    WalkLayers(Layer_CurrentRoom(), type, subtype, kindMask, true, true, nullptr);
}

bool Event_DispatchPreDraw(const DrawRect& rect, int32_t type, int32_t subtype, bool clear)
{
    Room_SetDrawRectangle(rect);
    if (Layer_CurrentRoom() == nullptr) return false;
    constexpr int32_t kEveryKind = LAYER_KIND_ROOM | LAYER_KIND_UI_VIEW | LAYER_KIND_UI_GUI;
    PendingClear pending;
    pending.wanted = clear;
    if (Layer_ScriptInstance() == nullptr) {
        CInstance* candidate = nullptr;
        switch (FindSingleCandidate(type, subtype, &candidate)) {
        case Shortcut::None: return false;
        case Shortcut::Candidate:
            if (!PerformCandidate(candidate, type, subtype, kEveryKind, false, &pending)) return false;
            return pending.done;
        case Shortcut::Walk: break;
        }
    }
    // Pre-Draw always runs the layers' scripts.
    WalkLayers(Layer_CurrentRoom(), type, subtype, kEveryKind, true, false, &pending);
    return pending.done;
}

bool Layer_HasActiveEffect(const CLayer* layer)
{
    return layer != nullptr && layer->effect.Kind() != VALUE_UNDEFINED && layer->effectEnabled != 0;
}

void Layer_CallEffectHook(CLayer* layer, const char* name, int32_t type, int32_t subtype)
{
    if (layer == nullptr || g_effectCaller == nullptr || layer->effect.Kind() == VALUE_UNDEFINED) return;
    const EventContext saved = g_EventContext;
    g_EventContext.type = type;
    g_EventContext.subtype = subtype;
    g_EventContext.objectIndex = layer->id; // the layer owns the event while its hook runs
    try {
        g_effectCaller(&layer->effect, name, layer->id);
    } catch (...) {
        g_EventContext = saved;
        throw;
    }
    g_EventContext = saved;
}

void Layer_ApplyShader(int32_t shader)
{
    if (shader != -1) g_shaderSet(shader);
}

void Layer_ResetShader(int32_t shader)
{
    if (shader != -1) g_shaderReset();
}

void Layer_SetDrawDepth(const CLayer* layer)
{
    GR_SetDrawDepth(Layer_IsDrawDepthForced() ? Layer_ForcedDrawDepth() : float(layer->depth));
}

void Layer_SetEffectMethodCaller(LayerEffectMethodCaller caller) { g_effectCaller = caller; }

void Layer_SetShaderHooks(LayerShaderSetter set, LayerShaderResetter reset)
{
    g_shaderSet = set != nullptr ? set : Shader_SetDirect;
    g_shaderReset = reset != nullptr ? reset : Shader_ResetDirect;
}
