// Sprites added from image files and data: URLs, and sprites whose image is
// replaced by another.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/sandbox.h"
#include "graphics/bitmaps.h"
#include "graphics/image_decoders.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "platform/console.h"
#include "script/checksum.h"

namespace {

constexpr int32_t kSpriteAddLargestSide = 16384;

bool SprAddHasPrefix(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool SprAddEndsWithNoCase(const char* text, const char* suffix)
{
    const size_t n = std::strlen(text), k = std::strlen(suffix);
    if (n < k) return false;
    for (size_t i = 0; i < k; ++i)
        if (std::tolower(static_cast<unsigned char>(text[n - k + i])) != suffix[i]) return false;
    return true;
}

bool SprAddIsUrl(const char* name) { return SprAddHasPrefix(name, "http://") || SprAddHasPrefix(name, "https://"); }

// Whether a file of that name is in the save area or among the program's files.
bool SprAddFileExists(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_FileExists(name); }

struct SprAddPixels {
    uint8_t* pixels = nullptr;
    ~SprAddPixels() { Image_FreePixels(pixels); }
};

} // namespace

bool CSprite::LoadFromImage(const uint8_t* rgba, int32_t imageWidth, int32_t imageHeight, int32_t count, bool precise,
                            bool removeBackground, bool smoothEdges, int32_t xOrig, int32_t yOrig, bool keepBackground)
{
    if (rgba == nullptr || imageWidth <= 0 || imageHeight <= 0) return false;
    // The loader takes bytes blue, green, red, alpha.
    std::vector<uint8_t> bgra(rgba, rgba + size_t(imageWidth) * size_t(imageHeight) * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    const BitmapLoader loader(bgra.data(), imageWidth, imageHeight);
    const char* keptName = name;
    const int32_t keptIndex = index;
    LoadStrip(&loader, removeBackground, smoothEdges, count > 0 ? count : 1, keepBackground);
    name = keptName, index = keptIndex;
    if (bitmaps.empty()) return false;
    bboxMode = BBOX_AUTOMATIC;
    preload = true;
    collisionKind = precise ? COLLISION_PRECISE : COLLISION_BOX;
    xOrigin = xOrig, yOrigin = yOrig;
    CreateTextures();
    BuildFrameEntries();
    ComputeBBox();
    BuildMasks();
    return true;
}

bool CSprite::LoadFromMemory(const uint8_t* data, int32_t size, int32_t count, bool precise, bool removeBackground,
                             bool smoothEdges, int32_t xOrig, int32_t yOrig, bool keepBackground)
{
    if (data == nullptr || size < 4) return false;
    int32_t w = -1, h = -1;
    SprAddPixels decoded;
    if (std::memcmp(data, "GIF8", 4) == 0) {
        if (!GIF_GetSize(data, size, &w, &h) || w > kSpriteAddLargestSide || h > kSpriteAddLargestSide) return false;
        decoded.pixels = ReadGIF(data, size, &w, &h, false);
    } else if (data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0) {
        if (!Image_GetPNGSize(data, size, &w, &h) || w > kSpriteAddLargestSide || h > kSpriteAddLargestSide)
            return false;
        decoded.pixels = Image_DecodePNG(data, size, &w, &h, false);
    } else if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        if (!JPEG_GetSize(data, size, &w, &h) || w > kSpriteAddLargestSide || h > kSpriteAddLargestSide) return false;
        decoded.pixels = JPEG_Decode(data, size, &w, &h);
    } else {
        return false;
    }
    if (decoded.pixels == nullptr) return false;
    return LoadFromImage(decoded.pixels, w, h, count, precise, removeBackground, smoothEdges, xOrig, yOrig,
                         keepBackground);
}

bool CSprite::LoadFromFile(const char* fileName, int32_t count, bool precise, bool removeBackground, bool smoothEdges,
                           int32_t xOrig, int32_t yOrig, bool keepBackground)
{
    if (fileName == nullptr) return false;
    if (SprAddHasPrefix(fileName, "data:")) {
        const char* comma = std::strchr(fileName, ',');
        if (comma == nullptr) return false;
        const int length = Base64_DecodedLength(comma + 1);
        if (length <= 0) return false;
        std::vector<uint8_t> bytes(size_t(length) + 1);
        const int got = Base64_Decode(comma + 1, int(bytes.size()), bytes.data(), false);
        return got > 0 && LoadFromMemory(bytes.data(), got, count, precise, removeBackground, smoothEdges, xOrig, yOrig,
                                         keepBackground);
    }
    int size = 0;
    uint8_t* block = LoadSave_ReadFile(fileName, &size);
    if (block == nullptr) return false;
    const bool ok =
        LoadFromMemory(block, size, count, precise, removeBackground, smoothEdges, xOrig, yOrig, keepBackground);
    LoadSave_FreeBlock(block);
    return ok;
}

int32_t Sprite_Add(const char* fileName, int32_t count, bool precise, bool removeBackground, bool smoothEdges,
                   int32_t xOrig, int32_t yOrig)
{
    if (fileName == nullptr) return -1;
    const int32_t index = Sprite_AddEmpty(nullptr);
    if (index < 0) return -1;
    const bool isData = SprAddHasPrefix(fileName, "data:");
    // Requests over the network and vector files are not read here.
    bool ok =
        !SprAddIsUrl(fileName) && (isData || SprAddFileExists(fileName)) && !SprAddEndsWithNoCase(fileName, ".dvs");
    ok = ok && g_SpriteItems[index]->LoadFromFile(fileName, count, precise, removeBackground, smoothEdges, xOrig, yOrig,
                                                  !removeBackground);
    if (!ok) {
        Sprite_DropLast(index);
        return -1;
    }
    Sprite_Rename(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* fileName, int32_t count, bool precise, bool removeBackground,
                    bool smoothEdges, int32_t xOrig, int32_t yOrig)
{
    if (index < 0 || index >= g_SpriteCount || fileName == nullptr || SprAddIsUrl(fileName)) return false;
    if (!SprAddHasPrefix(fileName, "data:") && !SprAddFileExists(fileName)) return false;
    if (g_SpriteItems[index] == nullptr) g_SpriteItems[index] = new CSprite();
    CSprite* s = g_SpriteItems[index];
    const bool ok =
        s->LoadFromFile(fileName, count, precise, removeBackground, smoothEdges, xOrig, yOrig, !removeBackground);
    Sprite_Rename(index);
    return ok;
}

std::unique_ptr<SpriteBitmap> Sprite_BitmapFromPixels(const uint8_t* rgba, int32_t w, int32_t h, bool removeBackground,
                                                      bool smoothEdges, bool keepBackground)
{
    if (rgba == nullptr || w <= 0 || h <= 0) return nullptr;
    std::vector<uint8_t> bgra(rgba, rgba + size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    const BitmapLoader loader(bgra.data(), w, h);
    std::unique_ptr<TBitmap> image = loader.CreateBitmap(0);
    if (image == nullptr) return nullptr;
    auto bitmap = keepBackground ? std::make_unique<SpriteBitmap>(image.get(), false, false, true)
                                 : std::make_unique<SpriteBitmap>(image.get(), removeBackground, smoothEdges, false);
    if (!bitmap->valid) return nullptr;
    return bitmap;
}

void CSprite::AddFrameFromSurfaceBitmap(std::unique_ptr<SpriteBitmap> bitmap, bool precise, bool removeBackground,
                                        bool smoothEdges, bool preloadFlag, int32_t xOrig, int32_t yOrig)
{
    if (bitmap == nullptr) return;
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName, index = keptIndex;
    frameCount = 1;
    width = bitmap->width, height = bitmap->height;
    bboxMode = BBOX_AUTOMATIC;
    transparent = removeBackground, smooth = smoothEdges, preload = preloadFlag;
    collisionKind = precise ? COLLISION_PRECISE : COLLISION_BOX;
    xOrigin = xOrig, yOrigin = yOrig;
    bitmaps.push_back(std::move(bitmap));
    CreateTextures();
    BuildFrameEntries();
    ComputeBBox();
    BuildMasks();
}

void CSprite::AddFrameFromBitmap(std::unique_ptr<SpriteBitmap> bitmap)
{
    if (bitmap == nullptr) return;
    if (frameCount <= 0) width = bitmap->width, height = bitmap->height;
    const bool ownEntries = frames.empty() || ownsFrameEntries;
    if (ownsFrameEntries)
        for (TexturePageEntry* e : frames) delete e;
    if (ownsFrameEntries) frames.clear(), ownsFrameEntries = false;
    if (bitmap->width != width || bitmap->height != height) bitmap->Resize(width, height);
    float bounds[4] = {0, 0, 0, 0};
    bitmap->GetOpaqueBounds(bounds);
    bitmaps.resize(size_t(std::max(frameCount, 0)));
    bitmaps.push_back(std::move(bitmap));
    ++frameCount;
    if (ownEntries) {
        textures.resize(size_t(frameCount) - 1, -1);
        textures.push_back(GR_Texture_CreateFromBitmap(bitmaps.back().get()));
        if (preload && textures.back() >= 0) GR_Texture_Preload(textures.back());
    }
    BuildFrameEntries();
    if (bboxMode != BBOX_AUTOMATIC) {
        ComputeBBox();
    } else if (kind == SPRITE_KIND_BITMAP) {
        if (frameCount == 1) {
            bboxLeft = bounds[0], bboxTop = bounds[1], bboxRight = bounds[2], bboxBottom = bounds[3];
        } else {
            bboxLeft = std::min(bboxLeft, bounds[0]), bboxTop = std::min(bboxTop, bounds[1]);
            bboxRight = std::max(bboxRight, bounds[2]), bboxBottom = std::max(bboxBottom, bounds[3]);
        }
    }
    BuildMasks();
}
