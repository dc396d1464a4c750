// Sprite frame drawing: each operation selects the frame, culls it against the
// view and hands it by sprite kind to the textured-quad primitives.
// Invariants: culling rejects a frame before any vertex is reserved; a failed
// draw prints its own text and draws nothing; frames wrap (floor, then modulo
// the count, negative results moved up by the count) except in
// DrawInstanceSimple, which truncates toward zero first.
// Vector (kinds 1 and 3) and skeleton (kind 2) frames have no renderer in this
// engine yet: their branches draw nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/profiler.h"
#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "graphics/texture_draw.h"
#include "platform/console.h"
#include "instances/instance.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/matrices.h"
#include "render/matrix.h"
#include "script/errors.h"

namespace {

constexpr const char* kPageNotLoaded = "Error: Texture page for %s is not loaded\n";
constexpr const char* kNineSliceRefused =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// An engine timing section for the whole of a draw.
class ProfileSection {
public:
    explicit ProfileSection(int32_t id) { Profiler::Push(6, id); }
    ~ProfileSection() { Profiler::Pop(); }
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;
};

// A float made an int32 without overflow (NaN gives 0).
int32_t ToFrameNumber(double value)
{
    if (!(value == value)) return 0;
    return int32_t(std::clamp(value, -2147483648.0, 2147483647.0));
}

int32_t Wrap(int32_t frame, int32_t count)
{
    frame %= count;
    return frame < 0 ? frame + count : frame;
}

int32_t FloorFrame(float subImage, int32_t count) { return Wrap(ToFrameNumber(std::floor(subImage)), count); }
int32_t TruncatedFrame(float subImage, int32_t count) { return Wrap(ToFrameNumber(subImage), count); }

// Sequence-driven sprites are not loaded by this engine yet; this stands where
// their test belongs.
bool HasSequence(const CSprite&) { return false; }
bool NineSliceEnabled(const CSprite& sprite) { return sprite.nineSlice != nullptr && sprite.nineSlice->enabled; }

const char* NameOf(const CSprite& sprite) { return sprite.name != nullptr ? sprite.name : ""; }

void Report(const char* format, const CSprite& sprite) { g_MainConsole->Output(format, NameOf(sprite)); }

bool CullingOn() { return GR_Projection.spriteCulling; }

// The frame's place on a texture page, or null when the sprite is made of
// whole textures (hasEntries false) or the page entry is missing.
TexturePageEntry* EntryOf(const CSprite& sprite, int32_t frame, bool* hasEntries)
{
    *hasEntries = !sprite.frames.empty();
    if (!*hasEntries) return nullptr;
    return size_t(frame) < sprite.frames.size() ? sprite.frames[size_t(frame)] : nullptr;
}

int32_t TextureOf(const CSprite& sprite, int32_t frame)
{
    return size_t(frame) < sprite.textures.size() ? sprite.textures[size_t(frame)] : -1;
}

// The error texts of one operation: a failed page-entry draw, a failed whole-texture draw.
struct FailureTexts {
    const char* page;
    const char* texture;
};

// A bitmap frame with origin, scale, angle (degrees), colour and alpha.
void DrawBitmapExt(const CSprite& sprite, int32_t frame, float x, float y, float xScale, float yScale, float angle,
                   uint32_t colour, float alpha, const FailureTexts& texts)
{
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(sprite, frame, &hasEntries);
    const float radians = angle * kDegToRad;
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, sprite);
        if (!GR_PageEntry_DrawExt(entry, float(sprite.xOrigin), float(sprite.yOrigin), x, y, xScale, yScale, radians,
                                  colour, alpha))
            Report(texts.page, sprite);
        return;
    }
    if (!GR_Texture_DrawExt(TextureOf(sprite, frame), float(sprite.xOrigin), float(sprite.yOrigin), x, y, xScale,
                            yScale, radians, colour, alpha))
        Report(texts.texture, sprite);
}

// A bitmap frame at scale 1, white, with the current draw alpha.
void DrawBitmapSimple(const CSprite& sprite, int32_t frame, float x, float y, const FailureTexts& texts)
{
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(sprite, frame, &hasEntries);
    const float left = x - float(sprite.xOrigin), top = y - float(sprite.yOrigin);
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, sprite);
        if (!GR_PageEntry_DrawSimple(entry, left, top)) Report(texts.page, sprite);
        return;
    }
    if (!GR_Texture_DrawSimple(TextureOf(sprite, frame), left, top)) Report(texts.texture, sprite);
}

// The frame by kind, as Draw and DrawInstance hand it on.
void DrawFrameExt(const CSprite& sprite, int32_t frame, float x, float y, float xScale, float yScale, float angle,
                  uint32_t colour, float alpha, const FailureTexts& texts)
{
    switch (sprite.kind) {
    case SPRITE_KIND_VECTOR:
    case SPRITE_KIND_VECTOR2:
    case SPRITE_KIND_SKELETON: return; // no vector or skeleton renderer yet
    default:
        if (NineSliceEnabled(sprite))
            return sprite.nineSlice->Draw(x, y, float(sprite.width) * xScale, float(sprite.height) * yScale, angle,
                                          colour, alpha, frame, &sprite, false);
        DrawBitmapExt(sprite, frame, x, y, xScale, yScale, angle, colour, alpha, texts);
    }
}

// The frame by kind, as the simple variants hand it on (scale 1, angle 0,
// white and alpha 1 for the kinds drawn by their own renderers).
void DrawFrameSimple(const CSprite& sprite, int32_t frame, float x, float y, const FailureTexts& texts)
{
    switch (sprite.kind) {
    case SPRITE_KIND_VECTOR:
    case SPRITE_KIND_VECTOR2:
    case SPRITE_KIND_SKELETON: return; // no vector or skeleton renderer yet
    default:
        if (NineSliceEnabled(sprite))
            return sprite.nineSlice->Draw(x, y, float(sprite.width), float(sprite.height), 0, 0xFFFFFF, 1.0f, frame,
                                          &sprite, false);
        DrawBitmapSimple(sprite, frame, x, y, texts);
    }
}

// Whether a frame drawn at (x, y) with those scales may be visible.
bool InView(const CSprite& sprite, float x, float y, float xScale, float yScale)
{
    if (!CullingOn() || sprite.kind == SPRITE_KIND_SKELETON) return true;
    const float r = float(sprite.boundingRadius);
    return Sprite_SphereInView(x, y, GR_DrawDepth, std::max(std::fabs(r * xScale), std::fabs(r * yScale)), true);
}

// The opening test of the operations that take a sub-image.
bool Drawable(const CSprite& sprite, float subImage)
{
    return sprite.frameCount > 0 && !(HasSequence(sprite) && subImage < 0);
}

// The nine-slice refusal of the part, general, corner and tiled draws.
bool RefusedForNineSlice(const CSprite& sprite)
{
    if (sprite.kind != SPRITE_KIND_BITMAP || !NineSliceEnabled(sprite)) return false;
    Code_RaiseError("%s", kNineSliceRefused);
    return true;
}

} // namespace

bool Sprite_SphereInView(float x, float y, float z, float radius, bool applyWorld)
{
    if (applyWorld) {
        const Mat4& w = GR_Matrix_Get(MatrixKind::World);
        const float in[4] = {x, y, z, 1.0f};
        float out[4];
        Mat4_TransformPoint(w, in, out);
        x = out[0], y = out[1], z = out[2];
        float longest = 0;
        for (int column = 0; column < 3; ++column) {
            const float a = w.m[column], b = w.m[4 + column], c = w.m[8 + column];
            longest = std::max(longest, std::sqrt(a * a + b * b + c * c));
        }
        radius *= longest;
    }
    for (const auto& p : GR_GetFrustumPlanes().planes)
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < -radius) return false;
    return true;
}

void CSprite::Draw(float subImage, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                   float alpha) const
{
    ProfileSection section(15);
    if (!Drawable(*this, subImage) || !InView(*this, x, y, xScale, yScale)) return;
    DrawFrameExt(*this, FloorFrame(subImage, frameCount), x, y, xScale, yScale, angle, colour, alpha,
                 {"Error attempting to draw sprite %s\n", "Error attempting to draw sprite %s\n"});
}

void CSprite::DrawInstance(CInstance* instance) const
{
    ProfileSection section(15);
    if (frameCount <= 0 || instance == nullptr) return;
    const float x = instance->x, y = instance->y;
    if (!InView(*this, x, y, instance->imageXScale, instance->imageYScale)) return;
    DrawFrameExt(*this, FloorFrame(instance->GetImageIndex(), frameCount), x, y, instance->imageXScale,
                 instance->imageYScale, instance->imageAngle, instance->imageBlend, instance->imageAlpha,
                 {"Error attempting to draw sprite (3) %s\n", "Error attempting to draw sprite (4) %s\n"});
}

void CSprite::DrawSimple(float subImage, float x, float y) const
{
    ProfileSection section(16);
    if (!Drawable(*this, subImage) || !InView(*this, x, y, 1, 1)) return;
    DrawFrameSimple(*this, FloorFrame(subImage, frameCount), x, y,
                    {"Error attempting to draw sprite (7) %s\n", "Error attempting to draw sprite (6) %s\n"});
}

void CSprite::DrawInstanceSimple(CInstance* instance) const
{
    ProfileSection section(16);
    if (frameCount <= 0 || instance == nullptr) return;
    const float x = instance->x, y = instance->y;
    if (!InView(*this, x, y, 1, 1)) return;
    DrawFrameSimple(*this, TruncatedFrame(instance->GetImageIndex(), frameCount), x, y,
                    {"Error attempting to draw sprite (9) %s\n", "Error attempting to draw sprite (8) %s\n"});
}

void CSprite::DrawPart(float subImage, float left, float top, float width, float height, float x, float y, float xScale,
                       float yScale, uint32_t colour, float alpha) const
{
    if (!Drawable(*this, subImage) || kind != SPRITE_KIND_BITMAP || RefusedForNineSlice(*this)) return;
    const int32_t frame = FloorFrame(subImage, frameCount);
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(*this, frame, &hasEntries);
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, *this);
        if (!GR_PageEntry_DrawPart(entry, left, top, width, height, x, y, xScale, yScale, 0, colour, alpha))
            Report("Error attempting to draw sprite (12) %s\n", *this);
        return;
    }
    if (!GR_Texture_DrawPart(TextureOf(*this, frame), left, top, width, height, x, y, xScale, yScale, 0, colour, alpha))
        Report("Error attempting to draw sprite (13) %s\n", *this);
}

void CSprite::DrawGeneral(float subImage, float left, float top, float width, float height, float x, float y,
                          float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const
{
    if (!Drawable(*this, subImage) || kind != SPRITE_KIND_BITMAP) return;
    const float radians = angle * kDegToRad;
    if (CullingOn()) {
        // The circle around the drawn rectangle, which turns about its top-left corner.
        const float g = width * xScale, h = height * yScale, c = std::cos(radians), s = std::sin(radians);
        const float cx = x + (g * c + h * s) / 2, cy = y + (h * c - g * s) / 2;
        if (!Sprite_SphereInView(cx, cy, GR_DrawDepth, std::sqrt(g * g + h * h) / 2, true)) return;
    }
    if (RefusedForNineSlice(*this)) return;
    const int32_t frame = FloorFrame(subImage, frameCount);
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(*this, frame, &hasEntries);
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, *this);
        if (!GR_PageEntry_DrawGeneral(entry, left, top, width, height, x, y, xScale, yScale, radians, c1, c2, c3, c4,
                                      alpha))
            Report("Error attempting to draw sprite (14) %s\n", *this);
        return;
    }
    if (!GR_Texture_DrawGeneral(TextureOf(*this, frame), left, top, width, height, x, y, xScale, yScale, radians, c1,
                                c2, c3, c4, alpha))
        Report("Error attempting to draw sprite (15) %s\n", *this);
}

void CSprite::DrawPos(float subImage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) const
{
    if (!Drawable(*this, subImage) || RefusedForNineSlice(*this)) return;
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(*this, FloorFrame(subImage, frameCount), &hasEntries);
    if (!hasEntries) return; // only frames on texture pages have corners to move
    if (entry == nullptr) return Report(kPageNotLoaded, *this);
    if (!GR_PageEntry_DrawCorners(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        Report("Error attempting to draw sprite (5) %s\n", *this);
}

void CSprite::DrawStretched(float subImage, float x, float y, float width, float height, uint32_t colour,
                            float alpha) const
{
    if (!Drawable(*this, subImage) || !(width > 0) || !(height > 0) || this->width <= 0 || this->height <= 0) return;
    const float xScale = width / float(this->width), yScale = height / float(this->height);
    if (kind != SPRITE_KIND_BITMAP) return; // vector frames have no renderer yet; skeletons are not stretched
    const int32_t frame = FloorFrame(subImage, frameCount);
    if (NineSliceEnabled(*this)) return nineSlice->Draw(x, y, width, height, 0, colour, alpha, frame, this, true);
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(*this, frame, &hasEntries);
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, *this);
        if (!GR_PageEntry_DrawExt(entry, 0, 0, x, y, xScale, yScale, 0, colour, alpha))
            Report("Error attempting to draw sprite (10) %s\n", *this);
        return;
    }
    if (!GR_Texture_DrawExt(TextureOf(*this, frame), 0, 0, x, y, xScale, yScale, 0, colour, alpha))
        Report("Error attempting to draw sprite (11) %s\n", *this);
}

void CSprite::DrawTiled(float subImage, float x, float y, float xScale, float yScale, bool hRepeat, bool vRepeat,
                        float areaLeft, float areaTop, float areaWidth, float areaHeight, uint32_t colour,
                        float alpha) const
{
    // Vector frames have no renderer yet; skeletons are not tiled.
    if (!Drawable(*this, subImage) || kind != SPRITE_KIND_BITMAP || RefusedForNineSlice(*this)) return;
    const int32_t frame = FloorFrame(subImage, frameCount);
    bool hasEntries = false;
    TexturePageEntry* entry = EntryOf(*this, frame, &hasEntries);
    if (hasEntries) {
        if (entry == nullptr) return Report(kPageNotLoaded, *this);
        if (!GR_PageEntry_DrawTiled(entry, float(xOrigin), float(yOrigin), x, y, xScale, yScale, hRepeat, vRepeat,
                                    areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
            Report("Error attempting to draw sprite (16) %s\n", *this);
        return;
    }
    if (!GR_Texture_DrawTiled(TextureOf(*this, frame), float(xOrigin), float(yOrigin), x, y, xScale, yScale, hRepeat,
                              vRepeat, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
        Report("Error attempting to draw sprite (17) %s\n", *this);
}
