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

// A live particle system as the layers see it: the asset it was made from and
// the layer element that places it.
struct CParticleSystem {
    int32_t id = -1;
    int32_t assetIndex = -1;
    int32_t elementId = -1;
    bool automaticDraw = true;
};
// Enters a system under its id (the caller keeps ownership); a later system
// with the same id replaces it.
void ParticleSystem_Register(CParticleSystem* system);
void ParticleSystem_Unregister(int32_t id);
// The live system of that id, or null.
CParticleSystem* ParticleSystem_Find(int32_t id);

// Makes a live system from an asset for a layer element: it takes the requested
// id, or the smallest free id for -1, and is registered under it. The new id, or
// -1 when the asset slot is empty or out of range. The table owns the system.
int32_t ParticleSystem_Instantiate(int32_t assetIndex, int32_t layerId, int32_t elementId, int32_t requestedId);
// Ends every system made by ParticleSystem_Instantiate.
void ParticleSystem_FreeInstantiated();
