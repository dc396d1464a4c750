// The textured-quad primitives (see texture_draw.h).
#include "graphics/texture_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "instances/camera.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/matrices.h"
#include "render/textures.h"
#include "render/vertex_batch.h"

namespace {

// Below these angles (radians) a quad is not turned.
constexpr float kTurnThreshold = 0.001f;
constexpr float kGeneralTurnThreshold = 0.0001f;

struct Corners {
    float x[4], y[4]; // top-left, top-right, bottom-right, bottom-left
};

// The rectangle (left, top)-(right, bottom) relative to (x, y), turned about
// (x, y) when the angle reaches the threshold.
Corners Place(float x, float y, float left, float top, float right, float bottom, float angle, float threshold)
{
    const float dx[4] = {left, right, right, left}, dy[4] = {top, top, bottom, bottom};
    Corners c;
    if (std::fabs(angle) < threshold) {
        for (int i = 0; i < 4; ++i) c.x[i] = x + dx[i], c.y[i] = y + dy[i];
        return c;
    }
    const float s = std::sin(angle), k = std::cos(angle);
    for (int i = 0; i < 4; ++i) {
        c.x[i] = x + k * dx[i] + s * dy[i];
        c.y[i] = y - s * dx[i] + k * dy[i];
    }
    return c;
}

bool Emit(GRTexture* texture, const Corners& c, float u0, float v0, float u1, float v1, const uint32_t colours[4])
{
    return GR_Quad_EmitCorners(texture, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3], u0, v0, u1, v1,
                               colours);
}

// The four given colours with the alpha byte on top (and the corner ids in
// corner-id mode).
void GeneralColours(uint32_t out[4], uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, uint32_t alphaByte)
{
    const uint32_t in[4] = {c1, c2, c3, c4};
    for (int i = 0; i < 4; ++i) out[i] = (in[i] & 0xFFFFFFu) | alphaByte << 24;
    if (!Draw_GetCornerId()) return;
    out[0] &= ~0x10001u;
    out[1] = (out[1] & ~0x10000u) | 1u;
    out[2] = (out[2] & ~1u) | 0x10000u;
    out[3] |= 0x10001u;
}

uint32_t TruncatedAlphaByte(float alpha) { return uint32_t(std::clamp(int32_t(alpha * 255.0f), 0, 255)); }
uint32_t RoundedAlphaByte(float alpha) { return uint32_t(std::lround(std::clamp(alpha * 255.0f, 0.0f, 255.0f))); }

// The entry of a whole texture that is resident, else null.
TextureTableEntry* ResidentTexture(int32_t index)
{
    if (!Texture_RequestLoad(index, false, false, false, true)) return nullptr;
    TextureTableEntry* e = GR_Texture_Get(index, false, false, false, true);
    return e != nullptr && e->texture != nullptr ? e : nullptr;
}

// The texture-table entry a page image lives on (drawn even while its page is
// not in memory).
TextureTableEntry* PageOf(const TexturePageEntry* entry)
{
    return entry != nullptr ? GR_Texture_Get(entry->texture) : nullptr;
}

void FixEmptyTarget(TexturePageEntry* entry)
{
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
}

// The source rectangle's texture coordinates: left, top, right, bottom.
void SourceUVs(const TexturePageEntry* entry, const TextureTableEntry* page, float uv[4])
{
    uv[0] = float(entry->sourceX) * page->texelWidth;
    uv[1] = float(entry->sourceY) * page->texelHeight;
    uv[2] = float(entry->sourceX + entry->sourceWidth) * page->texelWidth;
    uv[3] = float(entry->sourceY + entry->sourceHeight) * page->texelHeight;
}

// Clips the left and top edges of a rectangle of the full frame to the
// trimmed image, moving the position along the turned axes; left and top
// become relative to the stored image.
void ClipLeadingEdges(const TexturePageEntry* entry, float& left, float& top, float& width, float& height, float& x,
                      float& y, float xScale, float yScale, float angle)
{
    if (left < float(entry->targetX)) {
        const float d = float(entry->targetX) - left;
        width -= d;
        x += d * std::cos(angle) * xScale;
        y -= d * std::sin(angle) * yScale;
        left = 0;
    } else {
        left -= float(entry->targetX);
    }
    if (top < float(entry->targetY)) {
        const float e = float(entry->targetY) - top;
        height -= e;
        x += e * std::sin(angle) * xScale;
        y += e * std::cos(angle) * yScale;
        top = 0;
    } else {
        top -= float(entry->targetY);
    }
}

// One column or row start and count of the page-entry tiler.
void TileSpan(bool repeat, float position, float step, float viewStart, float viewEnd, float* first, int32_t* count)
{
    if (!repeat) {
        *first = position;
        *count = 1;
        return;
    }
    *count = int32_t((viewEnd - viewStart + step - 1.0f) / step + 2.0f);
    *first = std::fmod(position - viewStart, step) + viewStart - step;
}

// The first column or row of the whole-texture tiler: lined up with the
// position, at or before the area's start.
int32_t FirstTile(bool repeat, float position, int32_t tile, float areaStart)
{
    int32_t start = int32_t(std::lround(position));
    if (!repeat) return start;
    start %= tile;
    if (start > 0) start -= tile;
    // Whole tiles forward while the tile ends before the area starts.
    const double behind = double(areaStart) - double(start) - double(tile);
    if (behind > 0) start += int32_t(std::ceil(behind / double(tile))) * tile;
    return start;
}

} // namespace

bool GR_Quad_EmitCorners(GRTexture* texture, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                         float y4, float leftU, float topV, float rightU, float bottomV, const uint32_t colours[4])
{
    auto* v = static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, texture, kFormatTextured, 6));
    if (v == nullptr) return false;
    const float z = GR_DrawDepth;
    const BatchVertex24 tl{leftU, topV, colours[0], x1, y1, z}, tr{rightU, topV, colours[1], x2, y2, z},
        br{rightU, bottomV, colours[2], x3, y3, z}, bl{leftU, bottomV, colours[3], x4, y4, z};
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = br, v[4] = bl, v[5] = tl;
    return true;
}

// ---- Whole textures ----

bool GR_Texture_DrawExt(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                        float angle, uint32_t colour, float alpha)
{
    TextureTableEntry* e = ResidentTexture(index);
    if (e == nullptr) return false;
    if (e->width == 0 || e->height == 0) {
        e->width = e->height = 8;
        e->textureWidth = e->textureHeight = 8;
        e->texelWidth = e->texelHeight = 0.125f;
    }
    const float left = -xOrigin * xScale, top = -yOrigin * yScale;
    const Corners c =
        Place(x, y, left, top, left + float(e->width) * xScale, top + float(e->height) * yScale, angle, kTurnThreshold);
    return Emit(e->texture, c, 0, 0, float(e->width) * e->texelWidth, float(e->height) * e->texelHeight,
                Draw_QuadColours(colour, alpha));
}

bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureTableEntry* e = ResidentTexture(index);
    if (e == nullptr) return false;
    const Corners c = Place(x, y, 0, 0, width * xScale, height * yScale, angle, kTurnThreshold);
    return Emit(e->texture, c, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
                (top + height) * e->texelHeight, Draw_QuadColours(colour, alpha));
}

bool GR_Texture_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    const TextureTableEntry* e = ResidentTexture(index);
    if (e == nullptr) return false;
    const Corners c = Place(x, y, 0, 0, width * xScale, height * yScale, angle, kGeneralTurnThreshold);
    uint32_t colours[4];
    GeneralColours(colours, c1, c2, c3, c4, TruncatedAlphaByte(alpha));
    return Emit(e->texture, c, left * e->texelWidth, top * e->texelHeight, (left + width) * e->texelWidth,
                (top + height) * e->texelHeight, colours);
}

bool GR_Texture_DrawSimple(int32_t index, float x, float y)
{
    const TextureTableEntry* e = ResidentTexture(index);
    if (e == nullptr) return false;
    const Corners c = Place(x, y, 0, 0, float(e->width), float(e->height), 0, kTurnThreshold);
    return Emit(e->texture, c, 0, 0, float(e->width) * e->texelWidth, float(e->height) * e->texelHeight,
                Draw_QuadColours(0xFFFFFFFFu, Draw_GetAlpha()));
}

bool GR_Texture_DrawTiled(int32_t index, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                          bool hRepeat, bool vRepeat, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                          uint32_t colour, float alpha)
{
    const TextureTableEntry* e = ResidentTexture(index);
    if (e == nullptr) return false;
    const int32_t tileWidth = int32_t(float(e->width) * xScale), tileHeight = int32_t(float(e->height) * yScale);
    if (tileWidth <= 0 || tileHeight <= 0) return false;
    const int32_t firstColumn = FirstTile(hRepeat, x, tileWidth, areaLeft);
    const int32_t firstRow = FirstTile(vRepeat, y, tileHeight, areaTop);
    const float right = areaLeft + areaWidth, bottom = areaTop + areaHeight;
    const float u1 = float(e->width) * e->texelWidth, v1 = float(e->height) * e->texelHeight;
    const float w = float(e->width) * xScale, h = float(e->height) * yScale;
    const float ox = xScale * xOrigin, oy = yScale * yOrigin;
    for (int32_t row = firstRow; vRepeat ? float(row) < bottom : row == firstRow; row += tileHeight) {
        for (int32_t column = firstColumn; hRepeat ? float(column) < right : column == firstColumn;
             column += tileWidth) {
            // Colours first: the fan must be written before the next batch call.
            const uint32_t* colours = Draw_QuadColours(colour, alpha);
            auto* v =
                static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleFan, e->texture, kFormatTextured, 4));
            if (v == nullptr) return true;
            const float l = float(column) - ox, t = float(row) - oy, z = GR_DrawDepth;
            v[0] = BatchVertex24{0, 0, colours[0], l, t, z};
            v[1] = BatchVertex24{u1, 0, colours[1], l + w, t, z};
            v[2] = BatchVertex24{u1, v1, colours[2], l + w, t + h, z};
            v[3] = BatchVertex24{0, v1, colours[3], l, t + h, z};
        }
    }
    return true;
}

// ---- Images on texture pages ----

bool GR_PageEntry_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    FixEmptyTarget(entry);
    const float left = (float(entry->targetX) - xOrigin) * xScale, top = (float(entry->targetY) - yOrigin) * yScale;
    const Corners c = Place(x, y, left, top, left + float(entry->targetWidth) * xScale,
                            top + float(entry->targetHeight) * yScale, angle, kTurnThreshold);
    float uv[4];
    SourceUVs(entry, page, uv);
    Emit(page->texture, c, uv[0], uv[1], uv[2], uv[3], Draw_QuadColours(colour, alpha));
    return true;
}

bool GR_PageEntry_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                           float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    ClipLeadingEdges(entry, left, top, width, height, x, y, xScale, yScale, angle);
    if (left + width > float(entry->targetWidth)) width = float(entry->targetWidth) - left;
    if (top + height > float(entry->targetHeight)) height = float(entry->targetHeight) - top;
    if (width <= 0 || height <= 0) return true;
    const float kx = entry->targetWidth != 0 ? float(entry->sourceWidth) / float(entry->targetWidth) : 1.0f;
    const float ky = entry->targetHeight != 0 ? float(entry->sourceHeight) / float(entry->targetHeight) : 1.0f;
    const float u0 = (float(entry->sourceX) + left * kx) * page->texelWidth;
    const float v0 = (float(entry->sourceY) + top * ky) * page->texelHeight;
    const float u1 = (float(entry->sourceX) + left * kx + width * kx) * page->texelWidth;
    const float v1 = (float(entry->sourceY) + top * ky + height * ky) * page->texelHeight;
    const Corners c = Place(x, y, 0, 0, width * xScale, height * yScale, angle, kTurnThreshold);
    Emit(page->texture, c, u0, v0, u1, v1, Draw_QuadColours(colour, alpha));
    return true;
}

bool GR_PageEntry_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x,
                              float y, float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha)
{
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    ClipLeadingEdges(entry, left, top, width, height, x, y, xScale, yScale, angle);
    width = std::min(width, float(entry->targetWidth));
    height = std::min(height, float(entry->targetHeight));
    const float u0 = (float(entry->sourceX) + left) * page->texelWidth;
    const float v0 = (float(entry->sourceY) + top) * page->texelHeight;
    const float u1 = (float(entry->sourceX) + left + width) * page->texelWidth;
    const float v1 = (float(entry->sourceY) + top + height) * page->texelHeight;
    const Corners c = Place(x, y, 0, 0, width * xScale, height * yScale, angle, kGeneralTurnThreshold);
    uint32_t colours[4];
    GeneralColours(colours, c1, c2, c3, c4, RoundedAlphaByte(alpha));
    Emit(page->texture, c, u0, v0, u1, v1, colours);
    return true;
}

bool GR_PageEntry_DrawCorners(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3,
                              float x4, float y4, uint32_t colour, float alpha)
{
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    float uv[4];
    SourceUVs(entry, page, uv);
    GR_Quad_EmitCorners(page->texture, x1, y1, x2, y2, x3, y3, x4, y4, uv[0], uv[1], uv[2], uv[3],
                        Draw_QuadColours(colour, alpha));
    return true;
}

bool GR_PageEntry_DrawSimple(TexturePageEntry* entry, float x, float y)
{
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    FixEmptyTarget(entry);
    const float left = float(entry->targetX), top = float(entry->targetY);
    const Corners c =
        Place(x, y, left, top, left + float(entry->targetWidth), top + float(entry->targetHeight), 0, kTurnThreshold);
    float uv[4];
    SourceUVs(entry, page, uv);
    Emit(page->texture, c, uv[0], uv[1], uv[2], uv[3], Draw_QuadColours(0xFFFFFFFFu, Draw_GetAlpha()));
    return true;
}

bool GR_PageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                            float yScale, bool hRepeat, bool vRepeat, float, float, float, float, uint32_t colour,
                            float alpha)
{
    if (std::fabs(xScale) < 0.0001f || std::fabs(yScale) < 0.0001f) return true;
    const TextureTableEntry* page = PageOf(entry);
    if (page == nullptr) return false;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    if ((camera != nullptr && !camera->IsOrthographic()) || (!hRepeat && !vRepeat))
        return GR_PageEntry_DrawExt(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0, colour, alpha);
    const float stepX = float(entry->boundingWidth) * std::fabs(xScale);
    const float stepY = float(entry->boundingHeight) * std::fabs(yScale);
    if (stepX <= 0 || stepY <= 0) return true;
    const GRCullRect& view = GR_GetCullRect();
    float firstX, firstY;
    int32_t columns, rows;
    TileSpan(hRepeat, x, stepX, view.left, view.right, &firstX, &columns);
    TileSpan(vRepeat, y, stepY, view.top, view.bottom, &firstY, &rows);
    if (columns <= 0 || rows <= 0) return true;
    float uv[4];
    SourceUVs(entry, page, uv);
    const uint32_t* shared = Draw_QuadColours(colour, alpha);
    const uint32_t colours[4] = {shared[0], shared[1], shared[2], shared[3]};
    const float offsetX = float(entry->targetX) * std::fabs(xScale),
                offsetY = float(entry->targetY) * std::fabs(yScale);
    const float w = float(entry->targetWidth) * xScale, h = float(entry->targetHeight) * yScale;
    const float z = GR_DrawDepth;

    const int64_t total = int64_t(columns) * int64_t(rows) * 6;
    int64_t written = 0;
    int32_t column = 0, row = 0;
    while (written < total) {
        int32_t n = int32_t(std::min<int64_t>(total - written, VertexBuilder_GetMaxVertices()));
        if (n > 6) n -= n % 6;
        auto* v =
            static_cast<BatchVertex24*>(VertexBuilder_Begin(kPrimitiveTriangleList, page->texture, kFormatTextured, n));
        if (v == nullptr) return true;
        for (int32_t i = 0; i < n; i += 6) {
            const float l = firstX + offsetX + float(column) * stepX, t = firstY + offsetY + float(row) * stepY;
            const BatchVertex24 tl{uv[0], uv[1], colours[0], l, t, z}, tr{uv[2], uv[1], colours[1], l + w, t, z},
                br{uv[2], uv[3], colours[2], l + w, t + h, z}, bl{uv[0], uv[3], colours[3], l, t + h, z};
            v[i] = tl, v[i + 1] = tr, v[i + 2] = br, v[i + 3] = tl, v[i + 4] = br, v[i + 5] = bl;
            if (++column == columns) column = 0, ++row;
        }
        written += n;
    }
    return true;
}
