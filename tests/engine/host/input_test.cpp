#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scripted_window.h"

namespace {

using Input = ScriptedWindow;

// One frame of a script: what happens before the frame latches.
struct Step {
    void (*act)(HeadlessWindowBackend&);
    bool pressed, held, released;
    int32_t key;
};

TEST_F(Input, AKeyIsPressedOnceHeldThroughRepeatsAndReleasedOnce)
{
    const Step steps[] = {
        {[](HeadlessWindowBackend& s) { s.ScriptKey('A', true); }, true, true, false, 'A'},
        {[](HeadlessWindowBackend& s) { s.ScriptKey('A', true, true); }, false, true, false, 'A'}, // auto-repeat
        {[](HeadlessWindowBackend&) {}, false, true, false, 'A'},
        {[](HeadlessWindowBackend& s) { s.ScriptKey('A', false); }, false, false, true, 0},
        {[](HeadlessWindowBackend&) {}, false, false, false, 0},
    };
    int frame = 0;
    for (const Step& step : steps) {
        step.act(Script());
        Frame();
        SCOPED_TRACE(frame++);
        EXPECT_EQ(IO_KeyPressed('A'), step.pressed);
        EXPECT_EQ(IO_KeyDown('A'), step.held);
        EXPECT_EQ(IO_KeyReleased('A'), step.released);
        EXPECT_EQ(IO_GetKey(), step.key);
        EXPECT_EQ(IO_GetLastKey(), 'A');
    }
}

TEST_F(Input, ReleasingAKeyRestoresTheKeyHeldBeforeIt)
{
    Script().ScriptKey('A', true);
    Script().ScriptKey('B', true);
    Frame();
    EXPECT_EQ(IO_GetKey(), 'B');
    Script().ScriptKey('B', false);
    Frame();
    EXPECT_EQ(IO_GetKey(), 'A');
    Script().ScriptKey('A', false);
    Frame();
    EXPECT_EQ(IO_GetKey(), 0);
}

TEST_F(Input, ControlAndAltReportTheirGenericCodeThenTheirSide)
{
    struct Case {
        int32_t physical, generic, side, otherSide;
    } cases[] = {
        {VK_RCONTROL, VK_CONTROL, VK_RCONTROL, VK_LCONTROL},
        {VK_LCONTROL, VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
        {VK_RMENU, VK_MENU, VK_RMENU, VK_LMENU},
        {VK_LMENU, VK_MENU, VK_LMENU, VK_RMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.physical);
        Script().ScriptKey(c.physical, true);
        Frame();
        EXPECT_TRUE(IO_KeyPressed(c.generic));
        EXPECT_TRUE(IO_KeyDown(c.side));
        EXPECT_FALSE(IO_KeyDown(c.otherSide));
        EXPECT_EQ(IO_GetLastKey(), c.side); // the side is reported after the generic code
        Script().ScriptKey(c.physical, false);
        Frame();
        EXPECT_TRUE(IO_KeyReleased(c.generic));
        EXPECT_TRUE(IO_KeyReleased(c.side));
    }
}

TEST_F(Input, InputMethodKeysAreNotReported)
{
    for (int32_t vk : {VK_PROCESSKEY, VK_UNREPORTED_F2}) {
        Script().ScriptKey(vk, true);
        Frame();
        EXPECT_FALSE(IO_KeyDown(vk)) << vk;
        EXPECT_EQ(IO_GetLastKey(), 0) << vk;
    }
}

TEST_F(Input, ShiftSidesFollowThePhysicalKeysWhileShiftIsHeld)
{
    Script().ScriptKey(VK_LSHIFT, true);
    Frame();
    EXPECT_TRUE(IO_KeyDown(VK_SHIFT));
    EXPECT_TRUE(IO_KeyPressed(VK_LSHIFT));
    EXPECT_FALSE(IO_KeyDown(VK_RSHIFT));
    Frame();
    EXPECT_TRUE(IO_KeyDown(VK_LSHIFT));
    EXPECT_FALSE(IO_KeyPressed(VK_LSHIFT));
    Script().ScriptKey(VK_LSHIFT, false);
    Frame();
    EXPECT_FALSE(IO_KeyDown(VK_LSHIFT));
    EXPECT_TRUE(IO_KeyReleased(VK_LSHIFT));
    EXPECT_TRUE(IO_KeyReleased(VK_SHIFT));
}

TEST_F(Input, AKeyMapReportsTheMappedCode)
{
    IO_SetKeyMap('A', 'B');
    Script().ScriptKey('A', true);
    Frame();
    EXPECT_TRUE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_SetKeyMap(300, 5); // cannot be set
    EXPECT_EQ(IO_GetKeyMap(300), 300);
}

TEST_F(Input, MouseButtonsFollowTheirOwnRules)
{
    struct Frame_ {
        const char* what;
        bool down, up;
        bool pressed, held, released;
    } frames[] = {
        {"press and release between two frames", true, true, false, false, true},
        {"nothing", false, false, false, false, false},
        {"press", true, false, true, true, false},
        {"hold", false, false, false, true, false},
        {"release", false, true, false, false, true},
    };
    for (const Frame_& f : frames) {
        SCOPED_TRACE(f.what);
        if (f.down) Script().ScriptButton(2, true, 5, 6);
        if (f.up) Script().ScriptButton(2, false, 5, 6);
        Frame();
        EXPECT_EQ(IO_MouseButtonPressed(2, 0), f.pressed);
        EXPECT_EQ(IO_MouseButtonDown(2, 0), f.held);
        EXPECT_EQ(IO_MouseButtonReleased(2, 0), f.released);
    }
    EXPECT_EQ(IO_GetMouseLastButton(0), 2);
}

TEST_F(Input, TheLeftButtonTakesAPointerSlotAndTheDevicePosition)
{
    Script().ScriptMouseMove(100, 50);
    Script().ScriptButton(1, true, 100, 50);
    Frame();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_GetDeviceX(0), 100);
    EXPECT_EQ(IO_GetDeviceY(0), 50);
    EXPECT_EQ(IO_PointerSlots()[0].state, kPointerWentDown);
    // The latch marks the entry moved; the virtual-key step after it consumes every active entry.
    EXPECT_EQ(IO_State().pointerSnapshot[0].state, 0);
    EXPECT_EQ(IO_State().pointerSnapshot[0].x, 100);
    Script().ScriptButton(1, false, 100, 50);
    Frame();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_PointerSlots()[0].state, 0);
}

TEST_F(Input, ClearingAHeldButtonSkipsOneReleaseButNotTheNext)
{
    Script().ScriptButton(1, true, 1, 1);
    Frame();
    IO_MouseClearButton(1, 0);
    Frame();
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0));
    Frame();
    EXPECT_FALSE(IO_MouseButtonReleased(1, 0));
    Script().ScriptButton(1, false, 1, 1);
    Frame();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
}

TEST_F(Input, TheWheelCountsNotchesInItsFrameOnly)
{
    Script().ScriptWheel(1);
    Frame();
    EXPECT_TRUE(IO_MouseWheelUp(0));
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 1.0f);
    Script().ScriptWheel(-2);
    Frame();
    EXPECT_FALSE(IO_MouseWheelUp(0));
    EXPECT_TRUE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), -2.0f);
    Frame();
    EXPECT_FALSE(IO_MouseWheelDown(0));
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 0.0f);
    EXPECT_FALSE(IO_MouseWheelUp(10));
}

TEST_F(Input, TheKeyboardStringTakesPrintableCharactersAndBackspace)
{
    struct Case {
        std::vector<uint32_t> typed;
        const char* expected;
    } cases[] = {
        {{'a', 'b', 'c'}, "abc"},
        {{8}, ""},                     // backspace on an empty string
        {{'a', 8, 'b'}, "b"},          // backspace removes the last character
        {{'x', 9, 13, 27, 'y'}, "xy"}, // other control characters change nothing
        {{0xE9, 0x1F600}, "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        IO_SetKeyboardString("");
        for (uint32_t ch : c.typed) Script().ScriptChar(ch);
        Frame();
        EXPECT_EQ(IO_GetKeyboardString(), c.expected);
        EXPECT_EQ(IO_State().lastChar, c.typed.back());
    }
}

TEST_F(Input, AFullKeyboardStringIsCutToItsLastCharacter)
{
    IO_SetKeyboardString(std::string(1022, 'a').append("z").c_str());
    EXPECT_EQ(IO_State().stringLength, 1023);
    Script().ScriptChar('!');
    Frame();
    EXPECT_EQ(IO_GetKeyboardString(), "z!");
    IO_SetKeyboardString(std::string(2000, 'q').c_str()); // at most 1,024 characters
    EXPECT_EQ(IO_GetKeyboardString().size(), 1024u);
}

TEST_F(Input, TheLockedMouseSettlesForTenFramesThenReportsTheOffsetFromTheCentre)
{
    Window_HandleThreadMessage(WM_ACTIVATEAPP, 1, 0);
    Window_Proc(Window_Main(), WM_SETFOCUS, 0, 0);
    IO_SetMouseLocked(true);
    for (int frame = 0; frame < 10; ++frame) {
        Script().ScriptMouseMove(330, 170);
        Frame();
        EXPECT_EQ(IO_GetMouseDeltaX(), 0) << frame;
    }
    Script().ScriptMouseMove(330, 170);
    Frame();
    EXPECT_EQ(IO_GetMouseDeltaX(), 10);
    EXPECT_EQ(IO_GetMouseDeltaY(), -10);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(Script().CursorPos(&x, &y));
    EXPECT_EQ(x, 320); // moved back to the centre
    EXPECT_EQ(y, 180);

    IO_SetMouseLocked(false);
    Script().ScriptMouseMove(300, 100);
    Frame();
    Script().ScriptMouseMove(305, 90);
    Frame();
    EXPECT_EQ(IO_GetMouseDeltaX(), 5);
    EXPECT_EQ(IO_GetMouseDeltaY(), -10);
}

TEST_F(Input, APolledCursorWinsOverTheLastMoveMessage)
{
    g_GameOptions.flags |= 1ull << kOptPollMouse;
    Script().ScriptMouseMove(10, 10);
    Script().SetCursorPos(40, 30);
    Frame();
    EXPECT_EQ(IO_GetDeviceX(0), 40);
    Script().SetCursorReadable(false);
    Frame();
    EXPECT_EQ(IO_GetDeviceX(0), 10);
}

TEST_F(Input, ClearsEmptyBothHalves)
{
    Script().ScriptKey('A', true);
    Script().ScriptChar('a');
    Script().ScriptButton(1, true, 0, 0);
    Pump();
    IO_Clear();
    IO_Update();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetLastChar(), "");
}

TEST_F(Input, SettersKeepTheirRanges)
{
    IO_SetKey(300);
    EXPECT_EQ(IO_GetKey(), 0);
    IO_SetMouseButton(6, 0);
    IO_SetMouseButton(3, 10);
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
    Script().ScriptKey('C', true);
    Pump();
    IO_SetLastKey(7); // both halves, and no pending held key
    Frame();
    EXPECT_EQ(IO_GetLastKey(), 7);
    EXPECT_EQ(IO_GetKey(), 0);
    EXPECT_FALSE(IO_KeyDown(-1));
    EXPECT_FALSE(IO_MouseButtonDown(0, 0));
}

// ---- The record file ----

class InputRecording : public ScriptedWindow {
protected:
    void SetUp() override
    {
        path = std::filesystem::temp_directory_path() / ("kelvrin-input-" + std::to_string(::getpid()) + ".rec");
        ScriptedWindow::SetUp();
    }
    void TearDown() override
    {
        ScriptedWindow::TearDown();
        std::filesystem::remove(path);
    }
    std::vector<uint8_t> FileBytes()
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // A fixed three-frame script.
    void PlayScript(std::vector<InputState>* states)
    {
        Script().ScriptMouseMove(12, 34);
        Script().ScriptKey('A', true);
        Script().ScriptChar('a');
        Frame();
        states->push_back(IO_State());
        Script().ScriptButton(2, true, 12, 34);
        Script().ScriptWheel(-1);
        Frame();
        states->push_back(IO_State());
        Script().ScriptKey('A', false);
        Frame();
        states->push_back(IO_State());
    }
    std::filesystem::path path;
};

void PutU32(std::vector<uint8_t>& record, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i) record[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// The record of a frame, laid out by hand from the file format.
std::vector<uint8_t> ExpectedRecord(int frame)
{
    std::vector<uint8_t> r(kInputRecordSize, 0);
    PutU32(r, 0, 'a');    // last character
    PutU32(r, 4, 'a');    // keyboard string
    PutU32(r, 4104, 'A'); // last key
    PutU32(r, 4108, frame < 2 ? 'A' : 0);
    r[4112 + 'A'] = frame < 2;  // held
    r[4368 + 'A'] = frame == 2; // released
    r[4624 + 'A'] = frame == 0; // pressed
    if (frame >= 1) {
        PutU32(r, 4880, 2);       // device 0's last button
        PutU32(r, 4920, 2);       // and its held button
        r[4960 + 1] = 1;          // button 2 held
        r[5060 + 1] = frame == 1; // pressed
        r[5120] = frame == 1;     // wheel down
    }
    PutU32(r, 5130, 12);
    PutU32(r, 5134, 34);
    return r;
}

TEST_F(InputRecording, RecordingWritesOneFixedRecordPerFrame)
{
    IO_Shutdown();
    g_RunnerOptions.record = true;
    g_RunnerOptions.recordFile = path.string();
    StartInput();
    std::vector<InputState> states;
    PlayScript(&states);
    IO_Shutdown();
    const std::vector<uint8_t> bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 4 * kInputRecordSize);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.begin() + kInputRecordSize, [](uint8_t b) { return b == 0; }));
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<uint8_t> expected = ExpectedRecord(frame);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + (frame + 1) * kInputRecordSize))
            << "frame " << frame;
    }
}

TEST_F(InputRecording, PlaybackReplaysTheRecordedStatesAndWinsOverRecording)
{
    IO_Shutdown();
    g_RunnerOptions.record = true;
    g_RunnerOptions.recordFile = path.string();
    StartInput();
    std::vector<InputState> recorded;
    PlayScript(&recorded);
    IO_Shutdown();
    const std::vector<uint8_t> bytes = FileBytes();

    g_RunnerOptions.playback = true;
    g_RunnerOptions.playbackFile = path.string();
    StartInput();                  // plays the empty first record
    Script().ScriptKey('Z', true); // messages no longer count
    for (const InputState& expected : recorded) {
        Frame();
        const InputState& s = IO_State();
        EXPECT_EQ(s.heldKey, expected.heldKey);
        EXPECT_EQ(0, std::memcmp(s.keyHeld, expected.keyHeld, sizeof s.keyHeld));
        EXPECT_EQ(0, std::memcmp(s.keyPressed, expected.keyPressed, sizeof s.keyPressed));
        EXPECT_EQ(0, std::memcmp(s.keyReleased, expected.keyReleased, sizeof s.keyReleased));
        EXPECT_EQ(0, std::memcmp(s.mouseHeld, expected.mouseHeld, sizeof s.mouseHeld));
        EXPECT_EQ(0, std::memcmp(s.mousePressed, expected.mousePressed, sizeof s.mousePressed));
        EXPECT_EQ(0, std::memcmp(s.wheelDown, expected.wheelDown, sizeof s.wheelDown));
        EXPECT_EQ(s.mouseX, expected.mouseX);
        EXPECT_EQ(IO_GetKeyboardString(), "a");
    }
    Frame(); // past the end: the frame's flags stay cleared
    EXPECT_FALSE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyDown('Z'));
    IO_Shutdown();
    EXPECT_EQ(FileBytes(), bytes); // the recording file was only read
}

} // namespace
