#include "render/draw_hooks.h"

namespace {

const DrawPrimitiveHooks kNoDrawing{};
const DrawPrimitiveHooks* g_Hooks = &kNoDrawing;

} // namespace

void Draw_SetPrimitiveHooks(const DrawPrimitiveHooks* hooks) { g_Hooks = hooks != nullptr ? hooks : &kNoDrawing; }

void Draw_Line(float x1, float y1, float x2, float y2)
{
    if (g_Hooks->line != nullptr) g_Hooks->line(x1, y1, x2, y2, Draw_GetColour());
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    if (g_Hooks->triangle != nullptr) g_Hooks->triangle(x1, y1, x2, y2, x3, y3, Draw_GetColour());
}

void Draw_Ellipse(float left, float top, float right, float bottom, bool outline)
{
    if (g_Hooks->ellipse != nullptr) g_Hooks->ellipse(left, top, right, bottom, outline, Draw_GetColour());
}
