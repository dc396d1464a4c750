// Nine-slice drawing: corners at their pixel size, edges and centre stretched
// or tiled over the draw size. The all-stretch frame is nine quads computed on
// each draw (54 vertices in one reservation); a tiled one is a triangle mesh
// cached in the data for the draw size, sprite and frame.
// Invariant: a mirrored draw (exactly one of the sizes negative) emits each
// triangle in reverse order so that the winding stays the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Where a frame lies on its texture: the page entry's source and target
// rectangles and ratios, or the whole texture.
struct NineSliceSource {
    TextureTableEntry* tex = nullptr;
    float sx0 = 0, sy0 = 0, tx = 0, ty = 0, tw = 0, th = 0, rx = 1, ry = 1;

    float U(float c) const
    {
        const float scale = float(tex->textureWidth) * rx;
        return scale != 0 ? (sx0 * rx + (c - tx)) / scale : 0.0f;
    }
    float V(float d) const
    {
        const float scale = float(tex->textureHeight) * ry;
        return scale != 0 ? (sy0 * ry + (d - ty)) / scale : 0.0f;
    }
};

bool NineSliceSourceOf(const CSprite* sprite, int32_t frame, NineSliceSource* src)
{
    src->tw = float(sprite->width), src->th = float(sprite->height);
    if (!sprite->frames.empty()) {
        const TexturePageEntry* e = size_t(frame) < sprite->frames.size() ? sprite->frames[size_t(frame)] : nullptr;
        if (e == nullptr) return false;
        src->tex = GR_Texture_Get(e->texture, false, false, false, true);
        src->sx0 = e->sourceX, src->sy0 = e->sourceY, src->tx = e->targetX, src->ty = e->targetY;
        src->tw = e->targetWidth, src->th = e->targetHeight;
        src->rx = e->sourceWidth != 0 ? src->tw / float(e->sourceWidth) : 1.0f;
        src->ry = e->sourceHeight != 0 ? src->th / float(e->sourceHeight) : 1.0f;
    } else {
        const int32_t index = size_t(frame) < sprite->textures.size() ? sprite->textures[size_t(frame)] : -1;
        src->tex = GR_Texture_Get(index, false, false, false, true);
    }
    return src->tex != nullptr;
}

bool UsesTiles(const int32_t* modes)
{
    for (int i = 0; i < kNineSliceModeCount; ++i)
        if (modes[i] != NINESLICE_STRETCH) return true;
    return false;
}

// A quad of the mesh from draw corners (x0, y0)-(x1, y1) and texture
// coordinates, in the triangle order of the draw's signs.
void NineSliceQuad(NineSliceMesh& mesh, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                   bool reversed)
{
    if (!reversed) {
        mesh.AddVertex(x0, y0, u0, v0), mesh.AddVertex(x1, y0, u1, v0), mesh.AddVertex(x0, y1, u0, v1);
        mesh.AddVertex(x0, y1, u0, v1), mesh.AddVertex(x1, y0, u1, v0), mesh.AddVertex(x1, y1, u1, v1);
    } else {
        mesh.AddVertex(x0, y1, u0, v1), mesh.AddVertex(x1, y0, u1, v0), mesh.AddVertex(x0, y0, u0, v0);
        mesh.AddVertex(x1, y1, u1, v1), mesh.AddVertex(x1, y0, u1, v0), mesh.AddVertex(x0, y1, u0, v1);
    }
}

// One axis of a tiled region's tiles: where each starts and ends in draw
// space and the source it shows (first/last may be swapped when mirrored).
struct NineSliceSpan {
    float drawStart, drawEnd, sourceStart, sourceEnd;
};
std::vector<NineSliceSpan> NineSliceTiles(int32_t mode, float regionStart, float regionEnd, float sourceStart,
                                          float sourceEnd, float trimStart, float trimEnd)
{
    std::vector<NineSliceSpan> out;
    const float size = sourceEnd - sourceStart, extent = regionEnd - regionStart;
    const float e = std::max(0.0f, trimStart - sourceStart);
    const float g = std::min(sourceEnd, trimEnd) - sourceStart;
    if (!(g > e) || !(extent > 0)) return out;
    const int32_t count = mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR ? int32_t(std::ceil(extent / size)) : 1;
    for (int32_t k = 0; k < count; ++k) {
        const bool flipped = mode == NINESLICE_MIRROR && (k & 1) != 0;
        const float a = flipped ? size - g : e, b = flipped ? size - e : g;
        float s0 = flipped ? sourceStart + g : sourceStart + e, s1 = flipped ? sourceStart + e : sourceStart + g;
        const float d0 = regionStart + float(k) * size + a;
        float d1 = regionStart + float(k) * size + b;
        if (d0 >= regionEnd) continue;
        if (d1 > regionEnd) {
            s1 = s0 + (s1 - s0) * (regionEnd - d0) / (d1 - d0);
            d1 = regionEnd;
        }
        out.push_back({d0, d1, s0, s1});
    }
    return out;
}

} // namespace

void NineSliceMesh::AddVertex(float x, float y, float u, float v)
{
    positions.push_back(x), positions.push_back(y);
    texCoords.push_back(u), texCoords.push_back(v);
}

void CNineSliceData::BuildTiledMesh(float w, float h, int32_t frame, const CSprite* sprite)
{
    mesh.width = w, mesh.height = h, mesh.sprite = sprite->index, mesh.frame = frame;
    mesh.positions.clear(), mesh.texCoords.clear();
    mesh.changed = false;
    NineSliceSource src;
    if (!NineSliceSourceOf(sprite, frame, &src)) return;
    const float signW = w < 0 ? -1.0f : 1.0f, signH = h < 0 ? -1.0f : 1.0f;
    const float aW = std::fabs(w), aH = std::fabs(h);
    const float S = float(sprite->width), T = float(sprite->height);
    float c[4], d[4], kx, ky, p[4], q[4];
    NineSliceBounds(aW, S, float(left), float(right), c, &kx);
    NineSliceBounds(aH, T, float(top), float(bottom), d, &ky);
    NineSlicePositions(c, kx, 1.0f, p);
    NineSlicePositions(d, ky, 1.0f, q);
    mesh.originX = S != 0 ? aW / S * float(sprite->xOrigin) * signW : 0.0f;
    mesh.originY = T != 0 ? aH / T * float(sprite->yOrigin) * signH : 0.0f;
    const bool reversed = signW != signH;
    const float trimLeft = src.tx, trimTop = src.ty, trimRight = src.tx + src.tw, trimBottom = src.ty + src.th;
    // Modes by region, row by row; corners always stretch.
    const int32_t modes[3][3] = {{NINESLICE_STRETCH, tileModes[NINESLICE_TOP], NINESLICE_STRETCH},
                                 {tileModes[NINESLICE_LEFT], tileModes[NINESLICE_CENTRE], tileModes[NINESLICE_RIGHT]},
                                 {NINESLICE_STRETCH, tileModes[NINESLICE_BOTTOM], NINESLICE_STRETCH}};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            int32_t mode = modes[j][i];
            if (mode < NINESLICE_STRETCH || mode > NINESLICE_HIDE) mode = NINESLICE_BLANK;
            if (mode == NINESLICE_HIDE) continue;
            float sl = c[i], sr = c[i + 1], st = d[j], sb = d[j + 1];
            if (!(sr - sl > 0) || !(sb - st > 0)) continue;
            if (sr <= trimLeft || sb <= trimTop || sl >= trimRight || st >= trimBottom) continue;
            float dl = p[i], dr = p[i + 1], dt = q[j], db = q[j + 1];
            if (mode == NINESLICE_STRETCH) {
                // Cut to the trimmed image, the draw edges moved in proportion.
                const float width = sr - sl, height = sb - st, drawW = dr - dl, drawH = db - dt;
                if (sl < trimLeft) dl += (trimLeft - sl) / width * drawW, sl = trimLeft;
                if (sr > trimRight) dr -= (sr - trimRight) / width * drawW, sr = trimRight;
                if (st < trimTop) dt += (trimTop - st) / height * drawH, st = trimTop;
                if (sb > trimBottom) db -= (sb - trimBottom) / height * drawH, sb = trimBottom;
                if (!(sr > sl) || !(sb > st)) continue;
                NineSliceQuad(mesh, dl * signW, dt * signH, dr * signW, db * signH, src.U(sl), src.V(st), src.U(sr),
                              src.V(sb), reversed);
                continue;
            }
            const auto columns = NineSliceTiles(mode, dl, dr, sl, sr, trimLeft, trimRight);
            const auto rows = NineSliceTiles(mode, dt, db, st, sb, trimTop, trimBottom);
            for (const NineSliceSpan& row : rows)
                for (const NineSliceSpan& col : columns)
                    NineSliceQuad(mesh, col.drawStart * signW, row.drawStart * signH, col.drawEnd * signW,
                                  row.drawEnd * signH, src.U(col.sourceStart), src.V(row.sourceStart),
                                  src.U(col.sourceEnd), src.V(row.sourceEnd), reversed);
        }
}

void CNineSliceData::DrawMesh(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                              bool ignoreOrigin)
{
    NineSliceSource src;
    if (!NineSliceSourceOf(sprite, mesh.frame, &src)) return;
    const uint32_t packed = NineSliceColour(colour, alpha);
    const float ox = ignoreOrigin ? 0.0f : mesh.originX, oy = ignoreOrigin ? 0.0f : mesh.originY;
    const bool turned = angle != 0.0f;
    const float cs = std::cos(angle * kNsDegToRad), sn = std::sin(angle * kNsDegToRad);
    const float z = GR_DrawDepth;
    const int32_t total = mesh.VertexCount() / 3;
    const int32_t perBatch = std::max(1, VertexBuilder_GetMaxVertices() / 3);
    for (int32_t first = 0; first < total; first += perBatch) {
        const int32_t triangles = std::min(perBatch, total - first);
        auto* out = static_cast<BatchVertex24*>(
            VertexBuilder_Begin(kPrimitiveTriangleList, src.tex->texture, kFormatTextured, triangles * 3));
        if (out == nullptr) return;
        for (int32_t k = first * 3; k < (first + triangles) * 3; ++k) {
            const float px = mesh.positions[size_t(k) * 2] - ox, py = mesh.positions[size_t(k) * 2 + 1] - oy;
            const float rx = turned ? px * cs + py * sn : px, ry = turned ? -px * sn + py * cs : py;
            *out++ = BatchVertex24{
                mesh.texCoords[size_t(k) * 2], mesh.texCoords[size_t(k) * 2 + 1], packed, rx + x, ry + y, z};
        }
    }
}

void CNineSliceData::Draw(float x, float y, float w, float h, float angle, uint32_t colour, float alpha, int32_t frame,
                          const CSprite* sprite, bool ignoreOrigin)
{
    if (sprite == nullptr || sprite->kind != SPRITE_KIND_BITMAP || sprite->frameCount <= 0) return;
    frame %= sprite->frameCount;
    if (frame < 0) frame += sprite->frameCount;

    if (UsesTiles(tileModes)) {
        if (mesh.changed || mesh.width != w || mesh.height != h || mesh.sprite != sprite->index || mesh.frame != frame)
            BuildTiledMesh(w, h, frame, sprite);
        return DrawMesh(x, y, angle, colour, alpha, sprite, ignoreOrigin);
    }
    NineSliceSource src;
    if (!NineSliceSourceOf(sprite, frame, &src)) return;
    TextureTableEntry* tex = src.tex;
    const float tx = src.tx, ty = src.ty, tw = src.tw, th = src.th;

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
    for (int i = 0; i < 4; ++i) u[i] = src.U(c[i]), v[i] = src.V(d[i]);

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
