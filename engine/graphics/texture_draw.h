// The textured-quad primitives: a whole texture-table entry, or an image
// placed on a texture page (a TexturePageEntry), written into the vertex
// batch as two triangles of 24-byte textured vertices at the current draw
// depth. The members differ in what they take (origin and scale, a part of
// the frame, four colours, four corners, repetition) and in how they clip to
// the trimmed image.
// Colours are script colours (red in the low byte, no alpha); angles are
// radians, positive turning counter-clockwise on a screen whose y points down.
// Invariants: texture coordinates always come from the entry's texel sizes;
// every member answers false only when nothing could be drawn at all (no
// texture-table entry, or a whole texture that is not resident); no member
// allocates.
#pragma once

#include <cstdint>

struct GRTexture;
struct TexturePageEntry;

// One quad with corners top-left (x1, y1), top-right, bottom-right, bottom-left
// and full colour words (alpha in the top byte) in that corner order, as
// (top-left, top-right, bottom-right), (bottom-right, bottom-left, top-left).
bool GR_Quad_EmitCorners(GRTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float leftU, float topV, float rightU, float bottomV, const uint32_t colours[4]);

// ---- Whole textures, by texture index ----

// The texture as a width x height image with its origin at (x, y), scaled and rotated.
bool GR_Texture_DrawExt(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                        float angle, uint32_t colour, float alpha);
// The rectangle (left, top, width, height) of the texture, in texels, with its
// top-left corner at (x, y), scaled and rotated about (x, y).
bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha);
// As DrawPart with the four corner colours top-left, top-right, bottom-right, bottom-left.
bool GR_Texture_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
// The whole texture with its top-left at (x, y), white with the current draw alpha.
bool GR_Texture_DrawSimple(int32_t index, float x, float y);
// The texture repeated over the area (left, top, width, height), one four-vertex
// fan per tile, lined up with (x, y); an axis that does not repeat gets the one
// column or row at x or y.
bool GR_Texture_DrawTiled(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool hRepeat, bool vRepeat, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha);

// ---- Images on texture pages ----
// A target width or height of 0 in the record is written back as 1 by the
// members that place the image by its target size.

bool GR_PageEntry_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
// The rectangle is given in the full (untrimmed) frame and clipped to the stored image.
bool GR_PageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                           float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool GR_PageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                              float y, float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha);
// The stored image stretched onto four corners (top-left, top-right, bottom-right, bottom-left).
bool GR_PageEntry_DrawCorners(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha);
// The stored image at (x + target x, y + target y), white with the current draw alpha.
bool GR_PageEntry_DrawSimple(TexturePageEntry* entry, float x, float y);
// The image repeated across the current view bounds; the four area values are
// not used (the view decides what is covered).
bool GR_PageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, bool hRepeat, bool vRepeat, float unusedLeft, float unusedTop,
                            float unusedWidth, float unusedHeight, uint32_t colour, float alpha);
