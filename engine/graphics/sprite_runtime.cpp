// Sprites changed at run time: frame textures and entries made from bitmaps,
// copies, merges and alpha taken from another sprite.
#include <algorithm>
#include <cstring>

#include "graphics/graphics_assets.h"
#include "graphics/nine_slice.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "render/textures.h"
#include "script/errors.h"

namespace {

bool SprRtEntriesInDataFile(const CSprite& s) { return !s.frames.empty() && !s.ownsFrameEntries; }

void SprRtFreeOwnedEntries(CSprite& s)
{
    if (s.ownsFrameEntries)
        for (TexturePageEntry* e : s.frames) delete e;
    s.frames.clear();
    s.ownsFrameEntries = false;
}

// A new texture holding the pixels read back from another; -1 when they cannot be read.
int32_t SprRtCopyTexture(int32_t texture)
{
    GRTexture* gpu = GR_Texture_GetGPU(texture);
    if (gpu == nullptr || gpu->format != kTexRGBA8 || gpu->width <= 0 || gpu->height <= 0) return -1;
    const std::vector<uint8_t> pixels = gpu->ReadRegion(0, 0, gpu->width, gpu->height);
    if (pixels.size() != size_t(gpu->width) * size_t(gpu->height) * 4) return -1;
    return GR_Texture_CreateFromRaw(gpu->width, gpu->height, pixels.data(), uint32_t(pixels.size()), kTexRGBA8, 0x80);
}

int16_t SprRtScaled(int16_t v, float k) { return int16_t(int32_t(float(v) * k)); }

} // namespace

void CSprite::CreateTextures()
{
    for (int32_t& t : textures) {
        if (t >= 0) GR_Texture_Unload(t);
        t = -1;
    }
    if (SprRtEntriesInDataFile(*this)) return;
    textures.assign(size_t(std::max(frameCount, 0)), -1);
    for (size_t i = 0; i < textures.size() && i < bitmaps.size(); ++i) {
        if (bitmaps[i] == nullptr) continue;
        textures[i] = GR_Texture_CreateFromBitmap(bitmaps[i].get());
        if (preload && textures[i] >= 0) GR_Texture_Preload(textures[i]);
    }
}

void CSprite::BuildFrameEntries()
{
    if (SprRtEntriesInDataFile(*this)) return;
    SprRtFreeOwnedEntries(*this);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const SpriteBitmap* b = bitmaps[i].get();
        const int16_t w = int16_t(b != nullptr ? b->width : 0), h = int16_t(b != nullptr ? b->height : 0);
        auto* e = new TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, -1};
        e->texture = int16_t(i < textures.size() ? textures[i] : -1);
        frames.push_back(e);
    }
    ownsFrameEntries = true;
}

void CSprite::Assign(const CSprite& source)
{
    if (source.kind != SPRITE_KIND_BITMAP || &source == this) return;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName, index = keptIndex;
    width = source.width, height = source.height;
    bboxLeft = source.bboxLeft, bboxTop = source.bboxTop;
    bboxRight = source.bboxRight, bboxBottom = source.bboxBottom;
    transparent = source.transparent, smooth = source.smooth, preload = source.preload;
    bboxMode = source.bboxMode, collisionKind = source.collisionKind;
    xOrigin = source.xOrigin, yOrigin = source.yOrigin;
    frameCount = source.frameCount, boundingRadius = source.boundingRadius;
    fileMasks = source.fileMasks, fileMaskCount = source.fileMaskCount, separateMasks = source.separateMasks;
    const bool sharedEntries = SprRtEntriesInDataFile(source);
    if (sharedEntries) {
        frames = source.frames;
    } else if (source.ownsFrameEntries && source.bitmaps.empty()) {
        std::vector<int32_t> copies;
        for (int32_t t : source.textures) copies.push_back(t >= 0 ? SprRtCopyTexture(t) : -1);
        textures = copies;
        for (const TexturePageEntry* e : source.frames) {
            auto* copy = new TexturePageEntry(*e);
            for (size_t k = 0; k < source.textures.size(); ++k)
                if (source.textures[k] == e->texture) copy->texture = int16_t(copies[k]);
            frames.push_back(copy);
        }
        ownsFrameEntries = true;
    }
    if (sharedEntries || !(source.ownsFrameEntries && source.bitmaps.empty())) {
        for (const auto& b : source.bitmaps)
            bitmaps.push_back(b != nullptr ? std::make_unique<SpriteBitmap>(*b) : nullptr);
        if (!sharedEntries) {
            CreateTextures();
            BuildFrameEntries();
        }
    }
    BuildMasks();
    if (source.nineSlice != nullptr) {
        auto* copy = new CNineSliceData();
        copy->left = source.nineSlice->left, copy->top = source.nineSlice->top;
        copy->right = source.nineSlice->right, copy->bottom = source.nineSlice->bottom;
        copy->enabled = source.nineSlice->enabled;
        std::copy_n(source.nineSlice->tileModes, kNineSliceModeCount, copy->tileModes);
        SetNineSlice(copy);
    }
}

void CSprite::Merge(const CSprite& source)
{
    if (frameCount == 0) width = source.width, height = source.height;
    if (fromDataFile) {
        Code_RaiseError("sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                        "dynamically");
        return;
    }
    if (!bitmaps.empty()) {
        for (int32_t f = 0; f < source.frameCount; ++f) {
            std::unique_ptr<SpriteBitmap> b = size_t(f) < source.bitmaps.size() && source.bitmaps[size_t(f)] != nullptr
                                                  ? std::make_unique<SpriteBitmap>(*source.bitmaps[size_t(f)])
                                                  : source.GenerateBitmapDataForFrame(f);
            if (b == nullptr) b = std::make_unique<SpriteBitmap>(width, height, 0);
            if (b->width != width || b->height != height) b->Resize(width, height);
            bitmaps.push_back(std::move(b));
        }
        frameCount += source.frameCount;
        CreateTextures();
        BuildFrameEntries();
        ComputeBBox();
    } else {
        const float sx = source.width > 0 ? float(width) / float(source.width) : 1.0f;
        const float sy = source.height > 0 ? float(height) / float(source.height) : 1.0f;
        if (SprRtEntriesInDataFile(*this)) {
            // Shared entries cannot grow: the frames become the sprite's own first.
            std::vector<TexturePageEntry*> own;
            for (const TexturePageEntry* e : frames) own.push_back(new TexturePageEntry(*e));
            frames = own;
        }
        ownsFrameEntries = true;
        if (source.ownsFrameEntries) {
            std::vector<int32_t> copies;
            for (int32_t t : source.textures) copies.push_back(t >= 0 ? SprRtCopyTexture(t) : -1);
            textures.insert(textures.end(), copies.begin(), copies.end());
            for (const TexturePageEntry* e : source.frames) {
                auto* copy = new TexturePageEntry(*e);
                copy->targetX = SprRtScaled(e->targetX, sx), copy->targetWidth = SprRtScaled(e->targetWidth, sx);
                copy->targetY = SprRtScaled(e->targetY, sy), copy->targetHeight = SprRtScaled(e->targetHeight, sy);
                copy->texture = -1;
                for (size_t k = 0; k < source.textures.size(); ++k)
                    if (source.textures[k] == e->texture) copy->texture = int16_t(copies[k]);
                frames.push_back(copy);
            }
        } else {
            // Frames that lie in the data file: read back and given textures of their own.
            for (int32_t f = 0; f < source.frameCount; ++f) {
                std::unique_ptr<SpriteBitmap> b = source.GenerateBitmapDataForFrame(f);
                if (b == nullptr) b = std::make_unique<SpriteBitmap>(source.width, source.height, 0);
                const int32_t t = GR_Texture_CreateFromBitmap(b.get());
                textures.push_back(t);
                const int16_t w = int16_t(b->width), h = int16_t(b->height);
                frames.push_back(
                    new TexturePageEntry{0, 0, w, h, 0, 0, SprRtScaled(w, sx), SprRtScaled(h, sy), w, h, int16_t(t)});
            }
        }
        frameCount += source.frameCount;
        bboxLeft = std::min(bboxLeft, source.bboxLeft * sx), bboxTop = std::min(bboxTop, source.bboxTop * sy);
        bboxRight = std::max(bboxRight, source.bboxRight * sx);
        bboxBottom = std::max(bboxBottom, source.bboxBottom * sy);
    }
    BuildMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite& source)
{
    if (source.frameCount <= 0) return;
    if (SprRtEntriesInDataFile(*this)) {
        Code_RaiseError("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if (SprRtEntriesInDataFile(source)) {
        Code_RaiseError("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (int32_t i = 0; i < frameCount && size_t(i) < bitmaps.size(); ++i) {
        const size_t from = size_t(i % source.frameCount);
        if (bitmaps[size_t(i)] == nullptr || from >= source.bitmaps.size()) continue;
        bitmaps[size_t(i)]->ApplyAlphaMask(source.bitmaps[from].get());
    }
    CreateTextures();
    BuildFrameEntries();
}

int32_t Sprite_Duplicate(int32_t index)
{
    const CSprite* source = Sprite_Data(index);
    if (source == nullptr) return -1;
    const int32_t copyIndex = Sprite_AddEmpty(nullptr);
    if (copyIndex < 0) return -1;
    CSprite* copy = g_SpriteItems[copyIndex];
    source = Sprite_Data(index); // the table may have moved
    copy->Assign(*source);
    if (copy->bitmaps.empty() && copy->kind == SPRITE_KIND_BITMAP && copy->frameCount > 0 &&
        copy->MakeBitmapsFromTextures()) {
        std::vector<TexturePageEntry> old;
        for (const TexturePageEntry* e : copy->frames) old.push_back(*e);
        if (copy->ownsFrameEntries)
            for (TexturePageEntry* e : copy->frames) delete e;
        copy->frames.clear();
        copy->ownsFrameEntries = false;
        copy->CreateTextures();
        copy->BuildFrameEntries();
        for (size_t f = 0; f < copy->frames.size() && f < old.size(); ++f) {
            if (old[f].sourceWidth <= 0) continue;
            const int32_t k = int32_t(float(old[f].targetWidth) / float(old[f].sourceWidth));
            TexturePageEntry* e = copy->frames[f];
            e->targetWidth = int16_t(e->targetWidth * k), e->boundingWidth = int16_t(e->boundingWidth * k);
            e->targetHeight = int16_t(e->targetHeight * k), e->boundingHeight = int16_t(e->boundingHeight * k);
        }
    }
    Sprite_Rename(copyIndex);
    return copyIndex;
}

bool Sprite_Assign(int32_t destination, int32_t source)
{
    const CSprite* from = Sprite_Data(source);
    if (from == nullptr || destination < 0 || destination >= g_SpriteCount) return false;
    if (g_SpriteItems[destination] == nullptr) g_SpriteItems[destination] = new CSprite();
    g_SpriteItems[destination]->Assign(*from);
    Sprite_Rename(destination);
    return true;
}
