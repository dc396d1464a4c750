#include "graphics/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/texture_table.h"
#include "platform/profiler.h"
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

void Sprite_Init()
{
    Sprite_FreeAll();
    // The collector's roots of an earlier run are gone with its prototype.
    NineSlice_ForgetPrototype();
}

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

int32_t Sprite_AddEmpty(const char* name)
{
    const int32_t index = g_SpriteCount;
    auto* grown = static_cast<CSprite**>(std::realloc(g_SpriteItems, size_t(index + 1) * sizeof(CSprite*)));
    if (grown == nullptr) return -1;
    g_SpriteItems = grown;
    g_SpriteItems[index] = nullptr;
    g_SpriteCount = index + 1;
    SpriteNames& names = Names();
    names.names.resize(size_t(g_SpriteCount));
    const std::string text = name != nullptr ? std::string(name) : "__newsprite" + std::to_string(index);
    names.names[size_t(index)] = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(names.names[size_t(index)].get(), text.c_str(), text.size() + 1);
    auto* sprite = new CSprite();
    sprite->index = index;
    sprite->name = names.names[size_t(index)].get();
    g_SpriteItems[index] = sprite;
    names.map->Insert(sprite->name, index);
    return index;
}

void Sprite_DropLast(int32_t index)
{
    if (index < 0 || index != g_SpriteCount - 1) return;
    Sprite_Delete(index);
    g_SpriteCount = index;
    SpriteNames& names = Names();
    if (names.names.size() > size_t(index)) names.names.resize(size_t(index));
}

void Sprite_Rename(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    SpriteNames& names = Names();
    if (sprite == nullptr || size_t(index) >= names.names.size() || names.names[size_t(index)] == nullptr) return;
    sprite->index = index;
    sprite->name = names.names[size_t(index)].get();
    names.map->Insert(sprite->name, index);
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
    Sprite_ReleaseNineSlice(this);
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
        return fileMasks + size_t(Wrapped(frame, fileMaskCount)) * Sprite_MaskShape(*this).Bytes();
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
    const SpriteMaskShape shape = Sprite_MaskShape(*this);
    const int32_t column = imageX - int32_t(bboxLeft), row = imageY - int32_t(bboxTop);
    const size_t at = size_t(row) * size_t(shape.rowBytes) + size_t(column) / 8;
    // A run-time mask shorter than the box reads as clear past its end.
    size_t size = shape.Bytes();
    if (!collisionMasks.empty())
        size = std::min(
            size, collisionMasks[separateMasks ? size_t(Wrapped(frame, int32_t(collisionMasks.size()))) : 0].size());
    return at < size && (mask[at] & (0x80 >> (column & 7))) != 0;
}

// ---- Precise tests -----------------------------------------------------------------

namespace {

constexpr float kPointAngleThreshold = 0.0001f;

// The engine timing section of the precise tests while the profiler runs.
struct PreciseTiming {
    PreciseTiming() { Profiler::Push(6, 3); }
    ~PreciseTiming() { Profiler::Pop(); }
    PreciseTiming(const PreciseTiming&) = delete;
    PreciseTiming& operator=(const PreciseTiming&) = delete;
};

// Floor and ceiling as the scans take them.
inline double ScanFloor(double v) { return double(int32_t(v + 32768.0) - 32768); }
inline double ScanCeil(double v) { return double(32768 - int32_t(32768.0 - v)); }

// The truncating mask test of one sprite and mask over many samples, with the
// mask's shape and size taken once; nine-slice sprites go through the full test.
struct MaskSampler {
    const CSprite& sprite;
    const uint8_t* mask;
    float sx, sy;
    bool nineSlice;
    int32_t left, top, right, bottom, rowBytes;
    size_t size;
    MaskSampler(const CSprite& s, const uint8_t* m, float xScale, float yScale)
        : sprite(s), mask(m), sx(xScale), sy(yScale), nineSlice(s.HasEnabledNineSlice())
    {
        const SpriteMaskShape shape = Sprite_MaskShape(s);
        left = int32_t(s.bboxLeft), top = int32_t(s.bboxTop), right = int32_t(s.bboxRight);
        bottom = int32_t(s.bboxBottom), rowBytes = shape.rowBytes, size = shape.Bytes();
        for (const std::vector<uint8_t>& r : s.collisionMasks)
            if (r.data() == m) size = std::min(size, r.size());
    }
    bool Hit(float x, float y) const
    {
        if (mask == nullptr) return true;
        if (nineSlice) return sprite.TestMaskPoint(x, y, mask, sx, sy, false);
        if (!(x > -2147483648.0f && x < 2147483648.0f && y > -2147483648.0f && y < 2147483648.0f)) return false;
        const int32_t xi = int32_t(x), yi = int32_t(y);
        if (float(xi) < sprite.bboxLeft || float(xi) > sprite.bboxRight || float(yi) < sprite.bboxTop ||
            float(yi) > sprite.bboxBottom)
            return false;
        const int32_t column = xi - left;
        const size_t at = size_t(yi - top) * size_t(rowBytes) + size_t(column) / 8;
        return at < size && (mask[at] & (0x80 >> (column & 7))) != 0;
    }
};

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
    // A nine-slice sprite's points map onto the frame later: its window is the frame.
    explicit MaskWindow(const CSprite& s)
        : left(s.bboxLeft), top(s.bboxTop), right(s.bboxRight + 1), bottom(s.bboxBottom + 1)
    {
        if (s.HasEnabledNineSlice()) left = 0, top = 0, right = float(s.width), bottom = float(s.height);
    }
    bool Holds(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};

} // namespace

namespace {

// One axis of a point in the scaled frame mapped onto the frame's pixels:
// borders lo and hi keep their pixel size, the middle follows its tile mode.
// False when a blank tile leaves the point empty.
bool NineSliceAxis(float* v, float s, float lo, float hi, float size, int32_t part, int32_t mode)
{
    const float loEnd = lo / s, hiStart = size - hi / s;
    float x = *v;
    if (part == 0) {
        x = x * s;
    } else if (part == 2) {
        const float middle = hiStart - loEnd;
        x = middle < 0 ? size - (size - x - middle) * s : size - (size - x) * s;
    } else {
        const float m = size - hi - lo;
        if (mode == NINESLICE_STRETCH) {
            const float width = hiStart - loEnd;
            x = width > 0 ? (x - loEnd) / width * m : 0.0f;
        } else {
            x = (x - loEnd) * s;
            const float n = m > 0 ? std::floor(x / m) : 0.0f;
            if (s > 1 && n > 0) {
                if (mode == NINESLICE_BLANK) return false;
                if (mode == NINESLICE_REPEAT) {
                    x -= n * m;
                } else if (mode == NINESLICE_MIRROR) {
                    const bool odd = std::fmod(n, 2.0f) != 0;
                    x = odd ? m - (x - n * m) : x - n * m;
                }
            }
        }
        x += lo;
    }
    *v = x;
    return true;
}

// The column (or row) of a scaled-frame coordinate: 0 the first border, 2 the last.
int32_t NineSlicePart(float v, float s, float lo, float hi, float size)
{
    if (v < lo / s) return 0;
    return v >= size - hi / s ? 2 : 1;
}

// The mask bit under a frame point (floored or truncated); false outside the box.
inline bool SampleSpriteMask(const CSprite& s, float x, float y, const uint8_t* mask, bool floorFlag)
{
    if (floorFlag) x = std::floor(x), y = std::floor(y);
    if (!(x > -2147483648.0f && x < 2147483648.0f && y > -2147483648.0f && y < 2147483648.0f)) return false;
    const int32_t xi = int32_t(x), yi = int32_t(y);
    if (float(xi) < s.bboxLeft || float(xi) > s.bboxRight || float(yi) < s.bboxTop || float(yi) > s.bboxBottom)
        return false;
    const SpriteMaskShape shape = Sprite_MaskShape(s);
    const int32_t column = xi - int32_t(s.bboxLeft), row = yi - int32_t(s.bboxTop);
    const size_t at = size_t(row) * size_t(shape.rowBytes) + size_t(column) / 8;
    // A run-time mask shorter than the box reads as clear past its end.
    size_t size = shape.Bytes();
    for (const std::vector<uint8_t>& m : s.collisionMasks)
        if (m.data() == mask) size = std::min(size, m.size());
    return at < size && (mask[at] & (0x80 >> (column & 7))) != 0;
}

// The point test of a nine-slice sprite: the point of the frame scaled by
// (sx, sy) mapped onto its pixels first; a hidden region or blank tile misses.
// Kept out of line so the plain test stays small.
[[gnu::noinline]] bool NineSliceMaskPoint(const CSprite& sprite, float x, float y, const uint8_t* mask, float sx,
                                          float sy, bool floorFlag)
{
    const CNineSliceData& ns = *sprite.nineSlice;
    const float w = float(sprite.width), h = float(sprite.height);
    const float L = float(ns.left), T = float(ns.top), R = float(ns.right), B = float(ns.bottom);
    const int32_t column = NineSlicePart(x, sx, L, R, w), row = NineSlicePart(y, sy, T, B, h);
    // Edge regions take their edge's mode, the middle the centre's; corners have none.
    int32_t mode = NINESLICE_STRETCH;
    if (column == 1 && row == 1)
        mode = ns.tileModes[NINESLICE_CENTRE];
    else if (column == 1)
        mode = ns.tileModes[row == 0 ? NINESLICE_TOP : NINESLICE_BOTTOM];
    else if (row == 1)
        mode = ns.tileModes[column == 0 ? NINESLICE_LEFT : NINESLICE_RIGHT];
    if (mode == NINESLICE_HIDE) return false;
    if (!NineSliceAxis(&x, sx, L, R, w, column, mode) || !NineSliceAxis(&y, sy, T, B, h, row, mode)) return false;
    return SampleSpriteMask(sprite, x, y, mask, floorFlag);
}

} // namespace

bool CSprite::HasEnabledNineSlice() const { return nineSlice != nullptr && nineSlice->enabled; }

bool CSprite::TestMaskPoint(float x, float y, const uint8_t* mask, float xScale, float yScale, bool floorFlag) const
{
    if (mask == nullptr) return true;
    if (nineSlice != nullptr && nineSlice->enabled) [[unlikely]]
        return NineSliceMaskPoint(*this, x, y, mask, std::fabs(xScale), std::fabs(yScale), floorFlag);
    return SampleSpriteMask(*this, x, y, mask, floorFlag);
}

namespace {

// A frame edge v of a nine-slice sprite drawn `scaled` pixels long: borders
// lo and hi keep their size (the first cut to the drawn size), the middle
// takes what is left.
float NineSliceEdge(float v, float lo, float hi, float size, float scaled)
{
    const float first = lo > scaled ? scaled : lo;
    const float middle = lo > scaled ? 0.0f : std::max(0.0f, scaled - (hi + lo));
    if (v <= lo) return v;
    if (v >= size - hi) return v - (size - hi) + (middle + first);
    return (v - lo) / (size - hi - lo) * middle + first;
}

} // namespace

MaskBox CSprite::GetInstanceBBox(float xScale, float yScale, bool legacy) const
{
    const float e = legacy ? 1.0f : 0.0f;
    const float ax = std::fabs(xScale), ay = std::fabs(yScale);
    const float ox = float(xOrigin), oy = float(yOrigin);
    MaskBox r;
    if (HasEnabledNineSlice()) {
        // Every box goes through the border mapping; for the full frame it
        // equals plain scaling.
        const CNineSliceData& ns = *nineSlice;
        const float w = float(width), h = float(height), ew = w * ax, eh = h * ay;
        const float L = float(ns.left), T = float(ns.top), R = float(ns.right), B = float(ns.bottom);
        r.left = std::min(NineSliceEdge(bboxLeft, L, R, w, ew), ew) - ox * ax;
        r.right = std::min(NineSliceEdge(bboxRight + 1, L, R, w, ew), ew) - ox * ax;
        r.top = std::min(NineSliceEdge(bboxTop, T, B, h, eh), eh) - oy * ay;
        r.bottom = std::min(NineSliceEdge(bboxBottom + 1, T, B, h, eh), eh) - oy * ay;
    } else {
        r.left = (bboxLeft - ox) * ax;
        r.right = (bboxRight + 1 - ox) * ax;
        r.top = (bboxTop - oy) * ay;
        r.bottom = (bboxBottom + 1 - oy) * ay;
    }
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
    const PreciseTiming timing;
    if (a == nullptr || b == nullptr) return false;
    if (atA.xScale == 0 || atA.yScale == 0 || atB.xScale == 0 || atB.yScale == 0) return false;
    const double eps = ComparisonEpsilon;
    const Placement pa(*a, atA, std::fabs(double(atA.angle)) > eps);
    const Placement pb(*b, atB, std::fabs(double(atB.angle)) > eps);
    const MaskWindow wa(*a), wb(*b);
    const uint8_t* ma = a->GetCollisionMask(frameA);
    const uint8_t* mb = b->GetCollisionMask(frameB);
    const MaskSampler sa(*a, ma, atA.xScale, atA.yScale), sb(*b, mb, atB.xScale, atB.yScale);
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
            if (!wa.Holds(fx, fy) || !sa.Hit(fx, fy)) continue;
            if (pb.rotated)
                pb.Map(float(px - atB.x), float(py - atB.y), &fx, &fy);
            else
                fx = colXB, fy = pb.oy + float(py - atB.y) / pb.sy;
            if (wb.Holds(fx, fy) && sb.Hit(fx, fy)) return true;
        }
    return false;
}

bool CSprite::PreciseOverlapLegacy(const CSprite* a, int32_t frameA, const MaskBox& boxA, const MaskTransform& atA,
                                   const CSprite* b, int32_t frameB, const MaskBox& boxB, const MaskTransform& atB)
{
    const PreciseTiming timing;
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

// A room point mapped affinely from the tile's room quad into its mask quad.
struct TileMapping {
    const TileMaskQuad& room;
    const TileMaskQuad& mask;
    float boxLeft, boxTop, boxRight, boxBottom; // of the mask quad's first three corners
    TileMapping(const TileMaskQuad& r, const TileMaskQuad& m) : room(r), mask(m)
    {
        boxLeft = std::min({m.x[0], m.x[1], m.x[2]}), boxRight = std::max({m.x[0], m.x[1], m.x[2]});
        boxTop = std::min({m.y[0], m.y[1], m.y[2]}), boxBottom = std::max({m.y[0], m.y[1], m.y[2]});
    }
    void Map(float px, float py, float* mx, float* my) const
    {
        const float u = (px - room.x[0]) / (room.x[1] - room.x[0]), v = (py - room.y[0]) / (room.y[3] - room.y[0]);
        *mx = mask.x[0] + u * (mask.x[1] - mask.x[0]) + v * (mask.x[3] - mask.x[0]);
        *my = mask.y[0] + u * (mask.y[1] - mask.y[0]) + v * (mask.y[3] - mask.y[0]);
    }
    bool InHalfOpen(float mx, float my) const
    {
        return mx >= boxLeft && mx < boxRight && my >= boxTop && my < boxBottom;
    }
    bool InClosed(float mx, float my) const
    {
        return mx >= boxLeft && mx <= boxRight && my >= boxTop && my <= boxBottom;
    }
};

// Pixel centres over the tile's part of a rectangle (upper bounds exclusive,
// or inclusive for ellipses), columns outer; true at the first visit that hits.
template <typename F>
bool TileCentres(const TileMaskQuad& room, float x1, float y1, float x2, float y2, bool inclusive, F&& visit)
{
    const double x0 = ScanFloor(std::max(x1, room.Left())) + 0.5, xEnd = ScanCeil(std::min(x2, room.Right()));
    const double yStart = ScanFloor(std::max(y1, room.Top())) + 0.5, yEnd = ScanCeil(std::min(y2, room.Bottom()));
    for (double px = x0; inclusive ? px <= xEnd : px < xEnd; px += 1.0)
        for (double py = yStart; inclusive ? py <= yEnd : py < yEnd; py += 1.0)
            if (visit(float(px), float(py))) return true;
    return false;
}

// The mask sample of the line tests: the truncated point, pulled in by one on
// the box's far edges.
bool TileLineSample(const CSprite* sprite, const uint8_t* mask, const TileMapping& m, float px, float py)
{
    float mx, my;
    m.Map(px, py, &mx, &my);
    if (!m.InClosed(mx, my)) return false;
    int32_t ix = int32_t(mx), iy = int32_t(my);
    if (ix == int32_t(m.boxRight)) --ix;
    if (iy == int32_t(m.boxBottom)) --iy;
    return sprite->TestMaskPoint(float(ix), float(iy), mask, 1, 1, false);
}

} // namespace

bool Tilemap_PreciseRect(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                         const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2)
{
    const PreciseTiming timing;
    if (sprite == nullptr) return false;
    const TileMapping m(room, maskQuad);
    return TileCentres(room, x1, y1, x2, y2, false, [&](float px, float py) {
        float mx, my;
        m.Map(px, py, &mx, &my);
        return m.InHalfOpen(mx, my) && sprite->TestMaskPoint(mx, my, mask, 1, 1, false);
    });
}

bool Tilemap_PreciseEllipse(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                            const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2)
{
    const PreciseTiming timing;
    if (sprite == nullptr) return false;
    const TileMapping m(room, maskQuad);
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const float rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    return TileCentres(room, x1, y1, x2, y2, true, [&](float px, float py) {
        const float u = (px - cx) / rx, v = (py - cy) / ry;
        if (!(u * u + v * v <= 1.0f)) return false;
        float mx, my;
        m.Map(px, py, &mx, &my);
        return m.InHalfOpen(mx, my) && sprite->TestMaskPoint(mx, my, mask, 1, 1, false);
    });
}

bool Tilemap_PreciseLine(const CSprite* sprite, const uint8_t* mask, const TileMaskQuad& room,
                         const TileMaskQuad& maskQuad, float x1, float y1, float x2, float y2)
{
    if (sprite == nullptr) return false;
    const TileMapping m(room, maskQuad);
    if (x1 == x2 && y1 == y2) return TileLineSample(sprite, mask, m, x1, y1);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const float end = std::min(room.Right(), x2);
        for (int32_t i = int32_t(std::max(room.Left(), x1)); float(i) <= end; ++i) {
            const float y = y1 + (float(i) - x1) * (y2 - y1) / (x2 - x1);
            if (TileLineSample(sprite, mask, m, float(i), y)) return true;
        }
        return false;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const float end = std::min(room.Bottom(), y2);
    for (float Y = std::max(room.Top(), y1); Y <= end; Y += 1.0f) {
        const float x = x1 + (Y - y1) * (x2 - x1) / (y2 - y1);
        if (TileLineSample(sprite, mask, m, x, Y)) return true;
    }
    return false;
}

bool CSprite::PreciseTile(int32_t frame, const MaskBox& box, const MaskTransform& at, const TileMaskQuad& room,
                          const TileMaskQuad& maskQuad, const uint8_t* tileMask, const CSprite* tileSprite) const
{
    const PreciseTiming timing;
    if (tileSprite == nullptr) return false;
    MaskWindow w(*this);
    if (collisionKind == COLLISION_PRECISE) {
        w.left = std::max(w.left, 0.0f), w.top = std::max(w.top, 0.0f);
        w.right = std::min(w.right, float(width)), w.bottom = std::min(w.bottom, float(height));
    }
    // Only precise sprites bring a mask; without one the window is solid.
    const uint8_t* own = collisionKind == COLLISION_PRECISE ? GetCollisionMask(frame) : nullptr;
    const Placement p(*this, at, std::fabs(double(at.angle)) > ComparisonEpsilon);
    const TileMapping m(room, maskQuad);
    return TileCentres(room, box.left, box.top, box.right, box.bottom, false, [&](float px, float py) {
        float fx, fy;
        p.Map(px - at.x, py - at.y, &fx, &fy);
        if (!w.Holds(fx, fy) || !TestMaskPoint(fx, fy, own, at.xScale, at.yScale, false)) return false;
        float mx, my;
        m.Map(px, py, &mx, &my);
        return m.InHalfOpen(mx, my) && tileSprite->TestMaskPoint(mx, my, tileMask, 1, 1, false);
    });
}

bool Collision_EllipseHitsQuad(const TileMaskQuad& quad, float x1, float y1, float x2, float y2)
{
    const PreciseTiming timing;
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const float rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    const double xEnd = std::ceil(std::min(x2, quad.Right())), yEnd = std::ceil(std::min(y2, quad.Bottom()));
    for (double x = std::floor(std::max(x1, quad.Left())); x <= xEnd; x += 1.0)
        for (double y = std::floor(std::max(y1, quad.Top())); y <= yEnd; y += 1.0) {
            const float u = (float(x) - cx) / rx, v = (float(y) - cy) / ry;
            if (u * u + v * v <= 1.0f) return true;
        }
    return false;
}

bool Collision_SegmentHitsQuad(const TileMaskQuad& quad, float x1, float y1, float x2, float y2)
{
    const float left = quad.Left(), top = quad.Top(), right = quad.Right(), bottom = quad.Bottom();
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) return left <= x1 && x1 < right && top <= y1 && y1 < bottom;
    if (std::fabs(dx) >= std::fabs(dy)) {
        const float step = dy / dx, end = std::min(right, x2);
        const int32_t first = int32_t(std::max(left, x1));
        float y = y1 + (float(first) - x1) / dx * dy;
        for (int32_t x = first; float(x) <= end; ++x, y += step)
            if (left <= float(x) && float(x) <= right && top <= y && y <= bottom) return true;
        return false;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const float step = (x2 - x1) / (y2 - y1), end = std::min(bottom, y2);
    const int32_t first = int32_t(std::max(top, y1));
    float x = x1 + (float(first) - y1) * step;
    for (int32_t y = first; float(y) <= end; ++y, x += step)
        if (top <= float(y) && float(y) <= bottom && left <= x && x <= right) return true;
    return false;
}

SpriteMaskShape Sprite_MaskShape(const CSprite& s)
{
    SpriteMaskShape m;
    m.rows = int32_t(s.bboxBottom - s.bboxTop + 1);
    const int32_t columns = int32_t(s.bboxRight - s.bboxLeft + 1);
    m.rowBytes = columns > 0 ? int32_t((uint32_t(columns) + 7) / 8) : 0;
    return m;
}

namespace {
bool (*s_TilesetEntryHandedOut)(const TexturePageEntry*) = nullptr;
} // namespace

void Texture_SetTilesetEntryCheck(bool (*handedOut)(const TexturePageEntry* entry))
{
    s_TilesetEntryHandedOut = handedOut;
}

const TexturePageEntry* Texture_HandedOutEntry(int64_t value)
{
    if (value <= 0) return nullptr;
    const auto* wanted = reinterpret_cast<const TexturePageEntry*>(intptr_t(value));
    if (wanted == Texture_FallbackEntry()) return wanted;
    for (int32_t s = 0; s < g_SpriteCount; ++s)
        if (const CSprite* sprite = Sprite_Data(s))
            for (const TexturePageEntry* frame : sprite->frames)
                if (frame == wanted) return wanted;
    for (int32_t f = 0; f < Font_Count(); ++f)
        if (const CFontKV* font = Font_Data(f))
            if (font->pageEntry == wanted) return wanted;
    if (s_TilesetEntryHandedOut != nullptr && s_TilesetEntryHandedOut(wanted)) return wanted;
    return nullptr;
}
