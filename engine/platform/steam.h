// The Steam client as the game asks it. There is no Steam client for this
// build: the stand-in answers as a machine where Steam is not running, unless
// a test turns the switch to play one where it runs.
// Invariant: the language is only answered while Steam counts as running.
#pragma once

#include <string>

// True while the Steam API counts as initialised for the game.
bool Steam_Initialised();
// The language Steam is set to for the game ("english", "german", ...); empty
// while Steam is not running.
std::string Steam_CurrentGameLanguage();

// The switch: a running Steam with that game language, or (false) none.
void Steam_SetRunning(bool running, const std::string& gameLanguage = "english");
