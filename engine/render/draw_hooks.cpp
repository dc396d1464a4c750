#include "render/draw_hooks.h"

#include "render/draw_shapes.h"

namespace {

void ShapeLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    GR_Draw_LineColour(x1, y1, x2, y2, colour, colour);
}
void ShapeTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour)
{
    GR_Draw_TriangleColour(x1, y1, x2, y2, x3, y3, colour, colour, colour, false);
}
void ShapeEllipse(float left, float top, float right, float bottom, bool outline, uint32_t colour)
{
    GR_Draw_EllipseColour(left, top, right, bottom, colour, colour, outline);
}

const DrawPrimitiveHooks kShapes{ShapeLine, ShapeTriangle, ShapeEllipse};
const DrawPrimitiveHooks* g_Hooks = &kShapes;

} // namespace

void Draw_SetPrimitiveHooks(const DrawPrimitiveHooks* hooks) { g_Hooks = hooks != nullptr ? hooks : &kShapes; }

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
