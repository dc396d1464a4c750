// The profiler and the debug timing bars as the frame drives them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Profiler {

// Node kinds: a builtin call (id = builtin index), a code run (id = code
// index), an engine stage (id = marker number).
inline constexpr int32_t kKindBuiltin = 0;
inline constexpr int32_t kKindCode = 1;
inline constexpr int32_t kKindMarker = 6;
inline constexpr int32_t kMarkerRoomSpeedSync = 20;
inline constexpr int32_t kMarkerDoAStep = 21;

// What the report needs from the runtime above this layer; each hook may be
// left null (names then read "<?>").
struct Sources {
    const char* (*builtinName)(int32_t index) = nullptr;
    int32_t (*builtinCount)() = nullptr;
    std::vector<std::string> (*codeNames)() = nullptr; // code index to name
    int32_t (*codeCount)() = nullptr;
    std::string (*gameDataPath)() = nullptr;
    int32_t (*osType)() = nullptr;
    // A bare file name to its path in the save area; false when it cannot.
    bool (*resolveWritePath)(const char* name, std::string* out) = nullptr;
};
void SetSources(const Sources& sources);

struct Node {
    uint32_t key; // kind * 2^28 + (id & 0x0FFFFFFF)
    uint64_t calls;
    uint64_t time; // µs
    int32_t firstChild;
    int32_t nextSibling;
    int32_t frameTime; // µs this frame
};

// Starts profiling for the run (dump file or null, seconds between dumps, 0 none).
void Init(const char* dumpFile, int32_t interval);
void SetActive(bool active);
void SetPaused(bool paused);
// Starts the frame's profiling; returns whether profiling is active this frame.
bool StartFrame();
bool ProfilingThisFrame();
// The profiler's own time in the previous frame (µs).
int64_t Overhead();
void BeginFrame();
void PopFrame();
void EndFrame();
// Both do nothing unless this frame is profiled.
void Push(int32_t kind, int32_t id);
void Pop();
// The profile part of the debugger's status reply, appended to `reply`.
void WriteProfileData(std::vector<uint8_t>& reply);
void DumpToFile();
void DumpIfRequested();
void Shutdown();

// Whether this frame is profiled; read inline on the hot call paths.
extern bool g_thisFrame;

// Opens a node for the scope when the frame is profiled.
class Scope {
public:
    Scope(int32_t kind, int32_t id) : m_open(g_thisFrame)
    {
        if (m_open) Push(kind, id);
    }
    ~Scope()
    {
        if (m_open) Pop();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    bool m_open;
};

// Read-only views of the tree and the stack.
const std::vector<Node>& Nodes();
size_t StackDepth();
const std::string& DumpPath();
// The name a node has in the report.
std::string NodeName(uint32_t key);

} // namespace Profiler

#include "platform/debug_timing.h"
