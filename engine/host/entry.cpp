// The process entry and its outer loop of runtime lives.
#include "host/entry.h"

#include <clocale>
#include <cstdio>
#include <filesystem>

#include "audio/audio_engine.h"
#include "host/builtin_images.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "host/crash_handler.h"
#include "host/file_unpack.h"
#include "host/game_change.h"
#include "host/highscore_builtins.h"
#include "host/input.h"
#include "host/startup.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/gpu.h"
#include "platform/window.h"
#include "script/checksum.h"
#include "graphics/image_decoders.h"
#include "data/temp_folders.h"
#include "script/array.h"
#include "script/errors.h"
#include "script/memory.h"

RunnerState g_Runner;

namespace {

// The main window's handle once the window code made one; null until then.
HWND s_mainWindow = nullptr;

// After an unhandled script exception the run stops where it is: no more frames and no game
// end events; the entry then shuts down as at any other end and returns the exit code.
void EndRunAfterUnhandledError() { g_Runner.running = false; }
const bool s_endRunHook = (Exception_SetEndRun(EndRunAfterUnhandledError), true);

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FullPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

} // namespace

const std::string& Runner_GameDataPath() { return g_Runner.gameDataPath; }

void Runner_SetGameDataPath(std::string path) { g_Runner.gameDataPath = std::move(path); }

void RunnerLifecycle::InstallCrashHandlers() { CrashHandler_Install(); }
bool RunnerLifecycle::ProcessInit() { return Runner_ProcessInit(); }
void RunnerLifecycle::StartUp() { Runner_StartUp(); }
void RunnerLifecycle::DoFrame() { Run_DoFrame(); }
void RunnerLifecycle::EndGame() { Runner_EndGame(); }
void RunnerLifecycle::StopInput() { Runner_StopInput(); }
void RunnerLifecycle::AudioQuit() { Audio_Quit(); }
void RunnerLifecycle::Shutdown() { Runner_Shutdown(); }
void RunnerLifecycle::ReleaseGameState() { Runner_ReleaseGameState(); }

int Runner_Main(int argc, char** argv)
{
    // Ctrl+C and SIGTERM are a close request from the first instant: never the default action,
    // which would end the process mid-step and lose its buffered output.
    Window_InstallCloseSignals();
    // Arguments arrive as UTF-8 bytes already; they are joined into the one
    // line the parser reads.
    const std::string line = CommandLine_Join(argc, argv);
    Window_AllowDesktop(true);
    GameChange_SetUpRunnerBlock();
    Gpu_AllowGL(true);
    Runner_UnpackAtNames(".");
    RunnerLifecycle life;
    return Runner_Run(line, life);
}

int Runner_Run(const std::string& commandLine, RunnerLifecycle& life)
{
    g_ExitCode = 0;
    Exception_ResetUnhandled();
    g_Runner.mainThreadId = Process_CurrentThreadId();
    g_Runner.commandLine = commandLine;
    g_Runner.relaunchTokens.clear();
    const RunnerOptions& options = g_RunnerOptions;

    do {
        g_Runner.restart = false;
        Messages_Clear();
        Runner_SetGameDataPath(Runner_FindDataBesideProgram());
        if (g_Runner.relaunchTokens.empty())
            CommandLine_Parse(g_Runner.commandLine.c_str());
        else
            CommandLine_ParseTokens(g_Runner.relaunchTokens);

        if (options.miniDump || options.fullMiniDump || options.headless) life.InstallCrashHandlers();
        if (!Runner_GameDataPath().empty()) Runner_SetGameDataPath(FullPath(Runner_GameDataPath()));
        if (!life.ProcessInit()) return 0;

        TIMECAPS caps;
        if (timeGetDevCaps(&caps)) Timing_SetSchedulerResolution(caps.wPeriodMin);
        if (!options.normalProcessPriority) Runner_RaisePriorities();

        life.StartUp();
        if (!options.headless) {
            while (g_Runner.running) {
                IO_CopyPointerSlots();
                life.DoFrame();
                ProcessMessages();
            }
        }

        // In headless mode the running flag is still set, so the game end is skipped; after an
        // unhandled exception no more script runs and no other game follows.
        const bool endedByError = Exception_RunEndedUnhandled();
        if (!g_Runner.running && !endedByError) life.EndGame();
        life.StopInput();
        life.AudioQuit();
        PostMessage(s_mainWindow, WM_QUIT, 0, 0);
        life.Shutdown();
        if (!endedByError) Runner_Relaunch();
        life.ReleaseGameState();
    } while (g_Runner.restart);

    Timing_ClearSchedulerResolution();
    return g_ExitCode;
}

std::string Runner_FindDataBesideProgram()
{
    const std::string path = FolderOf(Runner_ProgramPath()) + "/data.win";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::string();
    std::fclose(file);
    return path;
}

bool Runner_ProcessInit()
{
    BuiltinImages_Register();
    ImageDecoders_Install();
    Timing_Init();
    Array_OwnerStamp = static_cast<uint32_t>(Timing_Time());
    CRC32_InitTable();
    Runner_PlatformInit();
    TempFolder_Create(nullptr); // the game's name is not known yet
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "");
    Runner_InitGameState();
    HighScore_Reset();
    ProcessMessages();
    return true;
}

void Runner_PlatformInit() { MemoryManager::EnablePools(); }

void ProcessMessages()
{
    // Only the thread that entered the process pumps, also before start-up tags it.
    if (Process_CurrentThreadId() != g_Runner.mainThreadId) return;
    Window_PumpEvents();
    MSG msg;
    while (PeekMessage(&msg)) {
        if (msg.message == WM_QUIT) {
            g_Runner.running = false;
            g_Runner.quitReceived = true;
            break;
        }
        DispatchMessage(msg);
    }
}

void Runner_QuitFromError()
{
    Audio_Quit();
    PostMessage(s_mainWindow, WM_QUIT, 0, 0);
}

void Runner_RaisePriorities()
{
    ProcessControl& control = Process_GetControl();
    tagIConsole* log = g_MainConsole;
    // Refusals are the rule for a user without the right to raise priorities, and the
    // multimedia scheduler never exists here: they are said only on the trace console
    // ("-debugoutput"), not on every start.
    tagIConsole* refusals = g_TraceConsole;
    uint32_t error = 0;

    log->Output("Attempting to use high process priority settings\n");
    if (control.SetPriorityClass(PriorityClass::High, &error)) {
        log->Output("Set process priority to HIGH_PRIORITY_CLASS\n");
    } else {
        refusals->Output("!!! Couldn't set priority class of process to HIGH_PRIORITY_CLASS (error: 0x%08x), "
                         "trying ABOVE_NORMAL_PRIORITY_CLASS\n",
                         error);
        if (control.SetPriorityClass(PriorityClass::AboveNormal, &error))
            log->Output("Set process priority to ABOVE_NORMAL_PRIORITY_CLASS\n");
        else
            refusals->Output(
                "!!! Couldn't set priority class of process to ABOVE_NORMAL_PRIORITY_CLASS (error: 0x%08x)\n", error);
    }

    if (control.SetMainThreadHighest(&error))
        log->Output("Set main thread priority to HIGHEST\n");
    else
        refusals->Output("!!! Couldn't set thread priority to HIGHEST (error: 0x%08x)\n", error);

    if (!control.DisableTimerThrottling()) refusals->Output("!!! Couldn't set process power settings\n");

    if (control.RegisterGamesTask(&error)) {
        log->Output("Registered with MMCSS 'Games' task\n");
        if (control.SetGamesTaskCritical(&error))
            log->Output("Set MMCSS thread priority to CRITICAL\n");
        else
            refusals->Output("!!! Couldn't set MMCSS thread priority to CRITICAL (error: 0x%08x)\n", error);
    } else {
        refusals->Output(
            "Couldn't set main thread characteristics with AvSetMmThreadCharacteristicsA() - error: 0x%08x\n", error);
    }
}

void Timing_ClearSchedulerResolution()
{
    if (!g_Runner.schedulerActive) return;
    timeEndPeriod(g_Runner.schedulerPeriod);
    g_Runner.schedulerActive = false;
    g_MainConsole->Output("Unsetting previous scheduler resolution of %d\n", g_Runner.schedulerPeriod);
    Timing_SetSleepMargin(g_Runner.savedSleepMargin);
}

void Timing_SetSchedulerResolution(int32_t period)
{
    Timing_ClearSchedulerResolution();
    if (period <= 0) return;
    TIMECAPS caps;
    if (timeGetDevCaps(&caps)) {
        if (period < caps.wPeriodMin) period = caps.wPeriodMin;
        if (period > caps.wPeriodMax) period = caps.wPeriodMax;
    }
    if (!timeBeginPeriod(period)) return;
    g_Runner.schedulerActive = true;
    g_Runner.schedulerPeriod = period;
    g_MainConsole->Output("Setting scheduler resolution to %d\n", period);
    g_Runner.savedSleepMargin = Timing_GetSleepMargin();
    if (Timing_GetSleepMargin() > period) Timing_SetSleepMargin(period);
}

int32_t Timing_GetSchedulerResolution() { return g_Runner.schedulerActive ? g_Runner.schedulerPeriod : -1; }

const char* Runner_ProgramPath() { return Process_ExecutablePath(); }

const char* Runner_GameFolder()
{
    // Rebuilt when the game path changes (a relaunch runs another game).
    static std::string forPath;
    static std::string folder;
    const std::string& path = Runner_GameDataPath();
    if (folder.empty() || forPath != path) {
        forPath = path;
        size_t cut = path.find_last_of('/');
        if (cut == std::string::npos) cut = path.find_last_of('\\');
        folder = (cut == std::string::npos ? std::string() : path.substr(0, cut)) + '/';
    }
    return folder.c_str();
}

float Display_GetFrequency()
{
    // No display is known to the host until the window code opens one.
    return 0.0f;
}
