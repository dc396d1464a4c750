// Drawing a texture-table entry as a textured quad through the vertex batch:
// the general form (a part of the texture, scaled, rotated about the
// position, four corner colours, one alpha) and the forms built on it.
// Colours are script colours (red in the low byte, no alpha); angles are
// radians, positive turning counter-clockwise on screen.
#pragma once

#include <cstdint>

struct GRTexture;

// One quad: corners top-left, top-right, bottom-right, bottom-left; texture
// coordinates from (u0, v0) to (u1, v1); colours are full colour words (alpha in the top byte).
void GR_Texture_DrawQuad(GRTexture* texture, const float corners[4][2], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4]);
// False when the index names no texture.
bool GR_Texture_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Texture_Draw(int32_t index, float x, float y);
bool GR_Texture_DrawExt(int32_t index, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
// Copies of the scaled texture repeated from (x, y) in steps of its scaled
// size, along x when htile and along y when vtile, covering the rectangle
// (left, top, width, height); an axis without tiling gets the one copy at x or y.
bool GR_Texture_DrawTiled(int32_t index, float x, float y, float xscale, float yscale, bool htile, bool vtile,
                          float left, float top, float width, float height, uint32_t colour, float alpha);
