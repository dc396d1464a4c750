#include "host/input.h"

// There is no input state or device yet.
void IO_Clear() {}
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
