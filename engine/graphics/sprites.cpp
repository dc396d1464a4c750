#include "graphics/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "graphics/graphics_assets.h"
#include "graphics/texture_table.h"
#include "script/chunk_reader.h"
#include "script/operators.h"
#include "script/strintmap.h"

int32_t g_SpriteCount = 0;
CSprite** g_SpriteItems = nullptr;

namespace {

// The names of the table's slots (owned here, lent to the sprites), the name
// map and the number of slots the game data filled.
struct SpriteNames {
    std::vector<std::unique_ptr<char[]>> names;
    std::unique_ptr<StrIntMap> map = std::make_unique<StrIntMap>(8);
    int32_t dataFileCount = 0;
};

SpriteNames& Names()
{
    static SpriteNames names;
    return names;
}

const ChunkReaderRegistrar g_spriteChunk(ChunkTag("SPRT"), ChunkPass::Second, Sprite_LoadChunk);
const bool g_spriteSteps = (GameData_RegisterLoadStep(LoadStep::ResetSprites, Sprite_Init), true);

} // namespace

CSprite* Sprite_Data(int32_t index) { return index >= 0 && index < g_SpriteCount ? g_SpriteItems[index] : nullptr; }

bool Sprite_IsValid(int32_t index) { return Sprite_Data(index) != nullptr; }

int32_t Sprite_GetFrameCount(int32_t index)
{
    const CSprite* sprite = Sprite_Data(index);
    return sprite != nullptr ? sprite->frameCount : 0;
}

int32_t Sprite_Count()
{
    int32_t n = 0;
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (g_SpriteItems[i] != nullptr) ++n;
    return n;
}

int32_t Sprite_DataFileCount() { return Names().dataFileCount; }

int32_t Sprite_Find(const char* name)
{
    if (name == nullptr) return -1;
    const int32_t mapped = Names().map->Get(name, -1);
    if (mapped >= 0) return mapped;
    // Tables put in place without the loader have no map entries.
    for (int32_t i = g_SpriteCount - 1; i >= 0; --i) {
        const CSprite* sprite = g_SpriteItems[i];
        if (sprite && sprite->name && std::strcmp(sprite->name, name) == 0) return i;
    }
    return -1;
}

const char* Sprite_GetName(int32_t index)
{
    const CSprite* sprite = Sprite_Data(index);
    return sprite != nullptr && sprite->name != nullptr ? sprite->name : "<undefined>";
}

void Sprite_CollectIds(std::vector<int32_t>& out)
{
    for (int32_t i = 0; i < g_SpriteCount; ++i)
        if (g_SpriteItems[i]) out.push_back(i);
}

float Sprite_WrapImageIndex(float imageIndex, float frameCount)
{
    if (frameCount <= 0 || (imageIndex >= 0 && imageIndex < frameCount)) return imageIndex;
    return std::fmod(std::fmod(imageIndex, frameCount) + frameCount, frameCount);
}

void Sprite_FreeAll()
{
    for (int32_t i = 0; i < g_SpriteCount; ++i) delete g_SpriteItems[i];
    std::free(g_SpriteItems);
    g_SpriteItems = nullptr;
    g_SpriteCount = 0;
    // The map's keys are the names: it goes with them.
    Names().map = std::make_unique<StrIntMap>(8);
    Names().names.clear();
    Names().dataFileCount = 0;
}

void Sprite_Init() { Sprite_FreeAll(); }

namespace {

// Takes the name out of the map, moving the entries displaced behind it one
// bucket back until an empty bucket or one in its home bucket.
void RemoveName(StrIntMap& map, const char* name)
{
    StrIntMap::Entry* found = map.Find(name);
    if (found == nullptr) return;
    if (map.releaseEntry != nullptr) map.releaseEntry(&found->key, found);
    int32_t pos = int32_t(found - map.entries);
    for (;;) {
        const int32_t next = (pos + 1) & map.mask;
        const StrIntMap::Entry& moved = map.entries[next];
        if (moved.hash == 0 || (moved.hash & map.mask) == next) break;
        map.entries[pos] = moved;
        pos = next;
    }
    map.entries[pos] = StrIntMap::Entry{0, nullptr, 0};
    --map.count;
}

} // namespace

bool Sprite_Delete(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) return false;
    const char* name = sprite->name;
    delete sprite;
    g_SpriteItems[index] = nullptr;
    SpriteNames& names = Names();
    if (name != nullptr && names.map->Get(name, -1) == index) RemoveName(*names.map, name);
    if (size_t(index) < names.names.size()) names.names[size_t(index)].reset();
    return true;
}

bool Sprite_LoadChunk(uint8_t* payload, uint32_t length, uint8_t* base)
{
    Sprite_Init();
    ChunkCursor cursor(payload, length);
    const uint32_t count = cursor.U32();
    if (!cursor.Ok() || !cursor.Has(count, 4)) {
        if (cursor.Ok()) GameData_RefuseChunk("%u sprites do not fit in the chunk", count);
        return true;
    }
    if (count > uint32_t(INT32_MAX) / sizeof(CSprite*)) {
        GameData_RefuseChunk("%u sprites are more than the table can hold", count);
        return true;
    }
    g_SpriteItems = static_cast<CSprite**>(std::calloc(count > 0 ? count : 1, sizeof(CSprite*)));
    g_SpriteCount = int32_t(count);
    SpriteNames& names = Names();
    names.names.resize(count);
    names.dataFileCount = int32_t(count);
    for (uint32_t i = 0; i < count && !GameData_Refused(); ++i) {
        const uint32_t at = cursor.U32();
        if (at == 0) continue;
        if (!GameData_InFile(at, 0x3C)) {
            GameData_RefuseChunk("sprite %u: entry at %u lies outside the file", i, at);
            break;
        }
        const char* name = GameData_String(LoadU32(base + at));
        if (name == nullptr) {
            if (!GameData_Refused()) GameData_RefuseChunk("sprite %u: entry at %u has no name", i, at);
            break;
        }
        const size_t n = std::strlen(name);
        names.names[i] = std::make_unique<char[]>(n + 1);
        std::memcpy(names.names[i].get(), name, n + 1);
        auto sprite = std::make_unique<CSprite>();
        sprite->index = int32_t(i);
        sprite->name = names.names[i].get();
        if (!sprite->LoadFromChunk(base + at, base)) break;
        sprite->index = int32_t(i);
        sprite->name = names.names[i].get();
        names.map->Insert(sprite->name, int32_t(i));
        g_SpriteItems[i] = sprite.release();
    }
    // A refused chunk leaves no half-read table behind.
    if (GameData_Refused()) Sprite_Init();
    return true;
}

// ---- The sprite record ---------------------------------------------------------

CSprite::~CSprite() { Clear(); }

void CSprite::Clear()
{
    if (ownsFrameEntries)
        for (TexturePageEntry* entry : frames) delete entry;
    ownsFrameEntries = false;
    for (int32_t& texture : textures) {
        if (texture >= 0) GR_Texture_Unload(texture);
        texture = -1;
    }
    textures.clear();
    frames.clear();
    frameCount = 0;
    width = 1, height = 1;
    xOrigin = 0, yOrigin = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    transparent = true, smooth = false, preload = true;
    bboxMode = BBOX_AUTOMATIC;
    collisionKind = COLLISION_PRECISE;
    collisionMasks.clear();
    runtimeMasksBuilt = false;
    bitmaps.clear();
    name = nullptr;
    index = -1;
    kind = SPRITE_KIND_BITMAP;
}

void CSprite::ComputeBoundingRadius()
{
    // In double and clamped: an origin far off the frame gives a radius past int32.
    const double cornersX[4] = {0.0, double(width), 0.0, double(width)};
    const double cornersY[4] = {0.0, 0.0, double(height), double(height)};
    double radius = 0.0;
    for (int k = 0; k < 4; ++k) {
        const double dx = cornersX[k] - double(xOrigin), dy = cornersY[k] - double(yOrigin);
        radius = std::max(radius, std::ceil(std::sqrt(dx * dx + dy * dy)));
    }
    boundingRadius = int32_t(std::min(radius, double(INT32_MAX)));
}

intptr_t CSprite::GetTexturePageEntry(int32_t frame) const
{
    if (kind == SPRITE_KIND_VECTOR || kind == SPRITE_KIND_VECTOR2 || frameCount <= 0) return -1;
    const int32_t f = ((frame % frameCount) + frameCount) % frameCount;
    if (!frames.empty()) {
        if (size_t(f) >= frames.size()) return -1;
        return reinterpret_cast<intptr_t>(frames[size_t(f)]);
    }
    return size_t(f) < textures.size() ? intptr_t(textures[size_t(f)]) : -1;
}

// ---- Collision masks -----------------------------------------------------------

namespace {

constexpr double kPi = 3.1415927;

// Calls visit(px, py) for each pixel centre in the box clipped to the rectangle;
// stops at the first true answer.
template <typename F> bool AnyPixelCentre(float left, float top, float right, float bottom, F&& visit)
{
    const int32_t x0 = int32_t(std::floor(left)), x1 = int32_t(std::ceil(right));
    const int32_t y0 = int32_t(std::floor(top)), y1 = int32_t(std::ceil(bottom));
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px) {
            const float cx = float(px) + 0.5f, cy = float(py) + 0.5f;
            if (cx < left || cx > right || cy < top || cy > bottom) continue;
            if (visit(cx, cy)) return true;
        }
    return false;
}

} // namespace

namespace {

// A mask's rows and bytes per row for a bounding box.
struct MaskShape {
    int32_t rows = 0;
    int32_t rowBytes = 0;
    size_t Bytes() const { return rows > 0 && rowBytes > 0 ? size_t(rows) * size_t(rowBytes) : 0; }
};

MaskShape ShapeOf(const CSprite& s)
{
    MaskShape m;
    m.rows = int32_t(s.bboxBottom - s.bboxTop + 1);
    const int32_t columns = int32_t(s.bboxRight - s.bboxLeft + 1);
    m.rowBytes = columns > 0 ? int32_t((uint32_t(columns) + 7) / 8) : 0;
    return m;
}

int32_t Wrapped(int32_t frame, int32_t count) { return ((frame % count) + count) % count; }

} // namespace

const uint8_t* CSprite::GetCollisionMask(int32_t frame) const
{
    if (!collisionMasks.empty()) {
        const int32_t n = int32_t(collisionMasks.size());
        const std::vector<uint8_t>& mask = collisionMasks[separateMasks ? size_t(Wrapped(frame, n)) : 0];
        return mask.empty() ? nullptr : mask.data();
    }
    if (fileMasks != nullptr && fileMaskCount > 0) {
        if (!separateMasks) return fileMasks;
        return fileMasks + size_t(Wrapped(frame, fileMaskCount)) * ShapeOf(*this).Bytes();
    }
    return nullptr;
}

bool CSprite::MaskPointAt(int32_t frame, int32_t imageX, int32_t imageY) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    // Without a mask the bounding box is solid.
    if (mask == nullptr)
        return float(imageX) >= std::min(bboxLeft, bboxRight) && float(imageX) <= std::max(bboxLeft, bboxRight) &&
               float(imageY) >= std::min(bboxTop, bboxBottom) && float(imageY) <= std::max(bboxTop, bboxBottom);
    if (float(imageX) < bboxLeft || float(imageX) > bboxRight || float(imageY) < bboxTop || float(imageY) > bboxBottom)
        return false;
    const MaskShape shape = ShapeOf(*this);
    const int32_t column = imageX - int32_t(bboxLeft), row = imageY - int32_t(bboxTop);
    const size_t at = size_t(row) * size_t(shape.rowBytes) + size_t(column) / 8;
    // A run-time mask shorter than the box reads as clear past its end.
    size_t size = shape.Bytes();
    if (!collisionMasks.empty())
        size = std::min(
            size, collisionMasks[separateMasks ? size_t(Wrapped(frame, int32_t(collisionMasks.size()))) : 0].size());
    return at < size && (mask[at] & (0x80 >> (column & 7))) != 0;
}

bool CSprite::MaskHitsRoomPoint(int32_t frame, const MaskTransform& at, float px, float py) const
{
    if (at.xScale == 0.0f || at.yScale == 0.0f) return false;
    double dx = double(px) - at.x, dy = double(py) - at.y;
    if (at.angle != 0.0f) {
        const double a = double(at.angle) * kPi / 180.0, c = std::cos(a), s = std::sin(a);
        const double lx = c * dx - s * dy, ly = s * dx + c * dy;
        dx = lx, dy = ly;
    }
    const double ix = dx / at.xScale + xOrigin, iy = dy / at.yScale + yOrigin;
    return MaskPointAt(frame, int32_t(std::floor(ix)), int32_t(std::floor(iy)));
}

// ---- Precise tests -----------------------------------------------------------------

namespace {

constexpr float kPointAngleThreshold = 0.0001f;

// Floor and ceiling as the scans take them.
inline double ScanFloor(double v) { return double(int32_t(v + 32768.0) - 32768); }
inline double ScanCeil(double v) { return double(32768 - int32_t(32768.0 - v)); }

// Maps room offsets (dx, dy) from the instance position into frame space.
struct Placement {
    float ox, oy, sx, sy, c = 1, s = 0;
    bool rotated = false;
    Placement(const CSprite& sprite, const MaskTransform& at, bool rotate)
        : ox(float(sprite.xOrigin)), oy(float(sprite.yOrigin)), sx(at.xScale), sy(at.yScale), rotated(rotate)
    {
        if (rotated) {
            const float r = float(-double(at.angle) * 3.1415927 / 180.0);
            c = std::cos(r), s = std::sin(r);
        }
    }
    void Map(float dx, float dy, float* fx, float* fy) const
    {
        if (rotated) {
            *fx = ox + (dx * c + dy * s) / sx;
            *fy = oy + (dy * c - dx * s) / sy;
        } else {
            *fx = ox + dx / sx;
            *fy = oy + dy / sy;
        }
    }
};

// The frame-space window a sample must lie in.
struct MaskWindow {
    float left, top, right, bottom; // right and bottom exclusive
    explicit MaskWindow(const CSprite& s)
        : left(s.bboxLeft), top(s.bboxTop), right(s.bboxRight + 1), bottom(s.bboxBottom + 1)
    {}
    bool Holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

} // namespace

bool CSprite::TestMaskPoint(float x, float y, const uint8_t* mask, float, float, bool floorFlag) const
{
    if (mask == nullptr) return true;
    if (floorFlag) x = std::floor(x), y = std::floor(y);
    if (!(x > -2147483648.0f && x < 2147483648.0f && y > -2147483648.0f && y < 2147483648.0f)) return false;
    const int32_t xi = int32_t(x), yi = int32_t(y);
    if (float(xi) < bboxLeft || float(xi) > bboxRight || float(yi) < bboxTop || float(yi) > bboxBottom) return false;
    const MaskShape shape = ShapeOf(*this);
    const int32_t column = xi - int32_t(bboxLeft), row = yi - int32_t(bboxTop);
    const size_t at = size_t(row) * size_t(shape.rowBytes) + size_t(column) / 8;
    // A run-time mask shorter than the box reads as clear past its end.
    size_t size = shape.Bytes();
    for (const std::vector<uint8_t>& m : collisionMasks)
        if (m.data() == mask) size = std::min(size, m.size());
    return at < size && (mask[at] & (0x80 >> (column & 7))) != 0;
}

MaskBox CSprite::GetInstanceBBox(float xScale, float yScale, bool legacy) const
{
    const float e = legacy ? 1.0f : 0.0f;
    const float ax = std::fabs(xScale), ay = std::fabs(yScale);
    const float ox = float(xOrigin), oy = float(yOrigin);
    MaskBox r;
    r.left = (bboxLeft - ox) * ax;
    r.right = (bboxRight + 1 - ox) * ax;
    r.top = (bboxTop - oy) * ay;
    r.bottom = (bboxBottom + 1 - oy) * ay;
    if (xScale < 0) r.left = -r.left, r.right = -r.right;
    if (yScale < 0) r.top = -r.top, r.bottom = -r.bottom;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    r.right -= e;
    r.bottom -= e;
    return r;
}

bool CSprite::PreciseOverlap(const CSprite* a, int32_t frameA, const MaskBox& boxA, const MaskTransform& atA,
                             const CSprite* b, int32_t frameB, const MaskBox& boxB, const MaskTransform& atB)
{
    if (a == nullptr || b == nullptr) return false;
    if (atA.xScale == 0 || atA.yScale == 0 || atB.xScale == 0 || atB.yScale == 0) return false;
    const double eps = ComparisonEpsilon;
    const Placement pa(*a, atA, std::fabs(double(atA.angle)) > eps);
    const Placement pb(*b, atB, std::fabs(double(atB.angle)) > eps);
    const MaskWindow wa(*a), wb(*b);
    const uint8_t* ma = a->GetCollisionMask(frameA);
    const uint8_t* mb = b->GetCollisionMask(frameB);
    const double x0 = ScanFloor(std::max(boxA.left, boxB.left)) + 0.5;
    const double xEnd = ScanCeil(std::min(boxA.right, boxB.right));
    const double y0 = ScanFloor(std::max(boxA.top, boxB.top)) + 0.5;
    const double yEnd = ScanCeil(std::min(boxA.bottom, boxB.bottom));
    // Unrotated frame x values step by 1 / scale per column.
    float stepXA = 0, stepXB = 0, colXA = 0, colXB = 0, fy = 0;
    if (x0 < xEnd) {
        pa.Map(float(x0 - atA.x), 0, &colXA, &fy);
        pb.Map(float(x0 - atB.x), 0, &colXB, &fy);
        stepXA = 1.0f / atA.xScale, stepXB = 1.0f / atB.xScale;
    }
    for (double px = x0; px < xEnd; px += 1.0, colXA += stepXA, colXB += stepXB)
        for (double py = y0; py < yEnd; py += 1.0) {
            float fx;
            if (pa.rotated)
                pa.Map(float(px - atA.x), float(py - atA.y), &fx, &fy);
            else
                fx = colXA, fy = pa.oy + float(py - atA.y) / pa.sy;
            if (!wa.Holds(fx, fy) || !a->TestMaskPoint(fx, fy, ma, atA.xScale, atA.yScale, false)) continue;
            if (pb.rotated)
                pb.Map(float(px - atB.x), float(py - atB.y), &fx, &fy);
            else
                fx = colXB, fy = pb.oy + float(py - atB.y) / pb.sy;
            if (wb.Holds(fx, fy) && b->TestMaskPoint(fx, fy, mb, atB.xScale, atB.yScale, false)) return true;
        }
    return false;
}

bool CSprite::PreciseOverlapLegacy(const CSprite* a, int32_t frameA, const MaskBox& boxA, const MaskTransform& atA,
                                   const CSprite* b, int32_t frameB, const MaskBox& boxB, const MaskTransform& atB)
{
    if (a == nullptr || b == nullptr || a->frameCount <= 0 || b->frameCount <= 0) return false;
    if (atA.xScale == 0 || atA.yScale == 0 || atB.xScale == 0 || atB.yScale == 0) return false;
    const double eps = ComparisonEpsilon;
    const uint8_t* ma = a->GetCollisionMask(frameA);
    const uint8_t* mb = b->GetCollisionMask(frameB);
    const int32_t i0 = int32_t(std::max(boxA.left, boxB.left)), i1 = int32_t(std::min(boxA.right, boxB.right));
    const int32_t j0 = int32_t(std::max(boxA.top, boxB.top)), j1 = int32_t(std::min(boxA.bottom, boxB.bottom));
    auto unit = [eps](float v) { return std::fabs(double(v) - 1.0) <= eps; };
    const bool rotated = std::fabs(double(atA.angle)) > eps || std::fabs(double(atB.angle)) > eps;
    if (!rotated && unit(atA.xScale) && unit(atA.yScale) && unit(atB.xScale) && unit(atB.yScale)) {
        // Pure integer offsets.
        const int32_t dax = a->xOrigin - int32_t(std::rint(atA.x)), day = a->yOrigin - int32_t(std::rint(atA.y));
        const int32_t dbx = b->xOrigin - int32_t(std::rint(atB.x)), dby = b->yOrigin - int32_t(std::rint(atB.y));
        for (int32_t i = i0; i <= i1; ++i)
            for (int32_t j = j0; j <= j1; ++j)
                if (a->TestMaskPoint(float(i + dax), float(j + day), ma, 1, 1, false) &&
                    b->TestMaskPoint(float(i + dbx), float(j + dby), mb, 1, 1, false))
                    return true;
        return false;
    }
    MaskTransform ta = atA, tb = atB;
    if (ta.xScale < 0) ta.x -= 1;
    if (ta.yScale < 0) ta.y -= 1;
    if (tb.xScale < 0) tb.x -= 1;
    if (tb.yScale < 0) tb.y -= 1;
    const Placement pa(*a, ta, rotated), pb(*b, tb, rotated);
    auto inFrame = [rotated](const CSprite& s, float fx, float fy) {
        return !rotated || (fx >= 0 && fx < float(s.width) && fy >= 0 && fy < float(s.height));
    };
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            float fx, fy;
            pa.Map(float(i) - ta.x, float(j) - ta.y, &fx, &fy);
            if (!inFrame(*a, fx, fy) || !a->TestMaskPoint(fx, fy, ma, ta.xScale, ta.yScale, false)) continue;
            pb.Map(float(i) - tb.x, float(j) - tb.y, &fx, &fy);
            if (inFrame(*b, fx, fy) && b->TestMaskPoint(fx, fy, mb, tb.xScale, tb.yScale, false)) return true;
        }
    return false;
}

bool CSprite::PrecisePoint(int32_t frame, const MaskTransform& at, float px, float py) const
{
    if (frameCount <= 0) return false;
    const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
    float fx, fy;
    p.Map(px - at.x, py - at.y, &fx, &fy);
    return TestMaskPoint(fx, fy, GetCollisionMask(frame), at.xScale, at.yScale, true);
}

bool CSprite::PrecisePointLegacy(int32_t frame, const MaskTransform& at, float px, float py) const
{
    if (frameCount <= 0) return false;
    const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
    float fx, fy;
    p.Map(px - (at.x - 0.5f), py - (at.y - 0.5f), &fx, &fy);
    return TestMaskPoint(fx, fy, GetCollisionMask(frame), at.xScale, at.yScale, true);
}

bool CSprite::PreciseRect(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (mask == nullptr) return true;
    if (frameCount <= 0) return false;
    const Placement p(*this, at, std::fabs(double(at.angle)) > ComparisonEpsilon);
    const MaskWindow w(*this);
    const double x0 = ScanFloor(std::max(box.left, rect.left)) + 0.5;
    const double xEnd = ScanCeil(std::min(box.right, rect.right));
    const double y0 = ScanFloor(std::max(box.top, rect.top)) + 0.5;
    const double yEnd = ScanCeil(std::min(box.bottom, rect.bottom));
    for (double px = x0; px < xEnd; px += 1.0) {
        if (px < rect.left || px > rect.right) continue;
        for (double py = y0; py < yEnd; py += 1.0) {
            if (py < rect.top || py > rect.bottom) continue;
            float fx, fy;
            p.Map(float(px - at.x), float(py - at.y), &fx, &fy);
            if (w.Holds(fx, fy) && TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, false)) return true;
        }
    }
    return false;
}

bool CSprite::PreciseRectLegacy(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (mask == nullptr) return true;
    if (frameCount <= 0) return false;
    const int32_t i0 = int32_t(std::max(box.left, rect.left)), i1 = int32_t(std::min(box.right, rect.right));
    const int32_t j0 = int32_t(std::max(box.top, rect.top)), j1 = int32_t(std::min(box.bottom, rect.bottom));
    const bool plain = at.xScale == 1 && at.yScale == 1 && std::fabs(at.angle) < kPointAngleThreshold;
    const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
    const float cx = at.x - 0.5f, cy = at.y - 0.5f;
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            if (plain) {
                if (TestMaskPoint(float(i) - cx + float(xOrigin), float(j) - cy + float(yOrigin), mask, 1, 1, false))
                    return true;
                continue;
            }
            float fx, fy;
            p.Map(float(i) - cx, float(j) - cy, &fx, &fy);
            if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
        }
    return false;
}

bool CSprite::PreciseLine(int32_t frame, const MaskBox& box, const MaskTransform& at, float x1, float y1, float x2,
                          float y2) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (mask == nullptr) return true;
    if (frameCount <= 0) return false;
    float fx, fy;
    if (x1 == x2 && y1 == y2) {
        const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
        p.Map(x1 - float(int32_t(at.x)), y1 - float(int32_t(at.y)), &fx, &fy);
        return TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true);
    }
    const Placement p(*this, at, true);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const float end = std::min(box.right, x2);
        for (float X = std::max(box.left, x1); X <= end; X += 1.0f) {
            const float Y = y1 + (X - x1) * (y2 - y1) / (x2 - x1);
            p.Map(X - at.x, Y - at.y, &fx, &fy);
            if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
        }
        return false;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const float end = std::min(box.bottom, y2);
    for (float Y = std::max(box.top, y1); Y <= end; Y += 1.0f) {
        const float X = x1 + (Y - y1) * (x2 - x1) / (y2 - y1);
        p.Map(X - at.x, Y - at.y, &fx, &fy);
        if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
    }
    return false;
}

bool CSprite::PreciseLineLegacy(int32_t frame, const MaskBox& box, const MaskTransform& at, float x1, float y1,
                                float x2, float y2) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (mask == nullptr) return true;
    if (frameCount <= 0) return false;
    if (x1 == x2 || y1 == y2)
        return PreciseRectLegacy(frame, box, at, MaskBox{x1, std::min(y1, y2), x2, std::max(y1, y2)});
    const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
    const float cx = at.x - 0.5f, cy = at.y - 0.5f;
    float fx, fy;
    if (std::fabs(x2 - x1) < std::fabs(y2 - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const float slope = (x2 - x1) / (y2 - y1), end = std::min(box.bottom, y2);
        for (int32_t i = int32_t(std::max(box.top, y1)); float(i) <= end; ++i) {
            p.Map(x1 + (float(i) - y1) * slope - cx, float(i) - cy, &fx, &fy);
            if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
        }
        return false;
    }
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const float slope = (y2 - y1) / (x2 - x1), end = std::min(box.right, x2);
    for (int32_t i = int32_t(std::max(box.left, x1)); float(i) <= end; ++i) {
        p.Map(float(i) - cx, y1 + (float(i) - x1) * slope - cy, &fx, &fy);
        if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
    }
    return false;
}

bool CSprite::PreciseEllipse(int32_t frame, const MaskBox& box, const MaskTransform& at, const MaskBox& rect) const
{
    const uint8_t* mask = GetCollisionMask(frame);
    if (mask == nullptr) return true;
    if (frameCount <= 0) return false;
    const float cx = (rect.left + rect.right) * 0.5f, cy = (rect.top + rect.bottom) * 0.5f;
    const float rx = (rect.right - rect.left) * 0.5f, ry = (rect.bottom - rect.top) * 0.5f;
    const bool plain = at.xScale == 1 && at.yScale == 1 && std::fabs(at.angle) < kPointAngleThreshold;
    const Placement p(*this, at, std::fabs(at.angle) >= kPointAngleThreshold);
    const int32_t i0 = int32_t(std::max(box.left, rect.left)), i1 = int32_t(std::min(box.right, rect.right));
    const int32_t j0 = int32_t(std::max(box.top, rect.top)), j1 = int32_t(std::min(box.bottom, rect.bottom));
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const float u = (float(i) - cx) / rx, v = (float(j) - cy) / ry;
            if (!(u * u + v * v <= 1.0f)) continue;
            float fx, fy;
            if (plain) {
                if (TestMaskPoint(float(xOrigin) + float(i) - at.x, float(yOrigin) + float(j) - at.y, mask, 1, 1,
                                  false))
                    return true;
                continue;
            }
            p.Map(float(i) - (at.x - 0.5f), float(j) - (at.y - 0.5f), &fx, &fy);
            if (TestMaskPoint(fx, fy, mask, at.xScale, at.yScale, true)) return true;
        }
    return false;
}

// ---- Tile pictures --------------------------------------------------------------

namespace {

// The mask bit under a room point of the cell.
bool TileBitAt(const CSprite* sprite, const CellRect& cell, const TileQuad& quad, float px, float py)
{
    const float w = cell.right - cell.left, h = cell.bottom - cell.top;
    if (w <= 0.0f || h <= 0.0f) return false;
    float ix, iy;
    quad.ImageAt((px - cell.left) / w, (py - cell.top) / h, &ix, &iy);
    return sprite->MaskPointAt(0, int32_t(std::floor(ix)), int32_t(std::floor(iy)));
}

// Whether the segment reaches the closed rectangle (Liang-Barsky clip).
bool SegmentReaches(float l, float t, float r, float b, float x1, float y1, float x2, float y2)
{
    double lo = 0, hi = 1;
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x1) - l, double(r) - x1, double(y1) - t, double(b) - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double f = q[k] / p[k];
        if (p[k] < 0)
            lo = std::max(lo, f);
        else
            hi = std::min(hi, f);
        if (lo > hi) return false;
    }
    return true;
}

} // namespace

bool Sprite_TileRectHitsMask(const CSprite* sprite, const CellRect& cell, const TileQuad& quad, float minX, float minY,
                             float maxX, float maxY)
{
    if (sprite == nullptr) return false;
    const float l = std::max(cell.left, minX), r = std::min(cell.right, maxX);
    const float t = std::max(cell.top, minY), b = std::min(cell.bottom, maxY);
    return AnyPixelCentre(l, t, r, b, [&](float px, float py) {
        return px < cell.right && py < cell.bottom && TileBitAt(sprite, cell, quad, px, py);
    });
}

bool Sprite_TileEllipseHitsMask(const CSprite* sprite, const CellRect& cell, const TileQuad& quad, float minX,
                                float minY, float maxX, float maxY)
{
    if (sprite == nullptr) return false;
    const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    const float rx = (maxX - minX) * 0.5f, ry = (maxY - minY) * 0.5f;
    if (rx <= 0.0f || ry <= 0.0f) return Sprite_TileRectHitsMask(sprite, cell, quad, minX, minY, maxX, maxY);
    const float l = std::max(cell.left, minX), r = std::min(cell.right, maxX);
    const float t = std::max(cell.top, minY), b = std::min(cell.bottom, maxY);
    return AnyPixelCentre(l, t, r, b, [&](float px, float py) {
        const float u = (px - cx) / rx, v = (py - cy) / ry;
        return u * u + v * v <= 1.0f && px < cell.right && py < cell.bottom && TileBitAt(sprite, cell, quad, px, py);
    });
}

bool Sprite_TileLineHitsMask(const CSprite* sprite, const CellRect& cell, const TileQuad& quad, float x1, float y1,
                             float x2, float y2)
{
    if (sprite == nullptr) return false;
    const float dx = x2 - x1, dy = y2 - y1;
    const int32_t steps = std::max(1, int32_t(std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    for (int32_t i = 0; i <= steps; ++i) {
        const float f = float(i) / float(steps);
        const float px = x1 + dx * f, py = y1 + dy * f;
        if (px < cell.left || px >= cell.right || py < cell.top || py >= cell.bottom) continue;
        if (TileBitAt(sprite, cell, quad, px, py)) return true;
    }
    return false;
}

bool Sprite_QuadHitsEllipse(const CellRect& cell, float x1, float y1, float x2, float y2)
{
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX > cell.right || maxX < cell.left || minY > cell.bottom || maxY < cell.top) return false;
    const float cx = (minX + maxX) * 0.5f, cy = (minY + maxY) * 0.5f;
    const float rx = (maxX - minX) * 0.5f, ry = (maxY - minY) * 0.5f;
    if (rx <= 0.0f || ry <= 0.0f) return true; // a degenerate ellipse is its box
    // The nearest point of the cell to the centre, in the ellipse's unit circle.
    const float nx = std::clamp(cx, cell.left, cell.right), ny = std::clamp(cy, cell.top, cell.bottom);
    const float u = (nx - cx) / rx, v = (ny - cy) / ry;
    return u * u + v * v <= 1.0f;
}

bool Sprite_QuadHitsLine(const CellRect& cell, float x1, float y1, float x2, float y2)
{
    return SegmentReaches(cell.left, cell.top, cell.right, cell.bottom, x1, y1, x2, y2);
}

bool CSprite::InstanceHitsTile(int32_t frame, const MaskBox& box, const MaskTransform& at, const CellRect& cell,
                               const TileQuad& quad, const CSprite* tileSprite) const
{
    const float l = std::max(box.left, cell.left), r = std::min(box.right, cell.right);
    const float t = std::max(box.top, cell.top), b = std::min(box.bottom, cell.bottom);
    const bool mine = collisionKind == COLLISION_PRECISE;
    const bool theirs = tileSprite != nullptr && tileSprite->collisionKind == COLLISION_PRECISE;
    return AnyPixelCentre(l, t, r, b, [&](float px, float py) {
        if (px >= cell.right || py >= cell.bottom || px >= box.right || py >= box.bottom) return false;
        if (mine && !MaskHitsRoomPoint(frame, at, px, py)) return false;
        return !theirs || TileBitAt(tileSprite, cell, quad, px, py);
    });
}
