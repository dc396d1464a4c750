// The sound assets by index and name.
#pragma once

#include <cstdint>
#include <vector>

#include "script/named_assets.h"

extern NamedAssets g_SoundAssets;

// The sound's index, or -1 when no sound has that exact name.
int32_t Audio_Find(const char* name);
bool Audio_SoundExists(int32_t index);
// The sound's name, or null when no sound has that index.
const char* Audio_SoundGetName(int32_t index);
// Appends the index of every existing sound.
void Audio_SoundList(std::vector<int32_t>& out);
