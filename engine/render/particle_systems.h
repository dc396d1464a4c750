// The particle-system assets of the game data, looked up by name and id.
#pragma once

#include <cstdint>
#include <vector>

struct ParticleSystemAsset {
    const char* name;
    int32_t id;
};
// Null for a free slot.
extern std::vector<ParticleSystemAsset*> ParticleSystem_AssetTable;
