// Decodes arbitrary bytes with the decoder their first bytes name, as a texture
// page would be, and with the QOI-variant and DDS readers whatever the bytes.
// A decode may fail; it must never read outside the data nor write outside its
// pixels, and its sizes must match the block it gives.
#include <cstdint>
#include <cstdlib>

#include "graphics/image_decoders.h"
#include "render/textures.h"

namespace {

void Touch(uint8_t* pixels, int32_t w, int32_t h)
{
    if (pixels == nullptr) return;
    if (w <= 0 || h <= 0) std::abort();
    // Reads the last byte so a block smaller than its sizes shows.
    volatile uint8_t last = pixels[size_t(w) * size_t(h) * 4 - 1];
    (void)last;
    Image_FreePixels(pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const int32_t n = int32_t(size);
    int32_t w = 0, h = 0;
    switch (Texture_ImageKind(data, uint32_t(size))) {
    case TextureImageKind::PNG:
        if (Image_GetPNGSize(data, n, &w, &h)) Touch(Image_DecodePNG(data, n, &w, &h, true), w, h);
        break;
    case TextureImageKind::GIF:
        if (GIF_GetSize(data, n, &w, &h)) Touch(ReadGIF(data, n, &w, &h, true), w, h);
        break;
    case TextureImageKind::JPEG:
        if (JPEG_GetSize(data, n, &w, &h)) Touch(JPEG_Decode(data, n, &w, &h), w, h);
        break;
    default: break;
    }
    Touch(QOI_Decode(data, n, &w, &h), w, h);
    int32_t mips = 0, bytes = 0;
    uint32_t format = 0, extra0 = 0, extra1 = 0;
    if (DDS_ReadHeader(data, n, &w, &h, &mips, &format, &extra0, &extra1))
        Image_FreePixels(DDS_CopyData(data, n, &bytes));
    return 0;
}
