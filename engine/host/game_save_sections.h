// The sections of a saved game that the host owns or gathers: the game
// header, the global variables, the cameras, the live rooms and the virtual keys.
#pragma once

// Hands the sections, in file order, to the save format.
void GameSave_InstallSections();
