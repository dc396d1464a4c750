// A headless main window driven by scripted input, frame by frame: the
// script is pumped into messages, the messages go through the window
// procedure, and IO_Update latches them, as the frame loop does.
#pragma once

#include <gtest/gtest.h>

#include "host/command_line.h"
#include "host/frame.h"
#include "host/game_header.h"
#include "host/input.h"
#include "host/window.h"
#include "platform/messages.h"
#include "platform/window.h"

class ScriptedWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window_SetBackend(nullptr);
        Window_Headless().Reset();
        Messages_Clear();
        GameHeader_Reset();
        Options_ResetDefaults();
        g_RunnerOptions = RunnerOptions{};
        g_FrameStats.displayResetCountdown = 0;
        Window_InstallHandler();
        ASSERT_TRUE(Window_CreateMain(640, 360));
        StartInput();
    }
    void TearDown() override
    {
        IO_Shutdown();
        Window_Destroy(Window_Main());
        Window_Headless().Reset();
        Messages_Clear();
        Messages_SetDispatcher(nullptr);
        g_RunnerOptions = RunnerOptions{};
        GameHeader_Reset();
        Options_ResetDefaults();
        IO_Init();
    }

    HeadlessWindowBackend& Script() { return Window_Headless(); }

    // Input starts, and its first latch (which only syncs the halves) runs.
    void StartInput()
    {
        IO_Init();
        IO_Update();
    }

    // Hands every queued message to the window; true when WM_QUIT came.
    bool Pump()
    {
        Window_PumpEvents();
        bool quit = false;
        MSG msg;
        while (PeekMessage(&msg)) {
            if (msg.message == WM_QUIT)
                quit = true;
            else
                DispatchMessage(msg);
        }
        return quit;
    }

    // One frame: pump, copy the pointer table, latch.
    void Frame()
    {
        Pump();
        IO_CopyPointerSlots();
        IO_Update();
    }
};
