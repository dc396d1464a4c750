// The script face of sprite and surface drawing: the draw_sprite family,
// draw_self, the draw_surface family, pixel reads of the frame and screen
// saves, and the direct entries compiled scripts call without the builtin
// table. Each builtin reads and checks its arguments, resolves the sprite or
// surface and hands the work to the sprite or surface draws.
// Invariants: a negative frame index from an instance becomes its image index
// (the direct entries refuse it from anything else); Draw_CurrentInstance is
// always restored after the draw that set it; a missing sprite or surface
// never draws.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
struct RValue;

// Registration, in the graphics table: the screen reads (before the draw
// state builtins), the sprite draws, then the surface draws.
void ScreenRead_AddFunctions();
void SpriteDraw_AddFunctions();
// sprite_get_uvs/texture and the texture_* size, load and scale builtins.
void SpriteTexture_AddFunctions();
void SurfaceDraw_AddFunctions();

// The instance whose own sprite is being drawn, or null.
CInstance* Draw_CurrentInstance();
void Draw_SetCurrentInstance(CInstance* instance);

// What the screen reads need of the host: a room position through the current
// view to a pixel of the frame, the application surface's rectangle in the
// window and the window's client size. Without them a read gives 0 and a save
// does nothing.
struct ScreenReadHost {
    void (*roomToPortPixel)(float x, float y, int32_t* px, int32_t* py) = nullptr;
    void (*applicationRect)(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) = nullptr;
    void (*windowSize)(int32_t* width, int32_t* height) = nullptr;
};
void ScreenRead_SetHost(const ScreenReadHost& host);

// Direct entries.
void Draw_SelfDirect(CInstance* self);
void Draw_SpriteDirect(CInstance* self, int32_t sprite, float subImage, float x, float y);
void Draw_SpriteExt(CInstance* self, int32_t sprite, float subImage, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha);
void Draw_SpritePartDirect(CInstance* self, int32_t sprite, float subImage, float left, float top, float width,
                           float height, float x, float y);
bool Surface_SetTarget(int32_t surface, int32_t depthSurface);
int32_t Colour_MakeRGBDirect(int32_t r, int32_t g, int32_t b);
// The frame's page entry (or texture index) as a pointer value; vector and
// skeleton sprites are reported but answered the same way. A missing sprite
// leaves the value alone.
void Sprite_GetTexture(RValue* out, int32_t sprite, int32_t subImage);
