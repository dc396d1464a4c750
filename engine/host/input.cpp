// Keyboard, mouse and pointer state: the message handlers, the frame latch,
// the mouse-lock delta and the per-frame "-record" / "-playback" file.
// Handlers touch only the pending half; only IO_Update (and the explicit
// clears and setters) write the current half. Every key, button and device
// index is range-checked before it indexes a table.
#include "host/input.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "debug/debug_overlay.h"
#include "debug/input_recorder.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamepad_backends.h"
#include "host/virtual_keys.h"
#include "host/window.h"
#include "platform/window.h"
#include "script/utf8.h"

namespace {

InputState g_state;
PointerSlot g_liveSlots[kPointerSlotCount];
FILE* g_inputFile = nullptr;
bool g_recording = false;
bool g_playing = false;
bool g_systemPressed[kKeyCount] = {};
bool g_virtualKeyboardShown = true;
bool g_textInputDetached = false;

bool ValidKey(int32_t key) { return key >= 0 && key < kKeyCount; }
bool ValidButton(int32_t button) { return button >= 1 && button <= kMouseButtonCount; }
bool ValidDevice(int32_t device) { return device >= 0 && device < MOUSE_DEVICE_COUNT; }

// The code a virtual key is reported as; codes above 255 stay themselves.
int32_t MappedKey(int32_t vk) { return ValidKey(vk) ? g_state.keyMap[vk] : vk; }

void ClearKeyboardString()
{
    g_state.stringLength = 0;
    std::memset(g_state.keyboardString, 0, sizeof g_state.keyboardString);
    std::memcpy(g_state.pending.keyboardString, g_state.keyboardString, sizeof g_state.keyboardString);
}

void ClearKeyTablesBothHalves()
{
    InputState& s = g_state;
    s.lastKey = s.heldKey = 0;
    s.pending.lastKey = s.pending.heldKey = s.pending.previousHeldKey = 0;
    s.lastChar = s.pending.lastChar = 0;
    s.anyKeyHeld = s.anyKeyPressed = s.anyKeyReleased = 0;
    for (uint8_t* table :
         {s.keyHeld, s.keyReleased, s.keyPressed, s.pending.keyHeld, s.pending.keyReleased, s.pending.keyPressed})
        std::memset(table, 0, kKeyCount);
}

// ---- The record file ----

class RecordWriter {
public:
    void U8s(const uint8_t* data, size_t count) { m_bytes.insert(m_bytes.end(), data, data + count); }
    void U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(uint8_t(value >> shift));
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class RecordReader {
public:
    explicit RecordReader(const uint8_t* data) : m_data(data) {}
    void U8s(uint8_t* out, size_t count)
    {
        std::memcpy(out, m_data + m_at, count);
        m_at += count;
    }
    uint32_t U32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t(m_data[m_at + size_t(i)]) << (8 * i);
        m_at += 4;
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_at = 0;
};

// Both directions walk the fields in the file's order.
template <class Io, class U32Field, class BytesField> void WalkRecord(Io& io, U32Field u32, BytesField bytes)
{
    InputState& s = g_state;
    u32(io, &s.lastChar);
    for (uint32_t& unit : s.keyboardString) u32(io, &unit);
    u32(io, reinterpret_cast<uint32_t*>(&s.lastKey));
    u32(io, reinterpret_cast<uint32_t*>(&s.heldKey));
    bytes(io, s.keyHeld, kKeyCount);
    bytes(io, s.keyReleased, kKeyCount);
    bytes(io, s.keyPressed, kKeyCount);
    for (int32_t& button : s.lastButton) u32(io, reinterpret_cast<uint32_t*>(&button));
    for (int32_t& button : s.heldButton) u32(io, reinterpret_cast<uint32_t*>(&button));
    bytes(io, &s.mouseHeld[0][0], sizeof s.mouseHeld);
    bytes(io, &s.mouseReleased[0][0], sizeof s.mouseReleased);
    bytes(io, &s.mousePressed[0][0], sizeof s.mousePressed);
    bytes(io, s.wheelUp, sizeof s.wheelUp);
    bytes(io, s.wheelDown, sizeof s.wheelDown);
    u32(io, reinterpret_cast<uint32_t*>(&s.mouseX));
    u32(io, reinterpret_cast<uint32_t*>(&s.mouseY));
}

void WriteRecord()
{
    RecordWriter writer;
    WalkRecord(
        writer, [](RecordWriter& w, uint32_t* v) { w.U32(*v); },
        [](RecordWriter& w, uint8_t* p, size_t n) { w.U8s(p, n); });
    if (std::fwrite(writer.Bytes().data(), 1, writer.Bytes().size(), g_inputFile) == kInputRecordSize)
        std::fflush(g_inputFile);
}

// False at the end of the file: the state is then left as it is.
bool ReadRecord()
{
    uint8_t block[kInputRecordSize];
    if (std::fread(block, 1, sizeof block, g_inputFile) != sizeof block) return false;
    RecordReader reader(block);
    WalkRecord(
        reader, [](RecordReader& r, uint32_t* v) { *v = r.U32(); },
        [](RecordReader& r, uint8_t* p, size_t n) { r.U8s(p, n); });
    return true;
}

void OpenInputFile()
{
    const RunnerOptions& options = g_RunnerOptions;
    g_recording = g_playing = false;
    if (options.playback && !options.playbackFile.empty()) {
        g_inputFile = std::fopen(options.playbackFile.c_str(), "rb");
        g_playing = g_inputFile != nullptr;
    } else if (options.record && !options.recordFile.empty()) {
        g_inputFile = std::fopen(options.recordFile.c_str(), "w+b");
        g_recording = g_inputFile != nullptr;
    }
    if (g_inputFile != nullptr) std::setvbuf(g_inputFile, nullptr, _IONBF, 0);
}

void CloseInputFile()
{
    if (g_inputFile != nullptr) std::fclose(g_inputFile);
    g_inputFile = nullptr;
    g_recording = g_playing = false;
}

// ---- The latch ----

// Left and right shift follow the physical keys while the generic shift is held.
void DeriveShiftSides()
{
    InputState& s = g_state;
    for (int32_t key : {VK_LSHIFT, VK_RSHIFT}) {
        const bool down = Window_Backend().AsyncKeyDown(key);
        const bool wasHeld = s.keyHeld[key] != 0;
        if (down && s.pending.keyHeld[VK_SHIFT]) {
            s.pending.keyHeld[key] = 1;
            s.pending.keyReleased[key] = 0;
            s.pending.keyPressed[key] = wasHeld ? 0 : 1;
        } else {
            s.pending.keyHeld[key] = 0;
            s.pending.keyPressed[key] = 0;
            s.pending.keyReleased[key] = wasHeld ? 1 : 0;
        }
    }
}

bool PolledCursor(int32_t* x, int32_t* y)
{
    WindowBackend& backend = Window_Backend();
    return g_GameOptions.Flag(kOptPollMouse) && backend.Handle() != nullptr && backend.IsForeground() &&
           backend.CursorPos(x, y);
}

// The slot the mouse holds among 0-9, or -1; *touchOnZero when a touch holds device 0.
int32_t MouseSlot(bool* touchOnZero)
{
    InputState& s = g_state;
    for (int32_t i = 0; i < MOUSE_DEVICE_COUNT; ++i)
        if (s.pointerSnapshot[i].state < 0 && s.pointerSnapshot[i].pointerId == 0) return i;
    *touchOnZero = s.pointerSnapshot[0].state < 0 && s.pointerSnapshot[0].pointerId != 0;
    return -1;
}

void LatchMessages()
{
    InputState& s = g_state;
    InputState::Pending& p = s.pending;
    if (!s.latchedOnce) {
        s.latchedOnce = true;
        p.lastKey = s.lastKey;
        p.heldKey = s.heldKey;
        p.lastChar = s.lastChar;
        std::memcpy(p.keyboardString, s.keyboardString, sizeof p.keyboardString);
        std::memcpy(p.keyHeld, s.keyHeld, kKeyCount);
        std::memcpy(p.keyReleased, s.keyReleased, kKeyCount);
        std::memcpy(p.keyPressed, s.keyPressed, kKeyCount);
        p.lastButton = s.lastButton[0];
        p.heldButton = s.heldButton[0];
        std::memcpy(p.mouseHeld, s.mouseHeld[0], kMouseButtonCount);
        std::memcpy(p.mouseReleased, s.mouseReleased[0], kMouseButtonCount);
        std::memcpy(p.mousePressed, s.mousePressed[0], kMouseButtonCount);
        p.wheelUp = s.wheelUp[0];
        p.wheelDown = s.wheelDown[0];
        p.wheelDeltaX = s.wheelDeltaX[0];
        p.wheelDeltaY = s.wheelDeltaY[0];
        p.mouseX = s.mouseX;
        p.mouseY = s.mouseY;
    }
    DeriveShiftSides();

    s.lastChar = p.lastChar;
    std::memcpy(s.keyboardString, p.keyboardString, sizeof s.keyboardString);
    s.lastKey = p.lastKey;
    s.heldKey = p.heldKey;
    std::memcpy(s.keyHeld, p.keyHeld, kKeyCount);
    for (int32_t key = 0; key < kKeyCount; ++key) {
        if (p.keyPressed[key]) s.keyPressed[key] = 1;
        if (p.keyReleased[key]) s.keyReleased[key] = 1;
    }

    s.lastButton[0] = p.lastButton;
    s.heldButton[0] = p.heldButton;
    std::memcpy(s.mouseHeld[0], p.mouseHeld, kMouseButtonCount);
    s.wheelUp[0] = p.wheelUp;
    s.wheelDown[0] = p.wheelDown;
    s.wheelDeltaX[0] = p.wheelDeltaX;
    s.wheelDeltaY[0] = p.wheelDeltaY;

    int32_t x = p.mouseX, y = p.mouseY;
    if (!PolledCursor(&x, &y)) {
        x = p.mouseX;
        y = p.mouseY;
    }
    s.mouseX = x;
    s.mouseY = y;

    bool touchOnZero = false;
    int32_t slot = MouseSlot(&touchOnZero);
    if (slot >= 0) {
        s.pointerSnapshot[slot].x = x;
        s.pointerSnapshot[slot].y = y;
        s.pointerSnapshot[slot].state = kPointerMoved;
    }
    if (slot >= 0 || !touchOnZero) {
        const int32_t device = slot >= 0 ? slot : 0;
        s.deviceX[device] = x;
        s.deviceY[device] = y;
        for (int32_t b = 0; b < kMouseButtonCount; ++b) {
            if (p.mousePressed[b]) s.mousePressed[device][b] = 1;
            if (p.mouseReleased[b]) s.mouseReleased[device][b] = 1;
        }
    }

    for (int32_t device = 0; device < MOUSE_DEVICE_COUNT; ++device) {
        const uint32_t word = s.pointerWord[device];
        const uint32_t previous = s.previousPointerWord[device];
        const bool down = (word & kPointerWordDown) != 0;
        const bool changed = down != ((previous & kPointerWordDown) != 0);
        s.mouseHeld[device][0] = down ? 1 : 0;
        if (down && changed) s.mousePressed[device][0] = 1;
        if (!down && changed && (word & kPointerWordCleared) == (previous & kPointerWordCleared))
            s.mouseReleased[device][0] = 1;
        s.pointerWord[device] = s.previousPointerWord[device] = word & ~kPointerWordCleared;
    }

    std::memset(p.keyPressed, 0, kKeyCount);
    std::memset(p.keyReleased, 0, kKeyCount);
    std::memset(p.mousePressed, 0, kMouseButtonCount);
    std::memset(p.mouseReleased, 0, kMouseButtonCount);
    p.wheelUp = p.wheelDown = 0;
    p.wheelDeltaX = p.wheelDeltaY = 0;
}

void UpdateMouseDelta()
{
    InputState& s = g_state;
    if (s.mouseLocked) {
        const int32_t centreX = Window_Width() / 2, centreY = Window_Height() / 2;
        if (s.lockSettleFrames > 0) {
            --s.lockSettleFrames;
            s.mouseDeltaX = s.mouseDeltaY = 0;
        } else {
            s.mouseDeltaX = s.mouseX - centreX;
            s.mouseDeltaY = s.mouseY - centreY;
        }
        if (Window_HasFocus()) Window_Backend().SetCursorPos(centreX, centreY);
    } else {
        s.mouseDeltaX = s.mouseX - s.previousMouseX;
        s.mouseDeltaY = s.mouseY - s.previousMouseY;
    }
    s.previousMouseX = s.mouseX;
    s.previousMouseY = s.mouseY;
}

template <uint8_t (InputState::*Table)[MOUSE_DEVICE_COUNT][kMouseButtonCount]>
int32_t TestButton(int32_t button, int32_t device)
{
    if (!ValidDevice(device)) return 0;
    const uint8_t* flags = (g_state.*Table)[device];
    if (button == 0 || button == -1) {
        bool any = false;
        for (int32_t b = 0; b < kMouseButtonCount; ++b) any = any || flags[b] != 0;
        return (button == -1) == any ? 1 : 0;
    }
    return ValidButton(button) && flags[button - 1] != 0 ? 1 : 0;
}

} // namespace

InputState& IO_State() { return g_state; }
PointerSlot* IO_PointerSlots() { return g_liveSlots; }
void IO_CopyPointerSlots() { std::memcpy(g_state.pointerSnapshot, g_liveSlots, sizeof g_liveSlots); }

// ---- Message handlers ----

void IO_OnKeyDown(int32_t vk, int32_t, bool repeat)
{
    const int32_t key = MappedKey(vk);
    if (!ValidKey(key)) return;
    InputState::Pending& p = g_state.pending;
    p.previousHeldKey = p.heldKey;
    p.heldKey = key;
    p.lastKey = key;
    if (!p.keyHeld[key] && !repeat) p.keyPressed[key] = 1;
    p.keyHeld[key] = 1;
}

void IO_OnKeyUp(int32_t vk, int32_t)
{
    const int32_t key = MappedKey(vk);
    if (!ValidKey(key)) return;
    InputState::Pending& p = g_state.pending;
    if (key == p.heldKey) {
        const int32_t previous = p.previousHeldKey;
        p.heldKey = ValidKey(previous) && previous != key && p.keyHeld[previous] ? previous : 0;
    }
    if (p.keyHeld[key]) {
        p.keyHeld[key] = 0;
        p.keyReleased[key] = 1;
    }
}

void IO_OnChar(uint32_t character)
{
    DebugOverlay_AddInputCharacter(character);
    InputState& s = g_state;
    uint32_t* text = s.pending.keyboardString;
    s.pending.lastChar = character;
    if (s.stringLength >= kKeyboardStringUnits - 2) {
        text[0] = text[s.stringLength - 1];
        s.stringLength = 1;
    }
    if (character == 8) {
        if (s.stringLength > 0) --s.stringLength;
    } else if (character >= 32) {
        text[s.stringLength++] = character;
    }
    text[s.stringLength] = 0;
}

void IO_OnMouseDown(int32_t button, int32_t x, int32_t y)
{
    if (!ValidButton(button)) return;
    InputState::Pending& p = g_state.pending;
    p.lastButton = button;
    p.heldButton = button;
    if (!p.mouseHeld[button - 1]) p.mousePressed[button - 1] = 1;
    p.mouseHeld[button - 1] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < kPointerSlotCount; ++i) {
        PointerSlot& slot = g_liveSlots[i];
        if (slot.state < 0) continue;
        slot = PointerSlot{kPointerWentDown, x, y, 0, 0};
        if (i < MOUSE_DEVICE_COUNT) g_state.pointerWord[i] = kPointerWordDown;
        break;
    }
}

void IO_OnMouseUp(int32_t button, int32_t x, int32_t y)
{
    if (!ValidButton(button)) return;
    InputState::Pending& p = g_state.pending;
    p.heldButton = 0;
    p.mouseHeld[button - 1] = 0;
    p.mousePressed[button - 1] = 0; // a press and release within one frame read as a release only
    p.mouseReleased[button - 1] = 1;
    if (button != 1) return;
    for (int32_t i = 0; i < kPointerSlotCount; ++i) {
        PointerSlot& slot = g_liveSlots[i];
        if (slot.state >= 0 || slot.pointerId != 0) continue;
        slot.x = x;
        slot.y = y;
        slot.state = 0;
        if (i < MOUSE_DEVICE_COUNT) g_state.pointerWord[i] = 0;
        break;
    }
}

void IO_OnWheelUp() { g_state.pending.wheelUp = 1; }
void IO_OnWheelDown() { g_state.pending.wheelDown = 1; }

void IO_OnMouseMove(int32_t x, int32_t y)
{
    g_state.pending.mouseX = x;
    g_state.pending.mouseY = y;
}

void IO_OnWheel(int32_t delta)
{
    if (delta == 0) return;
    g_state.pending.wheelDeltaX = 0;
    g_state.pending.wheelDeltaY = float(delta) / float(WHEEL_DELTA);
    if (delta > 0)
        IO_OnWheelUp();
    else
        IO_OnWheelDown();
}

// ---- Life cycle ----

void IO_Init()
{
    CloseInputFile();
    g_state = InputState{};
    for (PointerSlot& slot : g_liveSlots) slot = PointerSlot{};
    IO_Clear();
    for (int32_t key = 0; key < kKeyCount; ++key) g_state.keyMap[key] = key;
    OpenInputFile();
    VirtualKeys_Init();
}

void IO_Update()
{
    InputState& s = g_state;
    ++s.frameCounter;
    for (uint8_t* table : {s.keyPressed, s.keyReleased}) std::memset(table, 0, kKeyCount);
    std::memset(s.mousePressed, 0, sizeof s.mousePressed);
    std::memset(s.mouseReleased, 0, sizeof s.mouseReleased);
    std::memset(s.wheelUp, 0, sizeof s.wheelUp);
    std::memset(s.wheelDown, 0, sizeof s.wheelDown);

    if (g_playing) {
        if (g_inputFile != nullptr && !std::feof(g_inputFile)) ReadRecord();
        return;
    }
    LatchMessages();
    UpdateMouseDelta();
    Gamepad_PollAll(); // a played-back frame reads no device at all
    VirtualKeys_Update();
    if (InputRecorder* recorder = InputRecorder_Get()) {
        if (recorder->recording)
            InputRecord_RecordFrame();
        else if (recorder->playing)
            InputPlayback_PlayFrame();
    }
    if (g_recording && g_inputFile != nullptr) WriteRecord();
}

void IO_Shutdown()
{
    CloseInputFile();
    VirtualKeys_Free();
    IO_ReleasePressedKeys();
}

void IO_Clear()
{
    InputState& s = g_state;
    ClearKeyboardString();
    ClearKeyTablesBothHalves();
    s.lastButton[0] = s.heldButton[0] = 0;
    s.pending.lastButton = s.pending.heldButton = 0;
    for (int32_t b = 0; b < kMouseButtonCount; ++b) {
        s.mouseHeld[0][b] = s.mousePressed[0][b] = s.mouseReleased[0][b] = 0;
        s.pending.mouseHeld[b] = s.pending.mousePressed[b] = s.pending.mouseReleased[b] = 0;
    }
    s.pointerWord[0] = 0;
    s.wheelUp[0] = s.wheelDown[0] = 0;
    s.pending.wheelUp = s.pending.wheelDown = 0;
}

void IO_ClearKeys() { ClearKeyTablesBothHalves(); }

// ---- Accessors ----

bool IO_KeyDown(int32_t key) { return ValidKey(key) && g_state.keyHeld[key]; }
bool IO_KeyPressed(int32_t key) { return ValidKey(key) && g_state.keyPressed[key]; }
bool IO_KeyReleased(int32_t key) { return ValidKey(key) && g_state.keyReleased[key]; }

void IO_ClearKey(int32_t key)
{
    if (!ValidKey(key)) return;
    InputState& s = g_state;
    s.keyHeld[key] = s.keyPressed[key] = s.keyReleased[key] = 0;
    s.pending.keyHeld[key] = s.pending.keyPressed[key] = s.pending.keyReleased[key] = 0;
}

int32_t IO_GetKeyMap(int32_t key) { return ValidKey(key) ? g_state.keyMap[key] : key; }

void IO_SetKeyMap(int32_t key, int32_t code)
{
    if (ValidKey(key)) g_state.keyMap[key] = code;
}

int32_t IO_GetKey() { return g_state.heldKey; }

void IO_SetKey(int32_t key)
{
    if (ValidKey(key)) g_state.heldKey = key;
}

int32_t IO_GetLastKey() { return g_state.lastKey; }

void IO_SetLastKey(int32_t key)
{
    g_state.lastKey = g_state.pending.lastKey = key;
    g_state.pending.heldKey = 0;
}

std::string IO_GetLastChar()
{
    char text[5] = {};
    UTF8_EncodeChar(text, g_state.lastChar);
    return text;
}

// The first character of the text, in both halves.
void IO_SetLastChar(const char* text)
{
    uint32_t character = 0;
    if (text != nullptr && text[0] != '\0') character = UTF8_DecodeChar(&text);
    g_state.lastChar = g_state.pending.lastChar = character;
}

std::string IO_GetKeyboardString()
{
    std::string out;
    char unit[5];
    for (int32_t i = 0; i < kKeyboardStringUnits && g_state.keyboardString[i] != 0; ++i) {
        const int length = UTF8_EncodeChar(unit, g_state.keyboardString[i]);
        out.append(unit, size_t(length));
    }
    return out;
}

void IO_SetKeyboardString(const char* text)
{
    InputState& s = g_state;
    int32_t length = 0;
    while (text != nullptr && *text != '\0' && length < kKeyboardStringUnits - 1)
        s.keyboardString[length++] = UTF8_DecodeChar(&text);
    s.keyboardString[length] = 0;
    s.stringLength = length;
    std::memcpy(s.pending.keyboardString, s.keyboardString, sizeof s.keyboardString);
}

bool IO_MouseButtonDown(int32_t button, int32_t device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mouseHeld[device][button - 1];
}
bool IO_MouseButtonPressed(int32_t button, int32_t device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mousePressed[device][button - 1];
}
bool IO_MouseButtonReleased(int32_t button, int32_t device)
{
    return ValidButton(button) && ValidDevice(device) && g_state.mouseReleased[device][button - 1];
}
bool IO_MouseWheelUp(int32_t device) { return ValidDevice(device) && g_state.wheelUp[device]; }
bool IO_MouseWheelDown(int32_t device) { return ValidDevice(device) && g_state.wheelDown[device]; }
float IO_GetWheelDeltaX(int32_t device) { return ValidDevice(device) ? g_state.wheelDeltaX[device] : 0.0f; }
float IO_GetWheelDeltaY(int32_t device) { return ValidDevice(device) ? g_state.wheelDeltaY[device] : 0.0f; }

int32_t IO_GetMouseButton(int32_t device) { return ValidDevice(device) ? g_state.heldButton[device] : 0; }
void IO_SetMouseButton(int32_t button, int32_t device)
{
    if (ValidButton(button) && ValidDevice(device)) g_state.heldButton[device] = button;
}
int32_t IO_GetMouseLastButton(int32_t device) { return ValidDevice(device) ? g_state.lastButton[device] : 0; }
void IO_SetMouseLastButton(int32_t button, int32_t device)
{
    if (ValidButton(button) && ValidDevice(device)) g_state.lastButton[device] = button;
}

void IO_MouseClearButton(int32_t button, int32_t device)
{
    if (!ValidButton(button) || !ValidDevice(device)) return;
    InputState& s = g_state;
    const int32_t b = button - 1;
    s.mouseHeld[device][b] = s.mousePressed[device][b] = s.mouseReleased[device][b] = 0;
    if (device == 0) s.pending.mouseHeld[b] = s.pending.mousePressed[b] = s.pending.mouseReleased[b] = 0;
    s.pointerWord[device] = (s.pointerWord[device] & ~(1u << b)) | kPointerWordCleared;
}

void IO_MouseClearDevice(int32_t device)
{
    if (!ValidDevice(device)) return;
    InputState& s = g_state;
    s.lastButton[device] = s.heldButton[device] = 0;
    for (int32_t b = 0; b < kMouseButtonCount; ++b)
        s.mouseHeld[device][b] = s.mousePressed[device][b] = s.mouseReleased[device][b] = 0;
    s.pointerWord[device] = 0;
    s.wheelUp[device] = s.wheelDown[device] = 0;
    if (device != 0) return;
    InputState::Pending& p = s.pending;
    p.lastButton = p.heldButton = 0;
    for (int32_t b = 0; b < kMouseButtonCount; ++b) p.mouseHeld[b] = p.mousePressed[b] = p.mouseReleased[b] = 0;
    p.wheelUp = p.wheelDown = 0;
}

int32_t IO_GetDeviceX(int32_t device) { return ValidDevice(device) ? g_state.deviceX[device] : 0; }
int32_t IO_GetDeviceY(int32_t device) { return ValidDevice(device) ? g_state.deviceY[device] : 0; }

// UI layers are drawn unscaled over the window: their space is the window's.
void UILayerMousePosition(int32_t* x, int32_t* y)
{
    *x = IO_GetDeviceX(0);
    *y = IO_GetDeviceY(0);
}

void IO_SetMouseLocked(bool locked)
{
    if (locked != g_state.mouseLocked) g_state.lockSettleFrames = 10;
    g_state.mouseLocked = locked;
}
bool IO_GetMouseLocked() { return g_state.mouseLocked; }
int32_t IO_GetMouseDeltaX() { return g_state.mouseDeltaX; }
int32_t IO_GetMouseDeltaY() { return g_state.mouseDeltaY; }

int32_t MouseButton_TestDown(int32_t button, int32_t device)
{
    return TestButton<&InputState::mouseHeld>(button, device);
}
int32_t MouseButton_TestPressed(int32_t button, int32_t device)
{
    return TestButton<&InputState::mousePressed>(button, device);
}
int32_t MouseButton_TestReleased(int32_t button, int32_t device)
{
    return TestButton<&InputState::mouseReleased>(button, device);
}

// ---- Direct keyboard operations ----

bool IO_KeyPressedBySystem(int32_t key) { return ValidKey(key) && g_systemPressed[key]; }

void IO_PressSystemKey(int32_t key)
{
    if (key < 1 || key > 254) return;
    Window_Backend().SendKey(key, true);
    g_systemPressed[key] = true;
}

void IO_ReleaseSystemKey(int32_t key)
{
    if (key < 1 || key > 254) return;
    Window_Backend().SendKey(key, false);
    g_systemPressed[key] = false;
}

void IO_ReleasePressedKeys()
{
    for (int32_t key = 1; key <= 254; ++key)
        if (g_systemPressed[key]) IO_ReleaseSystemKey(key);
}

void IME_Show()
{
    if (g_textInputDetached) Window_Backend().SetTextInput(true);
    g_virtualKeyboardShown = true;
}

void IME_Hide()
{
    Window_Backend().SetTextInput(false);
    g_textInputDetached = true;
    g_virtualKeyboardShown = false;
}

bool IME_Status() { return g_virtualKeyboardShown; }

void IME_SetCompositionPosition(int32_t x, int32_t y)
{
    if (g_textInputDetached) Window_Backend().SetTextInputPosition(x, y);
}
