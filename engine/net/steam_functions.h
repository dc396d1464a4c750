// The Steam functions the game's code calls, as the built-in module that stands
// in for the Steamworks extension's library: the game data declares the package
// with the library "Steamworks.so", and its functions bind to these exports in
// the builtin shape.
#pragma once

// The library file name the module registers under.
inline constexpr const char kSteamworksLibrary[] = "Steamworks.so";

// Registers the module (steam_initialised, steam_current_game_language); again is harmless.
void Steam_RegisterModule();
