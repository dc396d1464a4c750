// Whole frames of the running game (Run_DoFrame) on a game-data file written by
// the tools: N movers with a compiled Step event that steers toward a target,
// a box-collision event against a few walls and a sprite each, in a room with a
// background colour. Arguments: N, then the device (0: the CPU-only device the
// runtime falls back to, 1: the gl backend over EGL, skipped where EGL cannot
// start). Time is the process's CPU time per frame; the pacing wait is skipped
// by a clock that jumps over it, so only the frame's own work is counted.
// Pin it to one core and keep llvmpipe on the calling thread for figures that
// compare: `LP_NUM_THREADS=0 taskset -c 3 build/bench/bench_frame_loop`.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/sandbox.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sprites.h"
#include "graphics/image_decoders.h"
#include "host/command_line.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/game_end.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "host/room_switch.h"
#include "host/startup.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "krs/access.h"
#include "krs/frame.h"
#include "krs/value.h"
#include "platform/clock.h"
#include "platform/gpu.h"
#include "platform/process.h"
#include "render/surfaces.h"
#include "render/vertex_batch.h"
#include "rooms/room.h"
#include "rooms/room_draw.h"
#include "script/calls.h"
#include "script/function_registry.h"
#include "script/object.h"

namespace {

constexpr int32_t kRoomWidth = 640, kRoomHeight = 360;
constexpr int32_t kSpriteSize = 16;
constexpr int32_t kWalls = 16;
constexpr int32_t kObjectMover = 0, kObjectWall = 1;

// The real clock, except that a wait moves time on instead of sleeping: one
// millisecond past the wait. With a sleep margin of 0 the precise sleep waits
// whole milliseconds and the spin for the rest then ends at once; a wait under
// 1 ms is still spun out (at most 1 ms a frame; the process's 1 ms scheduler
// period gives the game a 1 ms margin, which spins up to 1 ms per sleep).
class SkipWaitClock final : public ClockSource {
public:
    int64_t NowMicros() override
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(now).count() + m_skipped.load();
    }
    void WaitMicros(int64_t micros) override { m_skipped += micros + 1000; }

private:
    std::atomic<int64_t> m_skipped{0};
};

// ---- The movers' compiled events ---------------------------------------------

// Names the compiled code uses; the load gives each its id.
VariableRef g_names[] = {{"x", -1},        {"y", -1},        {"hspeed", -1}, {"vspeed", -1},
                         {"target_x", -1}, {"target_y", -1}, {"hits", -1}};
enum { kX, kY, kHspeed, kVspeed, kTargetX, kTargetY, kHits };
VariableRef* g_nameList[] = {&g_names[0], &g_names[1], &g_names[2], &g_names[3],
                             &g_names[4], &g_names[5], &g_names[6], nullptr};
BuiltinRef* g_builtinList[] = {nullptr};

krs::MemberRef Own(int32_t name) { return krs::MemberRef(krs::Holder::Self, g_names[name].id); }

// Create: a target mirrored across the room, no hits yet.
void MoverCreate(CInstance* self, CInstance* other)
{
    krs::Frame krs_frame("obj_mover_Create_0", self, other);
    Own(kTargetX) = krs::Value(kRoomWidth) - Own(kX).Get();
    Own(kTargetY) = krs::Value(kRoomHeight) - Own(kY).Get();
    Own(kHits) = krs::Value(0);
}

// Step: head for the target at 2 pixels a frame; once there, the target
// becomes the mirror point and the mover walks back.
void MoverStep(CInstance* self, CInstance* other)
{
    krs::Frame krs_frame("obj_mover_Step_0", self, other);
    const krs::Value dx = Own(kTargetX).Get() - Own(kX).Get();
    const krs::Value dy = Own(kTargetY).Get() - Own(kY).Get();
    const krs::Value d2 = dx * dx + dy * dy;
    if (d2 < krs::Value(4)) {
        Own(kTargetX) = krs::Value(kRoomWidth) - Own(kTargetX).Get();
        Own(kTargetY) = krs::Value(kRoomHeight) - Own(kTargetY).Get();
        return;
    }
    const krs::Value scale = krs::Value(2.0 / std::sqrt(d2.Real()));
    Own(kHspeed) = dx * scale;
    Own(kVspeed) = dy * scale;
}

// Collision with a wall: counted.
void MoverHitsWall(CInstance* self, CInstance* other)
{
    krs::Frame krs_frame("obj_mover_Collision_obj_wall", self, other);
    Own(kHits) += krs::Value(1);
}

CompiledFunctionEntry g_functions[] = {
    {"krs_Object_obj_mover_Collision_obj_wall", reinterpret_cast<void*>(&MoverHitsWall), nullptr},
    {"krs_Object_obj_mover_Create_0", reinterpret_cast<void*>(&MoverCreate), nullptr},
    {"krs_Object_obj_mover_Step_0", reinterpret_cast<void*>(&MoverStep), nullptr},
};
enum { kCodeHit, kCodeCreate, kCodeStep };

void FillFrameLoopLink(CompiledCodeLink* link)
{
    *link = CompiledCodeLink{};
    link->variableTableSize = int32_t(std::size(g_names));
    link->compiledFunctionCount = int32_t(std::size(g_functions));
    link->variableRefs = g_nameList;
    link->builtinRefs = g_builtinList;
    link->compiledFunctions = g_functions;
    link->stackTraceHead = &g_StackTraceHead;
}

// ---- The game-data file ------------------------------------------------------

void WriteBlock(GameDataWriter& w)
{
    TexturePageDesc entry;
    entry.sourceWidth = entry.sourceHeight = entry.targetWidth = entry.targetHeight = kSpriteSize;
    entry.boundingWidth = entry.boundingHeight = kSpriteSize;
    const std::vector<FilePlace> entries = WriteTexturePages(w, {entry});
    std::vector<uint8_t> pixels;
    for (int32_t k = 0; k < kSpriteSize * kSpriteSize; ++k) pixels.insert(pixels.end(), {0x40, 0xC0, 0x60, 0xFF});
    TextureDesc page;
    page.width = page.height = kSpriteSize;
    page.image = EncodePNG(kSpriteSize, kSpriteSize, pixels);
    WriteTextures(w, {page});
    SpriteDesc block;
    block.name = "spr_block";
    block.width = block.height = kSpriteSize;
    block.bboxRight = block.bboxBottom = kSpriteSize - 1;
    block.bboxMode = 1;
    block.collisionKind = 0; // its box
    block.xOrigin = block.yOrigin = kSpriteSize / 2;
    block.frames = entries;
    WriteSprites(w, {block});
}

std::vector<uint8_t> BuildFrameLoopGame(int32_t movers)
{
    GameDataWriter w;
    HeaderDesc header;
    header.fileName = "frame_loop";
    header.windowWidth = kRoomWidth;
    header.windowHeight = kRoomHeight;
    header.roomOrder = {0};
    header.gameSpeed = 60.0f;
    const int32_t walls = movers > 0 ? kWalls : 0;
    header.lastInstanceId = uint32_t(100000 + movers + walls);
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    WriteBlock(w);

    ObjectDesc mover;
    mover.name = "obj_mover";
    mover.spriteWord = 0;
    mover.events = {{EVENT_CREATE, 0, kCodeCreate},
                    {EVENT_STEP, EVENT_STEP_NORMAL, kCodeStep},
                    {EVENT_COLLISION, kObjectWall, kCodeHit}};
    ObjectDesc wall;
    wall.name = "obj_wall";
    wall.spriteWord = 0;
    WriteObjects(w, {mover, wall}, header.version);

    RoomDesc room;
    room.name = "rm_frame";
    room.width = kRoomWidth, room.height = kRoomHeight, room.speed = 60;
    RoomLayerDesc background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 100;
    background.background = {RoomWord::U(1), RoomWord::U(0),           RoomWord::I(-1), RoomWord::U(0), RoomWord::U(0),
                             RoomWord::U(0), RoomWord::U(0xFF402010u), RoomWord::F(0),  RoomWord::F(1), RoomWord::I(0)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return int32_t((seed >> 8) % uint32_t(range));
    };
    int32_t id = 100001;
    for (int32_t k = 0; k < walls; ++k) {
        room.placed.push_back({(k % 4) * 160 + 80, (k / 4) * 90 + 45, kObjectWall, id});
        instances.instanceIds.push_back(id++);
    }
    for (int32_t k = 0; k < movers; ++k) {
        room.placed.push_back({next(kRoomWidth), next(kRoomHeight), kObjectMover, id});
        instances.instanceIds.push_back(id++);
    }
    for (const RoomPlacedDesc& p : room.placed) room.creationOrder.push_back(p.id);
    room.layers = {background, instances};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

// ---- The running game ------------------------------------------------------------

// The runner as a new process finds it, started on the file; stdout is kept
// quiet while it starts and stops.
class RunningFrameGame {
public:
    RunningFrameGame(int32_t movers, bool gl)
    {
        char pattern[] = "/tmp/kelvrin-frame-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", m_root.c_str(), 1);
        const std::string path = m_root + "/data.win";
        const std::vector<uint8_t> bytes = BuildFrameLoopGame(movers);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        LoadSave_SetProgramFolder(m_root.c_str());
        LoadSave_SetWorkingFolder(m_root.c_str());

        ImageDecoders_Install();
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_Runner.mainThreadId = Process_CurrentThreadId();
        Runner_InitGameState();
        g_PendingRoomSwitch = -1;
        GR_Surface_Reset();
        AppSurface_Reset();
        Function_FreeTable();
        Function_ClearNames();
        Code_SetCompiledCodeLinker(FillFrameLoopLink);
        Timing_SetClockSource(&m_clock);
        Gpu_AllowGL(gl);
        Runner_SetGameDataPath(path);
        Quiet([] { Runner_StartUp(); });
        m_started = true;
        m_savedMargin = Timing_GetSleepMargin();
        Timing_SetSleepMargin(0);
    }
    ~RunningFrameGame()
    {
        Quiet([] {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        });
        Gpu_AllowGL(false);
        Gpu_SetBackend(nullptr);
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        AppSurface_Reset();
        Code_SetCompiledCodeLinker(nullptr);
        GameData_Free();
        Timing_SetSleepMargin(m_savedMargin);
        Timing_SetClockSource(nullptr);
        LoadSave_SetProgramFolder(nullptr);
        LoadSave_SetWorkingFolder(nullptr);
        std::filesystem::remove_all(m_root);
    }

    bool Running() const { return m_started && g_Runner.running; }

    template <class F> static void Quiet(F body)
    {
        std::fflush(stdout);
        const int saved = dup(1);
        std::FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 1);
        body();
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        std::fclose(null);
    }

private:
    SkipWaitClock m_clock;
    std::string m_root;
    bool m_started = false;
    int32_t m_savedMargin = 10;
};

int32_t LiveMovers()
{
    int32_t n = 0;
    if (g_CurrentRoom == nullptr) return 0;
    for (CInstance* i = g_CurrentRoom->active.first; i != nullptr; i = i->roomNext)
        if (i->objectIndex == kObjectMover) ++n;
    return n;
}

void BM_Frame(benchmark::State& state)
{
    const int32_t movers = int32_t(state.range(0));
    const bool gl = state.range(1) != 0;
    std::string why;
    if (gl && (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why))) {
        state.SkipWithError(("EGL cannot start here: " + why).c_str());
        return;
    }
    RunningFrameGame game(movers, gl);
    if (!game.Running()) {
        state.SkipWithError("the game did not start");
        return;
    }
    if (LiveMovers() != movers) {
        state.SkipWithError("the room does not hold its movers");
        return;
    }
    for (int k = 0; k < 10; ++k) Run_DoFrame();
    VertexBuilder_ResetCounters();
    for (auto _ : state) Run_DoFrame();
    state.counters["batches"] = benchmark::Counter(double(VertexBuilder_BatchCount()) / double(state.iterations()));
    state.counters["sprites"] = benchmark::Counter(double(VertexBuilder_BeginCount()) / double(state.iterations()));
    if (!g_Runner.running || LiveMovers() != movers) state.SkipWithError("the game stopped running its room");
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(gl ? "gl" : "cpu device");
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{0, 100, 1000, 10000}, {0, 1}})
    ->ArgNames({"movers", "gl"})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// Every mover destroyed at once by `instance_destroy(obj_mover)` from script,
// then the frame that removes the dead instances from the room: the cost of
// emptying a room of N instances. The game starts afresh for each pass.
void BM_DestroyAllMovers(benchmark::State& state)
{
    const int32_t movers = int32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            RunningFrameGame game(movers, false);
            if (!game.Running() || LiveMovers() != movers) {
                state.SkipWithError("the game did not start with its movers");
                break;
            }
            Run_DoFrame();
            const int32_t destroy = Function_FindBuiltin("instance_destroy");
            RValue object;
            RValue::FromFloat(&object, float(kObjectMover));
            RValue* argv[] = {&object};
            RValue result;
            RValue::FromFloat(&result, 0);
            CInstance* global = AsSelf(g_GlobalObject);
            state.ResumeTiming();
            Builtin_CallByIndex(global, global, &result, 1, destroy, argv);
            Run_DoFrame();
            state.PauseTiming();
            if (LiveMovers() != 0) {
                state.SkipWithError("movers are left in the room");
                break;
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestroyAllMovers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
