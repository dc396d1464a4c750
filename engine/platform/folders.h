// Folders the system sets aside for a program's temporary and cached files.
#pragma once

#include <string>

// The temporary folder with a trailing '/': $TMPDIR, else "/tmp/".
std::string Folder_Temp();
// The game's cache folder with a trailing '/': $XDG_CACHE_HOME (else ~/.cache)
// followed by the game's name; empty when there is no home or no usable name.
std::string Folder_Cache(const char* gameName);
