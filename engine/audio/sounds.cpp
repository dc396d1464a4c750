#include "audio/sounds.h"

NamedAssets g_SoundAssets;

int32_t Audio_Find(const char* name) { return g_SoundAssets.Find(name); }
bool Audio_SoundExists(int32_t index) { return g_SoundAssets.Exists(index); }
const char* Audio_SoundGetName(int32_t index) { return g_SoundAssets.GetName(index); }
void Audio_SoundList(std::vector<int32_t>& out) { g_SoundAssets.ListIds(out); }
