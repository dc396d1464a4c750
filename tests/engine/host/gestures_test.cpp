// Gesture recognition driven by synthetic touch timelines: fingers are mouse
// devices whose left button and position the test sets frame by frame, time
// comes from a fake clock, and delivered events are recorded with their maps.
// Receivers handle the global forms, which reach them wherever the gesture is
// (the hits of the local forms and the room and GUI positions are tested in a
// running game).
#include "host/gestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/ds_map.h"
#include "engine/instances/instance_world.h"
#include "host/gesture_builtins.h"
#include "host/input.h"
#include "script/string.h"
#include "sequences/sequences.h"
#include "support/builtin_call.h"
#include "support/fake_clock.h"

namespace {

struct Delivered {
    int32_t instance;
    int32_t subtype;
    std::map<std::string, double> map;
};
std::vector<Delivered> g_delivered;

// Recorded by the gesture's own subtype.
void RecordGesture(CInstance* self, int32_t type, int32_t subtype)
{
    if (type != EVENT_GESTURE) return;
    Delivered d{self->id, subtype >= GESTURE_GLOBAL_OFFSET ? subtype - GESTURE_GLOBAL_OFFSET : subtype, {}};
    if (CDS_Map* map = DS_GetMap(Sequence_EventDataMap))
        map->ForEach([&](const RValue* key, const RValue* value) { d.map[RValue_StringText(key)] = value->real; });
    g_delivered.push_back(d);
}

void Handler(CInstance*, CInstance*) {}

class Gestures : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        Gesture_Restart();
        ReleaseAll();
        g_delivered.clear();
        Perform_SetObserver(RecordGesture);
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        Gesture_Restart();
        ReleaseAll();
        InstanceWorld::TearDown();
    }
    static void ReleaseAll()
    {
        for (int32_t d = 0; d < MOUSE_DEVICE_COUNT; ++d) {
            IO_State().mouseHeld[d][0] = 0;
            IO_State().deviceX[d] = IO_State().deviceY[d] = 0;
        }
    }
    static void Touch(int32_t device, int32_t x, int32_t y)
    {
        IO_State().mouseHeld[device][0] = 1;
        IO_State().deviceX[device] = x;
        IO_State().deviceY[device] = y;
    }
    static void Lift(int32_t device) { IO_State().mouseHeld[device][0] = 0; }
    // One frame, millis after the previous one.
    void Frame(int64_t millis = 16)
    {
        clock.clock.Advance(millis * 1000);
        Gesture_Step();
    }
    // An object handling the global forms of the subtypes, with one instance.
    CInstance* Receiver(int32_t objectIndex, std::initializer_list<int32_t> subtypes)
    {
        CObjectDef* object = Object(objectIndex);
        for (int32_t sub : subtypes) On(object, EVENT_GESTURE, GESTURE_GLOBAL_OFFSET + sub, Handler);
        return Spawn(objectIndex);
    }
    std::vector<int32_t> Subtypes() const
    {
        std::vector<int32_t> out;
        for (const Delivered& d : g_delivered) out.push_back(d.subtype);
        return out;
    }
    const Delivered& Last(int32_t subtype) const
    {
        for (auto it = g_delivered.rbegin(); it != g_delivered.rend(); ++it)
            if (it->subtype == subtype) return *it;
        static const Delivered none{};
        ADD_FAILURE() << "no event of subtype " << subtype;
        return none;
    }

    ScopedFakeClock clock;
};

using V = std::vector<int32_t>;

TEST_F(Gestures, TapsCountUpAndTheSecondAlsoRaisesDoubleTap)
{
    Receiver(0, {GESTURE_TAP, GESTURE_DOUBLE_TAP});
    Touch(0, 50, 60);
    Frame();
    EXPECT_EQ(Gesture_GestureCount(), 1); // the unknown gesture
    Lift(0);
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_TAP}));
    const Delivered& first = Last(GESTURE_TAP);
    EXPECT_EQ(first.map.at("tapcount"), 1);
    EXPECT_EQ(first.map.at("rawposX"), 50);
    EXPECT_EQ(first.map.at("rawposY"), 60);
    EXPECT_EQ(first.map.at("touch"), 0);
    EXPECT_EQ(first.map.size(), 21u);

    Touch(0, 52, 60); // within 0.1 inch and 0.1 s
    Frame();
    Lift(0);
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_TAP, GESTURE_TAP, GESTURE_DOUBLE_TAP}));
    EXPECT_EQ(g_delivered[1].map.at("tapcount"), 2);
    EXPECT_EQ(g_delivered[2].map.size(), 20u);
    EXPECT_EQ(g_delivered[2].map.at("rawposX"), 52);

    Touch(0, 51, 60);
    Frame();
    Lift(0);
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_TAP, GESTURE_TAP, GESTURE_DOUBLE_TAP, GESTURE_TAP}));
    EXPECT_EQ(g_delivered[3].map.at("tapcount"), 3);

    Frame(200); // the double-tap window closes
    EXPECT_EQ(Gesture_GestureCount(), 0);
}

TEST_F(Gestures, PressAndReleaseBetweenTwoFramesMakesNoGesture)
{
    Receiver(0, {GESTURE_TAP});
    Frame();
    Touch(0, 10, 10);
    Lift(0);
    Frame();
    Frame();
    EXPECT_EQ(Gesture_GestureCount(), 0);
    EXPECT_EQ(Gesture_TouchCount(), 0);
    EXPECT_TRUE(g_delivered.empty());
}

TEST_F(Gestures, WithoutTapCountASingleTapWaitsAndADoubleTapRaisesOnlyDoubleTap)
{
    Receiver(0, {GESTURE_TAP, GESTURE_DOUBLE_TAP});
    Gesture_Settings().tapCount = false;
    Touch(0, 40, 40);
    Frame();
    Lift(0);
    Frame();
    Frame(50);
    EXPECT_TRUE(g_delivered.empty());
    Frame(60); // 110 ms after the release
    ASSERT_EQ(Subtypes(), V({GESTURE_TAP}));
    EXPECT_EQ(g_delivered[0].map.at("tapcount"), 1);

    g_delivered.clear();
    Touch(0, 40, 40);
    Frame();
    Lift(0);
    Frame();
    Touch(0, 41, 40);
    Frame();
    Lift(0);
    Frame();
    Frame(300);
    EXPECT_EQ(Subtypes(), V({GESTURE_DOUBLE_TAP}));
}

TEST_F(Gestures, AHeldFingerBecomesADragThatEndsWithOrWithoutAFlick)
{
    Receiver(0, {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK});
    struct Case {
        int32_t lastMove; // pixels in the last 10 ms frame before the release
        bool flick;
    } cases[] = {{0, false}, {30, true}};
    for (const Case& c : cases) {
        g_delivered.clear();
        Touch(0, 10, 20);
        Frame();
        for (int i = 0; i < 4; ++i) Frame(50); // held still: a drag after 0.16 s
        ASSERT_EQ(Subtypes(), V({GESTURE_DRAG_START})) << c.lastMove;
        EXPECT_EQ(g_delivered[0].map.at("rawposX"), 10);
        EXPECT_EQ(g_delivered[0].map.at("rawstartposY"), 20);
        Touch(0, 40, 20);
        Frame(10);
        EXPECT_EQ(Last(GESTURE_DRAGGING).map.at("rawdiffX"), 30);
        Touch(0, 40 + c.lastMove, 20);
        Frame(10);
        Lift(0);
        Frame(10);
        const Delivered& end = Last(GESTURE_DRAG_END);
        EXPECT_EQ(end.map.at("isflick"), c.flick ? 1 : 0);
        EXPECT_EQ(end.map.at("rawposX"), 40 + c.lastMove);
        EXPECT_EQ(g_delivered.back().subtype, c.flick ? GESTURE_FLICK : GESTURE_DRAG_END);
        Frame();
        EXPECT_EQ(Gesture_GestureCount(), 0);
    }
}

TEST_F(Gestures, AFingerMovingFarInOneFrameIsADragFromWhereItTouched)
{
    Receiver(0, {GESTURE_DRAG_START, GESTURE_TAP});
    Touch(0, 100, 100);
    Frame();
    Touch(0, 120, 100); // 20 px is more than 0.1 inch at 96 dpi
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_DRAG_START}));
    EXPECT_EQ(g_delivered[0].map.at("rawposX"), 100);
    EXPECT_EQ(g_delivered[0].map.at("rawdiffX"), 0);
}

TEST_F(Gestures, ANegativeDragTimeMakesEveryHeldFingerADragAtOnce)
{
    Receiver(0, {GESTURE_DRAG_START});
    Gesture_Settings().dragTime = -1;
    Touch(0, 5, 5);
    Frame();
    Frame();
    EXPECT_EQ(Subtypes(), V({GESTURE_DRAG_START}));
}

TEST_F(Gestures, AHistoryKeepsTheNewest63Samples)
{
    Receiver(0, {GESTURE_DRAG_START});
    Touch(0, 5, 5);
    for (int i = 1; i <= 63; ++i) Frame();
    EXPECT_EQ(Gesture_TouchSampleCount(0), 63);
    Frame();
    Frame();
    EXPECT_EQ(Gesture_TouchSampleCount(0), 63);
}

TEST_F(Gestures, NoHandlerMeansTheStepNeverRuns)
{
    Touch(0, 5, 5);
    Frame();
    Frame();
    EXPECT_EQ(Gesture_TouchCount(), 0);
    EXPECT_EQ(Gesture_GestureCount(), 0);
}

// ---- pinch and rotate -----------------------------------------------------------------------------------------------

TEST_F(Gestures, OpposedFingersPinchOutThenInThenEndWithTheStartMidpoint)
{
    Receiver(0, {GESTURE_PINCH_START, GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_END});
    Touch(0, 100, 100);
    Touch(1, 200, 100);
    Frame();
    Touch(0, 80, 100);
    Touch(1, 220, 100);
    Frame(); // apart by 0.2 inch each: a pinch, started next frame
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_PINCH_START}));
    const Delivered& start = g_delivered[0];
    EXPECT_EQ(start.map.size(), 23u);
    EXPECT_EQ(start.map.at("relativescale"), 1);
    EXPECT_EQ(start.map.at("rawmidpointX"), 150);
    EXPECT_EQ(start.map.at("touch2"), 1);
    EXPECT_EQ(start.map.at("rawposX1"), 80);

    Touch(0, 60, 100);
    Touch(1, 240, 100);
    Frame();
    Touch(0, 100, 100);
    Touch(1, 240, 100);
    Frame();
    ASSERT_EQ(Subtypes(), V({GESTURE_PINCH_START, GESTURE_PINCH_OUT, GESTURE_PINCH_IN}));
    EXPECT_FLOAT_EQ(float(g_delivered[1].map.at("relativescale")), 180.0f / 140.0f);
    EXPECT_FLOAT_EQ(float(g_delivered[2].map.at("relativescale")), 140.0f / 180.0f);
    EXPECT_FLOAT_EQ(float(g_delivered[2].map.at("absolutescale")), 1.0f);
    EXPECT_EQ(g_delivered[2].map.at("rawmidpointX"), 150);
    EXPECT_EQ(g_delivered[2].map.at("rawposX1"), 100);

    Frame(); // no movement, no event
    Lift(1);
    Frame();
    ASSERT_EQ(g_delivered.size(), 4u);
    EXPECT_EQ(g_delivered[3].subtype, GESTURE_PINCH_END);
    EXPECT_EQ(g_delivered[3].map.at("relativescale"), 1);
    EXPECT_EQ(g_delivered[3].map.at("absolutescale"), 1);
}

TEST_F(Gestures, FingersThatStayCloseOrMoveTogetherNeverPinch)
{
    Receiver(0, {GESTURE_PINCH_START});
    struct Case {
        int32_t dx0, dx1;
    } cases[] = {{-5, 5}, {20, 20}, {0, 30}};
    for (const Case& c : cases) {
        Touch(0, 100, 100);
        Touch(1, 200, 100);
        Frame();
        Touch(0, 100 + c.dx0, 100);
        Touch(1, 200 + c.dx1, 100);
        Frame();
        Frame();
        Lift(0);
        Lift(1);
        Frame();
        Frame();
    }
    // Only the last case (one finger moving away) pinches.
    EXPECT_EQ(Subtypes(), V({GESTURE_PINCH_START}));
}

// b placed from a at the angle (degrees) of the rotate rule: 0 along +y, growing towards +x.
void TouchAtAngle(int32_t device, int32_t ax, int32_t ay, double degrees)
{
    const double r = degrees * 3.14159265358979323846 / 180;
    IO_State().mouseHeld[device][0] = 1;
    IO_State().deviceX[device] = ax + int32_t(std::lround(960 * std::sin(r)));
    IO_State().deviceY[device] = ay + int32_t(std::lround(960 * std::cos(r)));
}

TEST_F(Gestures, TurningFingersRotateAcrossZeroBySmallSignedSteps)
{
    Receiver(0, {GESTURE_ROTATE_START, GESTURE_ROTATING, GESTURE_ROTATE_END});
    Touch(0, 0, 0);
    double angle = -9;
    TouchAtAngle(1, 0, 0, angle);
    Frame();
    int frames = 0;
    while (g_delivered.empty() && frames < 20) {
        angle += 3;
        TouchAtAngle(1, 0, 0, angle);
        Frame(40);
        ++frames;
    }
    ASSERT_EQ(Subtypes(), V({GESTURE_ROTATE_START}));
    EXPECT_GE(frames * 40, 160); // not before 0.16 s of history
    EXPECT_EQ(g_delivered[0].map.at("absoluteangle"), 0);
    EXPECT_EQ(g_delivered[0].map.size(), 23u);
    const double pivotX = g_delivered[0].map.at("rawpivotX");
    for (int i = 0; i < 4; ++i) {
        angle += 3;
        TouchAtAngle(1, 0, 0, angle);
        Frame(40);
    }
    ASSERT_EQ(g_delivered.size(), 5u);
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(g_delivered[i].subtype, GESTURE_ROTATING);
        EXPECT_NEAR(g_delivered[i].map.at("relativeangle"), 3, 0.1);
        EXPECT_EQ(g_delivered[i].map.at("rawpivotX"), pivotX);
    }
    EXPECT_NEAR(g_delivered[4].map.at("absoluteangle"), 12, 0.3);
    // Back across zero the other way.
    for (int i = 0; i < 8; ++i) {
        angle -= 3;
        TouchAtAngle(1, 0, 0, angle);
        Frame(40);
    }
    EXPECT_NEAR(g_delivered.back().map.at("relativeangle"), -3, 0.1);
    EXPECT_NEAR(g_delivered.back().map.at("absoluteangle"), -12, 0.5);
    Lift(0);
    Frame();
    EXPECT_EQ(g_delivered.back().subtype, GESTURE_ROTATE_END);
    EXPECT_EQ(g_delivered.back().map.at("relativeangle"), 0);
    EXPECT_NEAR(g_delivered.back().map.at("absoluteangle"), -12, 0.5);
}

TEST_F(Gestures, FingersDownForLessThanTheRotateTimeNeverRotate)
{
    Receiver(0, {GESTURE_ROTATE_START});
    Touch(0, 0, 0);
    TouchAtAngle(1, 0, 0, 0);
    Frame();
    for (int i = 1; i <= 3; ++i) { // 120 ms, 30 degrees
        TouchAtAngle(1, 0, 0, 10 * i);
        Frame(40);
    }
    EXPECT_TRUE(g_delivered.empty());
}

// ---- settings builtins ----------------------------------------------------------------------------------------------

RValue GesturesCall(const char* name, std::vector<RValue> args = {})
{
    return TestBuiltins_Call(Gesture_AddFunctions, name, std::move(args));
}
RValue GesturesNum(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

TEST(GestureSettingBuiltins, TimesRoundToMicrosecondsAndFloatsWiden)
{
    Gesture_Restart();
    EXPECT_EQ(GesturesCall("gesture_get_drag_distance").real, 0.10000000149011612);
    EXPECT_EQ(GesturesCall("gesture_get_pinch_angle_towards").real, 45);
    EXPECT_DOUBLE_EQ(GesturesCall("gesture_get_drag_time").real, 0.16);
    EXPECT_EQ(GesturesCall("gesture_get_tap_count").real, 1);
    EXPECT_EQ(GesturesCall("gesture_get_tap_count").Kind(), VALUE_REAL);

    GesturesCall("gesture_double_tap_time", {GesturesNum(0.25)});
    EXPECT_EQ(GesturesCall("gesture_get_double_tap_time").real, 0.25);
    GesturesCall("gesture_double_tap_time", {GesturesNum(0.0000015)});
    EXPECT_EQ(Gesture_Settings().doubleTapTime, 1);
    EXPECT_EQ(GesturesCall("gesture_get_double_tap_time").real, 0.000001);
    GesturesCall("gesture_drag_time", {GesturesNum(-0.5)});
    EXPECT_EQ(GesturesCall("gesture_get_drag_time").real, -0.5);
    GesturesCall("gesture_rotate_angle", {GesturesNum(-3)});
    EXPECT_EQ(GesturesCall("gesture_get_rotate_angle").real, -3);
    GesturesCall("gesture_tap_count", {GesturesNum(0)});
    EXPECT_EQ(GesturesCall("gesture_get_tap_count").real, 0);
    GesturesCall("gesture_flick_speed", {GesturesNum(3.3)});
    EXPECT_EQ(GesturesCall("gesture_get_flick_speed").real, double(3.3f));
    Gesture_Restart();
}

} // namespace
