// Fixtures of the audio suite: the library's tables back at their defaults, a hand-driven clock,
// a current core context and a logger that keeps what it is given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "audio/dval_context.h"
#include "audio/dval_library_context.h"
#include "audio/dval_platform.h"

// Every library table at its default while it lives and again afterwards.
struct ScopedDvalDefaults {
    ScopedDvalDefaults() { Restore(); }
    ~ScopedDvalDefaults() { Restore(); }
    static void Restore()
    {
        DVAL_SetAllocator(nullptr);
        DVAL_SetFileOps(nullptr);
        DVAL_SetLogger(nullptr);
        DVAL_SetMutexOps(nullptr);
        DVAL_SetThreadOps(nullptr);
    }
};

// The library context (queues and decoder threads) while it lives; file opens need it.
struct ScopedLibraryContext {
    ScopedLibraryContext() { AudioLibraryContext::Ensure(); }
    ~ScopedLibraryContext() { AudioLibraryContext::Destroy(); }
};

// The library clock reads `now` (nanoseconds) while it lives.
struct ScopedDvalClock {
    static inline int64_t now = 0;
    ScopedDvalClock(int64_t start = 1000000000)
    {
        now = start;
        DVAL_SetClock([] { return now; });
    }
    ~ScopedDvalClock() { DVAL_SetClock(nullptr); }
    void AdvanceMs(int64_t ms) { now += ms * 1000000; }
};

// A core context, current while it lives; the error state starts clear.
struct ScopedCoreContext {
    ALCcontext* context;
    ScopedCoreContext() : context(dvalcCreateContext(nullptr))
    {
        dvalcMakeContextCurrent(context);
        dvalGetError();
    }
    ~ScopedCoreContext()
    {
        dvalcMakeContextCurrent(nullptr);
        dvalcDestroyContext(context);
        dvalGetError();
    }
};

// Keeps every (level, text) the library logs while it lives.
struct RecordingLogger {
    static inline std::vector<std::pair<int32_t, std::string>> lines;
    RecordingLogger()
    {
        lines.clear();
        static const DVAL_Logger kLogger{[](int32_t level, const char* text) { lines.emplace_back(level, text); }};
        DVAL_SetLogger(&kLogger);
    }
    ~RecordingLogger() { DVAL_SetLogger(nullptr); }
};
