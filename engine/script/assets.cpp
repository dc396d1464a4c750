#include "script/assets.h"

#include <cstring>

#include "audio/sounds.h"
#include "graphics/fonts.h"
#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "platform/console.h"
#include "instances/instance.h"
#include "instances/paths.h"
#include "instances/timelines.h"
#include "render/particle_systems.h"
#include "render/shaders.h"
#include "rooms/backgrounds.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "script/memory.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/string.h"
#include "script/value.h"
#include "sequences/sequence_assets.h"

namespace {

// One kind's table as the lookups see it.
struct AssetTable {
    int32_t kind;
    int32_t (*find)(const char* name);
    const char* (*name)(int32_t index); // null when absent
    void (*list)(std::vector<int32_t>& out);
};

const char* ObjectName(int32_t index) { return Object_Exists(index) ? Object_GetName(index) : nullptr; }
const char* TimeLineName(int32_t index) { return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr; }
const char* SpriteName(int32_t index) { return Sprite_IsValid(index) ? Sprite_GetName(index) : nullptr; }
const char* TileSetName(int32_t index) { return Background_Exists(index) ? Background_GetName(index) : nullptr; }
const char* FontName(int32_t index) { return Font_IsValid(index) ? Font_GetName(index) : nullptr; }

const AssetTable kObjects{ASSET_OBJECT, Object_FindIndexByName, ObjectName, Object_ListIds};
const AssetTable kSprites{ASSET_SPRITE, Sprite_Find, SpriteName, Sprite_CollectIds};
const AssetTable kSounds{ASSET_SOUND, Audio_Find, Audio_SoundGetName, Audio_SoundList};
const AssetTable kRooms{ASSET_ROOM, Room_FindByName, Room_GetName, Room_ListIds};
const AssetTable kPaths{ASSET_PATH, Path_FindByName, Path_GetName, Path_ListIds};
const AssetTable kFonts{ASSET_FONT, Font_FindByName, FontName, Font_ListIds};
const AssetTable kTimeLines{ASSET_TIMELINE, TimeLine_FindByName, TimeLineName, TimeLine_ListIds};
const AssetTable kShaders{ASSET_SHADER, Shader_FindByName, Shader_GetName, Shader_ListIds};
const AssetTable kSequences{ASSET_SEQUENCE, Sequence_FindByName, Sequence_GetName, Sequence_ListIds};
const AssetTable kAnimCurves{ASSET_ANIMCURVE, AnimCurve_FindByName, AnimCurve_GetName, AnimCurve_ListIds};
const AssetTable kTileSets{ASSET_TILESET, Background_FindByName, TileSetName, Background_ListIds};

// The tables searched before the scripts and builtins, and after them.
const AssetTable* const kSearchedFirst[] = {&kObjects, &kSprites, &kSounds, &kTileSets, &kPaths, &kFonts, &kTimeLines};
const AssetTable* const kSearchedLast[] = {&kRooms, &kShaders, &kSequences, &kAnimCurves};

const AssetTable* TableOf(int32_t kind)
{
    static const AssetTable* const byKind[] = {&kObjects,    &kSprites, &kSounds,    &kRooms,   &kPaths,
                                               nullptr,      &kFonts,   &kTimeLines, &kShaders, &kSequences,
                                               &kAnimCurves, nullptr,   nullptr,     &kTileSets};
    return kind >= 0 && kind < int32_t(std::size(byKind)) ? byKind[kind] : nullptr;
}

const ParticleSystemAsset* ParticleSystemById(int32_t id)
{
    for (const ParticleSystemAsset* entry : ParticleSystem_AssetTable)
        if (entry != nullptr && entry->id == id) return entry;
    return nullptr;
}

int32_t Found(int32_t index, int32_t kindFound, int32_t* kind)
{
    if (index >= 0) *kind = kindFound;
    return index;
}

} // namespace

int32_t Asset_FindIndexByName(const char* name, int32_t* kind)
{
    if (name == nullptr) return -1;
    for (const AssetTable* table : kSearchedFirst)
        if (int32_t index = table->find(name); index >= 0) return Found(index, table->kind, kind);
    if (int32_t id = Script_FindByName(name); id >= 0) return Found(id, ASSET_SCRIPT, kind);
    if (std::strncmp(name, "@@", 2) != 0)
        if (int32_t index = Function_FindBuiltin(name); index >= 0) return Found(index, ASSET_SCRIPT, kind);
    for (const AssetTable* table : kSearchedLast)
        if (int32_t index = table->find(name); index >= 0) return Found(index, table->kind, kind);
    for (const ParticleSystemAsset* entry : ParticleSystem_AssetTable)
        if (entry != nullptr && entry->name != nullptr && std::strcmp(entry->name, name) == 0)
            return Found(entry->id, ASSET_PARTICLE_SYSTEM, kind);
    return -1;
}

void Asset_GetRefByName(const char* name, RValue* out)
{
    RValue_InitReal(out, -1);
    int32_t kind = 0;
    const int32_t index = Asset_FindIndexByName(name, &kind);
    if (index >= 0) RValue_InitRef(out, REFTYPE_ASSET_BASE + kind, uint32_t(index));
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    if (index < 0) return nullptr;
    if (kind == ASSET_SCRIPT) {
        if (index >= FUNCTION_ID_SCRIPT_BASE) return Script_Exists(index) ? Script_GetName(index) : nullptr;
        return index < g_BuiltinCount ? g_BuiltinTable[index].name : nullptr;
    }
    if (kind == ASSET_PARTICLE_SYSTEM) {
        const ParticleSystemAsset* entry = ParticleSystemById(index);
        return entry != nullptr ? entry->name : nullptr;
    }
    const AssetTable* table = TableOf(kind);
    return table != nullptr ? table->name(index) : nullptr;
}

const char* AssetKind_GetName(int32_t kind)
{
    static const char* const kNames[] = {
        "object",   "sprite",          "sound",           "room",  "path",    "script", "font", "timeline", "shader",
        "sequence", "animation curve", "particle system", nullptr, "tile set"};
    const char* name = kind >= 0 && kind < int32_t(std::size(kNames)) ? kNames[kind] : nullptr;
    return name != nullptr ? name : "unknown";
}

void Asset_ListIds(int32_t kind, std::vector<int32_t>& out)
{
    if (kind == ASSET_SCRIPT) {
        Script_ListIds(out);
    } else if (kind == ASSET_PARTICLE_SYSTEM) {
        for (const ParticleSystemAsset* entry : ParticleSystem_AssetTable)
            if (entry != nullptr) out.push_back(entry->id);
    } else if (const AssetTable* table = TableOf(kind)) {
        table->list(out);
    }
}

int64_t RValue_GetAssetRef(const RValue* value, int32_t* kind)
{
    if (value->Kind() != VALUE_REF) return -1;
    const int32_t type = RefPayload_Type(value->bits);
    if (type < REFTYPE_ASSET_BASE || type > REFTYPE_TILESET) return -1;
    *kind = type - REFTYPE_ASSET_BASE;
    return int64_t(value->bits);
}

const char** Arg_GetStringList(const RValue* args, int32_t index, const char* builtinName, int32_t* count)
{
    *count = 0;
    const RValue& arg = args[index];
    if (arg.Kind() == VALUE_STRING) {
        auto** list = static_cast<const char**>(MM_ALLOC(sizeof(const char*)));
        list[0] = arg.str != nullptr ? arg.str->Text() : "";
        *count = 1;
        return list;
    }
    if (arg.Kind() != VALUE_ARRAY) {
        g_MainConsole->Output("%s: parameter %d should be string or array of strings\n", builtinName, index + 1);
        return nullptr;
    }
    const RValueArray* array = arg.arr;
    if (array == nullptr || array->length <= 0 || array->elements == nullptr) {
        g_MainConsole->Output("%s: array parameter %d invalid\n", builtinName, index + 1);
        return nullptr;
    }
    auto** list = static_cast<const char**>(MM_ALLOC(sizeof(const char*) * size_t(array->length)));
    for (int32_t i = 0; i < array->length; ++i) {
        const RValue& element = array->elements[i];
        if (element.Kind() == VALUE_STRING) list[(*count)++] = element.str != nullptr ? element.str->Text() : "";
    }
    return list;
}

int32_t Texture_ArgToId(const RValue* value)
{
    if (value == nullptr) return -1;
    const int64_t n = Arg_GetNumberOrPtr(value, 0);
    if (n == -1 || n == 0 || uint64_t(n) < uint64_t(Texture_GetCount())) return int32_t(n);
    return reinterpret_cast<const TexturePageEntry*>(n)->texture;
}
