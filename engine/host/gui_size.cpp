// GUI size settings, the window-to-GUI mapping and the application surface
// switches. Every setter stores the "no offset" value first, so an offset from
// an earlier maximise never survives a new mode.
#include "host/gui_size.h"

#include "host/input.h"
#include "host/mouse_views.h"
#include "host/startup.h"
#include "platform/window.h"
#include "render/display.h"
#include "rooms/gui_layer.h"
#include "rooms/room_draw.h"

namespace {

// W / scale cut to a whole number; a scale of 0 counts as 1.
int32_t ScaledSize(int32_t fixed, int32_t window, int32_t surface, float scale)
{
    const GuiSettings& g = Gui_Settings();
    int32_t size = surface;
    if (fixed >= 0)
        size = fixed;
    else if (g.maximise || !AppSurface_Exists())
        size = window;
    const float divisor = scale != 0.0f ? scale : 1.0f;
    return int32_t(float(size) / divisor);
}

void ResetMode(bool maximise)
{
    GuiSettings& g = Gui_Settings();
    g.maximise = maximise;
    g.offsetX = g.offsetY = kGuiNoOffset;
    g.scaleX = g.scaleY = 1.0f;
}

} // namespace

void Gui_SetSize(int32_t width, int32_t height)
{
    GuiSettings& g = Gui_Settings();
    g.width = width;
    g.height = height;
    ResetMode(false);
    GuiTransform_Recompute();
}

void Gui_SetMaximise(int32_t argc, const double* values)
{
    GuiSettings& g = Gui_Settings();
    ResetMode(true);
    g.width = g.height = -1;
    const bool windowSize = argc == 2 && values[0] == -1.0 && values[1] == -1.0;
    if (!windowSize) {
        float* targets[4] = {&g.scaleX, &g.scaleY, &g.offsetX, &g.offsetY};
        for (int32_t i = 0; i < argc && i < 4; ++i) *targets[i] = float(values[i]);
    }
    GuiTransform_Recompute();
}

int32_t Gui_GetWidth()
{
    const GuiSettings& g = Gui_Settings();
    return ScaledSize(g.width, Window_Width(), Mouse_SurfaceLayout().surfaceWidth, g.scaleX);
}

int32_t Gui_GetHeight()
{
    const GuiSettings& g = Gui_Settings();
    return ScaledSize(g.height, Window_Height(), Mouse_SurfaceLayout().surfaceHeight, g.scaleY);
}

void Gui_WindowToGui(float x, float y, float* guiX, float* guiY)
{
    const float* m = GuiTransform_Matrix();
    *guiX = x * m[0] + y * m[4] + m[12];
    *guiY = x * m[1] + y * m[5] + m[13];
}

float Gui_WindowToGuiX(float x, float y)
{
    float gx, gy;
    Gui_WindowToGui(x, y, &gx, &gy);
    return gx;
}

float Gui_WindowToGuiY(float x, float y)
{
    float gx, gy;
    Gui_WindowToGui(x, y, &gx, &gy);
    return gy;
}

int32_t Mouse_DeviceWindowX(int32_t device) { return IO_GetDeviceX(device); }
int32_t Mouse_DeviceWindowY(int32_t device) { return IO_GetDeviceY(device); }

float Render_ToWindowX(float x, float y)
{
    const float* m = GR_MatrixTable(0);
    return x * m[0] + y * m[4] + m[12] + float(Window_Width()) / 2.0f;
}

float Render_ToWindowY(float x, float y)
{
    const float* m = GR_MatrixTable(0);
    return x * m[1] + y * m[5] + m[13] + float(Window_Height()) / 2.0f;
}
