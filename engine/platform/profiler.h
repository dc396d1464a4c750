// The profiler and the debug timing bars as the frame drives them.
#pragma once

#include <cstdint>

namespace Profiler {
// Starts profiling for the run (dump file or null, frame count).
void Init(const char* dumpFile, int32_t frames);
// Starts the frame's profiling; returns whether profiling is active this frame.
bool StartFrame();
// The profiler's own overhead in the previous frame (µs).
int64_t Overhead();
void BeginFrame();
void PopFrame();
void EndFrame();
void Push(int32_t kind, int32_t id);
void Pop();
void DumpIfRequested();
void Shutdown();
} // namespace Profiler

void DebugTiming_Begin(uint32_t colour, const char* name);
void DebugTiming_End();
