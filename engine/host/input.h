// Keyboard and mouse state.
#pragma once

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
