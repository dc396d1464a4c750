// An empty room's frame on the gl backend (over EGL, as the runtime draws
// headless) makes no heap allocation of its own: every C++ allocation on the
// main thread is counted while frames run after a warm-up. The driver's own
// C allocations are not counted. This suite replaces the global operator new
// to count, so it is a program of its own. Skipped where EGL cannot start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <string>
#include <vector>

#include "engine/host/fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_rooms.h"
#include "graphics/image_decoders.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "platform/gpu.h"
#include "render/display.h"
#include "render/gpu_device.h"
#include "render/surfaces.h"
#include "rooms/room.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {
thread_local bool t_countNew = false;
thread_local long t_newCount = 0;
void* g_where[16][12];
int g_depth[16];

void Counted()
{
    if (!t_countNew) return;
    if (t_newCount < 16) g_depth[t_newCount] = backtrace(g_where[t_newCount], 12);
    ++t_newCount;
}
} // namespace

// With the engine's own replacement of new in the build this suite cannot count.
#if !defined(KELVRIN_REPLACE_NEW)
void* operator new(std::size_t size)
{
    Counted();
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    Counted();
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

// A room of one background colour and an empty instance layer.
std::vector<uint8_t> EmptyRoomGame()
{
    GameDataWriter w;
    HeaderDesc header;
    header.windowWidth = 320;
    header.windowHeight = 180;
    header.roomOrder = {0};
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    WriteObjects(w, {}, header.version);
    RoomDesc room;
    room.name = "rm_empty";
    room.width = 320, room.height = 180, room.speed = 60;
    RoomLayerDesc background;
    background.name = "Background";
    background.id = 1;
    background.type = 1;
    background.depth = 100;
    background.background = {RoomWord::U(1), RoomWord::U(0),           RoomWord::I(-1), RoomWord::U(0), RoomWord::U(0),
                             RoomWord::U(0), RoomWord::U(0xFF203040u), RoomWord::F(0),  RoomWord::F(1), RoomWord::I(0)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    room.layers = {background, instances};
    WriteRooms(w, {room});
    WriteIdList(w, "GLOB", {});
    return w.Build();
}

TEST(EmptyFrame, RunsWithoutAHeapAllocationOnTheGlBackend)
{
#if defined(KELVRIN_REPLACE_NEW)
    GTEST_SKIP() << "the build replaces operator new itself";
#endif
    std::string why;
    if (Gpu_GL() == nullptr || !Gpu_GLAvailable(&why)) GTEST_SKIP() << "EGL cannot start here: " << why;
    TempSandbox box{"game", ""};
    box.Enter(box.root);
    ScopedFakeClock fake{1};
    ImageDecoders_Install();
    Runner_ResetAsNewProcess();
    GR_Surface_Reset();
    Runner_SetGameDataPath(WriteGameFile(box.bundle + "/data.win", EmptyRoomGame()));
    Gpu_AllowGL(true);
    {
        CapturedStdOut out;
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
    }
    ASSERT_STREQ(GR_D3D_Device()->BackendName(), "gl");
    ASSERT_NE(g_CurrentRoom, nullptr);
    const uint32_t presentsBefore = GR_PresentCount();
    for (int frame = 0; frame < 20; ++frame) Run_DoFrame();

    fake.clock.waits.reserve(1000); // the test clock's own record of the waits
    t_newCount = 0;
    t_countNew = true;
    for (int frame = 0; frame < 30; ++frame) Run_DoFrame();
    t_countNew = false;
    EXPECT_EQ(t_newCount, 0) << "allocations in 30 empty frames";
    // Where they came from, for the reader of a failure.
    for (long k = 0; k < std::min<long>(t_newCount, 16); ++k) backtrace_symbols_fd(g_where[k], g_depth[k], 2);
    // The frames ran whole: each one was presented.
    EXPECT_EQ(GR_PresentCount() - presentsBefore, 50u);

    Runner_EndGame();
    Runner_StopInput();
    Runner_Shutdown();
    Gpu_AllowGL(false);
    Gpu_SetBackend(nullptr);
    Runner_SetGameDataPath("");
    g_Runner.running = false;
    AppSurface_Reset();
}

} // namespace
