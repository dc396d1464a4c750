// Crash handling over POSIX signals.
//
// The dump is our own text record (signal, address, the native stack and, for
// full dumps, the memory map): Linux has no minidump writer, and a core file
// is the system's business.
#include "host/crash_handler.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "data/sandbox.h"
#include "host/command_line.h"
#include "platform/console.h"
#include "script/array.h"
#include "script/calls.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "script/value.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

uint32_t ExceptionCodeOf(int signal)
{
    switch (signal) {
    case SIGSEGV: return 0xC0000005; // access violation
    case SIGBUS: return 0x80000002;  // misaligned data
    case SIGILL: return 0xC000001D;  // illegal instruction
    case SIGFPE: return 0xC0000094;  // integer divide by zero
    default: return 0x40000015;      // fatal application exit
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*)
{
    // A second fault inside the filter takes the default way out.
    for (int s : kFatalSignals) std::signal(s, SIG_DFL);
    CrashHandler_Filter(CrashInfo{ExceptionCodeOf(signal), info ? info->si_addr : nullptr, signal});
}

void OnTerminate()
{
    const char* text = "terminate called";
    std::string what;
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = e.what();
            text = what.c_str();
        } catch (...) {
            text = "unknown exception";
        }
    }
    CrashHandler_FatalRuntimeError(1, "unknown", 0, text);
}

// Writes each string of debug_get_callstack's array on its own line.
void PrintScriptCallStack()
{
    int32_t id = FUNCTION_ID_NONE;
    if (!Function_Find("debug_get_callstack", &id) || !FunctionId_IsBuiltin(id) || id >= g_BuiltinCount) return;
    RValue stack;
    RValue_InitUndefined(&stack);
    g_BuiltinTable[id].function(stack, nullptr, nullptr, 0, nullptr);
    if (stack.Kind() != VALUE_ARRAY || !stack.arr) return;
    for (int32_t i = 0; i < stack.arr->Length(); ++i) {
        const RValue* entry = stack.arr->ElementAt(i);
        if (entry->Kind() == VALUE_STRING) StdOut_Printf("%s\n", RValue_StringText(entry));
    }
}

} // namespace

void CrashHandler_Install()
{
    // The filter must run even when the stack overflowed.
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : kFatalSignals) sigaction(s, &action, nullptr);
    std::set_terminate(&OnTerminate);
}

void CrashHandler_Filter(const CrashInfo& info)
{
    StdOut_Printf("\n");
    StdOut_Printf("Exception detected during headless!\n");
    StdOut_Printf("KRS stack frame is!\n");
    PrintScriptCallStack();
    if (g_RunningBuiltin) StdOut_Printf("Failing function is\n%s\n", g_RunningBuiltin->name);
    const RunnerOptions& o = g_RunnerOptions;
    if (o.miniDump || o.fullMiniDump || o.headless) CrashHandler_WriteMiniDump(&info);
    char text[128];
    std::snprintf(text, sizeof text, "Exception happened code=%08x address=%p", info.code, info.address);
    Error_Report(text, true, true);
    std::fflush(nullptr);
    _exit(1);
}

std::string CrashHandler_DumpPath(const std::string& folder, const std::string& id)
{
    std::string path = folder;
    if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
    return path + id + ".dmp";
}

std::string CrashHandler_NewUuid()
{
    unsigned char bytes[16] = {};
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (read(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) std::memset(bytes, 0, sizeof bytes);
        close(fd);
    }
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                  bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

void CrashHandler_WriteMiniDump(const CrashInfo* info)
{
    const std::string id = CrashHandler_NewUuid();
    g_MainConsole->Output("CreateMiniDump called...\n");
    g_MainConsole->Output("minidump - %s\n", id.c_str());

    const RunnerOptions& o = g_RunnerOptions;
    std::string folder = o.miniDumpDir;
    if (folder.empty()) folder = GetSavePrePend();
    if (folder.empty()) folder = ".";
    const std::string path = CrashHandler_DumpPath(folder, id);
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        StdOut_Printf("CreateFile %s failed. Error: %u \n", path.c_str(), static_cast<unsigned>(errno));
        return;
    }
    bool written = dprintf(fd, "Kelvrin crash dump\n") > 0;
    if (info)
        written =
            written && dprintf(fd, "signal %d code %08x address %p\n", info->signal, info->code, info->address) > 0;
    void* frames[128];
    backtrace_symbols_fd(frames, backtrace(frames, 128), fd);
    if (o.fullMiniDump) {
        const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            char block[4096];
            for (ssize_t n; (n = read(maps, block, sizeof block)) > 0;)
                written = written && write(fd, block, static_cast<size_t>(n)) == n;
            close(maps);
        }
    }
    if (written)
        StdOut_Printf("Minidump created.\n");
    else
        StdOut_Printf("MiniDumpWriteDump failed. Error: %u \n", static_cast<unsigned>(errno));
    StdOut_Printf("Minidump filepath is %s.\n", path.c_str());
    close(fd);
}

void CrashHandler_FatalRuntimeError(int kind, const char* file, int line, const char* text)
{
    StdOut_Printf("Error type %d at %s line %d in %s", kind, file, line, text);
    std::fflush(nullptr);
    _exit(1);
}
