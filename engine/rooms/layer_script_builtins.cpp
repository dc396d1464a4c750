// The layer builtins of a layer's begin and end scripts: storing them (with
// the script instance made once a layer has a script given by its index) and reading them back.
#include "rooms/layer_builtin_support.h"
#include "rooms/layer_scripts.h"

namespace {

using ScriptSetter = void (CLayer::*)(const RValue*);
void StoreScript(RValue& result, int32_t argc, LayerArgs args, const char* name, ScriptSetter set)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    (layer->*set)(&args[1]);
    if (Layer_HasIndexScript(layer)) Layer_EnsureScriptInstance();
}

void ReadScript(RValue& result, int32_t argc, LayerArgs args, const char* name, RValue CLayer::*field)
{
    LayerResult_Ref(result, REFTYPE_SCRIPT, -1);
    if (!LayerArgs_Count(name, argc, 1)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) return;
    RValue_Free(&result);
    RValue_CopyConstruct(&result, &(layer->*field));
}

} // namespace

void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    StoreScript(result, argc, args, "layer_script_begin", &CLayer::SetBeginScript);
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    StoreScript(result, argc, args, "layer_script_end", &CLayer::SetEndScript);
}

void F_LayerGetScriptBegin(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    ReadScript(result, argc, args, "layer_get_script_begin", &CLayer::beginScript);
}

void F_LayerGetScriptEnd(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    ReadScript(result, argc, args, "layer_get_script_end", &CLayer::endScript);
}
