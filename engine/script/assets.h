// Assets by kind and index: lookups by name across every kind, asset names,
// the kind names, asset references and the string-list argument reader.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

enum AssetKind : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_PATH = 4,
    ASSET_SCRIPT = 5,
    ASSET_FONT = 6,
    ASSET_TIMELINE = 7,
    ASSET_SHADER = 8,
    ASSET_SEQUENCE = 9,
    ASSET_ANIMCURVE = 10,
    ASSET_PARTICLE_SYSTEM = 11,
    ASSET_TILEMAP = 12, // a reference type only: no table
    ASSET_TILESET = 13,
};

// One kind's table, registered by the area that owns the kind: the index of
// the first asset with a name (-1), an asset's name (null when absent) and
// every existing index (for particle systems: ids). A kind nobody registered
// has no assets.
struct AssetKindTable {
    int32_t (*find)(const char* name);
    const char* (*name)(int32_t index);
    void (*list)(std::vector<int32_t>& out);
};
void Asset_RegisterKind(int32_t kind, const AssetKindTable& table);
// The texture pages behind texture arguments: how many there are, and the
// page of a texture page entry given by its address.
struct AssetTexturePages {
    int32_t (*count)();
    int32_t (*pageOfEntry)(int64_t address);
};
void Asset_SetTexturePages(const AssetTexturePages& pages);

// The index of the first asset with that exact name, searching the kinds in
// a fixed order (objects first), and its kind; -1 with *kind untouched when
// nothing has the name. Scripts give their id, builtins their index.
int32_t Asset_FindIndexByName(const char* name, int32_t* kind);
// *out (raw storage) becomes an asset reference to the named asset, or -1.
void Asset_GetRefByName(const char* name, RValue* out);
// The asset's name, or null when the index is negative or names no asset of that kind.
const char* Asset_GetName(int32_t index, int32_t kind);
// "object", "sprite", ...; "unknown" for kind 12 and anything else.
const char* AssetKind_GetName(int32_t kind);
// Appends the index (the id, for scripts and particle systems) of every
// existing asset of the kind, in its table's order.
void Asset_ListIds(int32_t kind, std::vector<int32_t>& out);
// For an asset reference: writes its kind and answers its payload (the low 32
// bits are the index); -1 for anything else.
int64_t RValue_GetAssetRef(const RValue* value, int32_t* kind);

// A string argument, or the string elements of an array argument, as a new
// memory-manager list of texts (freed with MM_FREE; the texts belong to the
// values). Null, with a message on the debug console, for an empty array or
// another kind.
const char** Arg_GetStringList(const RValue* args, int32_t index, const char* builtinName, int32_t* count);
// A texture argument: a texture index, or a texture page entry's address
// read as its page; -1 for no value.
int32_t Texture_ArgToId(const RValue* value);
