// The keyboard and mouse stages, the joystick stage and the async performer,
// recorded through the dispatch observer. The pointer tests of the mouse stage
// run in a game (pointer_hits_test.cpp).
#include <tuple>
#include <vector>

#include "debug/debug_overlay.h"
#include "engine/instances/instance_world.h"
#include "host/command_line.h"
#include "host/input.h"
#include "host/input_events.h"
#include "host/mouse_views.h"
#include "platform/gamepad.h"

namespace {

using Raised = std::tuple<int32_t, int32_t, int32_t>; // instance id, type, subtype
std::vector<Raised> g_raised;
int32_t g_asyncRuns = 0;

void InputEventsRecord(CInstance* self, int32_t type, int32_t subtype)
{
    g_raised.emplace_back(self->id, type, subtype);
}
void Nothing(CInstance*, CInstance*) {}

class InputEvents : public InstanceWorld {
public:
    CInstance* SpawnPublic(int32_t object) { return Spawn(object); }

protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        IO_Clear();
        for (int32_t k = 0; k < kKeyCount; ++k) IO_SetKeyMap(k, k);
        IO_Update();
        MouseView_ResetAll();
        Mouse_SurfaceLayout() = SurfaceLayout{};
        g_CurrentRoom = nullptr; // room positions are window positions
        g_raised.clear();
        g_asyncRuns = 0;
        Perform_SetObserver(InputEventsRecord);
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        Joystick_SetReader(nullptr);
        Joystick_Reset();
        IO_Clear();
        g_CurrentRoom = room;
        InstanceWorld::TearDown();
    }
    std::vector<Raised> Run(void (*stage)())
    {
        g_raised.clear();
        g_CurrentRoom = room;
        // Room positions through a 1:1 layout.
        Mouse_SurfaceLayout().surfaceWidth = Mouse_SurfaceLayout().displayWidth = room->width;
        Mouse_SurfaceLayout().surfaceHeight = Mouse_SurfaceLayout().displayHeight = room->height;
        stage();
        return g_raised;
    }
};

TEST_F(InputEvents, IdleFrameRaisesTheThreeNoKeyEvents)
{
    CObjectDef* o = Object(0);
    for (int32_t t : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int32_t s : {0, 1, 2, 7}) On(o, t, s, Nothing);
    CInstance* i = Spawn(0);
    EXPECT_EQ(Run(IO_KeyboardEvents), (std::vector<Raised>{{i->id, 5, 0}, {i->id, 9, 0}, {i->id, 10, 0}}));
}

TEST_F(InputEvents, PressedKeyRaisesKeyboardThenPressThenTheAnyKeyEvents)
{
    CObjectDef* o = Object(0);
    for (int32_t t : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int32_t s : {0, 1, 65, 66}) On(o, t, s, Nothing);
    CInstance* i = Spawn(0);
    IO_OnKeyDown(65, 0, false);
    IO_OnKeyDown(66, 0, false);
    IO_Update();
    IO_OnKeyUp(66, 0);
    IO_Update();
    // Frame two: 65 held, 66 released.
    EXPECT_EQ(Run(IO_KeyboardEvents),
              (std::vector<Raised>{{i->id, 5, 65}, {i->id, 10, 66}, {i->id, 5, 1}, {i->id, 9, 0}, {i->id, 10, 1}}));
}

TEST_F(InputEvents, PressedKeyOnItsFirstFrame)
{
    CObjectDef* o = Object(0);
    for (int32_t t : {EVENT_KEYBOARD, EVENT_KEYPRESS})
        for (int32_t s : {1, 65}) On(o, t, s, Nothing);
    CInstance* i = Spawn(0);
    IO_OnKeyDown(65, 0, false);
    IO_Update();
    EXPECT_EQ(Run(IO_KeyboardEvents),
              (std::vector<Raised>{{i->id, 5, 65}, {i->id, 9, 65}, {i->id, 5, 1}, {i->id, 9, 1}}));
}

bool g_joystickAsked = false;
JoystickReading g_reading;
bool ReadJoystick(int32_t index, JoystickReading* out)
{
    g_joystickAsked = true;
    if (index != 0) return false;
    *out = g_reading;
    return true;
}

TEST_F(InputEvents, JoystickThresholdsAndButtons)
{
    const bool savedNoDirectInput = g_RunnerOptions.noDirectInput;
    g_RunnerOptions.noDirectInput = false;
    Joystick_SetReader(ReadJoystick);
    g_joystickAsked = false;
    // No handler: the joystick is never asked.
    Joystick_Reset();
    Run(Joystick_DispatchEvents);
    EXPECT_FALSE(g_joystickAsked);

    CObjectDef* o = Object(0);
    for (int32_t s = 16; s <= 43; ++s) On(o, EVENT_MOUSE, s, Nothing);
    CInstance* i = Spawn(0);
    Joystick_Reset();
    struct Case {
        uint32_t x, y, buttons;
        std::vector<Raised> raised;
    };
    const Case cases[] = {
        {20000, 44000, 0, {}},
        {19999, 44001, 0, {{i->id, 6, 16}, {i->id, 6, 19}}},
        {44001, 0, 0, {{i->id, 6, 17}, {i->id, 6, 18}}},
        {32768, 32768, 4, {{i->id, 6, 23}}},
    };
    for (const Case& c : cases) {
        g_reading = JoystickReading{c.x, c.y, c.buttons};
        EXPECT_EQ(Run(Joystick_DispatchEvents), c.raised) << c.x << "," << c.y << " buttons " << c.buttons;
    }
    g_RunnerOptions.noDirectInput = savedNoDirectInput;
}

TEST_F(InputEvents, AnOpenOverlayThatWantsTheInputTakesItsStage)
{
    CObjectDef* o = Object(0);
    On(o, EVENT_KEYBOARD, 0, Nothing);
    On(o, EVENT_MOUSE, 50, Nothing); // global left held
    CInstance* i = Spawn(0);
    IO_OnMouseDown(1, 5, 5);
    IO_Update();
    struct Case {
        uint32_t flags;
        bool keyboard, mouse;
        std::vector<Raised> keys, mice;
    } cases[] = {
        {0x40000002, true, true, {}, {}},
        {0x40000002, true, false, {}, {{i->id, 6, 50}}},
        {0x40000002, false, true, {{i->id, 5, 0}}, {}},
        {0, true, true, {{i->id, 5, 0}}, {{i->id, 6, 50}}}, // closed: it wants nothing
    };
    for (const Case& c : cases) {
        DebugOverlay_Flags[0] = c.flags;
        DebugOverlay_SetInputWanted(c.keyboard, c.mouse);
        EXPECT_EQ(Run(IO_KeyboardEvents), c.keys) << c.keyboard << c.mouse;
        EXPECT_EQ(Run(IO_MouseEvents), c.mice) << c.keyboard << c.mouse;
    }
    DebugOverlay_Flags[0] = 0;
    DebugOverlay_SetInputWanted(false, false);
}

// Without a reader of its own the stage reads standard pads 0 and 1.
TEST_F(InputEvents, LegacyJoysticksAreTheFirstTwoStandardPads)
{
    const bool savedNoDirectInput = g_RunnerOptions.noDirectInput;
    g_RunnerOptions.noDirectInput = false;
    Gamepad_SetBackend(nullptr);
    HeadlessGamepadBackend& pads = Gamepad_Headless();
    pads.Reset();
    CObjectDef* o = Object(0);
    for (int32_t s = 16; s <= 43; ++s) On(o, EVENT_MOUSE, s, Nothing);
    CInstance* i = Spawn(0);
    Joystick_SetReader(nullptr);
    Joystick_Reset();
    EXPECT_TRUE(Run(Joystick_DispatchEvents).empty()); // no pad: detection finds nothing

    StandardPadState left; // full left and up, A and Start
    left.thumbLX = -32768;
    left.thumbLY = 32767;
    left.buttons = kPadA | kPadStart;
    StandardPadState rest; // inside the dead band, shoulder buttons
    rest.thumbLX = 11231;  // x 43999
    rest.thumbLY = 12767;  // y 20000
    rest.buttons = kPadLeftShoulder | kPadRightShoulder;
    pads.ConnectStandard(0, left);
    pads.ConnectStandard(1, rest);
    Joystick_Redetect();
    EXPECT_EQ(Run(Joystick_DispatchEvents),
              (std::vector<Raised>{
                  {i->id, 6, 16}, {i->id, 6, 18}, {i->id, 6, 21}, {i->id, 6, 28}, {i->id, 6, 40}, {i->id, 6, 41}}));

    StandardPadState down; // full right and down
    down.thumbLX = 32767;
    down.thumbLY = -32768;
    pads.SetStandardState(1, down);
    pads.DisconnectStandard(0); // stops answering: raises nothing, stays present
    EXPECT_EQ(Run(Joystick_DispatchEvents), (std::vector<Raised>{{i->id, 6, 32}, {i->id, 6, 34}}));
    pads.Reset();
    g_RunnerOptions.noDirectInput = savedNoDirectInput;
}

TEST_F(InputEvents, AsyncEventSkipsInstancesCreatedDuringTheDeliveryAndOtherSubtypes)
{
    CObjectDef* o = Object(0);
    static InputEvents* self = nullptr;
    self = this;
    On(o, EVENT_OTHER, 62, [](CInstance*, CInstance*) {
        ++g_asyncRuns;
        self->SpawnPublic(0);
    });
    On(o, EVENT_OTHER, 65, [](CInstance*, CInstance*) { ++g_asyncRuns; });
    Spawn(0);
    Spawn(0);
    Async_PerformEvent(62);
    EXPECT_EQ(g_asyncRuns, 2); // the two spawned by the handler wait for the next delivery
    Async_PerformEvent(65);
    Async_PerformEvent(79);
    EXPECT_EQ(g_asyncRuns, 2);
    Async_PerformEvent(62);
    EXPECT_EQ(g_asyncRuns, 6);
}

} // namespace
