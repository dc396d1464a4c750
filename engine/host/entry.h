// The process entry: set-up, the outer loop of runtime lives, process services.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Process-wide state of the entry. Everything here belongs to the main thread
// except the running flag, which other threads may clear.
struct RunnerState {
    uint64_t mainThreadId = 0;
    std::string commandLine;                 // UTF-8, as the process was started
    std::vector<std::string> relaunchTokens; // replaces commandLine once a relaunch set it
    std::string gameDataPath;                // empty while unknown
    bool restart = false;                    // run the outer loop again
    std::atomic<bool> running{false};        // the main loop runs
    bool quitReceived = false;
    // Scheduler resolution in force, and the sleep margin from before it was set.
    bool schedulerActive = false;
    int32_t schedulerPeriod = 0;
    int32_t savedSleepMargin = 0;
};

extern RunnerState g_Runner;

const std::string& Runner_GameDataPath();
void Runner_SetGameDataPath(std::string path);

// The stages of one life of the runtime, in the order the entry loop calls
// them. The default runs the engine's own; tests record or replace them.
class RunnerLifecycle {
public:
    virtual ~RunnerLifecycle() = default;
    virtual void InstallCrashHandlers();
    virtual bool ProcessInit();
    virtual void StartUp();
    virtual void DoFrame();
    virtual void EndGame();
    virtual void StopInput();
    virtual void AudioQuit();
    virtual void Shutdown();
    virtual void ReleaseGameState();
};

// The executable's entry: unpacks '@' names in the working directory, then
// runs the runtime. Returns the process exit code.
int Runner_Main(int argc, char** argv);
// The outer loop over one command line: one pass per life of the runtime.
int Runner_Run(const std::string& commandLine, RunnerLifecycle& life);

// Process initialisation of a pass; false ends the entry with 0.
bool Runner_ProcessInit();
void Runner_PlatformInit();
// Drains the main thread's message queue; does nothing on other threads.
void ProcessMessages();
// The error reporter's way to end the game: audio off, quit message posted.
void Runner_QuitFromError();

// Priorities as the entry raises them (each refusal logged on the main console).
void Runner_RaisePriorities();

void Timing_SetSchedulerResolution(int32_t period);
// The active period, or -1 when none is active.
int32_t Timing_GetSchedulerResolution();
// Ends the active scheduler resolution, if any, and restores the sleep margin.
void Timing_ClearSchedulerResolution();

const char* Runner_ProgramPath();
// Folder of the game-data path with a trailing separator.
const char* Runner_GameFolder();
// Refresh rate of the current display mode; 0 when it cannot be read.
float Display_GetFrequency();

// The game-data file beside the executable, when it opens for reading.
std::string Runner_FindDataBesideProgram();
