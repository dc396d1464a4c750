// GUI layer settings and transform. The transform becomes ready only through
// GuiTransform_Set, which the GUI pass calls after building it.
#include "rooms/gui_layer.h"

#include <cstring>

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GuiSettings g_settings;
float g_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
bool g_ready = false;
GuiTransformBuilder g_builder = nullptr;

} // namespace

GuiSettings& Gui_Settings() { return g_settings; }

const float* GuiTransform_Matrix() { return g_matrix; }

void GuiTransform_Set(const float matrix[16])
{
    std::memcpy(g_matrix, matrix, sizeof g_matrix);
    g_ready = true;
}

bool GuiTransform_Ready() { return g_ready; }

void GuiTransform_SetBuilder(GuiTransformBuilder builder) { g_builder = builder; }

void GuiTransform_Recompute()
{
    if (g_ready && g_builder != nullptr) g_builder();
}

void Gui_Reset()
{
    g_settings = GuiSettings{};
    std::memcpy(g_matrix, kIdentity, sizeof g_matrix);
    g_ready = false;
}
