// Debugger output: Linux has no system debug channel, so stderr stands in.
#include "platform/debug_output.h"

#include <cstdio>

void OutputDebugStringA(const char* text) { std::fputs(text, stderr); }
