// Crash handling: the fatal-signal filter, crash dumps and fatal runtime errors.
#pragma once

#include <cstdint>
#include <string>

// What the filter knows of a crash.
struct CrashInfo {
    uint32_t code;       // Windows-style exception code of the signal
    const void* address; // faulting address, null when unknown
    int signal;
};

// Installs the filter for fatal signals and routes std::terminate to
// CrashHandler_FatalRuntimeError.
void CrashHandler_Install();

// Reports the crash (headless texts, script call stack, dump) and exits with 1.
[[noreturn]] void CrashHandler_Filter(const CrashInfo& info);
// Writes a dump for the crash (null: no crash record) when dumps are enabled.
void CrashHandler_WriteMiniDump(const CrashInfo* info);
// Prints "Error type %d at %s line %d in %s" and exits with 1.
[[noreturn]] void CrashHandler_FatalRuntimeError(int kind, const char* file, int line, const char* text);

// Folder + one separator + the id + ".dmp"; a folder already ending in a
// separator gets no second one.
std::string CrashHandler_DumpPath(const std::string& folder, const std::string& id);
// A new random (version 4) UUID in its text form.
std::string CrashHandler_NewUuid();
