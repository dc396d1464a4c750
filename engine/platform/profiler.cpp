#include "platform/profiler.h"

// Profiling is never enabled yet: every frame is unprofiled.
namespace Profiler {
void Init(const char*, int32_t) {}
bool StartFrame() { return false; }
int64_t Overhead() { return 0; }
void BeginFrame() {}
void PopFrame() {}
void EndFrame() {}
void Push(int32_t, int32_t) {}
void Pop() {}
void DumpIfRequested() {}
void Shutdown() {}
} // namespace Profiler

void DebugTiming_Begin(uint32_t, const char*) {}
void DebugTiming_End() {}
