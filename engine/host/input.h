// Keyboard and mouse state.
#pragma once

#include <cstdint>
#include <string>

struct KeyboardState {
    int32_t key = 0; // the key held now
    int32_t lastKey = 0;
    uint8_t lastChar = 0; // the last character typed
    std::string typed;    // the typed-text buffer
};
extern KeyboardState g_Keyboard;

inline constexpr int32_t MOUSE_DEVICE_COUNT = 10;
struct MouseState {
    int32_t button = 0; // device 0's button held now
    int32_t lastButton = 0;
    int32_t windowX[MOUSE_DEVICE_COUNT] = {};
    int32_t windowY[MOUSE_DEVICE_COUNT] = {};
};
extern MouseState g_Mouse;

// A pointer device's room position (0 for devices past 9).
int32_t Mouse_GetRoomX(int32_t device);
int32_t Mouse_GetRoomY(int32_t device);

// Clears the keyboard and mouse state (after modal dialogs and error reports).
void IO_Clear();
void IO_Init();
void IO_Shutdown();
// Latches the pending input half into the current one (once per frame).
void IO_Update();
void IO_KeyboardEvents();
void IO_MouseEvents();
void Joystick_DispatchEvents();
// Raises the registered pause event when the system asks for a pause.
void PauseEvent_Update();
void Gamepad_PostConnectedNotices();
void VirtualKeys_ReleaseAll();
void IO_DrawVirtualKeys();
