// Bounding boxes by mode, run-time collision masks built from frame pixels or
// shapes, vector masks, and frames read back from their texture pages.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "render/surfaces.h"
#include "render/texture_stages.h"
#include "render/textures.h"
#include "script/errors.h"

namespace {

// The box of a bitmap's pixels with alpha above the threshold; false when none.
bool OpaqueBounds(const SpriteBitmap& b, uint32_t threshold, int32_t* l, int32_t* t, int32_t* r, int32_t* bt)
{
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            if (b.Alpha(x, y) <= threshold) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX < 0) return false;
    *l = minX, *t = minY, *r = maxX, *bt = maxY;
    return true;
}

bool FramesInDataFile(const CSprite& s) { return !s.frames.empty() && !s.ownsFrameEntries; }

} // namespace

std::unique_ptr<SpriteBitmap> CSprite::GenerateBitmapDataForFrame(int32_t frame) const
{
    if (kind != SPRITE_KIND_BITMAP || frame < 0 || frame >= frameCount || size_t(frame) >= frames.size())
        return nullptr;
    const TexturePageEntry* e = frames[size_t(frame)];
    if (e == nullptr || e->sourceWidth <= 0 || e->sourceHeight <= 0) return nullptr;
    GRTexture* texture = GR_Texture_GetGPU(e->texture);
    if (texture == nullptr) return nullptr;
    if (texture->format != kTexRGBA8) {
        Code_RaiseError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                        GR_SurfaceFormat_Name(int32_t(texture->format)), GR_SurfaceFormat_Name(kSurfaceRGBA8));
        return nullptr;
    }
    const std::vector<uint8_t> block = texture->ReadRegion(e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight);
    const int32_t sw = e->sourceWidth, sh = e->sourceHeight;
    if (block.size() != size_t(sw) * size_t(sh) * 4) return nullptr;
    const int32_t tw = std::max<int32_t>(e->targetWidth, 1), th = std::max<int32_t>(e->targetHeight, 1);
    const float rx = float(tw) / float(sw), ry = float(th) / float(sh);
    auto bitmap = std::make_unique<SpriteBitmap>();
    bitmap->valid = true;
    bitmap->width = std::max(tw, int32_t(float(e->boundingWidth) * rx));
    bitmap->height = std::max(th, int32_t(float(e->boundingHeight) * ry));
    int32_t X = int32_t(float(e->targetX) * rx), Y = int32_t(float(e->targetY) * ry);
    if (X + tw > bitmap->width) X = bitmap->width - tw;
    if (Y + th > bitmap->height) Y = bitmap->height - th;
    bitmap->pixels.assign(size_t(bitmap->width) * size_t(bitmap->height), 0);
    const float fx = float(e->targetX) * rx - float(X), fy = float(e->targetY) * ry - float(Y);
    const float stepX = rx > 0 ? 1.0f / rx : 1.0f, stepY = ry > 0 ? 1.0f / ry : 1.0f;
    for (int32_t i = 0; i < th; ++i) {
        const int32_t row = tw == sw && th == sh ? i : std::min(sh - 1, int32_t(fy + float(i) * stepY));
        for (int32_t j = 0; j < tw; ++j) {
            const int32_t column = tw == sw && th == sh ? j : std::min(sw - 1, int32_t(fx + float(j) * stepX));
            // The page holds bytes red, green, blue, alpha; bitmaps keep 0xAARRGGBB.
            const uint8_t* p = &block[(size_t(row) * size_t(sw) + size_t(column)) * 4];
            const uint32_t pixel = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            const int32_t tx = X + j, ty = Y + i;
            if (tx >= 0 && ty >= 0 && tx < bitmap->width && ty < bitmap->height)
                bitmap->pixels[size_t(ty) * size_t(bitmap->width) + size_t(tx)] = pixel;
        }
    }
    return bitmap;
}

bool CSprite::MakeBitmapsFromTextures()
{
    if (kind != SPRITE_KIND_BITMAP) return false;
    bitmaps.clear();
    bitmaps.reserve(size_t(std::max(frameCount, 0)));
    for (int32_t f = 0; f < frameCount; ++f) {
        std::unique_ptr<SpriteBitmap> b = GenerateBitmapDataForFrame(f);
        if (b == nullptr) return false;
        bitmaps.push_back(std::move(b));
    }
    return true;
}

void CSprite::LoadStrip(const IBitmapLoader* loader, bool removeBackground, bool smoothEdges, int32_t count,
                        bool keepBackground)
{
    std::unique_ptr<TBitmap> image = loader != nullptr ? loader->CreateBitmap(0) : nullptr;
    Clear();
    transparent = removeBackground;
    smooth = smoothEdges;
    frameCount = count;
    if (image == nullptr) {
        g_MainConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    if (count <= 0) count = 1;
    width = image->GetWidth() / count;
    height = image->GetHeight();
    const CBitmap32 whole = keepBackground ? CBitmap32(image.get(), false, false, true)
                                           : CBitmap32(image.get(), removeBackground, smoothEdges, false);
    bitmaps.clear();
    for (int32_t i = 0; i < count; ++i)
        bitmaps.push_back(std::make_unique<SpriteBitmap>(whole, i * width, 0, width, height));
    frameCount = count;
}

void CSprite::FreeMasks()
{
    collisionMasks.clear();
    collisionMasks.shrink_to_fit();
    runtimeMasksBuilt = false;
}

void CSprite::ComputeBBox()
{
    ComputeBoundingRadius();
    if (bboxMode == BBOX_MANUAL) return;
    if (!transparent || bboxMode == BBOX_FULL_IMAGE) {
        // Skeleton bounds come from the skeleton runtime, which this build lacks: the box stands.
        if (kind == SPRITE_KIND_SKELETON) return;
        bboxLeft = 0, bboxTop = 0, bboxRight = float(width - 1), bboxBottom = float(height - 1);
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Vector timelines and shapes are not read: their box stands.
    if (kind != SPRITE_KIND_BITMAP) return;
    std::vector<std::unique_ptr<SpriteBitmap>> made;
    const std::vector<std::unique_ptr<SpriteBitmap>>* source = &bitmaps;
    if (bitmaps.empty()) {
        for (int32_t f = 0; f < frameCount; ++f) {
            std::unique_ptr<SpriteBitmap> b = GenerateBitmapDataForFrame(f);
            if (b == nullptr) break;
            made.push_back(std::move(b));
        }
        source = &made;
    }
    if (source->empty()) return;
    float l = float(width - 1), t = float(height - 1), r = 0, b = 0;
    for (const std::unique_ptr<SpriteBitmap>& bitmap : *source) {
        if (bitmap == nullptr) continue;
        int32_t bl = 0, bt = 0, br = 0, bb = 0;
        OpaqueBounds(*bitmap, 0, &bl, &bt, &br, &bb);
        l = std::min(l, float(bl)), t = std::min(t, float(bt));
        r = std::max(r, float(br)), b = std::max(b, float(bb));
    }
    bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
}

void CSprite::BuildMasks()
{
    FreeMasks();
    if (collisionKind != COLLISION_PRECISE || !transparent || frameCount <= 0 || kind != SPRITE_KIND_BITMAP ||
        bitmaps.empty() || FramesInDataFile(*this))
        return;
    const SpriteMaskShape size = Sprite_MaskShape(*this);
    const int32_t left = int32_t(bboxLeft), top = int32_t(bboxTop);
    collisionMasks.assign(size_t(frameCount), std::vector<uint8_t>(size.Bytes(), 0));
    for (int32_t f = 0; f < frameCount && size_t(f) < bitmaps.size(); ++f) {
        const SpriteBitmap* bitmap = bitmaps[size_t(f)].get();
        if (bitmap == nullptr) continue;
        uint8_t* mask = collisionMasks[size_t(f)].data();
        const int32_t columns = int32_t(bboxRight - bboxLeft + 1);
        for (int32_t row = 0; row < size.rows; ++row)
            for (int32_t column = 0; column < columns; ++column)
                if (bitmap->Alpha(left + column, top + row) != 0)
                    mask[size_t(row) * size_t(size.rowBytes) + size_t(column) / 8] |= uint8_t(0x80 >> (column & 7));
    }
    runtimeMasksBuilt = true;
}

void CSprite::BuildShapeMask(uint8_t* mask, size_t bytes, const SpriteBitmap* bitmap, int32_t maskKind,
                             uint32_t tolerance, const uint8_t* previous) const
{
    std::memset(mask, 0, bytes);
    const SpriteMaskShape size = Sprite_MaskShape(*this);
    const int32_t x0 = int32_t(bboxLeft), x1 = int32_t(bboxRight), y0 = int32_t(bboxTop), y1 = int32_t(bboxBottom);
    const float cx = (bboxLeft + bboxRight) / 2, cy = (bboxTop + bboxBottom) / 2;
    const float rx = cx - bboxLeft + 0.5f, ry = cy - bboxTop + 0.5f;
    auto set = [&](int32_t x, int32_t y) {
        const size_t at = size_t(y - y0) * size_t(size.rowBytes) + size_t(x - x0) / 8;
        if (at < bytes) mask[at] |= uint8_t(0x80 >> ((x - x0) & 7));
    };
    switch (maskKind) {
    case MASK_KIND_PRECISE:
        if (bitmap == nullptr) break;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                if (bitmap->Alpha(x, y) > tolerance) set(x, y);
        break;
    case MASK_KIND_ELLIPSE:
    case MASK_KIND_DIAMOND:
        if (!(rx > 0 && ry > 0)) break;
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const float u = (float(x) - cx) / rx, v = (float(y) - cy) / ry;
                const bool inside =
                    maskKind == MASK_KIND_ELLIPSE ? u * u + v * v < 1.0f : std::fabs(u) + std::fabs(v) < 1.0f;
                if (inside) set(x, y);
            }
        break;
    default: break; // rectangles and skeletons have no bits
    }
    if (previous != nullptr)
        for (size_t i = 0; i < bytes; ++i) mask[i] |= previous[i];
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, float left, float top, float right, float bottom,
                               int32_t maskKind, uint32_t toleranceShifted)
{
    FreeMasks();
    if (FramesInDataFile(*this)) return;
    const uint32_t tolerance = toleranceShifted >> 24;
    // The pixel source: the sprite's bitmaps, none when nothing needs pixels,
    // else frames read back from their pages for the length of this call.
    std::vector<std::unique_ptr<SpriteBitmap>> made;
    const std::vector<std::unique_ptr<SpriteBitmap>>* source = &bitmaps;
    const bool ownBitmaps = !bitmaps.empty();
    if (!ownBitmaps) {
        if (mode != BBOX_AUTOMATIC && maskKind == MASK_KIND_RECTANGLE) {
            source = nullptr;
        } else {
            for (int32_t f = 0; f < frameCount; ++f) made.push_back(GenerateBitmapDataForFrame(f));
            source = &made;
        }
    }
    auto bitmapOf = [&](int32_t f) -> const SpriteBitmap* {
        return source != nullptr && size_t(f) < source->size() ? (*source)[size_t(f)].get() : nullptr;
    };

    bboxMode = mode;
    if (mode == BBOX_FULL_IMAGE) {
        bboxLeft = 0, bboxTop = 0, bboxRight = float(width - 1), bboxBottom = float(height - 1);
    } else if (mode == BBOX_MANUAL) {
        if (maskKind == MASK_KIND_ELLIPSE || maskKind == MASK_KIND_DIAMOND) {
            bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
        } else {
            auto clampTo = [](float v, int32_t limit) {
                return std::max(0.0f, std::min(v, float(std::max(limit - 1, 0))));
            };
            bboxLeft = clampTo(left, width), bboxRight = clampTo(right, width);
            bboxTop = clampTo(top, height), bboxBottom = clampTo(bottom, height);
        }
    } else if (mode == BBOX_AUTOMATIC) {
        int32_t l = INT32_MAX, t = INT32_MAX, r = -1, b = -1;
        for (int32_t f = 0; f < frameCount; ++f) {
            const SpriteBitmap* bitmap = bitmapOf(f);
            int32_t fl, ft, fr, fb;
            if (bitmap == nullptr || !OpaqueBounds(*bitmap, tolerance, &fl, &ft, &fr, &fb)) continue;
            l = std::min(l, fl), t = std::min(t, ft), r = std::max(r, fr), b = std::max(b, fb);
        }
        if (r < 0)
            bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        else
            bboxLeft = float(l), bboxTop = float(t), bboxRight = float(r), bboxBottom = float(b);
        // Owned entries shrink to each frame's visible pixels.
        if (ownsFrameEntries && ownBitmaps)
            for (int32_t f = 0; f < frameCount && size_t(f) < frames.size(); ++f) {
                TexturePageEntry* e = frames[size_t(f)];
                const SpriteBitmap* bitmap = bitmapOf(f);
                if (e == nullptr || bitmap == nullptr) continue;
                int32_t cl, ct, cr, cb;
                if (!OpaqueBounds(*bitmap, 0, &cl, &ct, &cr, &cb)) {
                    e->targetX = 0, e->targetY = 0, e->targetWidth = 1, e->targetHeight = 1;
                    continue;
                }
                e->sourceX = int16_t(e->sourceX + cl), e->sourceY = int16_t(e->sourceY + ct);
                e->sourceWidth = e->targetWidth = int16_t(cr - cl + 1);
                e->sourceHeight = e->targetHeight = int16_t(cb - ct + 1);
                e->targetX = int16_t(cl), e->targetY = int16_t(ct);
            }
    }

    if (maskKind != MASK_KIND_RECTANGLE && frameCount > 0) {
        const size_t bytes = Sprite_MaskShape(*this).Bytes();
        collisionMasks.assign(size_t(frameCount), std::vector<uint8_t>(bytes, 0));
        for (int32_t f = 0; f < frameCount; ++f) {
            const uint8_t* previous = !separate && f > 0 ? collisionMasks[0].data() : nullptr;
            BuildShapeMask(collisionMasks[size_t(f)].data(), bytes, bitmapOf(f), maskKind, tolerance, previous);
        }
        runtimeMasksBuilt = true;
    }
}

void CSprite::SetBBoxMode(int32_t mode)
{
    if (mode < BBOX_AUTOMATIC || mode > BBOX_MANUAL || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBBox();
}

void CSprite::SetManualBBox(float left, float top, float right, float bottom)
{
    if (bboxMode != BBOX_MANUAL) return;
    const bool changed = left != bboxLeft || top != bboxTop || right != bboxRight || bottom != bboxBottom;
    bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
    if (changed) BuildMasks();
}

void CSprite::LoadVectorMasks(const uint8_t* const* streams, const uint32_t* lengths, int32_t count)
{
    if (collisionKind != COLLISION_PRECISE || count <= 0) return;
    const size_t bytes = Sprite_MaskShape(*this).Bytes();
    collisionMasks.assign(size_t(count), std::vector<uint8_t>(bytes, 0));
    for (int32_t k = 0; k < count; ++k) {
        uint8_t* mask = collisionMasks[size_t(k)].data();
        const size_t bits = bytes * 8;
        size_t at = 0;
        for (uint32_t i = 0; i < lengths[k] && at < bits; ++i) {
            const uint8_t code = streams[k][i];
            const size_t run = size_t(code & 0x7F) + 1;
            const size_t end = std::min(bits, at + run);
            if ((code & 0x80) != 0)
                for (size_t b = at; b < end; ++b) mask[b / 8] |= uint8_t(0x80 >> (b & 7));
            at = end;
        }
    }
    runtimeMasksBuilt = true;
}
