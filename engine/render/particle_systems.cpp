// The particle-system asset table and the live systems by id.
#include "render/particle_systems.h"

#include <unordered_map>

std::vector<ParticleSystemAsset*> ParticleSystem_AssetTable;

namespace {

std::unordered_map<int32_t, CParticleSystem*>& LiveSystems()
{
    static std::unordered_map<int32_t, CParticleSystem*> systems;
    return systems;
}

} // namespace

void ParticleSystem_Register(CParticleSystem* system)
{
    if (system != nullptr) LiveSystems()[system->id] = system;
}

void ParticleSystem_Unregister(int32_t id) { LiveSystems().erase(id); }

CParticleSystem* ParticleSystem_Find(int32_t id)
{
    auto it = LiveSystems().find(id);
    return it != LiveSystems().end() ? it->second : nullptr;
}
