#include "rooms/tile_draw.h"

#include <algorithm>
#include <cmath>

#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "instances/camera.h"
#include "instances/instance.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/vertex_batch.h"
#include "rooms/backgrounds.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/layer_builtins.h"
#include "rooms/tilemaps.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "script/string.h"

namespace {

// Where a tile set's picture lies and how a tile id maps into it.
struct TilePicture {
    TexturePageEntry* entry = nullptr;
    int32_t texture = -1;     // texture-table index of the page (or the tile set's own texture)
    GRTexture* gpu = nullptr; // the page's GPU texture (fast path)
    float baseU = 0, baseV = 0;
    float stepU = 0, stepV = 0;     // one tile plus both borders, in UV
    float borderU = 0, borderV = 0; // one border, in UV
    float tileU = 0, tileV = 0;     // one tile, in UV
    float ratioX = 1, ratioY = 1;   // stored picture over its shown size
    bool fast = false;
};

TilePicture PictureOf(const CBackground* ts)
{
    TilePicture p;
    p.entry = ts->pageEntry;
    p.texture = p.entry != nullptr ? p.entry->texture : ts->textureIndex;
    if (p.entry != nullptr && p.entry->targetWidth != 0 && p.entry->targetHeight != 0) {
        p.ratioX = float(p.entry->sourceWidth) / float(p.entry->targetWidth);
        p.ratioY = float(p.entry->sourceHeight) / float(p.entry->targetHeight);
    }
    if (p.texture < 0 || !Texture_RequestLoad(p.texture, false, false, false, true)) return p;
    const bool untrimmed = p.entry == nullptr || (p.entry->targetX == 0 && p.entry->targetY == 0 &&
                                                  p.entry->targetWidth == p.entry->boundingWidth &&
                                                  p.entry->targetHeight == p.entry->boundingHeight);
    const TextureTableEntry* page = GR_Texture_Get(p.texture);
    if (!untrimmed || page == nullptr || page->texture == nullptr) return p;
    p.gpu = page->texture;
    float kx = page->texelWidth, ky = page->texelHeight;
    if (p.entry != nullptr) {
        p.baseU = float(p.entry->sourceX) * page->texelWidth;
        p.baseV = float(p.entry->sourceY) * page->texelHeight;
        if (p.entry->boundingWidth != 0) kx *= float(p.entry->sourceWidth) / float(p.entry->boundingWidth);
        if (p.entry->boundingHeight != 0) ky *= float(p.entry->sourceHeight) / float(p.entry->boundingHeight);
    }
    p.borderU = float(ts->borderX) * kx, p.borderV = float(ts->borderY) * ky;
    p.tileU = float(ts->tileWidth) * kx, p.tileV = float(ts->tileHeight) * ky;
    p.stepU = p.tileU + 2 * p.borderU, p.stepV = p.tileV + 2 * p.borderV;
    p.fast = true;
    return p;
}

int32_t WrapFrame(const CBackground* ts, int32_t frame)
{
    if (ts->framesPerTile <= 0) return 0;
    frame %= ts->framesPerTile;
    return frame < 0 ? frame + ts->framesPerTile : frame;
}

// The displayed tile id of a masked word, 0 for nothing.
uint32_t ShownId(const CBackground* ts, uint32_t word, int32_t frame)
{
    const uint32_t index = word & TILE_INDEX_MASK;
    return index == 0 ? 0 : ts->TileId(index, frame);
}

// Writes the six vertices of one cell: (tl, tr, bl), (bl, tr, br).
void WriteCell(BatchVertex24* v, const TilePicture& p, const CBackground* ts, uint32_t word, uint32_t id, float x,
               float y, float z, const uint32_t colours[4])
{
    const int32_t columns = ts->columns > 0 ? ts->columns : 1;
    const float left = p.baseU + float(id % uint32_t(columns)) * p.stepU + p.borderU;
    const float top = p.baseV + float(id / uint32_t(columns)) * p.stepV + p.borderV;
    float l = left, r = left + p.tileU, t = top, b = top + p.tileV;
    if (word & TILE_MIRROR) std::swap(l, r);
    if (word & TILE_FLIP) std::swap(t, b);
    // Corner UVs: top-left, top-right, bottom-right, bottom-left.
    float u[4] = {l, r, r, l}, w[4] = {t, t, b, b};
    if (word & TILE_ROTATE) {
        // Each corner takes the UV of the corner before it, going clockwise.
        const float su[4] = {u[3], u[0], u[1], u[2]}, sw[4] = {w[3], w[0], w[1], w[2]};
        std::copy(su, su + 4, u);
        std::copy(sw, sw + 4, w);
    }
    const float x2 = x + float(ts->tileWidth), y2 = y + float(ts->tileHeight);
    const BatchVertex24 tl{u[0], w[0], colours[0], x, y, z}, tr{u[1], w[1], colours[1], x2, y, z},
        br{u[2], w[2], colours[2], x2, y2, z}, bl{u[3], w[3], colours[3], x, y2, z};
    v[0] = tl, v[1] = tr, v[2] = bl, v[3] = bl, v[4] = tr, v[5] = br;
}

// One cell through the tile set's own draw: the turned and mirrored picture
// kept inside its cell.
void DrawCellGeneral(const TilePicture& p, const CBackground* ts, uint32_t word, uint32_t id, float x, float y,
                     uint32_t colour, float alpha)
{
    const int32_t columns = ts->columns > 0 ? ts->columns : 1;
    const float tw = float(ts->tileWidth), th = float(ts->tileHeight);
    const float sx = float(int32_t(id % uint32_t(columns)) * (ts->tileWidth + 2 * ts->borderX) + ts->borderX);
    const float sy = float(int32_t(id / uint32_t(columns)) * (ts->tileHeight + 2 * ts->borderY) + ts->borderY);
    const bool mirror = (word & TILE_MIRROR) != 0, flip = (word & TILE_FLIP) != 0, rotate = (word & TILE_ROTATE) != 0;
    float ox, oy;
    if (!rotate) {
        ox = mirror ? tw : 0;
        oy = flip ? th : 0;
    } else {
        ox = flip ? 0 : th;
        oy = mirror ? tw : 0;
    }
    const uint32_t c = colour & 0xFFFFFFu;
    ts->DrawTile(sx * p.ratioX, sy * p.ratioY, tw * p.ratioX, th * p.ratioY, x + ox, y + oy,
                 (mirror ? -1.0f : 1.0f) / p.ratioX, (flip ? -1.0f : 1.0f) / p.ratioY, rotate ? -90.0f : 0.0f, c, c, c,
                 c, alpha);
}

// The cells of a width x height grid with cell (0, 0) at (x, y).
void DrawCells(const DrawRect& rect, const CBackground* ts, const uint32_t* cells, int32_t width, int32_t height,
               uint32_t mask, int32_t frame, float x, float y, float depth, uint32_t colour, float alpha)
{
    if (cells == nullptr || width <= 0 || height <= 0 || ts->tileWidth <= 0 || ts->tileHeight <= 0) return;
    const TilePicture p = PictureOf(ts);
    if (!p.fast) {
        const float savedDepth = GR_DrawDepth;
        GR_DrawDepth = depth;
        for (int32_t row = 0; row < height; ++row)
            for (int32_t col = 0; col < width; ++col) {
                const uint32_t word = cells[size_t(row) * size_t(width) + size_t(col)] & mask;
                const uint32_t id = ShownId(ts, word, frame);
                if (id != 0)
                    DrawCellGeneral(p, ts, word, id, float(col * ts->tileWidth) + x, float(row * ts->tileHeight) + y,
                                    colour, alpha);
            }
        GR_DrawDepth = savedDepth;
        return;
    }
    const float tw = float(ts->tileWidth), th = float(ts->tileHeight);
    int32_t col0 = 0, col1 = width, row0 = 0, row1 = height;
    if (GR_Projection.spriteCulling) {
        col0 = std::max(0, int32_t((rect.left - x) / tw));
        col1 = std::min(width, int32_t((rect.right - x + tw) / tw));
        row0 = std::max(0, int32_t((rect.top - y) / th));
        row1 = std::min(height, int32_t((rect.bottom - y + th) / th));
    }
    if (col0 >= col1 || row0 >= row1) return;
    uint32_t quad[4];
    std::copy(Draw_QuadColours(colour, alpha), Draw_QuadColours(colour, alpha) + 4, quad);
    const int64_t perBatch = std::max(1, VertexBuilder_GetMaxVertices() / 6);
    int64_t left = int64_t(col1 - col0) * int64_t(row1 - row0); // cells still to visit
    BatchVertex24* v = nullptr;
    int64_t room = 0; // reserved cells not yet written
    for (int32_t row = row0; row < row1; ++row) {
        const uint32_t* line = cells + size_t(row) * size_t(width);
        for (int32_t col = col0; col < col1; ++col, --left) {
            const uint32_t word = line[col] & mask;
            const uint32_t id = ShownId(ts, word, frame);
            if (id == 0) continue;
            if (room == 0) {
                room = std::min(perBatch, left);
                v = static_cast<BatchVertex24*>(
                    VertexBuilder_Begin(kPrimitiveTriangleList, p.gpu, kFormatTextured, int32_t(room * 6)));
                if (v == nullptr) return;
            }
            WriteCell(v, p, ts, word, id, float(col) * tw + x, float(row) * th + y, depth, quad);
            v += 6;
            --room;
        }
    }
    if (room > 0) VertexBuilder_Unreserve(int32_t(room * 6));
}

} // namespace

bool Tileset_UsesFastPath(const CBackground* tileset) { return tileset != nullptr && PictureOf(tileset).fast; }

void Layer_DrawTilemap(const DrawRect& rect, const CLayer* layer, const CLayerTilemapElement* t, float x, float y,
                       float depth)
{
    const CBackground* ts = t != nullptr ? Background_Data(t->tileset_index) : nullptr;
    if (ts == nullptr) return;
    if (layer != nullptr) {
        x = t->x + layer->xoffset;
        y = t->y + layer->yoffset;
        depth = GR_DrawDepth;
    }
    DrawCells(rect, ts, t->cells, t->width, t->height, t->data_mask & g_TilemapGlobalMask,
              WrapFrame(ts, int32_t(t->frame)), x, y, depth, 0xFFFFFFFFu, 1.0f);
}

void Layer_DrawTile(const DrawRect& rect, const CBackground* ts, uint32_t word, int32_t frame, float x, float y,
                    float depth)
{
    if (ts == nullptr) return;
    DrawCells(rect, ts, &word, 1, 1, g_TilemapGlobalMask, WrapFrame(ts, frame), x, y, depth, Draw_GetColour(),
              Draw_GetAlpha());
}

// ---- Builtins ----

namespace {

void F_DrawTilemap(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("draw_tilemap", argc, 3)) return;
    const CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), Arg_GetInt32(args, 0));
    if (t == nullptr) return Code_Warning("draw_tilemap() - couldn't find specified tilemap\n");
    if (t->cells == nullptr && t->width * t->height != 0) {
        Code_RaiseError("draw_tilemap() - tilemap element corrupted");
        return;
    }
    const float depth = Depth_Clamp(Layer_IsDrawDepthForced() ? Layer_ForcedDrawDepth() : GR_DrawDepth);
    Layer_DrawTilemap(Room_GetDrawRectangle(), nullptr, t, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), depth);
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (argc != 5) {
        Code_RaiseError("draw_tile() - wrong number of arguments");
        return;
    }
    const CBackground* ts = Background_Data(Arg_GetInt32(args, 0));
    if (ts == nullptr) return Code_Warning("draw_tile() - couldn't find specified tilemap\n");
    const uint32_t word = uint32_t(Arg_GetInt32(args, 1));
    if (int64_t(word & TILE_INDEX_MASK) >= int64_t(ts->tileCount))
        return Code_Warning("draw_tile() - tile index outside tile set count\n");
    float depth = GR_DrawDepth;
    if (Layer_IsDrawDepthForced())
        depth = Layer_ForcedDrawDepth();
    else if (self != nullptr && self->kind == OBJECT_KIND_INSTANCE)
        depth = self->depth;
    Layer_DrawTile(Room_GetDrawRectangle(), ts, word, Arg_GetInt32(args, 2), Arg_GetFloat(args, 3),
                   Arg_GetFloat(args, 4), Depth_Clamp(depth));
}

void F_TilesetGetInfo(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    Tileset_GetInfo(result, Arg_GetInt32(args, 0));
}

void F_TilesetGetName(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    RValue_Free(&result);
    RValue_InitStringCopy(&result, Background_GetName(Arg_GetInt32(args, 0)));
}

void F_TilesetGetTexture(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    const CBackground* ts = Background_Data(Arg_GetInt32(args, 0));
    if (ts == nullptr) {
        g_MainConsole->Output("Trying to get texture from non-existing tileset.\n");
        return;
    }
    RValue_Free(&result);
    result.ptr = reinterpret_cast<void*>(ts->GetTexturePageEntry());
    result.flags = 0;
    result.kind = VALUE_PTR;
}

void F_TilesetGetUvs(RValue& result, CInstance*, CInstance*, int32_t, LayerArgs args)
{
    const CBackground* ts = Background_Data(Arg_GetInt32(args, 0));
    if (ts == nullptr) {
        g_MainConsole->Output("Trying to get texture from non-existing tileset.\n");
        return;
    }
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TexturePageEntry* e = ts->pageEntry;
    const TextureTableEntry* page = e != nullptr ? GR_Texture_Get(e->texture) : nullptr;
    if (page != nullptr) {
        const float iw = page->texelWidth, ih = page->texelHeight;
        uv[0] = float(e->sourceX) * iw;
        uv[1] = float(e->sourceY) * ih;
        uv[2] = float(e->sourceX + e->sourceWidth) * iw;
        uv[3] = float(e->sourceY + e->sourceHeight) * ih;
        uv[4] = e->targetX;
        uv[5] = e->targetY;
        uv[6] = e->boundingWidth != 0 ? double(e->targetWidth) / double(e->boundingWidth) : 1.0;
        uv[7] = e->boundingHeight != 0 ? double(e->targetHeight) / double(e->boundingHeight) : 1.0;
    }
    RValue_Free(&result);
    RValue_InitUndefined(&result);
    Result_NewArray(result);
    for (double d : uv) {
        RValue v;
        RValue_InitReal(&v, d);
        Array_AppendValue(&result, &v);
    }
}

} // namespace

void LayerTileDraw_AddFunctions()
{
    LayerTable_Add("tileset_get_texture", F_TilesetGetTexture, 1);
    LayerTable_Add("tileset_get_uvs", F_TilesetGetUvs, 1);
    LayerTable_Add("tileset_get_name", F_TilesetGetName, 1);
    LayerTable_Add("tileset_get_info", F_TilesetGetInfo, 1);
    LayerTable_Add("draw_tilemap", F_DrawTilemap, 3);
    LayerTable_Add("draw_tile", F_DrawTile, 5);
}
