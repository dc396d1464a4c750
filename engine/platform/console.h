// The engine's consoles: every engine message is written through one of them.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#ifndef KELVRIN_PRINTF
#define KELVRIN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

// Console interface; every console is used through this.
struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsReady() { return true; }
    // printf-style output; a null format writes a single line end.
    virtual void Output(const char* format, ...) KELVRIN_PRINTF(2, 3) = 0;
};

// Which of the two log files a console appends to.
enum class ConsoleLogFile : uint8_t { Output = 0, DebugOutput = 1 };

// Writes to the debugger, the overlay callback, the debug output, its log file and stdout.
class TConsole final : public tagIConsole {
public:
    constexpr explicit TConsole(ConsoleLogFile logFile) : m_logFile(logFile) {}
    void Output(const char* format, ...) override KELVRIN_PRINTF(2, 3);
    void OutputV(const char* format, va_list args);

private:
    ConsoleLogFile m_logFile;
};

// A console that drops everything.
class DummyConsole final : public tagIConsole {
public:
    constexpr DummyConsole() = default;
    void Output(const char*, ...) override {}
};

// Most engine messages, warnings and errors; logs to the "-debugoutput" file.
extern tagIConsole* const g_MainConsole;
// Start-up progress and program output; logs to the "-output" file.
extern tagIConsole* const g_OutputConsole;
// Start-up step labels; silent until Console_SetTraceEnabled(true).
extern tagIConsole* g_TraceConsole;

// A console message is cut to this many bytes.
inline constexpr int kConsoleMaxText = 4095;

// Enables a log file with its path (an empty path opens nothing); null disables it.
void Console_SetLogFile(ConsoleLogFile file, const char* path);
// Makes the trace console write like the main console, or fall silent again.
void Console_SetTraceEnabled(bool enabled);
// Also pass every line to the platform's debug output.
void Console_SetOutputDebugString(bool enabled);
bool Console_GetOutputDebugString();

// Receives every console line (the overlay's log window installs one).
using ConsoleCallback = void (*)(const char* text);
void Console_SetCallback(ConsoleCallback callback);
// Receives every console line before the callback (the debugger link installs one that keeps
// the text for its next packet while a debugger is connected).
void Console_SetDebuggerLog(ConsoleCallback log);

// Opens the log files (the file sandbox installs its confined open; null: the C library's).
using ConsoleFileOpener = FILE* (*)(const char* path, const char* mode);
void Console_SetFileOpener(ConsoleFileOpener open);

// Where console and StdOut_* output goes; null restores stdout.
void Console_SetStdOut(FILE* stream);

// Straight to standard output, for code that must not depend on the consoles.
void StdOut_Printf(const char* format, ...) KELVRIN_PRINTF(1, 2);
void StdOut_WPrintf(const wchar_t* format, ...);
