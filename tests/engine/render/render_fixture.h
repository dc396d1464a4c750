// A clean renderer on the recording GPU backend and the headless window, with
// the renderer's console and message box captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/window.h"
#include "render/builtin_shaders.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/render_states.h"
#include "render/state_objects.h"
#include "render/vertex_batch.h"

struct RenderCapture {
    static std::string& Console()
    {
        static std::string text;
        return text;
    }
    static std::vector<std::string>& Boxes()
    {
        static std::vector<std::string> boxes;
        return boxes;
    }
};

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GR_D3D_Shutdown();
        Display_Shutdown();
        Gpu_Recording().Reset();
        Gpu_SetBackend(&Gpu_Recording());
        Window_SetBackend(nullptr);
        Window_Headless().Reset();
        RenderCapture::Console().clear();
        RenderCapture::Boxes().clear();
        Render_SetConsole([](const char* text) { RenderCapture::Console() += text; });
        Render_SetMessageBox([](const char* text) { RenderCapture::Boxes().push_back(text); });
        Render_SetDebugActivation(false);
        Display_SetWindowStateQuery(nullptr);
        GR_D3D_SetVsync(false);
        GR_D3D_SetTearingSwitch(true);
        RenderStateManager::SetDefaults();
        StateManager_SetDefaults();
        while (RenderStateManager::StackDepth() > 0) RenderStateManager::PopState(false);
        RenderStateManager::SetDefaults();
    }

    void TearDown() override
    {
        GR_D3D_Shutdown();
        Display_Shutdown();
        Gpu_SetBackend(nullptr);
        Render_SetConsole(nullptr);
        Render_SetMessageBox(nullptr);
        RenderCapture::Console().clear();
    }

    static RecordingGpuDevice& Recorder() { return *static_cast<RecordingGpuDevice*>(GR_D3D_Device()); }

    static int CountLines(const std::string& prefix)
    {
        int n = 0;
        for (const std::string& line : Recorder().Log())
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    static bool Logged(const std::string& line)
    {
        for (const std::string& l : Recorder().Log())
            if (l == line) return true;
        return false;
    }
};

// A four-vertex buffer of the current device filled with 0xAA, then given 16
// bytes from a longer block whose tail is 0x22: the buffer as read back.
inline std::vector<uint8_t> UploadSixteenOfSixtyFourBytes()
{
    GPUVertexBuffer buffer;
    EXPECT_TRUE(buffer.Create(kFormatColour, 4, 2));
    EXPECT_EQ(buffer.byteSize, 64);
    const std::vector<uint8_t> fill(64, 0xAA);
    buffer.Upload(fill.data(), 64);
    std::vector<uint8_t> source(64, 0x22);
    std::fill(source.begin(), source.begin() + 16, 0x11);
    buffer.Upload(source.data(), 16);
    std::vector<uint8_t> back;
    GpuMapped mapped;
    if (GR_D3D_Device()->Map(buffer.buffer, GpuMapMode::Read, &mapped) == kGpuOk) {
        back.assign(static_cast<const uint8_t*>(mapped.data), static_cast<const uint8_t*>(mapped.data) + 64);
        GR_D3D_Device()->Unmap(buffer.buffer);
    }
    buffer.Release();
    return back;
}
