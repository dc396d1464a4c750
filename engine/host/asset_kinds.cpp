#include "host/asset_kinds.h"

#include <cstring>
#include <vector>

#include "audio/audio_engine.h"
#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "instances/paths.h"
#include "instances/timelines.h"
#include "render/shaders.h"
#include "rooms/particles.h"
#include "rooms/backgrounds.h"
#include "rooms/room.h"
#include "script/assets.h"
#include "sequences/sequence_assets.h"

namespace {

const char* TimeLineAssetName(int32_t index) { return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr; }
const char* SpriteAssetName(int32_t index) { return Sprite_IsValid(index) ? Sprite_GetName(index) : nullptr; }
const char* TileSetAssetName(int32_t index) { return Background_Exists(index) ? Background_GetName(index) : nullptr; }
const char* FontAssetName(int32_t index) { return Font_IsValid(index) ? Font_GetName(index) : nullptr; }

// Particle system assets go by their slot.
int32_t ParticleSystemAssetFind(const char* name)
{
    for (const CParticleSystemAsset* entry : g_ParticleSystemAssets)
        if (entry != nullptr && entry->name != nullptr && std::strcmp(entry->name, name) == 0) return entry->index;
    return -1;
}
const char* ParticleSystemAssetName(int32_t index)
{
    const CParticleSystemAsset* entry = ParticleSystemAsset_Data(index);
    return entry != nullptr ? entry->name : nullptr;
}
void ParticleSystemAssetIds(std::vector<int32_t>& out)
{
    for (const CParticleSystemAsset* entry : g_ParticleSystemAssets)
        if (entry != nullptr) out.push_back(entry->index);
}

int32_t TexturePageOfEntry(int64_t address)
{
    const TexturePageEntry* page = Texture_HandedOutEntry(address);
    return page != nullptr ? page->texture : -1;
}

// The library's sounds; a sound without a name is none.
const char* SoundAssetName(int32_t index)
{
    const char* name = Audio_SoundGetName(index);
    return std::strcmp(name, "<undefined>") == 0 ? nullptr : name;
}
void SoundAssetIds(std::vector<int32_t>& out)
{
    std::vector<int32_t> ids;
    Audio_SoundList(ids);
    out.insert(out.end(), ids.begin(), ids.end());
}

} // namespace

void Host_RegisterAssetKinds()
{
    Asset_RegisterKind(ASSET_SPRITE, {Sprite_Find, SpriteAssetName, Sprite_CollectIds});
    Asset_RegisterKind(ASSET_SOUND, {Audio_Find, SoundAssetName, SoundAssetIds});
    Asset_RegisterKind(ASSET_ROOM, {Room_FindByName, Room_GetName, Room_ListIds});
    Asset_RegisterKind(ASSET_PATH, {Path_FindByName, Path_GetName, Path_ListIds});
    Asset_RegisterKind(ASSET_FONT, {Font_FindByName, FontAssetName, Font_ListIds});
    Asset_RegisterKind(ASSET_TIMELINE, {TimeLine_FindByName, TimeLineAssetName, TimeLine_ListIds});
    Asset_RegisterKind(ASSET_SHADER, {Shader_FindByName, Shader_GetName, Shader_ListIds});
    Asset_RegisterKind(ASSET_SEQUENCE, {Sequence_FindIndexByName, Sequence_GetName, Sequence_CollectIndices});
    Asset_RegisterKind(ASSET_ANIMCURVE, {AnimCurve_FindByName, AnimCurve_GetName, AnimCurve_ListIds});
    Asset_RegisterKind(ASSET_PARTICLE_SYSTEM,
                       {ParticleSystemAssetFind, ParticleSystemAssetName, ParticleSystemAssetIds});
    Asset_RegisterKind(ASSET_TILESET, {Background_FindByName, TileSetAssetName, Background_ListIds});
    Asset_SetTexturePages({Texture_GetCount, TexturePageOfEntry});
}
