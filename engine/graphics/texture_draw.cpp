// Texture-table entries drawn as quads (see texture_draw.h).
#include "graphics/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/texture_table.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

uint32_t WithAlpha(uint32_t colour, float alpha)
{
    const uint32_t a = uint32_t(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
    return (colour & 0xFFFFFFu) | (a << 24);
}

} // namespace

void GR_Texture_DrawQuad(GRTexture* texture, const float corners[4][2], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4])
{
    auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, texture, kFormatTextured, 6));
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
        const int k = order[i];
        v[i] = BatchVertex24{us[k], vs[k], colours[k], corners[k][0], corners[k][1], 0.0f};
    }
}

bool GR_Texture_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    GRTexture* texture = GR_Texture_GetGPU(index);
    if (texture == nullptr || texture->width <= 0 || texture->height <= 0) return false;
    const float w = width * xscale, h = height * yscale;
    const float local[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float s = std::sin(angle), c = std::cos(angle);
    float corners[4][2];
    for (int i = 0; i < 4; ++i) {
        // Screen y grows downwards: a positive angle turns counter-clockwise as seen.
        corners[i][0] = x + local[i][0] * c + local[i][1] * s;
        corners[i][1] = y - local[i][0] * s + local[i][1] * c;
    }
    const float tw = float(texture->width), th = float(texture->height);
    const uint32_t colours[4] = {WithAlpha(c1, alpha), WithAlpha(c2, alpha), WithAlpha(c3, alpha),
                                 WithAlpha(c4, alpha)};
    GR_Texture_DrawQuad(texture, corners, left / tw, top / th, (left + width) / tw, (top + height) / th, colours);
    return true;
}

bool GR_Texture_Draw(int32_t index, float x, float y)
{
    const GRTexture* texture = GR_Texture_GetGPU(index);
    if (texture == nullptr) return false;
    return GR_Texture_DrawGeneral(index, 0, 0, float(texture->width), float(texture->height), x, y, 1, 1, 0, 0xFFFFFF,
                                  0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
}

bool GR_Texture_DrawExt(int32_t index, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha)
{
    const GRTexture* texture = GR_Texture_GetGPU(index);
    if (texture == nullptr) return false;
    return GR_Texture_DrawGeneral(index, 0, 0, float(texture->width), float(texture->height), x, y, xscale, yscale,
                                  angle, colour, colour, colour, colour, alpha);
}

bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha)
{
    return GR_Texture_DrawGeneral(index, left, top, width, height, x, y, xscale, yscale, 0, colour, colour, colour,
                                  colour, alpha);
}

bool GR_Texture_DrawTiled(int32_t index, float x, float y, float xscale, float yscale, bool htile, bool vtile,
                          float left, float top, float width, float height, uint32_t colour, float alpha)
{
    const GRTexture* texture = GR_Texture_GetGPU(index);
    if (texture == nullptr) return false;
    const float stepX = float(texture->width) * xscale, stepY = float(texture->height) * yscale;
    if (stepX <= 0 || stepY <= 0) return false;
    // The first copy at or before the rectangle's edge that still lines up with (x, y).
    const float startX = htile ? x + std::floor((left - x) / stepX) * stepX : x;
    const float startY = vtile ? y + std::floor((top - y) / stepY) * stepY : y;
    const float endX = htile ? left + width : x + 0.5f * stepX, endY = vtile ? top + height : y + 0.5f * stepY;
    for (float ty = startY; ty < endY; ty += stepY)
        for (float tx = startX; tx < endX; tx += stepX)
            GR_Texture_DrawGeneral(index, 0, 0, float(texture->width), float(texture->height), tx, ty, xscale, yscale,
                                   0, colour, colour, colour, colour, alpha);
    return true;
}
