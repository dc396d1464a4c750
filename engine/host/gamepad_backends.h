// The two gamepad sources behind the slots: standard pads on slots 0-3 and raw
// devices on slots 4-11, read through the platform's gamepad backend.
//
// The eight raw-device records are made once and handed out from a stack of free
// ones, so a device plugged in after another was removed takes the slot freed last.
// A raw pad with a mapping reports the mapped layout (28 standard buttons and 4 stick
// axes first, then its unused raw buttons and axes); standard pads never use mappings.
// Everything runs on the main thread.
#pragma once

#include <cstdint>

// Chooses the platform backend for this run: headless, or the desktop one when there is one.
void Gamepad_ChooseBackend(bool headless);

// Loads the standard-pad service, then runs DirectInput_Init.
void XInput_Load();
// Whether the standard-pad service was loaded.
bool XInput_IsLoaded();
// Starts the raw-device service and creates the slots; the number of devices kept, or -1.
int32_t DirectInput_Init();
// Creates the eight raw-device records and fills the free stack (once).
void DirectInput_CreateSlotObjects();
// Slots 0-3 plus rawSlots raw-device slots.
void Gamepad_CreateSlots(int32_t rawSlots);
// Once per frame.
void Gamepad_PollAll();
void XInput_Rescan();
void DirectInput_Rescan();
// A device-change message: both rescans (the raw one unless raw devices are off).
void Gamepad_OnDeviceChange();
// Deletes every slot's device and releases the raw devices.
void Gamepad_Shutdown();

// Whether the main window is the active one (standard pads are read only then); null restores the window's own test.
void Gamepad_SetActiveWindowTest(bool (*isActive)());
