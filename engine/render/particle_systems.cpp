// The particle-system asset table and the live systems by id.
#include "render/particle_systems.h"

#include <map>
#include <memory>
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

namespace {

std::map<int32_t, std::unique_ptr<CParticleSystem>>& Instantiated()
{
    static std::map<int32_t, std::unique_ptr<CParticleSystem>> systems;
    return systems;
}

} // namespace

int32_t ParticleSystem_Instantiate(int32_t assetIndex, int32_t, int32_t elementId, int32_t requestedId)
{
    if (assetIndex < 0 || size_t(assetIndex) >= ParticleSystem_AssetTable.size() ||
        ParticleSystem_AssetTable[size_t(assetIndex)] == nullptr)
        return -1;
    int32_t id = requestedId;
    if (id < 0)
        for (id = 0; ParticleSystem_Find(id) != nullptr;) ++id;
    auto system = std::make_unique<CParticleSystem>();
    system->id = id;
    system->assetIndex = assetIndex;
    system->elementId = elementId;
    ParticleSystem_Register(system.get());
    Instantiated()[id] = std::move(system);
    return id;
}

void ParticleSystem_FreeInstantiated()
{
    for (auto& [id, system] : Instantiated())
        if (ParticleSystem_Find(id) == system.get()) ParticleSystem_Unregister(id);
    Instantiated().clear();
}
