// The GPU contract's shared pieces: result texts, format sizes and the backend
// in use (recording until the start-up picks another).
#include "platform/gpu.h"

#include "platform/window.h"

namespace {
GpuBackend* g_backend = nullptr;
bool g_glAllowed = false;
} // namespace

const char* Gpu_ResultText(GpuResult r)
{
    switch (r) {
    case kGpuErrInvalidCall: return "The application made a call that is invalid.";
    case kGpuErrDeviceRemoved: return "The GPU device instance has been suspended.";
    case kGpuErrDeviceReset: return "The GPU will not respond to more commands.";
    case kGpuErrWasStillDrawing: return "The GPU was busy at the moment when a call was made.";
    case kGpuErrNotCurrentlyAvailable: return "The resource or request is not currently available.";
    case kGpuErrUnsupported: return "The requested functionality is not supported by the device or the driver.";
    case kGpuErrInvalidArg: return "The parameter is incorrect.";
    case kGpuErrOutOfMemory: return "Not enough memory resources are available to complete this operation.";
    case kGpuErrFail: return "Unspecified error";
    default: return nullptr;
    }
}

uint32_t Gpu_FormatBytes(GpuFormat format)
{
    switch (format) {
    case GpuFormat::R8: return 1;
    case GpuFormat::R8G8:
    case GpuFormat::B4G4R4A4:
    case GpuFormat::R16F: return 2;
    case GpuFormat::R8G8B8A8:
    case GpuFormat::B8G8R8A8:
    case GpuFormat::R16G16F:
    case GpuFormat::R32F:
    case GpuFormat::D24S8:
    case GpuFormat::D32F: return 4;
    case GpuFormat::R16G16B16A16F:
    case GpuFormat::R32G32F:
    case GpuFormat::BC1: return 8;
    case GpuFormat::R32G32B32A32F:
    case GpuFormat::BC2:
    case GpuFormat::BC3:
    case GpuFormat::BC7: return 16;
    case GpuFormat::Unknown: return 0;
    }
    return 0;
}

bool Gpu_FormatIsBlock(GpuFormat format)
{
    return format == GpuFormat::BC1 || format == GpuFormat::BC2 || format == GpuFormat::BC3 || format == GpuFormat::BC7;
}

void Gpu_AllowGL(bool allow) { g_glAllowed = allow; }

GpuBackend& Gpu_ChooseBackend(std::string* why)
{
    GpuBackend* chosen = &Gpu_Recording();
    if (g_glAllowed && Gpu_GL() != nullptr && Gpu_GLAvailable(why)) chosen = Gpu_GL();
    Gpu_SetBackend(chosen);
    return *chosen;
}

GpuBackend& Gpu_Backend() { return g_backend != nullptr ? *g_backend : Gpu_Recording(); }
void Gpu_SetBackend(GpuBackend* backend) { g_backend = backend; }

std::vector<GpuOutputDesc> Gpu_WindowOutputs()
{
    std::vector<GpuOutputDesc> outputs;
    // Asked at every present: the list keeps its storage (main thread only).
    static std::vector<DisplayRect> displays;
    Window_Backend().DisplaysInto(displays);
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayRect& r = displays[i];
        outputs.push_back(
            {"\\\\.\\DISPLAY" + std::to_string(i + 1), r.x, r.y, r.x + r.width, r.y + r.height, uint32_t(i + 1)});
    }
    return outputs;
}

uint32_t Gpu_WindowMonitor()
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    Window_Backend().ClientOrigin(&x, &y);
    Window_Backend().ClientSize(&w, &h);
    const int32_t cx = x + w / 2, cy = y + h / 2;
    // Asked at every present: the list keeps its storage (main thread only).
    static std::vector<DisplayRect> displays;
    Window_Backend().DisplaysInto(displays);
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayRect& r = displays[i];
        if (cx >= r.x && cx < r.x + r.width && cy >= r.y && cy < r.y + r.height) return uint32_t(i + 1);
    }
    return 1;
}

#ifndef KELVRIN_HAVE_GL
GpuBackend* Gpu_GL() { return nullptr; }
bool Gpu_GLAvailable(std::string* why)
{
    if (why) *why = "built without OpenGL (libepoxy)";
    return false;
}
#endif
