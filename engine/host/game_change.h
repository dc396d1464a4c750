// game_change: starts this runner again as a new process on another game and
// hands the window over through the shared runner block. The child is started
// with an argument vector, never through a shell, and the parent waits for the
// hand-over, for the child's end or for a time limit, whichever comes first.
#pragma once

#include <cstdint>

// What the parent's wait ended with.
enum class HandOverResult : uint8_t { Presented, ChildExited, TimedOut };

inline constexpr int64_t kHandOverTimeoutMicros = 30 * 1000000;

// The block at process start; an inherited block that cannot be mapped ends the process with code 1.
void GameChange_SetUpRunnerBlock();
// Steps up to the child's start: the window state stored, the child spawned.
// The child's id, or -1 when it could not be started (logged; the game goes on).
// An empty executable means this runner, in the current folder joined with the working folder.
int64_t GameChange_Start(const char* executable, const char* parameters, const char* workingFolder);
// Waits until the child presents its first frame, ends, or the limit passes.
HandOverResult GameChange_AwaitHandOver(int64_t pid, uint32_t previousCount, int64_t timeoutMicros);
// The whole change: start, release this runner's resources, wait, exit.
void Game_Change(const char* executable, const char* parameters, const char* workingFolder);
