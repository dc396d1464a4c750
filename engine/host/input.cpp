#include "host/input.h"

KeyboardState g_Keyboard;
MouseState g_Mouse;

// No camera maps window positions into the room yet: the room position is the
// window position, as it is while no room runs.
int32_t Mouse_GetRoomX(int32_t device)
{
    return device >= 0 && device < MOUSE_DEVICE_COUNT ? g_Mouse.windowX[device] : 0;
}
int32_t Mouse_GetRoomY(int32_t device)
{
    return device >= 0 && device < MOUSE_DEVICE_COUNT ? g_Mouse.windowY[device] : 0;
}

void IO_Clear()
{
    g_Keyboard.key = 0;
    g_Keyboard.typed.clear();
    g_Mouse.button = 0;
}

// There are no input devices yet.
void IO_Init() {}
void IO_Shutdown() {}
void IO_Update() {}
void IO_KeyboardEvents() {}
void IO_MouseEvents() {}
void Joystick_DispatchEvents() {}
void PauseEvent_Update() {}
void Gamepad_PostConnectedNotices() {}
void VirtualKeys_ReleaseAll() {}
void IO_DrawVirtualKeys() {}
