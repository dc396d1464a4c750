// The draw-type events of a frame: Draw Begin, Draw End, Post-Draw and the GUI
// events through Event_DispatchDrawEvent, Pre-Draw through
// Event_DispatchPreDraw. Both walk the current room's layers so that each
// layer's viewport, effect hooks, shader, scripts and depth are in force while
// its instances perform the event; both take a shortcut when one instance of
// one object is all that has the event and no layer script has ever run.
//
// Invariants: every dispatch stores its rectangle as the current draw
// rectangle before anything else; a layer's view set-up, effect begin and
// shader are undone after its instances whatever they did; the hooks and
// scripts put the event context back as they found it.
#pragma once

#include <cstdint>

struct RValue;
class CLayer;

// Draw-event subtypes (event type 8).
inline constexpr int32_t EVENT_DRAW_NORMAL = 0, EVENT_DRAW_GUI = 64, EVENT_DRAW_BEGIN = 72, EVENT_DRAW_END = 73,
                         EVENT_DRAW_GUI_BEGIN = 74, EVENT_DRAW_GUI_END = 75, EVENT_DRAW_PRE = 76, EVENT_DRAW_POST = 77;

// A draw rectangle in view, GUI or window coordinates.
struct DrawRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};
// The current draw rectangle, which element drawing culls against.
void Room_SetDrawRectangle(const DrawRect& rect);
DrawRect Room_GetDrawRectangle();

// Performs a draw-type event for the visible, active instances on the visible
// layers whose kind is in the mask.
void Event_DispatchDrawEvent(const DrawRect& rect, int32_t type, int32_t subtype, int32_t kindMask);
// Performs Pre-Draw over every visible layer; with clear set, clears the
// current target with the window colour once, right before the first
// instance performs it. Answers whether that clear happened.
bool Event_DispatchPreDraw(const DrawRect& rect, int32_t type, int32_t subtype, bool clear);

// Calls "layer_begin" or "layer_end" on the layer's effect, with the event
// published; nothing for a layer without an active effect.
void Layer_CallEffectHook(CLayer* layer, const char* name, int32_t type, int32_t subtype);
// Whether the layer has an effect its hooks are called on.
bool Layer_HasActiveEffect(const CLayer* layer);
// Sets the layer's shader (nothing for -1); Layer_ResetShader undoes it.
void Layer_ApplyShader(int32_t shader);
void Layer_ResetShader(int32_t shader);
// The layer's draw depth: the forced depth when set, else its own.
void Layer_SetDrawDepth(const CLayer* layer);

// What the hooks reach outside the rooms: an effect's filter host method
// ("layer_begin"/"layer_end", the layer id as its argument), and what sets and
// resets a layer's shader (Shader_SetDirect / Shader_ResetDirect unless replaced;
// null puts those back). Without a caller the effect hooks do nothing.
using LayerEffectMethodCaller = void (*)(const RValue* effect, const char* method, int32_t layerId);
void Layer_SetEffectMethodCaller(LayerEffectMethodCaller caller);
using LayerShaderSetter = void (*)(int32_t shader);
using LayerShaderResetter = void (*)();
void Layer_SetShaderHooks(LayerShaderSetter set, LayerShaderResetter reset);
