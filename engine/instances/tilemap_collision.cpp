#include "instances/tilemap_collision.h"

#include <algorithm>
#include <cmath>

#include "graphics/sprites.h"
#include "instances/instance.h"
#include "rooms/backgrounds.h"
#include "rooms/target_room.h"
#include "rooms/tilemaps.h"
#include "script/errors.h"

namespace {

// A tilemap ready for a test.
struct Probe {
    const CLayerTilemapElement* tilemap = nullptr;
    const CBackground* tileset = nullptr;
    const CSprite* sprite = nullptr; // the collision-mask sprite
    float ox = 0, oy = 0;            // room pixels of cell (0, 0)
    float tw = 1, th = 1;
    int32_t columns = 1; // tile pictures per row of the sprite
    bool precise = false;

    float Right() const { return ox + float(tilemap->width) * tw; }
    float Bottom() const { return oy + float(tilemap->height) * th; }
    // The cell's corners in the room.
    TileMaskQuad Cell(int32_t column, int32_t row) const
    {
        const float l = ox + float(column) * tw, t = oy + float(row) * th;
        TileMaskQuad q;
        q.x[0] = q.x[3] = l, q.x[1] = q.x[2] = l + tw;
        q.y[0] = q.y[1] = t, q.y[2] = q.y[3] = t + th;
        return q;
    }
    // Frame 0's mask of a precise tile sprite, else none (the tile is solid).
    const uint8_t* Mask() const { return precise ? sprite->GetCollisionMask(0) : nullptr; }
    // The cell's picture, 0 when the cell is no tile; its masked value in *value.
    uint32_t Picture(int32_t column, int32_t row, uint32_t* value) const
    {
        const uint32_t raw = tilemap->cells[size_t(column) + size_t(row) * size_t(tilemap->width)];
        *value = raw & tilemap->data_mask & g_TilemapGlobalMask;
        return Tilemap_CellPicture(tilemap, tileset, raw);
    }
    TileMaskQuad Quad(uint32_t picture, uint32_t value) const
    {
        const int32_t tileW = tileset->tileWidth, tileH = tileset->tileHeight;
        const float x0 = float(int32_t(picture % uint32_t(columns)) * (tileW + tileset->separatorX));
        const float y0 = float(int32_t(picture / uint32_t(columns)) * (tileH + tileset->separatorY));
        const float x1 = x0 + float(tileW), y1 = y0 + float(tileH);
        float px[4] = {x0, x1, x1, x0}, py[4] = {y0, y0, y1, y1};
        auto reorder = [&](int a, int b, int c, int d) {
            const float nx[4] = {px[a], px[b], px[c], px[d]}, ny[4] = {py[a], py[b], py[c], py[d]};
            std::copy(nx, nx + 4, px);
            std::copy(ny, ny + 4, py);
        };
        if ((value & TILE_MIRROR) != 0) reorder(1, 0, 3, 2);
        if ((value & TILE_FLIP) != 0) reorder(3, 2, 1, 0);
        if ((value & TILE_ROTATE) != 0) reorder(3, 0, 1, 2);
        TileMaskQuad q;
        std::copy(px, px + 4, q.x);
        std::copy(py, py + 4, q.y);
        return q;
    }
};

// The common preparation; false when nothing can be hit.
bool Prepare(int32_t id, const char* name, Probe* p)
{
    const CLayerTilemapElement* t = Tilemap_Find(Layer_GetTargetRoom(), id);
    if (t == nullptr || t->layer == nullptr || t->cells == nullptr) return false;
    const CBackground* tileset = Background_Data(t->tileset_index);
    if (tileset == nullptr) {
        Code_RaiseError("%s() - could not find tileset for this map", name);
        return false;
    }
    const CSprite* sprite = Sprite_Data(t->collisionMask >= 0 ? t->collisionMask : tileset->spriteIndex);
    if (sprite == nullptr || sprite->frameCount <= 0) return false;
    // A tile set without a size has no cells to find.
    if (tileset->tileWidth <= 0 || tileset->tileHeight <= 0) return false;
    p->tilemap = t;
    p->tileset = tileset;
    p->sprite = sprite;
    Tilemap_Origin(t, &p->ox, &p->oy);
    p->tw = float(tileset->tileWidth);
    p->th = float(tileset->tileHeight);
    p->columns = std::max(1, sprite->width / (tileset->tileWidth + tileset->separatorX));
    p->precise = sprite->collisionKind == COLLISION_PRECISE;
    return true;
}

// Cells from the lower value (at least 0) to the upper one (at most count - 1).
void Range(float lo, float hi, int32_t count, int32_t* first, int32_t* last)
{
    lo = std::max(0.0f, lo);
    hi = std::min(hi, float(count - 1));
    *first = lo > float(count) ? count : int32_t(lo);
    *last = hi < -1.0f ? -1 : int32_t(hi);
}

// Visits the counted cells of the range column by column; stops at the first true.
template <typename Test> bool AnyTile(const Probe& p, float minX, float minY, float maxX, float maxY, Test&& test)
{
    int32_t c0, c1, r0, r1;
    Range((minX - p.ox) / p.tw, (maxX - p.ox) / p.tw, p.tilemap->width, &c0, &c1);
    Range((minY - p.oy) / p.th, (maxY - p.oy) / p.th, p.tilemap->height, &r0, &r1);
    for (int32_t c = c0; c <= c1; ++c)
        for (int32_t r = r0; r <= r1; ++r) {
            uint32_t value;
            const uint32_t picture = p.Picture(c, r, &value);
            if (picture != 0 && test(c, r, picture, value)) return true;
        }
    return false;
}

bool Hit(int32_t id, CollisionHitList* list)
{
    if (list != nullptr) list->push_back({nullptr, Collision_TilemapRef(id)});
    return true;
}

bool Overlaps(const TileMaskQuad& cell, float minX, float minY, float maxX, float maxY)
{
    return cell.Right() > minX && cell.Left() <= maxX && cell.Bottom() > minY && cell.Top() <= maxY;
}

} // namespace

bool Tilemap_PointPlace(float x, float y, int32_t id, CollisionHitList* list)
{
    Probe p;
    if (!Prepare(id, "Tilemap_PointPlace", &p)) return false;
    const float u = (x - p.ox) / p.tw, v = (y - p.oy) / p.th;
    if (!(u >= 0 && v >= 0 && u < float(p.tilemap->width) && v < float(p.tilemap->height))) return false;
    const int32_t column = int32_t(u), row = int32_t(v);
    uint32_t value;
    const uint32_t picture = p.Picture(column, row, &value);
    if (picture == 0) return false;
    if (!p.precise) return Hit(id, list);
    const TileMaskQuad q = p.Quad(picture, value);
    const float fu = u - float(column), fv = v - float(row);
    const float ix = q.x[0] + (q.x[1] - q.x[0]) * fu + (q.x[3] - q.x[0]) * fv;
    const float iy = q.y[0] + (q.y[1] - q.y[0]) * fu + (q.y[3] - q.y[0]) * fv;
    const int32_t pictureColumn = int32_t(picture % uint32_t(p.columns)),
                  pictureRow = int32_t(picture / uint32_t(p.columns));
    const int32_t tileW = p.tileset->tileWidth, tileH = p.tileset->tileHeight;
    const int32_t px = std::clamp(int32_t(std::nearbyint(ix)), pictureColumn * tileW, (pictureColumn + 1) * tileW - 1);
    const int32_t py = std::clamp(int32_t(std::nearbyint(iy)), pictureRow * tileH, (pictureRow + 1) * tileH - 1);
    return p.sprite->MaskPointAt(0, px, py) && Hit(id, list);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int32_t id, CollisionHitList* list, bool precise)
{
    Probe p;
    if (!Prepare(id, "Tilemap_CollisionRect", &p)) return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool masked = p.precise && precise;
    const bool hit = AnyTile(p, minX, minY, maxX, maxY, [&](int32_t c, int32_t r, uint32_t picture, uint32_t value) {
        if (!masked) return true;
        const TileMaskQuad cell = p.Cell(c, r);
        return Overlaps(cell, minX, minY, maxX, maxY) &&
               Tilemap_PreciseRect(p.sprite, p.Mask(), cell, p.Quad(picture, value), minX, minY, maxX, maxY);
    });
    return hit && Hit(id, list);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int32_t id, CollisionHitList* list, bool precise)
{
    Probe p;
    if (!Prepare(id, "Tilemap_CollisionRect", &p)) return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool masked = p.precise && precise;
    const bool hit = AnyTile(p, minX, minY, maxX, maxY, [&](int32_t c, int32_t r, uint32_t picture, uint32_t value) {
        const TileMaskQuad cell = p.Cell(c, r);
        if (!Overlaps(cell, minX, minY, maxX, maxY)) return false;
        if (!masked) return Collision_EllipseHitsQuad(cell, minX, minY, maxX, maxY);
        return Tilemap_PreciseEllipse(p.sprite, p.Mask(), cell, p.Quad(picture, value), minX, minY, maxX, maxY);
    });
    return hit && Hit(id, list);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int32_t id, CollisionHitList* list, bool precise)
{
    Probe p;
    if (!Prepare(id, "Tilemap_CollisionLine", &p)) return false;
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool masked = p.precise && precise;
    const bool hit = AnyTile(p, x1, minY, x2, maxY, [&](int32_t c, int32_t r, uint32_t picture, uint32_t value) {
        const TileMaskQuad cell = p.Cell(c, r);
        if (!masked) return Collision_SegmentHitsQuad(cell, x1, y1, x2, y2);
        if (!Overlaps(cell, x1, minY, x2, maxY)) return false;
        float ax = x1, ay = y1, bx = x2, by = y2;
        if (x2 != x1) {
            const float slope = (y2 - y1) / (x2 - x1);
            ax = std::max(x1, cell.Left());
            bx = std::min(x2, cell.Right());
            ay = y1 + (ax - x1) * slope;
            by = y1 + (bx - x1) * slope;
            if ((ay < cell.Top() && by < cell.Top()) || (ay >= cell.Bottom() && by >= cell.Bottom())) return false;
        }
        return Tilemap_PreciseLine(p.sprite, p.Mask(), cell, p.Quad(picture, value), ax, ay, bx, by);
    });
    return hit && Hit(id, list);
}

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int32_t id, CollisionHitList* list, bool precise)
{
    if (instance == nullptr) return false;
    instance->EnsureBoundingBox(true);
    bool missingTileset = false;
    bool hit = false;
    {
        InstanceTrialMove move(instance, x, y);
        const CSprite* own = instance->MaskSprite();
        if (own == nullptr || own->frameCount <= 0) return false;
        Probe p;
        {
            ErrorProbeScope quiet;
            if (!Prepare(id, "Tilemap_InstancePlace", &p)) {
                missingTileset = quiet.Failed();
                p.tilemap = nullptr;
            }
        }
        if (p.tilemap != nullptr) {
            const float left = std::max(instance->bboxLeft, p.ox), right = std::min(instance->bboxRight, p.Right());
            const float top = std::max(instance->bboxTop, p.oy), bottom = std::min(instance->bboxBottom, p.Bottom());
            const bool masked = precise && (p.precise || own->collisionKind == COLLISION_PRECISE);
            const MaskBox box{instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
            const MaskTransform at{instance->x, instance->y, instance->imageXScale, instance->imageYScale,
                                   instance->imageAngle};
            const int32_t frame = int32_t(instance->GetImageIndex());
            hit = left <= right && top <= bottom &&
                  AnyTile(p, left, top, right, bottom, [&](int32_t c, int32_t r, uint32_t picture, uint32_t value) {
                      const TileMaskQuad cell = p.Cell(c, r);
                      if (masked)
                          return own->PreciseTile(frame, box, at, cell, p.Quad(picture, value), p.Mask(), p.sprite);
                      const float L = std::floor(std::max(box.left, cell.Left()) + 0.49999f);
                      const float R = std::floor(std::min(box.right, cell.Right()) + 0.5f);
                      const float T = std::floor(std::max(box.top, cell.Top()) + 0.49999f);
                      const float B = std::floor(std::min(box.bottom, cell.Bottom()) + 0.5f);
                      return L != R && T != B;
                  });
        }
    }
    if (missingTileset) Code_RaiseError("Tilemap_InstancePlace() - could not find tileset for this map");
    return hit && Hit(id, list);
}
