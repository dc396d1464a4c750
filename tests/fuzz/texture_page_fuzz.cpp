// Makes a texture page of arbitrary bytes, as the texture table does for a page of the
// game-data file, and sets it up on the recording device, which copies every texel it is
// given: RAW, PNG, GIF, QOI (and its bzip2 form), JPEG and DDS pages alike. The first byte
// picks the mip mode and the texture scale. A page may be refused; none may make the
// set-up read outside the data nor outside the decoded pixels.
#include <cstdint>
#include <vector>

#include "graphics/image_decoders.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "render/gpu_device.h"
#include "render/textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Gpu_SetBackend(&Gpu_Recording());
        Window_SetBackend(nullptr);
        Render_SetConsole([](const char*) {});
        Render_SetMessageBox([](const char*) {});
        GR_D3D_CreateDevice();
        GR_UpdateMaxTextureSize();
        ImageDecoders_Install();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t pick = data[0];
    // An exact-size copy: the texture keeps pointing at its data until it is freed.
    const std::vector<uint8_t> page(data + 1, data + size);
    Texture_SetGlobalScale((pick & 4) != 0 ? 2 : 1);
    TextureInfo info;
    GRTexture* t =
        GR_Texture_CreateFromImage(page.empty() ? nullptr : page.data(), uint32_t(page.size()), &info, (pick & 8) != 0);
    if (t != nullptr) {
        GR_Texture_Ensure(t, true, int32_t(pick % 3));
        GR_Texture_Free(t);
    }
    static_cast<RecordingGpuDevice*>(GR_D3D_Device())->ClearLog();
    return 0;
}
