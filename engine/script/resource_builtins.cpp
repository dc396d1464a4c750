#include "script/resource_builtins.h"

#include <cstddef>
#include <vector>

#include "script/args.h"
#include "script/array.h"
#include "script/assets.h"
#include "script/builtin_result.h"
#include "script/function_registry.h"
#include "script/script_builtins.h"
#include "script/value.h"

namespace {

constexpr int32_t kAssetBit = REFTYPE_ASSET_BASE;

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (args[0].Kind() == VALUE_REF) {
        const int32_t type = RefPayload_Type(args[0].bits);
        Result_SetNumber(result, (type & kAssetBit) != 0 ? RefPayload_Index(args[0].bits) : -1);
        return;
    }
    const char* name = Arg_GetString(args, 0);
    RValue_Free(&result);
    Asset_GetRefByName(name, &result);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (args[0].Kind() == VALUE_REF) {
        const int32_t type = RefPayload_Type(args[0].bits);
        Result_SetNumber(result, (type & kAssetBit) != 0 ? type & 0xFF : -1);
        return;
    }
    int32_t kind = -1;
    Asset_FindIndexByName(Arg_GetString(args, 0), &kind);
    Result_SetNumber(result, kind);
}

void F_AssetGetIds(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t kind = Arg_GetInt32(args, 0);
    std::vector<int32_t> ids;
    Asset_ListIds(kind, ids);
    RValueArray* array = Result_NewArray(result);
    Array_Resize(array, int32_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_InitRef(&array->elements[i], REFTYPE_ASSET_BASE + kind, uint32_t(ids[i]));
}

} // namespace

// The sprite, texture and font builtins come first, then the script builtins;
// paths, timelines, objects and rooms come before the asset lookups, and the
// animation curves, sequences, effects and asset tags after them.
void Resource_RegisterBuiltins()
{
    Function_Add("script_exists", F_ScriptExists, 1, false);
    Function_Add("script_get_name", F_ScriptGetName, 1, false);
    Function_Add("script_execute", F_ScriptExecute, -1, false);
    Function_Add("script_execute_ext", F_ScriptExecuteExt, -1, false);

    Function_Add("asset_get_index", F_AssetGetIndex, 1, false);
    Function_Add("asset_get_type", F_AssetGetType, 1, false);
    Function_Add("asset_get_ids", F_AssetGetIds, 1, false);
}
