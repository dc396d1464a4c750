// What the operating system, the machine and the display tell the game, and
// the pause notice. The raw machine identifier stays inside the engine:
// scripts only ever see OS_GetScriptMachineId, a hash salted by the game.
#pragma once

#include <cstdint>
#include <string>

// The platform code scripts see as `os_type`.
int32_t OS_GetType();
// The kernel release as major * 65536 + minor; -1 when unreadable.
double OS_GetVersion();
// The user's language (ISO 639) and country (ISO 3166), at most 15 bytes each.
std::string OS_GetLanguage();
std::string OS_GetRegion();
// The machine's identifier, or "NOT SUPPORTED"; for engine use only.
std::string OS_GetMachineId();
// The identifier as scripts see it: SHA-1 of it salted with this game's
// identity (40 hexadecimal digits), or "NOT SUPPORTED".
std::string OS_GetScriptMachineId();
// The screen's logical DPI; 96 when the display cannot tell.
double OS_GetDpiX();
double OS_GetDpiY();
// A new map with the adapter facts; answers its slot.
int32_t OS_FillSystemInfoMap();
// The `os_get_info` map: the adapter facts, then "udid" and "is64bit".
int32_t OS_GetInfoMap();
// True when an interface other than loopback is up.
bool OS_IsNetworkConnected();

// The window lost the focus: the next frame is a paused one.
void PauseEvent_Raise();
// Once per frame: a raised notice becomes exactly one paused frame.
void PauseEvent_Update();
bool PauseEvent_IsPaused();
// Start-up: neither raised nor paused.
void PauseEvent_Reset();

// The hooks other platforms fill; empty here.
void PlatformHook_PowerSave(bool enable);
void PlatformHook_Orientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
