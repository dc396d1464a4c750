// A clean gamepad world for a test: the headless backend with no pads, an empty
// mapping list, every gamepad switch at its start value, and the notices recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/command_line.h"
#include "platform/console.h"
#include "host/game_header.h"
#include "host/gamepad_backends.h"
#include "host/gamepad_builtins.h"
#include "host/gamepad_devices.h"
#include "host/gamepad_mappings.h"
#include "net/network.h"
#include "platform/gamepad.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"

namespace gamepad_test {

inline std::vector<std::pair<std::string, int32_t>> g_Notices;
inline std::vector<std::string> g_Lines;

inline int32_t RecordNotice(const char* eventType, int32_t pad)
{
    g_Notices.emplace_back(eventType, pad);
    return int32_t(g_Notices.size()) - 1;
}

inline void RecordLine(const char* text) { g_Lines.emplace_back(text); }

inline bool AlwaysActive() { return true; }

class GamepadWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        Gamepad_SetBackend(nullptr);
        Gamepad_Headless().Reset();
        Mapping_ClearList();
        Gamepad_ResetSupportWarning();
        g_RunnerOptions.noDirectInput = false;
        g_GameHeader.featureMask = ~0ull;
        Gamepad_SetActiveWindowTest(AlwaysActive);
        g_Notices.clear();
        g_Lines.clear();
        Async_SetDeliveryHooks(nullptr, nullptr);
        Async_DispatchEvents();
        Gamepad_SetNoticeMapMaker(RecordNotice);
        Console_SetCallback(RecordLine);
    }
    void TearDown() override
    {
        Gamepad_Shutdown();
        Mapping_ClearList();
        Gamepad_SetNoticeMapMaker(nullptr);
        Gamepad_SetActiveWindowTest(nullptr);
        Async_SetDeliveryHooks(nullptr, nullptr);
        Async_DispatchEvents();
        Console_SetCallback(nullptr);
        g_GameHeader.featureMask = 0;
    }

    HeadlessGamepadBackend& Pads() { return Gamepad_Headless(); }

    bool Printed(const std::string& text) const
    {
        for (const std::string& line : g_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    CapturedStdOut m_quiet;
};

} // namespace gamepad_test
