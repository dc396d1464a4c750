// The three consoles and the plain standard-output printers.
#include "platform/console.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "platform/debug_output.h"

namespace {

constinit TConsole s_mainConsole(ConsoleLogFile::DebugOutput);
constinit TConsole s_outputConsole(ConsoleLogFile::Output);
constinit DummyConsole s_silentConsole;

struct LogFileSetting {
    bool enabled = false;
    std::string path;
};
LogFileSetting s_logFiles[2];

std::atomic<bool> s_outputDebugString{false};
std::atomic<ConsoleCallback> s_callback{nullptr};
std::atomic<ConsoleCallback> s_debuggerLog{nullptr};
std::atomic<ConsoleFileOpener> s_fileOpener{nullptr};
std::atomic<FILE*> s_stdOut{nullptr};

FILE* OpenLogFile(const char* path)
{
    ConsoleFileOpener open = s_fileOpener.load(std::memory_order_acquire);
    return open != nullptr ? open(path, "a+") : std::fopen(path, "a+");
}

FILE* StdOutStream()
{
    FILE* stream = s_stdOut.load(std::memory_order_acquire);
    return stream ? stream : stdout;
}

// Copies text with every "\r\n" and "\n\r" pair turned into one "\n".
size_t FoldLineEnds(const char* text, char* out)
{
    size_t n = 0;
    for (const char* p = text; *p;) {
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) {
            out[n++] = '\n';
            p += 2;
        } else {
            out[n++] = *p++;
        }
    }
    out[n] = 0;
    return n;
}

} // namespace

tagIConsole* const g_MainConsole = &s_mainConsole;
tagIConsole* const g_OutputConsole = &s_outputConsole;
tagIConsole* g_TraceConsole = &s_silentConsole;

void TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    OutputV(format, args);
    va_end(args);
}

void TConsole::OutputV(const char* format, va_list args)
{
    char text[kConsoleMaxText + 1];
    if (!format) {
        text[0] = '\n';
        text[1] = 0;
    } else {
        vsnprintf(text, sizeof text, format, args);
    }

    if (ConsoleCallback debuggerLog = s_debuggerLog.load(std::memory_order_acquire)) debuggerLog(text);
    if (ConsoleCallback callback = s_callback.load(std::memory_order_acquire)) callback(text);
    if (s_outputDebugString.load(std::memory_order_relaxed)) OutputDebugStringA(text);

    // Opened per message so concurrent writers append whole messages.
    const LogFileSetting& log = s_logFiles[static_cast<int>(m_logFile)];
    if (log.enabled) {
        if (FILE* file = OpenLogFile(log.path.c_str())) {
            std::fprintf(file, "%s", text);
            std::fclose(file);
        }
    }

    char folded[sizeof text];
    const size_t length = FoldLineEnds(text, folded);
    FILE* out = StdOutStream();
    std::fwrite(folded, 1, length, out);
    std::fflush(out);
}

void Console_SetLogFile(ConsoleLogFile file, const char* path)
{
    LogFileSetting& log = s_logFiles[static_cast<int>(file)];
    log.enabled = path != nullptr;
    log.path = path ? path : "";
}

void Console_SetTraceEnabled(bool enabled)
{
    g_TraceConsole = enabled ? static_cast<tagIConsole*>(&s_mainConsole) : &s_silentConsole;
}

void Console_SetOutputDebugString(bool enabled) { s_outputDebugString.store(enabled, std::memory_order_relaxed); }

bool Console_GetOutputDebugString() { return s_outputDebugString.load(std::memory_order_relaxed); }

void Console_SetCallback(ConsoleCallback callback) { s_callback.store(callback, std::memory_order_release); }

void Console_SetDebuggerLog(ConsoleCallback log) { s_debuggerLog.store(log, std::memory_order_release); }

void Console_SetFileOpener(ConsoleFileOpener open) { s_fileOpener.store(open, std::memory_order_release); }

void Console_SetStdOut(FILE* stream) { s_stdOut.store(stream, std::memory_order_release); }

void StdOut_Printf(const char* format, ...)
{
    FILE* out = StdOutStream();
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    std::fflush(out);
}

void StdOut_WPrintf(const wchar_t* format, ...)
{
    wchar_t wide[kConsoleMaxText + 1];
    va_list args;
    va_start(args, format);
    const int length = std::vswprintf(wide, kConsoleMaxText + 1, format, args);
    va_end(args);
    // vswprintf fails outright on overflow; keep what fits.
    if (length < 0) wide[kConsoleMaxText] = 0;

    std::string utf8;
    for (const wchar_t* p = wide; *p; ++p) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c < 0x80) {
            utf8 += char(c);
        } else if (c < 0x800) {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        } else {
            utf8 += char(0xF0 | (c >> 18));
            utf8 += char(0x80 | ((c >> 12) & 0x3F));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    FILE* out = StdOutStream();
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fflush(out);
}
