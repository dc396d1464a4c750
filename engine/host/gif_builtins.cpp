// GIF table and frame making. A GIF's handle is its slot; a finished GIF
// empties its slot for the next gif_open. The encoder's output lands in a
// script buffer created at gif_open (grow, alignment 1); the buffer doubles as
// it fills and is trimmed to the bytes written when the GIF is finished.
#include "host/gif_builtins.h"

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "platform/console.h"
#include "host/gif_quantiser.h"
#include "render/surfaces.h"
#include "script/args.h"
#include "script/builtin_result.h"
#include "script/errors.h"

namespace {

constexpr int32_t kGifBufferSize = 16384;
constexpr int32_t kColourResolution = 8;
constexpr int32_t kQuantiseMinimumPixels = 503;

struct OpenGif {
    GifFileType* file = nullptr;
    int32_t buffer = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t background = 0;
};

std::vector<OpenGif*>& Slots()
{
    static std::vector<OpenGif*> slots;
    return slots;
}

int WriteToBuffer(GifFileType* file, const GifByteType* bytes, int count)
{
    auto* gif = static_cast<OpenGif*>(file->UserData);
    IBuffer* buffer = Buffer_Get(gif->buffer);
    if (!buffer || count <= 0) return 0;
    if (buffer->cursor + count > buffer->size) {
        const int64_t doubled = int64_t(buffer->size) * 2;
        const int64_t needed = int64_t(buffer->cursor) + count;
        buffer->Resize(int32_t(doubled > needed ? doubled : needed));
    }
    return buffer->WriteRaw(bytes, 1, count);
}

OpenGif* GifArg(const RValue* args, int index, int32_t* slot)
{
    const int32_t handle = Arg_GetInt32(args, index);
    std::vector<OpenGif*>& slots = Slots();
    if (handle < 0 || handle >= int32_t(slots.size())) return nullptr;
    *slot = handle;
    return slots[size_t(handle)];
}

int32_t TakeSlot(OpenGif* gif)
{
    std::vector<OpenGif*>& slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = gif;
            return int32_t(i);
        }
    const size_t old = slots.size();
    slots.resize(old == 0 ? 1 : old * 2, nullptr);
    slots[old] = gif;
    return int32_t(old);
}

ColorMapObject* MakeCubeMap()
{
    GifColorType colours[256];
    for (int32_t i = 0; i < 256; ++i) {
        uint8_t rgb[3];
        Gif_CubeColour(i, rgb);
        colours[i] = GifColorType{rgb[0], rgb[1], rgb[2]};
    }
    return GifMakeMapObject(256, colours);
}

// giflib up to 5.2.1 frees an encoder without the frames it holds (written or
// not), and writing the screen description puts a copy of the global colour
// map in place of ours: both are taken first and freed here.
#if GIFLIB_MAJOR == 5 && GIFLIB_MINOR == 2 && GIFLIB_RELEASE <= 1
constexpr bool kGiflibLeavesFrames = true;
#else
constexpr bool kGiflibLeavesFrames = false;
#endif

struct GifFrames {
    GifFileType holder{};
    explicit GifFrames(const GifFileType* file)
    {
        holder.SavedImages = file->SavedImages;
        holder.ImageCount = file->ImageCount;
    }
    ~GifFrames()
    {
        if (kGiflibLeavesFrames && holder.SavedImages) GifFreeSavedImages(&holder);
    }
};

void CloseEncoder(GifFileType* file)
{
    GifFrames frames(file);
    int error = 0;
    EGifCloseFile(file, &error);
}

// Writes the kept frames into the buffer and frees the encoder; the buffer
// keeps exactly the bytes written. False when giflib failed.
bool Finish(OpenGif* gif)
{
    GifFileType* file = gif->file;
    gif->file = nullptr;
    GifFrames frames(file);
    ColorMapObject* screenMap = file->SColorMap;
    bool written = EGifSpew(file) == GIF_OK;
    bool screenMapReplaced = written;
    if (!written) {
        screenMapReplaced = file->SColorMap != screenMap;
        int error = 0;
        EGifCloseFile(file, &error);
    }
    if (kGiflibLeavesFrames && screenMapReplaced && screenMap) GifFreeMapObject(screenMap);
    if (IBuffer* buffer = Buffer_Get(gif->buffer)) buffer->Resize(buffer->usedSize);
    return written;
}

// Repeat forever: the application extension and its loop sub-block.
void AddLoopExtension(SavedImage* image)
{
    unsigned char netscape[] = "NETSCAPE2.0";
    unsigned char loop[] = {1, 0, 0};
    GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11, netscape);
    GifAddExtensionBlock(&image->ExtensionBlockCount, &image->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3, loop);
}

} // namespace

int32_t Gif_CubeIndex(uint8_t red, uint8_t green, uint8_t blue)
{
    return (red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256;
}

void Gif_CubeColour(int32_t index, uint8_t rgb[3])
{
    const int32_t r = (index >> 5) & 7, g = (index >> 2) & 7, b = index & 3;
    rgb[0] = uint8_t(int32_t((r + 0.5) * 255 / 8));
    rgb[1] = uint8_t(int32_t((g + 0.5) * 255 / 8));
    rgb[2] = uint8_t(int32_t((b + 0.5) * 255 / 4));
}

void Gif_CloseAll()
{
    for (OpenGif*& gif : Slots()) {
        if (!gif) continue;
        if (gif->file) CloseEncoder(gif->file);
        Buffer_Free(gif->buffer);
        delete gif;
        gif = nullptr;
    }
    Slots().clear();
}

void F_GifOpen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    if (argc < 2) {
        Code_RaiseError("gif_open: must specify dimensions for gif");
        return;
    }
    auto* gif = new OpenGif();
    gif->width = Arg_GetInt32(args, 0);
    gif->height = Arg_GetInt32(args, 1);
    if (argc > 2) {
        const uint32_t colour = Arg_GetUInt32(args, 2);
        gif->background = Gif_CubeIndex(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16));
    }
    gif->buffer = Buffer_Create(kGifBufferSize, BUFFER_GROW, 1);
    int error = 0;
    gif->file = EGifOpen(gif, WriteToBuffer, &error);
    if (!gif->file || gif->buffer < 0) {
        if (gif->file) EGifCloseFile(gif->file, &error);
        if (gif->buffer >= 0) Buffer_Free(gif->buffer);
        delete gif;
        return;
    }
    gif->file->SWidth = gif->width;
    gif->file->SHeight = gif->height;
    gif->file->SColorResolution = kColourResolution;
    gif->file->SBackGroundColor = gif->background;
    gif->file->SColorMap = MakeCubeMap();
    Result_SetNumber(result, TakeSlot(gif));
}

void F_GifAddSurface(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Result_SetNumber(result, -1);
    const int32_t x = argc >= 5 ? Arg_GetInt32(args, 3) : 0;
    const int32_t y = argc >= 5 ? Arg_GetInt32(args, 4) : 0;
    int32_t factor = 10;
    if (argc >= 6) {
        switch (Arg_GetInt32(args, 5)) {
        case 0: factor = 0; break;
        case 1: factor = 30; break;
        case 3: factor = 1; break;
        default: factor = 10; break;
        }
    }
    int32_t slot = -1;
    OpenGif* gif = GifArg(args, 0, &slot);
    const int32_t surface = int32_t(uint32_t(Arg_GetRefOfType(args, 1, REFTYPE_SURFACE, true)));
    if (!gif || !GR_Surface_Exists(surface)) return;
    if (GR_Surface_GetFormat(surface) != kSurfaceRGBA8) {
        g_MainConsole->Output("gif_add_surface - can't add surface with format %s, must be %s\n",
                              GR_SurfaceFormat_Name(GR_Surface_GetFormat(surface)),
                              GR_SurfaceFormat_Name(kSurfaceRGBA8));
        return;
    }
    const int32_t delay = Arg_GetInt32(args, 2);
    const int32_t w = gif->width, h = gif->height;
    int32_t sw = 0, sh = 0;
    std::vector<uint8_t> pixels;
    Result_SetNumber(result, 0);
    if (!GR_Surface_ReadPixels(surface, &sw, &sh, &pixels) || pixels.empty()) return;

    // Reported before anything is allocated: the reporter may end the builtin.
    if (factor != 0 && int64_t(w) * h < kQuantiseMinimumPixels) Code_RaiseError("Gif too small");
    auto* indices = static_cast<GifByteType*>(std::malloc(size_t(w) * size_t(h)));
    if (!indices) return;
    std::memset(indices, gif->background, size_t(w) * size_t(h));
    auto inside = [&](int32_t i, int32_t j) { return x + i >= 0 && x + i < sw && y + j >= 0 && y + j < sh; };
    auto pixel = [&](int32_t i, int32_t j) { return &pixels[(size_t(y + j) * size_t(sw) + size_t(x + i)) * 4]; };
    ColorMapObject* ownMap = nullptr;
    if (factor == 0) {
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (inside(i, j)) {
                    const uint8_t* p = pixel(i, j);
                    indices[size_t(j) * size_t(w) + size_t(i)] = GifByteType(Gif_CubeIndex(p[0], p[1], p[2]));
                }
    } else {
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3, 0);
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                if (inside(i, j)) std::memcpy(&rgb[(size_t(j) * size_t(w) + size_t(i)) * 3], pixel(i, j), 3);
        const int32_t count = w * h;
        NeuQuant quantiser(rgb.data(), count, factor);
        quantiser.Learn();
        quantiser.BuildIndex();
        GifColorType colours[NeuQuant::kNeurons];
        for (int32_t k = 0; k < NeuQuant::kNeurons; ++k) {
            uint8_t c[3];
            quantiser.Colour(k, c);
            colours[k] = GifColorType{c[0], c[1], c[2]};
        }
        ownMap = GifMakeMapObject(NeuQuant::kNeurons, colours);
        for (int32_t k = 0; k < count; ++k) {
            const uint8_t* p = &rgb[size_t(k) * 3];
            indices[k] = GifByteType(quantiser.Search(p[0], p[1], p[2]));
        }
    }

    SavedImage* image = GifMakeSavedImage(gif->file, nullptr);
    if (!image) {
        std::free(indices);
        if (ownMap) GifFreeMapObject(ownMap);
        return;
    }
    image->ImageDesc = GifImageDesc{0, 0, w, h, false, ownMap};
    image->RasterBits = indices;
    AddLoopExtension(image);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    EGifGCBToSavedExtension(&control, gif->file, gif->file->ImageCount - 1);
}

void F_GifSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, -1);
    int32_t slot = -1;
    OpenGif* gif = GifArg(args, 0, &slot);
    if (!gif) return;
    const char* name = Arg_GetString(args, 1);
    Slots()[size_t(slot)] = nullptr;
    const bool finished = Finish(gif);
    IBuffer* buffer = Buffer_Get(gif->buffer);
    // A file that could not be written is not reported as saved.
    const bool saved = finished && buffer && buffer->Save(name, 0, -1);
    Buffer_Free(gif->buffer);
    delete gif;
    Result_SetNumber(result, saved ? 0 : -1);
}

void F_GifSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Result_SetNumber(result, -1);
    int32_t slot = -1;
    OpenGif* gif = GifArg(args, 0, &slot);
    if (!gif) return;
    Slots()[size_t(slot)] = nullptr;
    Finish(gif);
    const int32_t buffer = gif->buffer;
    delete gif;
    RValue_Free(&result);
    RValue_InitRef(&result, REFTYPE_BUFFER, uint32_t(buffer));
}
