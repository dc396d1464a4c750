// The library's operation tables: registration, defaults, the engine's implementations.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "audio/audio_platform_ops.h"
#include "audio_test_support.h"
#include "support/capture_stdout.h"

namespace {

// Counts the calls that reach a registered table; each forwards to the default.
struct OpsCalls {
    static inline int alloc = 0, open = 0, log = 0, mutexCreate = 0, threadCreate = 0;
    static void Reset() { alloc = open = log = mutexCreate = threadCreate = 0; }
};

DVAL_AllocatorOps g_defaultAllocator;
DVAL_FileOps g_defaultFiles;
DVAL_MutexOps g_defaultMutex;
DVAL_ThreadOps g_defaultThreads;

const DVAL_AllocatorOps kCountingAllocator{
    [](size_t size) {
        ++OpsCalls::alloc;
        return g_defaultAllocator.Alloc(size);
    },
    [](size_t a, size_t size) { return g_defaultAllocator.AllocAligned(a, size); },
    [](void* block) { g_defaultAllocator.Free(block); }};
const DVAL_FileOps kCountingFiles{[](const char* path, void* request, DVAL_FileOpened ok, DVAL_FileFailed failed) {
                                      ++OpsCalls::open;
                                      return g_defaultFiles.Open(path, request, ok, failed);
                                  },
                                  [](void* f) { return g_defaultFiles.Close(f); },
                                  [](void* b, size_t e, size_t c, void* f) { return g_defaultFiles.Read(b, e, c, f); },
                                  [](void* f, int32_t o, int32_t w) { return g_defaultFiles.Seek(f, o, w); },
                                  [](void* f) { return g_defaultFiles.Tell(f); }};
const DVAL_Logger kCountingLogger{[](int32_t, const char*) { ++OpsCalls::log; }};
const DVAL_MutexOps kCountingMutex{[] {
                                       ++OpsCalls::mutexCreate;
                                       return g_defaultMutex.Create();
                                   },
                                   [](void* h) { g_defaultMutex.Destroy(h); }, [](void* h) { g_defaultMutex.Lock(h); },
                                   [](void* h) { g_defaultMutex.Unlock(h); }};
const DVAL_ThreadOps kCountingThreads{[](void** h, DVAL_ThreadEntry e, void* a) {
                                          ++OpsCalls::threadCreate;
                                          g_defaultThreads.Create(h, e, a);
                                      },
                                      [](void* h) { g_defaultThreads.Join(h); },
                                      [](uint32_t ms) { g_defaultThreads.Sleep(ms); },
                                      [](void* h) { return g_defaultThreads.ShouldStop(h); }};

uint32_t EndAtOnce(void*) { return 0; }
int32_t OpenedNothing(void* file, void*)
{
    DVAL_GetFileOps().Close(file);
    return 1;
}
int32_t FailedNothing(void*) { return 2; }

struct RegistrationRow {
    const char* table;
    std::function<int32_t()> registerCounting;
    std::function<int32_t()> registerWithOneNull;
    std::function<int32_t()> registerNull;
    std::function<void()> use; // the library side reaching the table once
    int* calls;
    const char* refusal;
};

class AudioPlatformOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_defaultAllocator = DVAL_GetAllocator();
        g_defaultFiles = DVAL_GetFileOps();
        g_defaultMutex = DVAL_GetMutexOps();
        g_defaultThreads = DVAL_GetThreadOps();
        OpsCalls::Reset();
    }
    ScopedDvalDefaults defaults;
};

// A table with one missing entry is refused with its text and the table before it stays in force;
// a null table brings the default back.
TEST_F(AudioPlatformOps, ARegistrationMissingAnEntryKeepsTheOldTableAndNullRestoresTheDefault)
{
    const RegistrationRow rows[] = {
        {"allocator", [] { return DVAL_SetAllocator(&kCountingAllocator); },
         [] {
             DVAL_AllocatorOps ops = kCountingAllocator;
             ops.AllocAligned = nullptr;
             return DVAL_SetAllocator(&ops);
         },
         [] { return DVAL_SetAllocator(nullptr); }, [] { DVAL_Free(DVAL_Alloc(16)); }, &OpsCalls::alloc,
         "Required allocator function was not supplied\n"},
        {"files", [] { return DVAL_SetFileOps(&kCountingFiles); },
         [] {
             DVAL_FileOps ops = kCountingFiles;
             ops.Tell = nullptr;
             return DVAL_SetFileOps(&ops);
         },
         [] { return DVAL_SetFileOps(nullptr); },
         [] { DVAL_GetFileOps().Open("/nonexistent/audio/file", nullptr, OpenedNothing, FailedNothing); },
         &OpsCalls::open, "Required filesystem function was not supplied\n"},
        {"log", [] { return DVAL_SetLogger(&kCountingLogger); },
         [] {
             DVAL_Logger logger{nullptr};
             return DVAL_SetLogger(&logger);
         },
         [] { return DVAL_SetLogger(nullptr); }, [] { DVAL_Log(5, "%s", ""); }, &OpsCalls::log,
         "Required logging function was not supplied\n"},
        {"mutex", [] { return DVAL_SetMutexOps(&kCountingMutex); },
         [] {
             DVAL_MutexOps ops = kCountingMutex;
             ops.Unlock = nullptr;
             return DVAL_SetMutexOps(&ops);
         },
         [] { return DVAL_SetMutexOps(nullptr); }, [] { DVAL_Mutex m; }, &OpsCalls::mutexCreate,
         "Required mutex function was not supplied\n"},
        {"threads", [] { return DVAL_SetThreadOps(&kCountingThreads); },
         [] {
             DVAL_ThreadOps ops = kCountingThreads;
             ops.ShouldStop = nullptr;
             return DVAL_SetThreadOps(&ops);
         },
         [] { return DVAL_SetThreadOps(nullptr); },
         [] {
             DVAL_Thread t;
             t.Start(EndAtOnce, nullptr);
             t.Join();
         },
         &OpsCalls::threadCreate, "Required thread function was not supplied\n"},
    };
    for (const RegistrationRow& row : rows) {
        SCOPED_TRACE(row.table);
        OpsCalls::Reset();
        ASSERT_EQ(row.registerCounting(), 0);
        row.use();
        EXPECT_EQ(*row.calls, 1);
        EXPECT_EQ(row.registerWithOneNull(), 3);
        EXPECT_STREQ(DVAL_GetLastError(), row.refusal);
        row.use();
        EXPECT_EQ(*row.calls, 2) << "the counting table stays after the refusal";
        EXPECT_EQ(row.registerNull(), 0);
        row.use();
        EXPECT_EQ(*row.calls, 2) << "the default is back";
    }
}

// Log text reaches the logger as it was formatted once: "%" in it is never read again.
TEST_F(AudioPlatformOps, LogTextIsFormattedOnceAndCutAt1023Characters)
{
    RecordingLogger logger;
    DVAL_Log(3, "Warning: %s\n", "100% %d %s");
    DVAL_Log(4, "%s", std::string(2000, 'x').c_str());
    ASSERT_EQ(logger.lines.size(), 2u);
    EXPECT_EQ(logger.lines[0], std::make_pair(3, std::string("Warning: 100% %d %s\n")));
    EXPECT_EQ(logger.lines[1].second, std::string(1023, 'x'));
}

// The engine's logger prints the text unchanged: warnings and errors as runtime warnings, the
// other levels on the debug console.
TEST_F(AudioPlatformOps, TheEngineLoggerPrintsTextWithPercentSignsUnchanged)
{
    ASSERT_EQ(DVAL_SetLogger(&Audio_EngineLogger()), 0);
    CapturedStdOut out;
    DVAL_Log(4, "%s", "Decoding 50%s %d%%...\n");
    DVAL_Log(2, "%s", "Error: 7% of %n\n");
    const std::string text = out.Text();
    EXPECT_NE(text.find("Decoding 50%s %d%%...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: 7% of %n\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Warning"), std::string::npos) << "level 2 goes out as a runtime warning: " << text;
}

struct ThreadTable {
    const char* name;
    DVAL_ThreadOps ops;
};

std::vector<ThreadTable> ThreadTables()
{
    return {{"default", DVAL_GetThreadOps()}, {"engine", Audio_EngineThreadOps()}};
}

// Runs until its stop request arrives, counting its passes.
struct Worker {
    DVAL_Thread* thread;
    std::atomic<int> passes{0};
    std::atomic<bool> ended{false};
};

uint32_t RunUntilStopped(void* arg)
{
    auto* w = static_cast<Worker*>(arg);
    while (!w->thread->ShouldStop()) {
        ++w->passes;
        DVAL_Thread::Sleep(1);
    }
    w->ended = true;
    return 0;
}

uint32_t MarkEnded(void* arg)
{
    static_cast<std::atomic<bool>*>(arg)->store(true);
    return 0;
}

// Both thread tables: a thread polls its stop request until Join sets it; Join of a thread that
// has already ended returns and releases the handle.
TEST_F(AudioPlatformOps, JoinStopsAPollingThreadAndReleasesAnEndedOne)
{
    for (const ThreadTable& table : ThreadTables()) {
        SCOPED_TRACE(table.name);
        ASSERT_EQ(DVAL_SetThreadOps(&table.ops), 0);
        DVAL_Thread thread;
        Worker worker{&thread};
        thread.Start(RunUntilStopped, &worker);
        while (worker.passes.load() < 2) std::this_thread::yield();
        thread.Join();
        EXPECT_TRUE(worker.ended.load());
        EXPECT_FALSE(thread.Started());

        std::atomic<bool> ended{false};
        DVAL_Thread quick;
        quick.Start(MarkEnded, &ended);
        while (!ended.load()) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        quick.Join();
        EXPECT_FALSE(quick.Started());
        quick.Join(); // nothing left to join
    }
}

struct SelfJoin {
    DVAL_ThreadOps ops;
    std::atomic<void*> handle{nullptr};
    std::atomic<int> refusals{0};
};

uint32_t JoinItself(void* arg)
{
    auto* s = static_cast<SelfJoin*>(arg);
    void* handle = nullptr;
    while ((handle = s->handle.load()) == nullptr) std::this_thread::yield();
    try {
        s->ops.Join(handle);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::resource_deadlock_would_occur) ++s->refusals;
    }
    return 0;
}

// A thread that joins itself gets the deadlock error instead of waiting forever.
TEST_F(AudioPlatformOps, JoinFromTheThreadItselfIsRefused)
{
    for (const ThreadTable& table : ThreadTables()) {
        SCOPED_TRACE(table.name);
        SelfJoin self{table.ops};
        void* handle = nullptr;
        table.ops.Create(&handle, JoinItself, &self);
        self.handle.store(handle);
        table.ops.Join(handle); // the refused self-join left the handle to its owner
        EXPECT_EQ(self.refusals.load(), 1);
    }
}

// Both mutex tables are re-entrant for the thread that holds them.
TEST_F(AudioPlatformOps, LocksAreReentrant)
{
    for (const DVAL_MutexOps* ops : {static_cast<const DVAL_MutexOps*>(&g_defaultMutex), &Audio_EngineMutexOps()}) {
        ASSERT_EQ(DVAL_SetMutexOps(ops), 0);
        DVAL_Mutex mutex;
        int shared = 0;
        {
            DVAL_MutexLock outer(mutex);
            DVAL_MutexLock inner(mutex);
            ++shared;
        }
        std::thread other([&] {
            DVAL_MutexLock lock(mutex);
            ++shared;
        });
        other.join();
        EXPECT_EQ(shared, 2);
    }
}

struct OpenRecord {
    int opened = 0;
    int failed = 0;
    std::string firstBytes;
};

int32_t RecordOpened(void* file, void* request)
{
    auto* r = static_cast<OpenRecord*>(request);
    ++r->opened;
    DVAL_FileOps files;
    Audio_FileOpsInit(&files);
    char bytes[5] = {};
    EXPECT_EQ(files.Seek(file, 2, 0), 0);
    EXPECT_EQ(files.Tell(file), 2);
    EXPECT_EQ(files.Read(bytes, 1, 4, file), 4u);
    r->firstBytes = bytes;
    files.Close(file);
    return 10;
}

int32_t RecordFailed(void* request)
{
    ++static_cast<OpenRecord*>(request)->failed;
    return 20;
}

// Open answers through exactly one continuation and returns its result; the engine's opens a
// UTF-8 path with non-ASCII characters.
TEST_F(AudioPlatformOps, OpenCallsOneContinuationAndTakesUtf8Paths)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvrin_audio_open";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "m\xC3\xBAsica_\xD0\xB7\xD0\xB2\xD1\x83\xD0\xBA.wav").string();
    std::ofstream(path, std::ios::binary) << "RIFFWAVE";

    DVAL_FileOps engine;
    Audio_FileOpsInit(&engine);
    for (const DVAL_FileOps* files :
         {static_cast<const DVAL_FileOps*>(&g_defaultFiles), static_cast<const DVAL_FileOps*>(&engine)}) {
        OpenRecord missing;
        EXPECT_EQ(files->Open((dir / "none.wav").string().c_str(), &missing, RecordOpened, RecordFailed), 20);
        EXPECT_EQ(missing.failed, 1);
        EXPECT_EQ(missing.opened, 0);
    }
    OpenRecord found;
    EXPECT_EQ(engine.Open(path.c_str(), &found, RecordOpened, RecordFailed), 10);
    EXPECT_EQ(found.opened, 1);
    EXPECT_EQ(found.failed, 0);
    EXPECT_EQ(found.firstBytes, "FFWA");
    std::filesystem::remove_all(dir);
}

// The engine's allocator hands out zero-filled and aligned blocks and takes both back.
TEST_F(AudioPlatformOps, TheEngineAllocatorZeroFillsAndAligns)
{
    ASSERT_EQ(DVAL_SetAllocator(&Audio_EngineAllocator()), 0);
    auto* block = static_cast<uint8_t*>(DVAL_Alloc(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0);
    void* aligned = DVAL_AllocAligned(64, 256);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    DVAL_Free(block);
    DVAL_Free(aligned);
    DVAL_Free(nullptr);
}

} // namespace
