// The collector: the allocation rate of small structs while a step runs every
// "frame", against plain C++ allocation of a record of the same shape, and
// the duration of one step (p99 and max against the 100 us budget, the steps
// that end a cycle included) with a million live objects and a frame's worth
// of garbage structs whose members point at each other. The million-object
// case starts a process of its own for each run, so that what another
// benchmark left behind does not weigh on it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/threads.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/value.h"
#include "script/variable_names.h"

namespace {

constexpr int kStructsPerFrame = 1000;

int64_t ThreadCpuMicros()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

DVObjectBase* NewStruct() { return DVObjectBase_AllocStruct(2, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT); }

DVObjectBase* Runtime()
{
    static DVObjectBase* holder = [] {
        Thread_TagAsMain();
        Variable_ResetNames(0, 64);
        GC_SetLoadingGameData(true);
        DVObjectBase* global = GlobalObject_Create(16);
        GC_RememberGlobalObject(global);
        GC_SetLoadingGameData(false);
        GC_SetThreadMode(false);
        DVObjectBase* h = NewStruct();
        global->AddObjectByName("holder", h);
        return h;
    }();
    return holder;
}

void BM_AllocateStructsWithCollector(benchmark::State& state)
{
    DVObjectBase* holder = Runtime();
    const int32_t value = Variable_FindSlotByName(nullptr, "value");
    const int32_t link = Variable_FindSlotByName(nullptr, "link");
    GC_SetTargetFrameTime(100);
    for (auto _ : state) {
        DVObjectBase* previous = nullptr;
        for (int i = 0; i < kStructsPerFrame; ++i) {
            DVObjectBase* s = NewStruct();
            s->AddReal(value, i);
            if (previous) s->AddObject(link, previous);
            previous = s;
        }
        holder->AddObject(link, previous); // the last chain stays alive a frame
        GC_Step(-1);
    }
    state.SetItemsProcessed(state.iterations() * kStructsPerFrame);
}
BENCHMARK(BM_AllocateStructsWithCollector);

struct PlainRecord {
    double value;
    PlainRecord* link;
};

void BM_AllocatePlainRecords(benchmark::State& state)
{
    std::vector<PlainRecord*> frame;
    frame.reserve(kStructsPerFrame);
    for (auto _ : state) {
        PlainRecord* previous = nullptr;
        for (int i = 0; i < kStructsPerFrame; ++i) {
            auto* r = new PlainRecord{double(i), previous};
            benchmark::DoNotOptimize(r);
            frame.push_back(r);
            previous = r;
        }
        for (PlainRecord* r : frame) delete r;
        frame.clear();
    }
    state.SetItemsProcessed(state.iterations() * kStructsPerFrame);
}
BENCHMARK(BM_AllocatePlainRecords);

// A frame's garbage: structs in small rings of four, each pointing at the
// next, the last ring hung off the holder until the next frame.
void MakeFrameGarbage(DVObjectBase* holder, int32_t link, int32_t next, int32_t value)
{
    DVObjectBase* ring[4];
    for (int i = 0; i < kStructsPerFrame; ++i) {
        DVObjectBase* s = NewStruct();
        s->AddReal(value, i);
        ring[i % 4] = s;
        if (i % 4 == 3) {
            for (int k = 0; k < 4; ++k) ring[k]->AddObject(next, ring[(k + 1) % 4]);
            holder->AddObject(link, s);
        }
    }
}

// What one run of the million-object case measured: the stepping thread's
// CPU time and the wall time of every measured step.
struct StepFigures {
    std::vector<int64_t> cpu, wall;
    int64_t settleCpuMax = 0;
    int64_t objectsAtEnd = 0; // in the object table after the last step: a collector that falls behind grows it
};

constexpr int kMeasuredSteps = 3000;
// Frames run before measuring. Right after the million objects are made, the
// tracing's least work per step (a moving count of new objects) starts near
// 60,000 entries and decays by 2% a step; these frames let it settle.
constexpr int kSettlingSteps = 400;

StepFigures RunMillionLiveObjects(bool threaded)
{
    DVObjectBase* holder = Runtime();
    const int32_t link = Variable_FindSlotByName(nullptr, "link");
    const int32_t next = Variable_FindSlotByName(nullptr, "next");
    const int32_t value = Variable_FindSlotByName(nullptr, "value");
    // A million live structs in short chains hanging off one root struct.
    DVObjectBase* root = NewStruct();
    holder->AddObjectByName("million", root);
    for (int c = 0; c < 1000; ++c) {
        DVObjectBase* head = NewStruct();
        DVObjectBase* tail = head;
        for (int i = 1; i < 1000; ++i) {
            DVObjectBase* n = NewStruct();
            tail->AddObject(next, n);
            tail = n;
        }
        root->AddObject(Variable_FindSlotByName(nullptr, ("c" + std::to_string(c)).c_str()), head);
    }
    // Let the live set settle into the old generations first.
    for (int i = 0; i < 4; ++i) {
        GC_RequestCollection();
        GC_Step(-1);
    }
    GC_SetTargetFrameTime(100);
    if (threaded) {
        GC_SetThreadMode(true);
        GC_StartThread();
    }
    StepFigures figures;
    figures.cpu.reserve(kMeasuredSteps);
    figures.wall.reserve(kMeasuredSteps);
    for (int step = 0; step < kSettlingSteps + kMeasuredSteps; ++step) {
        MakeFrameGarbage(holder, link, next, value);
        const int64_t t0 = Timing_Time(), c0 = ThreadCpuMicros();
        GC_Step(-1);
        const int64_t cpu = ThreadCpuMicros() - c0, wall = Timing_Time() - t0;
        if (step < kSettlingSteps) {
            figures.settleCpuMax = std::max(figures.settleCpuMax, cpu);
            continue;
        }
        figures.cpu.push_back(cpu);
        figures.wall.push_back(wall);
    }
    figures.objectsAtEnd = g_GCObjectTable.Count();
    if (threaded) {
        GC_StopThread();
        GC_SetThreadMode(false);
    }
    return figures;
}

constexpr const char* kChildFdVariable = "KELVRIN_COLLECTOR_BENCH_FD";

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

// Runs this benchmark alone in a new process of this program (a fresh
// runtime, whatever ran before here) and reads back its figures.
bool RunInFreshProcess(const std::string& namePrefix, StepFigures& figures)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string filter = "--benchmark_filter=^" + namePrefix;
    const std::string fdSetting = std::string(kChildFdVariable) + "=" + std::to_string(fds[1]);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(fdSetting.c_str()));
    env.push_back(nullptr);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, const_cast<char*>(filter.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe, &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    bool ok = spawned == 0;
    uint64_t count = 0;
    ok = ok && ReadAll(fds[0], &count, sizeof(count)) && count <= 1000000;
    if (ok) {
        figures.cpu.resize(count);
        figures.wall.resize(count);
        ok = ReadAll(fds[0], figures.cpu.data(), count * sizeof(int64_t)) &&
             ReadAll(fds[0], figures.wall.data(), count * sizeof(int64_t)) &&
             ReadAll(fds[0], &figures.settleCpuMax, sizeof(int64_t)) &&
             ReadAll(fds[0], &figures.objectsAtEnd, sizeof(int64_t));
    }
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int64_t Percentile(const std::vector<int64_t>& sorted, size_t percent)
{
    return sorted[std::min(sorted.size() - 1, sorted.size() * percent / 100)];
}

// Steps with a million live objects and a frame's garbage each. Every case
// runs in a process of its own, started here. The reported time of an
// iteration is the CPU time of the stepping thread for one step: preemption
// by other work on a shared machine stays out of it. Argument 1 releases on
// the collector thread, the default at run time.
void BM_StepWithMillionLiveObjects(benchmark::State& state)
{
    StepFigures figures;
    if (const char* fd = std::getenv(kChildFdVariable)) {
        // The fresh process: measure, hand the figures back, leave.
        figures = RunMillionLiveObjects(state.range(0) != 0);
        const int out = std::atoi(fd);
        const uint64_t count = figures.cpu.size();
        const bool sent = WriteAll(out, &count, sizeof(count)) &&
                          WriteAll(out, figures.cpu.data(), count * sizeof(int64_t)) &&
                          WriteAll(out, figures.wall.data(), count * sizeof(int64_t)) &&
                          WriteAll(out, &figures.settleCpuMax, sizeof(int64_t)) &&
                          WriteAll(out, &figures.objectsAtEnd, sizeof(int64_t));
        std::_Exit(sent ? 0 : 1);
    }
    if (!RunInFreshProcess("BM_StepWithMillionLiveObjects/" + std::to_string(state.range(0)) + "/", figures) ||
        figures.cpu.empty()) {
        state.SkipWithError("the measuring process failed");
        for (auto _ : state) {}
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        state.SetIterationTime(double(figures.cpu[i % figures.cpu.size()]) * 1e-6);
        ++i;
    }
    std::vector<int64_t> cpu = figures.cpu, wall = figures.wall;
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    state.counters["cpu_p50_us"] = double(Percentile(cpu, 50));
    state.counters["cpu_p99_us"] = double(Percentile(cpu, 99));
    state.counters["cpu_max_us"] = double(cpu.back());
    state.counters["p50_us"] = double(Percentile(wall, 50));
    state.counters["p99_us"] = double(Percentile(wall, 99));
    state.counters["max_us"] = double(wall.back());
    state.counters["settling_cpu_max_us"] = double(figures.settleCpuMax);
    state.counters["objects_at_end"] = double(figures.objectsAtEnd);
}
BENCHMARK(BM_StepWithMillionLiveObjects)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kMeasuredSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
