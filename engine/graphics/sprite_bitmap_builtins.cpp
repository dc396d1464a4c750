#include "graphics/sprite_bitmap_builtins.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/bitmaps.h"
#include "graphics/sprites.h"
#include "platform/console.h"
#include "render/png_writer.h"
#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"

namespace {

// Writes a bitmap through the PNG writer, which takes bytes red, green, blue, alpha.
void SaveBitmapPng(const CBitmap32& bitmap, const char* fileName, int32_t width, int32_t height)
{
    std::unique_ptr<TBitmap> image = bitmap.ToTBitmap();
    if (image == nullptr) return;
    uint8_t* row = nullptr;
    int32_t stride = 0;
    const uint8_t* bgra = image->GetPixels(0, &row, &stride);
    const size_t count = size_t(image->GetWidth()) * size_t(image->GetHeight());
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        rgba[i * 4 + 0] = bgra[i * 4 + 2];
        rgba[i * 4 + 1] = bgra[i * 4 + 1];
        rgba[i * 4 + 2] = bgra[i * 4 + 0];
        rgba[i * 4 + 3] = bgra[i * 4 + 3];
    }
    image->ReleasePixels();
    // Rows are the bitmap's own width: a frame of another size is written at its own size.
    if (width != image->GetWidth() || height > image->GetHeight())
        width = image->GetWidth(), height = image->GetHeight();
    write_png_file(fileName, rgba.data(), width, height, -1);
}

CSprite* SpriteArgument(RValue* args)
{
    const int32_t id =
        Arg_GetRefIndex(args, 0, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    return Sprite_Data(id);
}

void F_SpriteSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CSprite* s = SpriteArgument(args);
    if (s == nullptr) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        Code_RaiseError("sprite_save: not supported for vector sprites");
        return;
    }
    const int32_t frame = Arg_GetInt32(args, 1);
    const char* fileName = Arg_GetString(args, 2);
    const SpriteBitmap* bitmap = frame >= 0 && frame < s->frameCount && size_t(frame) < s->bitmaps.size()
                                     ? s->bitmaps[size_t(frame)].get()
                                     : nullptr;
    if (bitmap == nullptr || !bitmap->valid || fileName == nullptr) {
        g_MainConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    SaveBitmapPng(*bitmap, fileName, s->width, s->height);
}

void F_SpriteSaveStrip(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CSprite* s = SpriteArgument(args);
    const char* fileName = Arg_GetString(args, 1);
    if (s == nullptr || fileName == nullptr) return;
    if (s->kind != SPRITE_KIND_BITMAP) {
        Code_RaiseError("sprite_save_strip: not supported for vector sprites");
        return;
    }
    if (s->frameCount <= 0) return;
    CBitmap32 strip(s->width * s->frameCount, s->height, 0);
    for (int32_t i = 0; i < s->frameCount; ++i) {
        const SpriteBitmap* frame = size_t(i) < s->bitmaps.size() ? s->bitmaps[size_t(i)].get() : nullptr;
        if (frame == nullptr) {
            g_MainConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
            return;
        }
        const int32_t rows = std::min(frame->height, strip.height);
        const int32_t columns = std::min(frame->width, std::max(strip.width - i * s->width, 0));
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(&frame->pixels[size_t(y) * size_t(frame->width)], size_t(std::min(columns, s->width)),
                        &strip.pixels[size_t(y) * size_t(strip.width) + size_t(i) * size_t(s->width)]);
    }
    SaveBitmapPng(strip, fileName, strip.width, strip.height);
}

} // namespace

void SpriteBitmap_AddFunctions()
{
    Function_Add("sprite_save", F_SpriteSave, 3, false);
    Function_Add("sprite_save_strip", F_SpriteSaveStrip, 2, false);
}
