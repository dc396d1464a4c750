// Mouse and gesture events in a running game: instances with sprite masks from
// the data file, a 640 x 360 room shown in a 1280 x 720 window, the pointer
// driven through the window's messages and whole frames run as the main loop
// runs them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "data/ds_map.h"
#include "fresh_runner.h"
#include "host/entry.h"
#include "host/frame.h"
#include "host/gestures.h"
#include "host/input.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "platform/window.h"
#include "running_game.h"
#include "script/string.h"
#include "sequences/sequences.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

constexpr int32_t kPointerPlaced = 100001;

// One performed mouse or gesture event, with the gesture's map.
struct PointerRaised {
    int32_t instance, type, subtype;
    std::map<std::string, double> map;
};
std::vector<PointerRaised> g_pointerRaised;

void RecordPointerEvent(CInstance* self, int32_t type, int32_t subtype)
{
    if (type != EVENT_MOUSE && type != EVENT_GESTURE) return;
    PointerRaised r{self->id, type, subtype, {}};
    if (type == EVENT_GESTURE)
        if (CDS_Map* map = DS_GetMap(Sequence_EventDataMap))
            map->ForEach([&](const RValue* key, const RValue* value) { r.map[RValue_StringText(key)] = value->real; });
    g_pointerRaised.push_back(r);
}

// A 16 x 16 sprite whose mask holds only its left half (columns 0-7).
SpriteDesc HalfMaskSprite()
{
    SpriteDesc s;
    s.name = "spr_half";
    s.width = s.height = 16;
    s.bboxRight = s.bboxBottom = 15;
    s.collisionKind = 1; // precise
    std::vector<uint8_t> mask;
    for (int row = 0; row < 16; ++row) mask.insert(mask.end(), {0xFF, 0x00});
    s.masks = {mask};
    return s;
}

// A game of one 640 x 360 room whose objects all show spr_half.
RunningGame PointerGame()
{
    RunningGame game;
    game.header.windowWidth = 640;
    game.header.windowHeight = 360;
    game.sprites = {HalfMaskSprite()};
    return game;
}

ObjectDesc PointerObject(const char* name, std::vector<ObjectEventDesc> events)
{
    ObjectDesc o = RunningObject(name, std::move(events));
    o.spriteWord = 0;
    return o;
}

RoomDesc PointerRoom(std::vector<RoomPlacedDesc> placed)
{
    RoomDesc room = RunningRoom("rm_pointer", std::move(placed));
    room.width = 640;
    room.height = 360;
    return room;
}

class PointerHits : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        Gesture_Restart();
        g_pointerRaised.clear();
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        if (started) {
            g_Runner.running = false;
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
        Gesture_Restart();
        Window_Headless().SetScreenDpi(0, 0);
    }
    // Starts the game and shows its room in a 1280 x 720 window.
    ::testing::AssertionResult Start(RunningGame& game)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", game.Build()));
        Runner_StartUp();
        started = true;
        if (!g_Runner.running) return ::testing::AssertionFailure() << out.Text();
        Frame();
        RValue size[] = {Real(1280), Real(720)};
        Call("window_set_size", {size[0], size[1]});
        Frame();
        Frame();
        g_pointerRaised.clear();
        Perform_SetObserver(RecordPointerEvent);
        return ::testing::AssertionSuccess();
    }
    static RValue Real(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t id = Function_FindBuiltin(name);
        EXPECT_GE(id, 0) << name;
        if (id >= 0) g_BuiltinTable[id].function(result, nullptr, nullptr, int32_t(args.size()), args.data());
        const double d = result.Kind() == VALUE_REAL ? result.real : -999;
        RValue_Free(&result);
        return d;
    }
    // One turn of the main loop, the queued window messages first; the clock moves on by millis.
    void Frame(int64_t millis = 16)
    {
        fake.clock.Advance(millis * 1000);
        ProcessMessages();
        IO_CopyPointerSlots();
        Run_DoFrame();
    }
    // The left button at a room point (two window pixels a room pixel), down or up.
    static void Button(bool down, int32_t roomX, int32_t roomY)
    {
        Window_Headless().ScriptButton(1, down, 2 * roomX, 2 * roomY);
    }
    // Pressed in one frame, let go in the next; what those frames raised.
    std::vector<PointerRaised> Click(int32_t roomX, int32_t roomY)
    {
        g_pointerRaised.clear();
        Window_Headless().ScriptMouseMove(2 * roomX, 2 * roomY);
        Button(true, roomX, roomY);
        Frame();
        Button(false, roomX, roomY);
        Frame();
        return g_pointerRaised;
    }
    // (instance, subtype) of the events of that type.
    static std::vector<std::pair<int32_t, int32_t>> Of(const std::vector<PointerRaised>& raised, int32_t type)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const PointerRaised& r : raised)
            if (r.type == type) out.emplace_back(r.instance, r.subtype);
        return out;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

using Hits = std::vector<std::pair<int32_t, int32_t>>;

// Left Pressed reaches an instance only where its mask is, and only where it is now: its
// own Left Pressed moves it from (100, 100) to (300, 100).
TEST_F(PointerHits, LeftPressedHitsTheMaskWhereTheInstanceIsNow)
{
    RunningGame game = PointerGame();
    const int32_t move = game.Code(RunningCode{}.Set("x", 300));
    game.objects = {PointerObject("obj_button", {{EVENT_MOUSE, 4, move}})};
    game.rooms = {PointerRoom({{100, 100, 0, kPointerPlaced}})};
    ASSERT_TRUE(Start(game));
    const int32_t id = kPointerPlaced;

    EXPECT_EQ(Of(Click(112, 104), EVENT_MOUSE), Hits{}) << "inside the box, outside the mask";
    EXPECT_EQ(Of(Click(104, 104), EVENT_MOUSE), (Hits{{id, 4}}));
    ASSERT_EQ(Instance_FindById(id)->x, 300.0f);
    EXPECT_EQ(Of(Click(104, 104), EVENT_MOUSE), Hits{}) << "its old place";
    EXPECT_EQ(Of(Click(304, 104), EVENT_MOUSE), (Hits{{id, 4}}));
}

// A button going down raises, in one frame: its Pressed pointer event, the global Pressed,
// its held pointer event, the global held, then the wheel; No Button only under the mouse.
TEST_F(PointerHits, ButtonDownRaisesPressedThenHeldLocalBeforeGlobal)
{
    RunningGame game = PointerGame();
    std::vector<ObjectEventDesc> events;
    for (int32_t s : {0, 3, 4, 50, 53, 60}) events.push_back({EVENT_MOUSE, s, -1});
    game.objects = {PointerObject("obj_pad", events)};
    game.rooms = {PointerRoom({{0, 0, 0, 100001}, {100, 100, 0, 100002}})};
    ASSERT_TRUE(Start(game));
    const int32_t under = 100001, away = 100002;

    g_pointerRaised.clear();
    Window_Headless().ScriptMouseMove(10, 10);
    Button(true, 5, 5);
    Window_Headless().ScriptWheel(1);
    Frame();
    EXPECT_EQ(
        Of(g_pointerRaised, EVENT_MOUSE),
        (Hits{{under, 4}, {under, 53}, {away, 53}, {under, 0}, {under, 50}, {away, 50}, {under, 60}, {away, 60}}));
    Button(false, 5, 5);
    Frame();
    g_pointerRaised.clear();
    Frame();
    EXPECT_EQ(Of(g_pointerRaised, EVENT_MOUSE), (Hits{{under, 3}}));
}

TEST_F(PointerHits, EnterAndLeaveFireOnceOnTheCrossing)
{
    RunningGame game = PointerGame();
    game.objects = {PointerObject("obj_hover", {{EVENT_MOUSE, 10, -1}, {EVENT_MOUSE, 11, -1}})};
    game.rooms = {PointerRoom({{20, 20, 0, kPointerPlaced}})};
    auto moveTo = [&](int32_t roomX, int32_t roomY) {
        g_pointerRaised.clear();
        Window_Headless().ScriptMouseMove(2 * roomX, 2 * roomY);
        Frame();
        return Of(g_pointerRaised, EVENT_MOUSE);
    };
    ASSERT_TRUE(Start(game));
    EXPECT_EQ(moveTo(50, 50), Hits{}); // made outside: nothing
    EXPECT_EQ(moveTo(25, 25), (Hits{{kPointerPlaced, 10}}));
    EXPECT_EQ(moveTo(25, 26), Hits{});                       // still inside
    EXPECT_EQ(moveTo(32, 25), (Hits{{kPointerPlaced, 11}})); // inside the box, off the mask
}

// A tap reaches the local Tap handlers of the instances whose mask holds it, where they are
// now (the target's own Tap moves it from (100, 100) to (300, 100)); the global form reaches
// every watcher wherever the tap is.
TEST_F(PointerHits, TapsHitTheMaskWhereTheInstanceIsNowAndGlobalFormsReachAll)
{
    RunningGame game = PointerGame();
    const int32_t move = game.Code(RunningCode{}.Set("x", 300));
    game.objects = {PointerObject("obj_target", {{EVENT_GESTURE, GESTURE_TAP, move}}),
                    PointerObject("obj_watcher", {{EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + GESTURE_TAP, -1}})};
    game.rooms = {PointerRoom({{100, 100, 0, 100001}, {500, 300, 1, 100002}})};
    ASSERT_TRUE(Start(game));
    const int32_t target = 100001, watcher = 100002;
    const int32_t global = GESTURE_GLOBAL_OFFSET + GESTURE_TAP;

    auto tap = [&](int32_t roomX, int32_t roomY) {
        const Hits hits = Of(Click(roomX, roomY), EVENT_GESTURE);
        Frame(200); // past the double-tap time: the next press is a tap of its own
        return hits;
    };
    EXPECT_EQ(tap(112, 104), (Hits{{watcher, global}})) << "inside the box, outside the mask";
    EXPECT_EQ(tap(104, 104), (Hits{{target, GESTURE_TAP}, {watcher, global}}));
    ASSERT_EQ(Instance_FindById(target)->x, 300.0f);
    EXPECT_EQ(tap(104, 104), (Hits{{watcher, global}})) << "its old place";
    EXPECT_EQ(tap(304, 104), (Hits{{target, GESTURE_TAP}, {watcher, global}}));
}

// Two instances under one tap: the first's Tap destroys the second, which then gets nothing.
TEST_F(PointerHits, ATapTargetDestroyedByAnEarlierTargetIsSkipped)
{
    RunningGame game = PointerGame();
    const int32_t destroy = game.Code(RunningCode{}.Call("instance_destroy", {100002}));
    game.objects = {PointerObject("obj_first", {{EVENT_GESTURE, GESTURE_TAP, destroy}}),
                    PointerObject("obj_second", {{EVENT_GESTURE, GESTURE_TAP, -1}})};
    game.rooms = {PointerRoom({{100, 100, 0, 100001}, {100, 100, 1, 100002}})};
    ASSERT_TRUE(Start(game));
    EXPECT_EQ(Of(Click(104, 104), EVENT_GESTURE), (Hits{{100001, GESTURE_TAP}}));
    EXPECT_EQ(Instance_FindById(100002), nullptr);
}

// Gesture positions are the room's and the GUI's, as the mouse reads them: a tap at the
// window's centre is at the room's.
TEST_F(PointerHits, GesturePositionsAreRoomAndGuiPositions)
{
    RunningGame game = PointerGame();
    game.objects = {PointerObject("obj_watcher", {{EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + GESTURE_TAP, -1}})};
    game.rooms = {PointerRoom({{0, 0, 0, kPointerPlaced}})};
    ASSERT_TRUE(Start(game));
    g_pointerRaised.clear();
    Window_Headless().ScriptMouseMove(640, 360);
    Window_Headless().ScriptButton(1, true, 640, 360);
    Frame();
    const double mouseX = Call("device_mouse_x", {Real(0)}), mouseY = Call("device_mouse_y", {Real(0)});
    const double guiX = Call("device_mouse_x_to_gui", {Real(0)}), guiY = Call("device_mouse_y_to_gui", {Real(0)});
    Window_Headless().ScriptButton(1, false, 640, 360);
    Frame();
    EXPECT_EQ(mouseX, 320);
    EXPECT_EQ(mouseY, 180);
    ASSERT_EQ(g_pointerRaised.size(), 1u);
    const std::map<std::string, double>& map = g_pointerRaised[0].map;
    EXPECT_EQ(map.at("rawposX"), 640);
    EXPECT_EQ(map.at("posX"), mouseX);
    EXPECT_EQ(map.at("posY"), mouseY);
    EXPECT_EQ(map.at("viewstartposX"), mouseX);
    EXPECT_EQ(map.at("guiposX"), guiX);
    EXPECT_EQ(map.at("guiposY"), guiY);
    EXPECT_EQ(map.at("guistartposX"), guiX);
}

// Distances are inches of the screen the window backend reports: at 240 dots per inch a finger
// that moves 20 pixels in one frame has moved less than 0.1 inch and is still a tap; at the
// default 96 it is a drag.
TEST_F(PointerHits, GestureDistancesUseTheScreensDotsPerInch)
{
    RunningGame game = PointerGame();
    game.objects = {PointerObject("obj_watcher", {{EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + GESTURE_TAP, -1},
                                                  {EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + GESTURE_DRAG_START, -1}})};
    game.rooms = {PointerRoom({{0, 0, 0, kPointerPlaced}})};
    Window_Headless().SetScreenDpi(240, 240);
    ASSERT_TRUE(Start(game));
    auto moveAndLift = [&] {
        g_pointerRaised.clear();
        Window_Headless().ScriptMouseMove(100, 100);
        Window_Headless().ScriptButton(1, true, 100, 100);
        Frame();
        Window_Headless().ScriptMouseMove(120, 100);
        Frame();
        Window_Headless().ScriptButton(1, false, 120, 100);
        Frame();
        Frame(200);
        std::vector<int32_t> subtypes;
        for (const PointerRaised& r : g_pointerRaised) subtypes.push_back(r.subtype - GESTURE_GLOBAL_OFFSET);
        return subtypes;
    };
    EXPECT_EQ(moveAndLift(), std::vector<int32_t>{GESTURE_TAP});
    Window_Headless().SetScreenDpi(0, 0); // unknown: 96
    EXPECT_EQ(moveAndLift(), std::vector<int32_t>{GESTURE_DRAG_START});
}

} // namespace
