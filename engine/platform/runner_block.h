// The shared runner block: a 136-byte record in shared memory through which a
// runner hands its window over to the runner that game_change starts. The
// child inherits the memory's descriptor; its number travels in the
// environment variable "KELVRIN_RUNNER_BLOCK_HANDLE" (upper-case hexadecimal),
// which the child removes once it has mapped the block.
//
// The layout is fixed (offsets in the comments); only the hand-over counter is
// written by the child and watched by the parent.
#pragma once

#include <cstdint>

struct SharedRunnerBlock {
    int32_t gameWidth = 640;          // 0
    int32_t gameHeight = 480;         // 4
    int32_t windowWidth = 640;        // 8
    int32_t windowHeight = 480;       // 12
    int32_t windowX = 0;              // 16
    int32_t windowY = 0;              // 20
    int32_t windowedWidth = -1;       // 24
    int32_t windowedHeight = -1;      // 28
    uint32_t style = 0;               // 32
    uint32_t nonFullscreenStyle = 0;  // 36
    uint32_t borderlessStyle = 0;     // 40
    uint32_t framedStyle = 0;         // 44
    int32_t minWidth = -1;            // 48
    int32_t maxWidth = -1;            // 52
    int32_t minHeight = -1;           // 56
    int32_t maxHeight = -1;           // 60
    uint8_t focus = 1;                // 64
    uint8_t fullscreenWanted = 0;     // 65
    uint8_t fullscreenInEffect = 0;   // 66
    uint8_t borderlessFullscreen = 0; // 67
    int32_t unused68 = 0;             // 68
    uint64_t mainWindow = 0;          // 72
    uint32_t childThreadId = 0;       // 80
    int32_t unused84 = 0;             // 84
    uint32_t handOverCounter = 0;     // 88
    uint8_t windowPlacement[44] = {}; // 92
};
static_assert(sizeof(SharedRunnerBlock) == 136, "the runner block is 136 bytes");

// The main window's placement, kept in the block's last 44 bytes: how the
// window is shown and the client rectangle it has when restored (left, top,
// right, bottom; both backends place the client area, not the frame).
struct RunnerWindowPlacement {
    uint32_t length = 0; // 44 once stored; anything else: no placement
    uint32_t flags = 0;
    uint32_t showCommand = 0;
    int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
static_assert(sizeof(RunnerWindowPlacement) == 44, "the placement fills the block's last 44 bytes");
inline constexpr uint32_t kPlacementShowNormal = 1;
inline constexpr uint32_t kPlacementShowMinimised = 2;

inline constexpr const char* kRunnerBlockVariable = "KELVRIN_RUNNER_BLOCK_HANDLE";

enum class RunnerBlockSetup : uint8_t {
    Created,       // a new block, defaults copied in
    Inherited,     // the parent's block, mapped; the variable is removed
    InheritFailed, // the variable names no usable block: the process must end with code 1
    CreateFailed,  // no shared block could be made: the default record is used
    MapFailed,     // made but not mapped: the default record is used
};

// At process start; *error receives the system's error code on failure.
RunnerBlockSetup RunnerBlock_CreateOrMap(uint32_t* error);
// The block in use: the shared one, or this process's default record.
SharedRunnerBlock* RunnerBlock_Get();
bool RunnerBlock_Available();
// False when this process mapped a block its parent made.
bool RunnerBlock_IsFirstLaunch();
void RunnerBlock_ExportHandle();
void RunnerBlock_ClearHandle();
// The child's first presented frame: raises the hand-over counter once.
void RunnerBlock_NoteFramePresented();
uint32_t RunnerBlock_HandOverCount();
// The placement stored in the block; false when none was.
void RunnerBlock_StorePlacement(const RunnerWindowPlacement& placement);
bool RunnerBlock_Placement(RunnerWindowPlacement* placement);
// Unmaps and closes the block (tests and shut-down); the defaults return.
void RunnerBlock_Release();
