// The PNG writer over libpng (see png_writer.h). libpng reports errors by
// jumping back to the step that was running; the step names its message.
#include "render/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "data/buffer_table.h"
#include "data/load_save_file.h"
#include "data/sandbox.h"
#include "render/gpu_device.h"

namespace {

struct Output {
    LoadSaveFile* file = nullptr;
    int32_t buffer = -1;
};

void WriteBlock(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    if (out->file != nullptr)
        LoadSaveFile_Write(data, 1, int32_t(size), out->file);
    else
        Buffer_WriteBlock(out->buffer, data, int32_t(size));
}

void FlushNothing(png_structp) {}

// Runs the writing steps; the message of the step libpng failed in, or null.
// Nothing with a destructor lives here: libpng may jump back into this frame.
const char* Encode(png_structp png, png_infop info, Output* out, png_bytep* rows, int32_t width, int32_t height)
{
    const char* volatile step = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png))) return step;
    png_set_write_fn(png, out, WriteBlock, FlushNothing);

    step = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    step = "[write_png_file] Error during writing bytes";
    png_write_image(png, rows);

    step = "[write_png_file] Error during end of write";
    png_write_end(png, nullptr);
    return nullptr;
}

} // namespace

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height, int32_t bufferIndex)
{
    Output out;
    if (fileName != nullptr) {
        char path[2048];
        if (LoadSave_ResolveWritePath(path, sizeof path, fileName) != 0) return false;
        File_CreateDirectoriesFor(path);
        out.file = LoadSaveFile_Open(path, "wb");
        if (out.file == nullptr) return false;
    } else {
        out.buffer = bufferIndex;
    }
    std::vector<png_bytep> rows(size_t(height > 0 ? height : 0));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = const_cast<png_bytep>(pixels + i * size_t(width) * 4);
    bool ok = false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr) {
        Render_Log("[write_png_file] png_create_write_struct failed\n");
    } else if (info == nullptr) {
        Render_Log("[write_png_file] png_create_info_struct failed\n");
    } else if (const char* failed = Encode(png, info, &out, rows.data(), width, height)) {
        Render_Log("%s", failed);
    } else {
        ok = true;
    }
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // The file is stored when it closes: a store that fails is a failed write.
    if (out.file != nullptr && !LoadSaveFile_Close(out.file)) ok = false;
    return ok;
}
