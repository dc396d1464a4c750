#include "host/game_change.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_engine.h"
#include "data/buffer_table.h"
#include "data/ds_element.h"
#include "data/file_paths.h"
#include "platform/console.h"
#include "host/window.h"
#include "host/window_builtins.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/runner_block.h"
#include "render/display.h"
#include "script/gc.h"

namespace {

// The parent's window as the child should take it over.
void StoreWindowState(SharedRunnerBlock* block)
{
    const MainWindowState& w = Window_State();
    block->gameWidth = w.gameWidth;
    block->gameHeight = w.gameHeight;
    block->windowWidth = Window_GetWidth();
    block->windowHeight = Window_GetHeight();
    block->windowX = Window_GetX();
    block->windowY = Window_GetY();
    block->windowedWidth = w.windowedWidth;
    block->windowedHeight = w.windowedHeight;
    block->style = w.style;
    block->nonFullscreenStyle = w.borderlessFullscreen ? w.borderlessStyle : w.windowedStyle;
    block->borderlessStyle = w.borderlessStyle;
    block->framedStyle = w.windowedStyle;
    block->minWidth = w.minWidth;
    block->maxWidth = w.maxWidth;
    block->minHeight = w.minHeight;
    block->maxHeight = w.maxHeight;
    block->focus = w.focus ? 1 : 0;
    block->fullscreenWanted = w.fullscreenWanted ? 1 : 0;
    block->fullscreenInEffect = w.fullscreenInEffect ? 1 : 0;
    block->borderlessFullscreen = w.borderlessFullscreen ? 1 : 0;
    // Where the window is when restored, and whether it is minimised now.
    RunnerWindowPlacement placement;
    placement.showCommand = Window_Backend().IsMinimised() ? kPlacementShowMinimised : kPlacementShowNormal;
    placement.left = block->windowX;
    placement.top = block->windowY;
    const bool windowedSizeKept = w.fullscreenWanted && w.windowedWidth > 0 && w.windowedHeight > 0;
    placement.right = block->windowX + (windowedSizeKept ? w.windowedWidth : block->windowWidth);
    placement.bottom = block->windowY + (windowedSizeKept ? w.windowedHeight : block->windowHeight);
    RunnerBlock_StorePlacement(placement);
}

} // namespace

void GameChange_SetUpRunnerBlock()
{
    uint32_t error = 0;
    switch (RunnerBlock_CreateOrMap(&error)) {
    case RunnerBlockSetup::InheritFailed:
        g_MainConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", error);
        std::fflush(stdout);
        std::_Exit(1);
    case RunnerBlockSetup::CreateFailed:
        g_MainConsole->Output(
            "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will be unavailable\n",
            error);
        break;
    case RunnerBlockSetup::MapFailed:
        g_MainConsole->Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n", error);
        break;
    default: break;
    }
}

int64_t GameChange_Start(const char* executable, const char* parameters, const char* workingFolder)
{
    std::string program = executable ? executable : "";
    std::string folder = workingFolder ? workingFolder : "";
    if (program.empty()) {
        program = Process_ExecutablePath();
        if (program.empty()) return -1;
        std::string current = Runner_GetCurrentDirectory();
        if (!folder.empty()) current = (std::filesystem::path(current) / folder).string();
        folder = current;
        g_MainConsole->Output("Setting workingdir to %s\n", folder.c_str());
    }
    SharedRunnerBlock* block = RunnerBlock_Get();
    StoreWindowState(block);
    RunnerBlock_ExportHandle();

    std::vector<std::string> arguments{program};
    for (std::string& a : Process_SplitParameters(parameters)) arguments.push_back(std::move(a));
    uint32_t error = 0;
    const int64_t pid = Process_Spawn(program.c_str(), arguments, folder.empty() ? nullptr : folder.c_str(), &error);
    RunnerBlock_ClearHandle(); // only the child needed it
    if (pid < 0) {
        g_MainConsole->Output("CreateProcess() failed with error code: 0x%x\n", error);
        return -1;
    }
    block->childThreadId = uint32_t(pid);
    if (block->fullscreenWanted && !block->borderlessFullscreen) {
        g_MainConsole->Output("WARNING: game_change() called while in full-screen mode! This will not transition "
                              "cleanly due to mode switching. Use of windowed/borderless full-screen is suggested "
                              "instead.");
        Window_SetFullscreen(false);
        Window_SetShowBorder(true);
        Window_SetRectangle(block->windowX, block->windowY, block->windowWidth, block->windowHeight);
        block->fullscreenWanted = 1; // the child starts in fullscreen
    }
    return pid;
}

HandOverResult GameChange_AwaitHandOver(int64_t pid, uint32_t previousCount, int64_t timeoutMicros)
{
    const int64_t end = Timing_Time() + timeoutMicros;
    while (true) {
        if (RunnerBlock_HandOverCount() != previousCount) return HandOverResult::Presented;
        if (Process_HasExited(pid, nullptr)) return HandOverResult::ChildExited;
        if (Timing_Time() >= end) return HandOverResult::TimedOut;
        Timing_Sleep(1000, false);
    }
}

void Game_Change(const char* executable, const char* parameters, const char* workingFolder)
{
    const uint32_t previous = RunnerBlock_HandOverCount();
    const int64_t pid = GameChange_Start(executable, parameters, workingFolder);
    if (pid < 0) return;
    Audio_Quit();
    Graphics_Release();
    Buffer_DeleteAll();
    GC_ReleaseGlobalObject();
    DS_DestroyAll();
    GC_CollectAll();
    GC_ResetGenerations();
    const HandOverResult result = GameChange_AwaitHandOver(pid, previous, kHandOverTimeoutMicros);
    if (result == HandOverResult::ChildExited)
        g_MainConsole->Output("game_change() - the new runner ended before taking over the window\n");
    std::fflush(stdout);
    std::_Exit(result == HandOverResult::ChildExited ? 1 : 0);
}
