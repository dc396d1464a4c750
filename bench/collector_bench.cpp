// The collector: the allocation rate of small structs while a step runs every
// "frame", against plain C++ allocation of a record of the same shape, and
// the duration of one step (p99 and max against the 100 us budget, the steps
// that end a cycle included) with a million live objects and a frame's worth
// of garbage structs whose members point at each other. Each benchmark needs
// a process of its own (--benchmark_filter), so that what one leaves behind
// does not weigh on the next: bench/run_side_by_side does that.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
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

void BM_StepWithMillionLiveObjects(benchmark::State& state)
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
    // Argument 1: releasing on the collector thread, the default at run time.
    const bool threaded = state.range(0) != 0;
    if (threaded) {
        GC_SetThreadMode(true);
        GC_StartThread();
    }

    std::vector<int64_t> durations, cpu;
    durations.reserve(size_t(state.max_iterations));
    cpu.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        state.PauseTiming();
        // A frame's garbage: structs in small rings of four, each pointing
        // at the next, the last ring hung off the holder until the next frame.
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
        state.ResumeTiming();
        const int64_t t0 = Timing_Time(), c0 = ThreadCpuMicros();
        GC_Step(-1);
        durations.push_back(Timing_Time() - t0);
        cpu.push_back(ThreadCpuMicros() - c0);
    }
    std::sort(durations.begin(), durations.end());
    std::sort(cpu.begin(), cpu.end());
    if (!cpu.empty()) {
        state.counters["cpu_p50_us"] = double(cpu[cpu.size() / 2]);
        state.counters["cpu_p99_us"] = double(cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)]);
    }
    if (!durations.empty()) {
        state.counters["p50_us"] = double(durations[durations.size() / 2]);
        state.counters["p99_us"] = double(durations[std::min(durations.size() - 1, durations.size() * 99 / 100)]);
        state.counters["max_us"] = double(durations.back());
    }
    if (!cpu.empty()) state.counters["cpu_max_us"] = double(cpu.back());
    if (threaded) {
        GC_StopThread();
        GC_SetThreadMode(false);
    }
    RValue undefined;
    RValue_InitUndefined(&undefined);
    holder->AddValueByName("million", &undefined);
}
BENCHMARK(BM_StepWithMillionLiveObjects)->Arg(0)->Arg(1)->Iterations(3000)->Unit(benchmark::kMicrosecond);

} // namespace
