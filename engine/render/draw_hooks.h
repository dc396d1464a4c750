// The draw primitives other areas reach through a hook table: lines, filled
// triangles and ellipses in room coordinates with the current draw colour.
// The standing table draws them with the shapes of draw_shapes.h; tests may
// install a recording table. They draw in the current draw colour and alpha.
#pragma once

#include <cstdint>

#include "render/draw_builtins.h"

struct DrawPrimitiveHooks {
    void (*line)(float x1, float y1, float x2, float y2, uint32_t colour) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour) = nullptr;
    // The ellipse inside the box; outline or filled.
    void (*ellipse)(float left, float top, float right, float bottom, bool outline, uint32_t colour) = nullptr;
};

// Null puts back the table of real shapes.
void Draw_SetPrimitiveHooks(const DrawPrimitiveHooks* hooks);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3);
void Draw_Ellipse(float left, float top, float right, float bottom, bool outline);
