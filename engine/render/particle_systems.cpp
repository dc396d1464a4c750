#include "render/particle_systems.h"

std::vector<ParticleSystemAsset*> ParticleSystem_AssetTable;
