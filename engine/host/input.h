// Keyboard, mouse and pointer state in two halves: the window's message
// handlers write only the pending half, and IO_Update latches it into the
// current half once per frame. Every builtin, builtin variable and input event
// reads the current half only, so one frame sees one snapshot.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t MOUSE_DEVICE_COUNT = 10;
inline constexpr int32_t kMouseButtonCount = 5;
inline constexpr int32_t kKeyCount = 256;
inline constexpr int32_t kKeyboardStringUnits = 1025; // 1,024 characters and the NUL
inline constexpr int32_t kPointerSlotCount = 128;
inline constexpr int32_t kPointerWentDown = int32_t(0x80000003);
inline constexpr int32_t kPointerMoved = int32_t(0x80000002);
inline constexpr uint32_t kPointerWordDown = 1u;
inline constexpr uint32_t kPointerWordCleared = 1u << 29;
// One frame of the "-record" / "-playback" file.
inline constexpr size_t kInputRecordSize = 5138;

struct PointerSlot {
    int32_t state = 0; // negative while in use
    int32_t x = 0;
    int32_t y = 0;
    int32_t extra = 0;
    int32_t pointerId = 0; // 0: the mouse; -1 once the pointer went up
};
static_assert(sizeof(PointerSlot) == 20, "pointer slots are 20-byte records");

struct InputState {
    // ---- Current half (read during the frame) ----
    int32_t lastKey = 0;
    int32_t heldKey = 0;
    uint32_t lastChar = 0;
    int32_t stringLength = 0; // shared by both halves
    uint32_t keyboardString[kKeyboardStringUnits] = {};
    int32_t lastButton[MOUSE_DEVICE_COUNT] = {};
    int32_t heldButton[MOUSE_DEVICE_COUNT] = {};
    uint8_t keyHeld[kKeyCount] = {};
    uint8_t keyReleased[kKeyCount] = {};
    uint8_t keyPressed[kKeyCount] = {};
    uint8_t mouseHeld[MOUSE_DEVICE_COUNT][kMouseButtonCount] = {};
    uint8_t mouseReleased[MOUSE_DEVICE_COUNT][kMouseButtonCount] = {};
    uint8_t mousePressed[MOUSE_DEVICE_COUNT][kMouseButtonCount] = {};
    uint8_t wheelUp[MOUSE_DEVICE_COUNT] = {};
    uint8_t wheelDown[MOUSE_DEVICE_COUNT] = {};
    float wheelDeltaX[MOUSE_DEVICE_COUNT] = {};
    float wheelDeltaY[MOUSE_DEVICE_COUNT] = {};
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    int32_t deviceX[MOUSE_DEVICE_COUNT] = {};
    int32_t deviceY[MOUSE_DEVICE_COUNT] = {};
    uint8_t anyKeyHeld = 0;
    uint8_t anyKeyPressed = 0;
    uint8_t anyKeyReleased = 0;
    int32_t keyMap[kKeyCount] = {};
    bool mouseLocked = false;
    int32_t lockSettleFrames = 0;
    int32_t mouseDeltaX = 0;
    int32_t mouseDeltaY = 0;
    int32_t previousMouseX = 0;
    int32_t previousMouseY = 0;
    int32_t frameCounter = 0;
    PointerSlot pointerSnapshot[kPointerSlotCount] = {}; // the window's table, copied before each frame

    // ---- Pending half (written by the message handlers) ----
    struct Pending {
        int32_t lastKey = 0;
        int32_t heldKey = 0;
        int32_t previousHeldKey = 0;
        uint32_t lastChar = 0;
        uint32_t keyboardString[kKeyboardStringUnits] = {};
        uint8_t keyHeld[kKeyCount] = {};
        uint8_t keyReleased[kKeyCount] = {};
        uint8_t keyPressed[kKeyCount] = {};
        int32_t lastButton = 0; // device 0 only
        int32_t heldButton = 0;
        uint8_t mouseHeld[kMouseButtonCount] = {};
        uint8_t mouseReleased[kMouseButtonCount] = {};
        uint8_t mousePressed[kMouseButtonCount] = {};
        uint8_t wheelUp = 0;
        uint8_t wheelDown = 0;
        float wheelDeltaX = 0;
        float wheelDeltaY = 0;
        int32_t mouseX = 0; // the last mouse-move message
        int32_t mouseY = 0;
    } pending;
    uint32_t pointerWord[MOUSE_DEVICE_COUNT] = {};
    uint32_t previousPointerWord[MOUSE_DEVICE_COUNT] = {};
    bool latchedOnce = false;
};

// The engine's one input state (the input recorder reads and writes it too).
InputState& IO_State();
// The window procedure's live pointer-slot table.
PointerSlot* IO_PointerSlots();
// Copies the live pointer table into the state (the main loop, before each frame).
void IO_CopyPointerSlots();

// ---- Message handlers (main thread) ----
void IO_OnKeyDown(int32_t vk, int32_t modifiers, bool repeat);
void IO_OnKeyUp(int32_t vk, int32_t modifiers);
void IO_OnChar(uint32_t character);
void IO_OnMouseDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
// A mouse-move message: the pending mouse position.
void IO_OnMouseMove(int32_t x, int32_t y);
// A wheel message with a non-zero delta (in 1/120 notches).
void IO_OnWheel(int32_t delta);

// ---- Life cycle ----
void IO_Init();
// Latches the pending input half into the current one (once per frame).
void IO_Update();
void IO_Shutdown();
void IO_Clear();
void IO_ClearKeys();

// ---- Accessors (current half unless stated) ----
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
void IO_ClearKey(int32_t key);
int32_t IO_GetKeyMap(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t code);
int32_t IO_GetKey();
void IO_SetKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
std::string IO_GetLastChar();
void IO_SetLastChar(const char* text);
std::string IO_GetKeyboardString();
void IO_SetKeyboardString(const char* text);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_MouseWheelUp(int32_t device);
bool IO_MouseWheelDown(int32_t device);
float IO_GetWheelDeltaX(int32_t device);
float IO_GetWheelDeltaY(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
void IO_MouseClearButton(int32_t button, int32_t device);
void IO_MouseClearDevice(int32_t device);
// A pointer device's window position (0 outside 0-9).
int32_t IO_GetDeviceX(int32_t device);
int32_t IO_GetDeviceY(int32_t device);
// The mouse lock and the delta it gives.
void IO_SetMouseLocked(bool locked);
bool IO_GetMouseLocked();
int32_t IO_GetMouseDeltaX();
int32_t IO_GetMouseDeltaY();

// The button tests shared by the mouse builtins: button -1 any of 1-5, 0 none
// of 1-5, 1-5 that button, anything else 0.
int32_t MouseButton_TestDown(int32_t button, int32_t device);
int32_t MouseButton_TestPressed(int32_t button, int32_t device);
int32_t MouseButton_TestReleased(int32_t button, int32_t device);

// ---- Direct keyboard operations of the builtins ----
// Keys 1-254 pressed by keyboard_key_press and not yet released.
bool IO_KeyPressedBySystem(int32_t key);
void IO_PressSystemKey(int32_t key);
void IO_ReleaseSystemKey(int32_t key);
// Sends a key-up for every key still pressed that way (input shut-down).
void IO_ReleasePressedKeys();
// The on-screen keyboard: the system text input of the main window.
void IME_Show();
void IME_Hide();
bool IME_Status();
void IME_SetCompositionPosition(int32_t x, int32_t y);

// The window mouse position mapped into UI-layer space.
void UILayerMousePosition(int32_t* x, int32_t* y);
// A pointer device's room position (0 for devices past 9).
int32_t Mouse_GetRoomX(int32_t device);
int32_t Mouse_GetRoomY(int32_t device);

void IO_KeyboardEvents();
void IO_MouseEvents();
void Joystick_DispatchEvents();
