#include "script/assets.h"

#include <cstring>

#include "platform/console.h"
#include "script/args.h"
#include "script/array.h"
#include "script/function_registry.h"
#include "script/instance_services.h"
#include "script/memory.h"
#include "script/object_table.h"
#include "script/script.h"
#include "script/string.h"
#include "script/value.h"

namespace {

int32_t NoAssetFound(const char*) { return -1; }
const char* NoAssetName(int32_t) { return nullptr; }
void NoAssetIds(std::vector<int32_t>&) {}
const char* ObjectName(int32_t index)
{
    return g_InstanceServices.objectExists(index) ? g_InstanceServices.objectName(index) : nullptr;
}

// The tables by kind; objects are the runtime's own object table.
AssetKindTable g_assetKinds[ASSET_TILESET + 1] = {
    {Object_FindIndexByName, ObjectName, Object_ListIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds}, // scripts: searched apart
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds},
    {NoAssetFound, NoAssetName, NoAssetIds}, // tile maps: no table
    {NoAssetFound, NoAssetName, NoAssetIds},
};

int32_t NoTexturePages() { return 0; }
int32_t NoPageOfEntry(int64_t) { return -1; }
AssetTexturePages g_texturePages{NoTexturePages, NoPageOfEntry};

// The kinds searched before the scripts and builtins, and after them.
constexpr int32_t kSearchedFirst[] = {ASSET_OBJECT, ASSET_SPRITE, ASSET_SOUND,   ASSET_TILESET,
                                      ASSET_PATH,   ASSET_FONT,   ASSET_TIMELINE};
constexpr int32_t kSearchedLast[] = {ASSET_ROOM, ASSET_SHADER, ASSET_SEQUENCE, ASSET_ANIMCURVE, ASSET_PARTICLE_SYSTEM};

const AssetKindTable* TableOf(int32_t kind)
{
    return kind >= 0 && kind <= ASSET_TILESET && kind != ASSET_SCRIPT && kind != ASSET_TILEMAP ? &g_assetKinds[kind]
                                                                                               : nullptr;
}

int32_t Found(int32_t index, int32_t kindFound, int32_t* kind)
{
    if (index >= 0) *kind = kindFound;
    return index;
}

} // namespace

void Asset_RegisterKind(int32_t kind, const AssetKindTable& table)
{
    if (TableOf(kind)) g_assetKinds[kind] = table;
}

void Asset_SetTexturePages(const AssetTexturePages& pages) { g_texturePages = pages; }

int32_t Asset_FindIndexByName(const char* name, int32_t* kind)
{
    if (name == nullptr) return -1;
    for (int32_t searched : kSearchedFirst)
        if (int32_t index = g_assetKinds[searched].find(name); index >= 0) return Found(index, searched, kind);
    if (int32_t id = Script_FindByName(name); id >= 0) return Found(id, ASSET_SCRIPT, kind);
    if (std::strncmp(name, "@@", 2) != 0)
        if (int32_t index = Function_FindBuiltin(name); index >= 0) return Found(index, ASSET_SCRIPT, kind);
    for (int32_t searched : kSearchedLast)
        if (int32_t index = g_assetKinds[searched].find(name); index >= 0) return Found(index, searched, kind);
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
    const AssetKindTable* table = TableOf(kind);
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
    } else if (const AssetKindTable* table = TableOf(kind)) {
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
    if (n == -1 || n == 0 || uint64_t(n) < uint64_t(g_texturePages.count())) return int32_t(n);
    return g_texturePages.pageOfEntry(n);
}
