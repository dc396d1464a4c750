// Gamepad devices, the standard and raw back ends over the headless backend, and the
// gamepad builtin table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "engine/host/gamepad_test_support.h"
#include "host/frame_body.h"
#include "host/input.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/string.h"
#include "support/builtin_call.h"

namespace {

using gamepad_test::g_Notices;
using gamepad_test::GamepadWorld;

constexpr int32_t kA = 32769, kLeftTrigger = 32775, kLeftX = 32785, kLeftY = 32786;

RValue Real(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

RValue Text(const char* text)
{
    RValue r;
    RValue_InitStringCopy(&r, text);
    return r;
}

double CallReal(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_CallTakingStrings(Gamepad_AddFunctions, name, std::move(args));
    const double v = r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL ? r.real : -12345.0;
    RValue_Free(&r);
    return v;
}

std::string CallText(const char* name, std::vector<RValue> args)
{
    RValue r = TestBuiltins_CallTakingStrings(Gamepad_AddFunctions, name, std::move(args));
    const char* text = RValue_StringText(&r);
    std::string out = text != nullptr ? text : "<not a string>";
    RValue_Free(&r);
    return out;
}

class Gamepads : public GamepadWorld {
protected:
    // Start-up with whatever the headless backend holds now.
    void Start() { XInput_Load(); }

    RawPadInfo RawInfo(uint64_t id, uint16_t vendor, uint16_t product, const char* name = "Raw Pad")
    {
        RawPadInfo info;
        info.instanceId = id;
        info.propertiesRead = true;
        info.vendor = vendor;
        info.product = product;
        const uint8_t ids[4] = {uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product), uint8_t(product >> 8)};
        std::memcpy(info.productGuid, ids, 4);
        std::memcpy(info.productGuid + 10, "PIDVID", 6);
        info.instanceName = info.productName = name;
        return info;
    }

    std::vector<RawObject> Objects(int32_t buttons, int32_t axes, int32_t hats)
    {
        static const RawAxisType kTypes[] = {RawAxisType::X, RawAxisType::Y, RawAxisType::Z, RawAxisType::Rx};
        std::vector<RawObject> objects;
        for (int32_t b = 0; b < buttons; ++b) objects.push_back({RawObjectKind::Button, RawAxisType::Other, true});
        for (int32_t a = 0; a < axes; ++a) objects.push_back({RawObjectKind::Axis, kTypes[a], true});
        for (int32_t h = 0; h < hats; ++h) objects.push_back({RawObjectKind::Hat, RawAxisType::Other, true});
        return objects;
    }
};

// ---- device values -------------------------------------------------------------

TEST_F(Gamepads, AxisDeadZoneScalesWhatIsLeftOutside)
{
    GamepadDevice pad(4, 2);
    const float axes[2] = {0.6f, 0.1f};
    pad.PushValues(nullptr, axes);
    EXPECT_FLOAT_EQ(pad.GetAxisValue(0), 0.6f);
    EXPECT_FLOAT_EQ(pad.GetAxisValue(0 | kPadNegate), -0.6f);
    pad.axisDeadzone = 0.2f;
    EXPECT_FLOAT_EQ(pad.GetAxisValue(0), 0.5f);
    EXPECT_EQ(pad.GetAxisValue(1), 0.0f);
    pad.axisDeadzone = 1.0f;
    EXPECT_EQ(pad.GetAxisValue(0), 0.0f);
    const float full[2] = {1.0f, -1.0f};
    pad.PushValues(nullptr, full);
    EXPECT_EQ(pad.GetAxisValue(0), 1.0f);
    EXPECT_EQ(pad.GetAxisValue(1), -1.0f);
    EXPECT_EQ(pad.GetAxisValue(-1), 0.0f);
    EXPECT_EQ(pad.GetAxisValue(2), 0.0f);
}

TEST_F(Gamepads, ButtonsHoldAtTheThresholdAndAxesReadAsButtons)
{
    GamepadDevice pad(2, 1);
    const float first[2] = {0.5f, 0.49f};
    const float axis[1] = {-0.8f};
    pad.PushValues(first, axis);
    EXPECT_TRUE(pad.ButtonDown(0));
    EXPECT_FALSE(pad.ButtonDown(1));
    EXPECT_TRUE(pad.ButtonPressed(0));
    EXPECT_TRUE(pad.ButtonDown(0 | kPadOtherKind | kPadNegativeHalf));
    EXPECT_FALSE(pad.ButtonDown(0 | kPadOtherKind));
    EXPECT_FLOAT_EQ(pad.GetButtonValue(0 | kPadOtherKind | kPadNegativeHalf), 0.8f);
    EXPECT_FLOAT_EQ(pad.GetAxisValue(1 | kPadOtherKind), 0.49f);
    const float second[2] = {0.0f, 1.0f};
    pad.PushValues(second, nullptr);
    EXPECT_TRUE(pad.ButtonReleased(0));
    EXPECT_TRUE(pad.ButtonPressed(1));
    EXPECT_FALSE(pad.ButtonPressed(0 | kPadOtherKind | kPadNegativeHalf)); // held in both frames
    EXPECT_FALSE(pad.ButtonDown(-1));
    EXPECT_FALSE(pad.ButtonDown(2));
}

TEST_F(Gamepads, ConstantsTranslateBySlotKind)
{
    const struct {
        int32_t slot, constant, expected;
    } kCases[] = {
        {0, kA, 12},           {4, kA, 0},     {0, 32777, 5},  {0, 32778, 4},  {4, 32778, 9},
        {0, kLeftTrigger, 10}, {0, 32784, 3},  {4, 32784, 15}, {0, 32790, -1}, {4, 32790, 32790},
        {0, 32799, -1},        {4, 32799, 16}, {4, 32810, 27}, {0, 7, 7},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Gamepad_MapButtonConstant(c.slot, c.constant), c.expected) << c.slot << " " << c.constant;
    EXPECT_EQ(Gamepad_MapAxisConstant(0, kLeftX), 0);
    EXPECT_EQ(Gamepad_MapAxisConstant(0, kLeftY), 1 | kPadNegate);
    EXPECT_EQ(Gamepad_MapAxisConstant(0, 32788), 3 | kPadNegate);
    EXPECT_EQ(Gamepad_MapAxisConstant(4, kLeftY), 1);
    EXPECT_EQ(Gamepad_MapAxisConstant(0, 32800), 0);
    EXPECT_EQ(Gamepad_MapAxisConstant(4, 32800), 32800);
}

// ---- notices through the async stage --------------------------------------------

std::vector<std::pair<int32_t, int32_t>> g_Delivered; // (async_load, subtype)
std::vector<int32_t> g_Destroyed;
void RecordPerform(int32_t subtype) { g_Delivered.emplace_back(AsyncLoadMap, subtype); }
void RecordDestroy(int32_t map) { g_Destroyed.push_back(map); }

TEST_F(Gamepads, ConnectingPostsOneNoticeDeliveredAsASystemEvent)
{
    Gamepad_SetSlotCount(1);
    auto* device = new GamepadDevice(2, 1); // the slot table frees it
    Gamepad_SetDevice(0, device);
    GamepadDevice& pad = *device;
    pad.SetConnected(true);
    pad.SetConnected(true);
    ASSERT_EQ(g_Notices.size(), 1u);
    EXPECT_EQ(g_Notices[0].first, "gamepad discovered");
    EXPECT_EQ(g_Notices[0].second, 0);

    const float held[2] = {1, 1};
    pad.PushValues(held, held);
    pad.SetConnected(false);
    ASSERT_EQ(g_Notices.size(), 2u);
    EXPECT_EQ(g_Notices[1].first, "gamepad lost");
    EXPECT_EQ(pad.buttons[0] + pad.previousButtons[1] + pad.axes[0], 0.0f);

    g_Delivered.clear();
    g_Destroyed.clear();
    Async_SetDeliveryHooks(RecordPerform, RecordDestroy);
    EXPECT_EQ(Async_PendingCount(), 2);
    Async_DispatchEvents();
    EXPECT_EQ(g_Delivered, (std::vector<std::pair<int32_t, int32_t>>{{0, 75}, {1, 75}}));
    EXPECT_EQ(g_Destroyed, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(AsyncLoadMap, -1);
    EXPECT_EQ(Async_PendingCount(), 0);
}

// ---- standard pads ------------------------------------------------------------

TEST_F(Gamepads, StandardPadConnectsReportsAndDisconnectsThroughTheBuiltins)
{
    Start();
    EXPECT_EQ(CallReal("gamepad_get_device_count", {}), 12);
    EXPECT_EQ(CallReal("gamepad_is_supported", {}), 1);
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 0);

    StandardPadState state;
    state.buttons = kPadA;
    state.leftTrigger = 128;
    state.thumbLX = -32768;
    state.thumbLY = 32767; // pushed up
    Pads().ConnectStandard(0, state);
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 0); // found only by a scan
    Gamepad_OnDeviceChange();
    Gamepad_PollAll();
    Gamepad_PollAll();
    ASSERT_EQ(g_Notices.size(), 1u);
    EXPECT_EQ(g_Notices[0], (std::pair<std::string, int32_t>("gamepad discovered", 0)));
    EXPECT_EQ(CallText("gamepad_get_description", {Real(0)}), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(CallReal("gamepad_button_count", {Real(0)}), 16);
    EXPECT_EQ(CallReal("gamepad_axis_count", {Real(0)}), 4);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kA)}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check_pressed", {Real(0), Real(kA)}), 0); // held two polls
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kLeftTrigger)}), 1);
    EXPECT_FLOAT_EQ(float(CallReal("gamepad_button_value", {Real(0), Real(kLeftTrigger)})), 128.0f / 255.0f);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(32790)}), 0);
    EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kLeftX)}), -1.0);
    EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kLeftY)}), -1.0); // up reads negative
    EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(1)}), 1.0);

    CallReal("gamepad_set_vibration", {Real(0), Real(0.5), Real(2)});
    Gamepad_PollAll();
    EXPECT_EQ(Pads().vibration[0][0], 32767);
    EXPECT_EQ(Pads().vibration[0][1], 65535);

    Pads().DisconnectStandard(0);
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 0);
    EXPECT_EQ(CallReal("gamepad_axis_value", {Real(0), Real(kLeftX)}), 0.0);
    EXPECT_EQ(CallText("gamepad_get_description", {Real(0)}), "");
    ASSERT_EQ(g_Notices.size(), 2u);
    EXPECT_EQ(g_Notices[1].first, "gamepad lost");
}

// A played-back frame reads no device: the frame's input stage polls the pads only when live.
TEST_F(Gamepads, PlaybackFramesDoNotPollThePads)
{
    const std::string file = ::testing::TempDir() + "gamepad_playback.rec";
    std::fclose(std::fopen(file.c_str(), "wb")); // an empty recording: every frame plays nothing
    for (const bool playback : {true, false}) {
        SCOPED_TRACE(playback ? "playback" : "live");
        g_RunnerOptions.playback = playback;
        g_RunnerOptions.playbackFile = file;
        IO_Init();
        Start();
        Pads().ConnectStandard(0, StandardPadState{});
        Gamepad_OnDeviceChange();
        Gamepad_PollAll();
        Gamepad_PollAll();
        ASSERT_EQ(CallReal("gamepad_is_connected", {Real(0)}), 1);
        StandardPadState pressed;
        pressed.buttons = kPadA;
        Pads().SetStandardState(0, pressed);
        Run_UpdateInput();
        EXPECT_EQ(CallReal("gamepad_button_check", {Real(0), Real(kA)}), playback ? 0 : 1);
        Pads().DisconnectStandard(0);
        IO_Shutdown();
        Gamepad_Shutdown();
    }
    g_RunnerOptions.playback = false;
    g_RunnerOptions.playbackFile.clear();
    std::remove(file.c_str());
}

bool NeverActive() { return false; }

TEST_F(Gamepads, StandardPadsKeepTheirValuesWhileAnotherWindowIsActive)
{
    StandardPadState state;
    state.buttons = kPadA;
    Pads().ConnectStandard(1, state);
    Start();
    Gamepad_PollAll();
    Gamepad_SetActiveWindowTest(NeverActive);
    Pads().SetStandardState(1, StandardPadState{});
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(1), Real(kA)}), 1);
}

TEST_F(Gamepads, SlotCountFollowsTheServices)
{
    g_RunnerOptions.noDirectInput = true;
    Start();
    EXPECT_EQ(CallReal("gamepad_get_device_count", {}), 4);
    Gamepad_Shutdown();
    EXPECT_EQ(CallReal("gamepad_get_device_count", {}), 0);

    g_RunnerOptions.noDirectInput = false;
    Pads().rawOpens = false;
    Pads().standardAvailable = false;
    Start();
    EXPECT_EQ(CallReal("gamepad_get_device_count", {}), 0);
    EXPECT_EQ(CallReal("gamepad_is_supported", {}), 0);
    CallReal("gamepad_axis_value", {Real(0), Real(0)});
    CallReal("gamepad_button_check", {Real(0), Real(0)});
    int32_t warnings = 0;
    for (const std::string& line : gamepad_test::g_Lines)
        if (line.find("!!!!! xinput1_3.dll not found. Gamepad support disabled") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

// ---- raw devices ----------------------------------------------------------------

TEST_F(Gamepads, RawDevicesSkippedAndKeptByTheirIdentity)
{
    RawPadInfo notHid = RawInfo(1, 0x1111, 0x0001);
    notHid.hid = false;
    Pads().AttachRaw(notHid, Objects(2, 2, 0));
    Pads().AttachRaw(RawInfo(2, 0x0531, 0x0001), Objects(2, 2, 0));
    RawPadInfo served = RawInfo(3, 0x1111, 0x0002);
    served.path = "\\\\?\\hid#vid_1111&pid_0002&ig_00#1";
    Pads().AttachRaw(served, Objects(2, 2, 0));
    Pads().AttachRaw(RawInfo(4, 0x045e, 0x028e), Objects(2, 2, 0)); // a standard-family pad
    Pads().AttachRaw(RawInfo(5, 0x057e, 0x200e), Objects(2, 2, 0)); // the skipped GUID
    RawPadInfo unknown = RawInfo(6, 0, 0);
    unknown.propertiesRead = false;
    std::memset(unknown.productGuid, 0xab, 16);
    Pads().AttachRaw(unknown, Objects(2, 2, 0));
    Pads().AttachRaw(RawInfo(7, 0x1234, 0x5678), Objects(2, 2, 0));
    Start();
    // Enumerated 1..7; the list runs newest first, so 7 takes slot 4 and 6 slot 5.
    EXPECT_EQ(CallText("gamepad_get_guid", {Real(4)}), "03000000341200007856000000000000");
    EXPECT_EQ(CallText("gamepad_get_guid", {Real(5)}), "05ababababababababababababababab");
    EXPECT_EQ(CallText("gamepad_get_guid", {Real(6)}), "none");
    EXPECT_EQ(CallText("gamepad_get_guid", {Real(0)}), "none");
    EXPECT_EQ(CallText("gamepad_get_guid", {Real(99)}), "device index out of range");
    EXPECT_EQ(CallText("gamepad_get_description", {Real(4)}), "Raw Pad");
    EXPECT_TRUE(Printed("No gamepad mapping found for GUID 03000000341200007856000000000000\n"));
}

TEST_F(Gamepads, UnmappedRawPadReportsObjectsInStateOrder)
{
    // Listed out of order: a button, then y, then x, then a hat.
    std::vector<RawObject> objects = {
        {RawObjectKind::Button, RawAxisType::Other, true}, {RawObjectKind::Axis, RawAxisType::Y, true},
        {RawObjectKind::Axis, RawAxisType::X, true},       {RawObjectKind::Axis, RawAxisType::Other, true},
        {RawObjectKind::Axis, RawAxisType::Z, false},      {RawObjectKind::Hat, RawAxisType::Other, true}};
    Pads().AttachRaw(RawInfo(9, 0x1234, 0x5678), objects);
    Start();
    Pads().SetRawAxis(9, 0, 500);   // x
    Pads().SetRawAxis(9, 4, -1000); // y
    Pads().SetRawButton(9, 0, true);
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(4)}), 1);
    EXPECT_EQ(CallReal("gamepad_axis_count", {Real(4)}), 2);
    EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 1);
    EXPECT_EQ(CallReal("gamepad_hat_count", {Real(4)}), 1);
    EXPECT_FLOAT_EQ(float(CallReal("gamepad_axis_value", {Real(4), Real(0)})), 0.5f);
    EXPECT_FLOAT_EQ(float(CallReal("gamepad_axis_value", {Real(4), Real(kLeftY)})), -1.0f);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 1);
    const struct {
        uint32_t angle;
        int32_t bits;
    } kHats[] = {{9000, 2}, {4500, 3}, {0, 1}, {31500, 9}, {35999, 1}, {0xFFFFFFFF, 0}, {0x1234FFFF, 0}};
    for (const auto& h : kHats) {
        Pads().SetRawHat(9, 0, h.angle);
        Gamepad_PollAll();
        EXPECT_EQ(CallReal("gamepad_hat_value", {Real(4), Real(0)}), h.bits) << h.angle;
    }
    EXPECT_EQ(CallReal("gamepad_hat_value", {Real(4), Real(1)}), 0);
}

TEST_F(Gamepads, MappedRawPadReportsTheStandardLayoutFirst)
{
    const char* mapping = "03000000341200007856000000000000,Mapped Pad,a:b2,back:b0,guide:b1,leftx:a1,";
    Mapping_AddText(mapping, int32_t(std::strlen(mapping)));
    Pads().AttachRaw(RawInfo(9, 0x1234, 0x5678), Objects(4, 2, 1));
    Start();
    EXPECT_EQ(CallText("gamepad_get_description", {Real(4)}), "Mapped Pad");
    Pads().SetRawButton(9, 2, true);
    Pads().SetRawButton(9, 3, true);
    Pads().SetRawAxis(9, 0, 250); // raw axis 0 is unused by the mapping
    Pads().SetRawAxis(9, 4, -500);
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 29);
    EXPECT_EQ(CallReal("gamepad_axis_count", {Real(4)}), 5);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(8)}), 0);  // back
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(28)}), 1); // raw button 3
    EXPECT_FLOAT_EQ(float(CallReal("gamepad_axis_value", {Real(4), Real(kLeftX)})), -0.5f);
    EXPECT_FLOAT_EQ(float(CallReal("gamepad_axis_value", {Real(4), Real(4)})), 0.25f);
    EXPECT_EQ(CallReal("gamepad_hat_count", {Real(4)}), 0); // mapped pads keep their hats as they were

    EXPECT_EQ(CallReal("gamepad_remove_mapping", {Real(4)}), 0);
    EXPECT_EQ(CallText("gamepad_get_mapping", {Real(4)}), "no mapping");
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_button_count", {Real(4)}), 4);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 0);
    CallReal("gamepad_test_mapping", {Real(4), Text("x,Own,a:b3,")});
    EXPECT_EQ(CallText("gamepad_get_mapping", {Real(4)}), "x,Own,platform:Windows,a:b3,");
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 1);
}

TEST_F(Gamepads, ARemovedPadsSlotGoesToTheNextPadPluggedIn)
{
    Pads().AttachRaw(RawInfo(1, 0x1111, 0x0001, "First"), Objects(2, 2, 0));
    Pads().AttachRaw(RawInfo(2, 0x1111, 0x0002, "Second"), Objects(2, 2, 0));
    Start();
    Gamepad_PollAll();
    EXPECT_EQ(CallText("gamepad_get_description", {Real(4)}), "Second");
    EXPECT_EQ(CallText("gamepad_get_description", {Real(5)}), "First");
    g_Notices.clear();

    Pads().DetachRaw(1);
    Gamepad_OnDeviceChange();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(5)}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Real(5)}), "");
    EXPECT_EQ(Pads().releasedCount, 1);
    Pads().AttachRaw(RawInfo(3, 0x1111, 0x0003, "Third"), Objects(2, 2, 0));
    Gamepad_OnDeviceChange();
    Gamepad_PollAll();
    EXPECT_EQ(CallText("gamepad_get_description", {Real(5)}), "Third");
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(5)}), 1);
    EXPECT_EQ(CallText("gamepad_get_description", {Real(4)}), "Second");
    EXPECT_EQ(g_Notices,
              (std::vector<std::pair<std::string, int32_t>>{{"gamepad lost", 5}, {"gamepad discovered", 5}}));
}

TEST_F(Gamepads, ALostRawDeviceIsReportedAndADeniedOneLeftAlone)
{
    Pads().AttachRaw(RawInfo(1, 0x1111, 0x0001, "Flaky"), Objects(1, 1, 0));
    Start();
    Pads().SetRawButton(1, 0, true);
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 1);

    Pads().Raw(1)->pollResult = kRawAccessDenied;
    Pads().Raw(1)->acquireResult = kRawAccessDenied;
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(4)}), 1);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 1);

    // An acquire that keeps answering "input lost" is given up, not retried for ever.
    Pads().Raw(1)->pollResult = kRawInputLost;
    Pads().Raw(1)->acquireResult = kRawInputLost;
    Gamepad_PollAll();
    EXPECT_EQ(CallReal("gamepad_is_connected", {Real(4)}), 0);
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(4), Real(kA)}), 0);
    EXPECT_TRUE(Printed("Lost device -> Flaky - 8007001e\n"));
}

// ---- the builtin table ------------------------------------------------------------

const char* const kGamepadTable =
    "gamepad_is_supported 0, gamepad_get_device_count 0, gamepad_is_connected 1, gamepad_get_description 1, "
    "gamepad_get_button_threshold 1, gamepad_set_button_threshold 2, gamepad_get_axis_deadzone 1, "
    "gamepad_set_axis_deadzone 2, gamepad_button_count 1, gamepad_button_check 2, "
    "gamepad_button_check_pressed 2, gamepad_button_check_released 2, gamepad_button_value 2, "
    "gamepad_axis_count 1, gamepad_axis_value 2, gamepad_hat_value 2, gamepad_hat_count 1, "
    "gamepad_remove_mapping 1, gamepad_test_mapping 2, gamepad_get_mapping 1, gamepad_get_guid 1, "
    "gamepad_set_vibration 3, gamepad_enumerate 0, gamepad_add_hardware_mapping_from_string 1, "
    "gamepad_add_hardware_mapping_from_file 1, gamepad_get_hardware_mappings 0, gamepad_set_color 2, "
    "gamepad_set_colour 2, gamepad_set_option 3, gamepad_get_option 2";

TEST_F(Gamepads, RegistersItsThirtyNamesInTableOrder)
{
    Function_FreeTable();
    Function_ClearNames();
    Gamepad_AddFunctions();
    std::ostringstream names;
    for (int32_t i = 0; i < g_BuiltinCount; ++i)
        names << (i > 0 ? ", " : "") << g_BuiltinTable[i].name << ' ' << g_BuiltinTable[i].argumentCount;
    EXPECT_EQ(names.str(), kGamepadTable);
    EXPECT_EQ(g_BuiltinCount, 30);
    EXPECT_EQ(g_BuiltinTable[26].function, g_BuiltinTable[27].function);
}

TEST_F(Gamepads, BuiltinsAnswerBadSlotsAndBadValuesAsSpecified)
{
    Start();
    EXPECT_EQ(CallReal("gamepad_button_check", {Real(-1), Real(kA)}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Real(12)}), "");
    EXPECT_EQ(CallText("gamepad_get_mapping", {Real(-1)}), "device index out of range");

    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {Real(0)}), 0.0);
    {
        ErrorProbeScope probe;
        CallReal("gamepad_set_axis_deadzone", {Real(0), Real(1.5)});
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {Real(0)}), 0.0);
    CallReal("gamepad_set_axis_deadzone", {Real(0), Real(1)});
    EXPECT_EQ(CallReal("gamepad_get_axis_deadzone", {Real(0)}), 1.0);
    {
        ErrorProbeScope probe;
        CallReal("gamepad_set_button_threshold", {Real(0), Real(-0.1)});
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_EQ(CallReal("gamepad_get_button_threshold", {Real(0)}), 0.5);

    RValue option =
        TestBuiltins_CallTakingStrings(Gamepad_AddFunctions, "gamepad_get_option", {Real(0), Text("lightbar")});
    EXPECT_EQ(option.Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Printed("Could not get option 'lightbar' for gamepad 0.\n"));
    EXPECT_EQ(CallReal("gamepad_set_option", {Real(0), Text("lightbar"), Real(1)}), 0);
    EXPECT_TRUE(Printed("Failed to set option 'lightbar' for gamepad 0.\n"));
}

TEST_F(Gamepads, HardwareMappingBuiltinsFillTheList)
{
    EXPECT_EQ(CallText("gamepad_get_hardware_mappings", {}), "");
    CallReal("gamepad_add_hardware_mapping_from_string", {Text("g1,One,a:b0")});
    CallReal("gamepad_add_hardware_mapping_from_string", {Text("g2,Two,b:b1,platform:linux")});
    CallReal("gamepad_add_hardware_mapping_from_string", {Text("broken")});
    EXPECT_TRUE(Printed("Unable to parse mapping string - broken\n"));
    EXPECT_EQ(CallText("gamepad_get_hardware_mappings", {}),
              "g2,Two,platform:linux,b:b1,\ng1,One,platform:Windows,a:b0,\n");
    EXPECT_EQ(CallReal("gamepad_add_hardware_mapping_from_file", {Text("no-such-file.txt")}), 0);
}

} // namespace
