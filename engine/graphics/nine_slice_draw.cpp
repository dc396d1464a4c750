// Nine-slice drawing: corners at their pixel size, edges and centre stretched
// over the draw size. The all-stretch frame is nine quads computed on each draw
// (54 vertices in one reservation).
// Invariant: a mirrored draw (exactly one of the sizes negative) emits each
// triangle in reverse order so that the winding stays the same.
#include <cmath>
#include <cstdint>

#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "render/display.h"
#include "render/vertex_batch.h"

namespace {

constexpr float kNsDegToRad = 3.14159265358979323846f / 180.0f;

// One draw colour for every vertex: truncated alpha byte clamped, colour's low 24 bits.
uint32_t NineSliceColour(uint32_t colour, float alpha)
{
    const int32_t a = int32_t(alpha * 255.0f);
    const uint32_t top = a >= 256 ? 255u : a < 0 ? 0u : uint32_t(a);
    return (top << 24) | (colour & 0xFFFFFFu);
}

// Source boundaries of one axis and the centre scale, for a frame of `size`
// drawn `drawn` pixels long with borders `first` and `last`.
void NineSliceBounds(float drawn, float size, float first, float last, float c[4], float* k)
{
    c[0] = 0;
    if (first > drawn) {
        c[1] = drawn, c[2] = drawn + (size - last - first), c[3] = c[2];
        *k = 0;
    } else if (first + last > drawn) {
        c[1] = first, c[2] = size - last, c[3] = c[2] + (drawn - first);
        *k = 0;
    } else {
        c[1] = first, c[2] = size - last, c[3] = size;
        // Borders that fill the frame leave an empty centre.
        const float centre = size - first - last;
        *k = centre > 0 ? (drawn - first - last) / centre : 0.0f;
    }
}

// Boundaries outside the trimmed image are moved onto its edge.
void NineSliceTrim(float c[4], float start, float extent, float size)
{
    for (int i = 0; i < 4; ++i) {
        if (start > 0 && c[i] < start) c[i] = start;
        if (start + extent < size && c[i] > start + extent) c[i] = start + extent;
    }
}

// Draw-space positions of the boundaries, with the draw size's sign.
void NineSlicePositions(const float c[4], float k, float sign, float p[4])
{
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[1] + (c[2] - c[1]) * k;
    p[3] = p[2] + (c[3] - c[2]);
    for (int i = 0; i < 4; ++i) p[i] *= sign;
}

} // namespace

void CNineSliceData::Draw(float x, float y, float w, float h, float angle, uint32_t colour, float alpha, int32_t frame,
                          const CSprite* sprite, bool ignoreOrigin)
{
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP || sprite->frameCount <= 0) return;
    frame %= sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;

    // Where the frame lies on its texture.
    TextureTableEntry* tex = nullptr;
    float sx0 = 0, sy0 = 0, tx = 0, ty = 0, tw = float(sprite->width), th = float(sprite->height), rx = 1, ry = 1;
    if (!sprite->frames.empty()) {
        const TexturePageEntry* e = size_t(frame) < sprite->frames.size() ? sprite->frames[size_t(frame)] : nullptr;
        if (e == nullptr) return;
        tex = GR_Texture_Get(e->texture, false, false, false, true);
        sx0 = e->sourceX, sy0 = e->sourceY, tx = e->targetX, ty = e->targetY;
        tw = e->targetWidth, th = e->targetHeight;
        rx = e->sourceWidth != 0 ? tw / float(e->sourceWidth) : 1.0f;
        ry = e->sourceHeight != 0 ? th / float(e->sourceHeight) : 1.0f;
    } else {
        const int32_t index = size_t(frame) < sprite->textures.size() ? sprite->textures[size_t(frame)] : -1;
        tex = GR_Texture_Get(index, false, false, false, true);
    }
    if (tex == nullptr) return;

    const float signW = w < 0 ? -1.0f : 1.0f, signH = h < 0 ? -1.0f : 1.0f;
    const float aW = std::fabs(w), aH = std::fabs(h);
    const float S = float(sprite->width), T = float(sprite->height);
    float c[4], d[4], kx, ky;
    NineSliceBounds(aW, S, float(left), float(right), c, &kx);
    NineSliceBounds(aH, T, float(top), float(bottom), d, &ky);
    NineSliceTrim(c, tx, tw, S);
    NineSliceTrim(d, ty, th, T);
    float p[4], q[4];
    NineSlicePositions(c, kx, signW, p);
    NineSlicePositions(d, ky, signH, q);

    float u[4], v[4];
    const float uScale = float(tex->textureWidth) * rx, vScale = float(tex->textureHeight) * ry;
    for (int i = 0; i < 4; ++i) {
        u[i] = uScale != 0 ? (sx0 * rx + (c[i] - tx)) / uScale : 0.0f;
        v[i] = vScale != 0 ? (sy0 * ry + (d[i] - ty)) / vScale : 0.0f;
    }

    float ox = 0, oy = 0;
    if (!ignoreOrigin) {
        ox = S != 0 ? aW / S * float(sprite->xOrigin) * signW : 0.0f;
        oy = T != 0 ? aH / T * float(sprite->yOrigin) * signH : 0.0f;
    }
    // The 16 grid points placed in the room.
    float gx[4][4], gy[4][4];
    const bool turned = angle != 0.0f;
    const float cs = std::cos(angle * kNsDegToRad), sn = std::sin(angle * kNsDegToRad);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float px = p[i] - ox, py = q[j] - oy;
            if (turned) {
                gx[j][i] = px * cs + py * sn + x;
                gy[j][i] = -px * sn + py * cs + y;
            } else {
                gx[j][i] = px + x;
                gy[j][i] = py + y;
            }
        }

    auto* out =
        static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, tex->texture, kFormatTextured, 54));
    if (out == nullptr) return;
    const uint32_t packed = NineSliceColour(colour, alpha);
    const float z = GR_DrawDepth;
    const bool reversed = signW != signH;
    auto put = [&](int i, int j) { *out++ = BatchVertex24{u[i], v[j], packed, gx[j][i], gy[j][i], z}; };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (!reversed) {
                put(i, j), put(i + 1, j), put(i, j + 1);
                put(i, j + 1), put(i + 1, j), put(i + 1, j + 1);
            } else {
                put(i, j + 1), put(i + 1, j), put(i, j);
                put(i + 1, j + 1), put(i + 1, j), put(i, j + 1);
            }
        }
}
