// The platform's debugger output channel.
#pragma once

// Hands a text to an attached debugger; here it goes to standard error.
void OutputDebugStringA(const char* text);
