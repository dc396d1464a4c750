// The layer builtins. The forced draw depth is kept here for the room draw,
// which takes it in place of each layer's own depth while it is forced.
#include "rooms/layer_builtins.h"

#include "script/args.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/value.h"

namespace {

struct ForcedDepth {
    bool forced = false;
    float depth = 0;
};

ForcedDepth& Forced()
{
    static ForcedDepth forced;
    return forced;
}

void F_LayerForceDrawDepth(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitUndefined(&result);
    if (argc != 2) {
        Code_RaiseError("layer_force_draw_depth() - takes two parameters");
        return;
    }
    Forced().forced = Arg_GetBool(args, 0);
    Forced().depth = Arg_GetFloat(args, 1);
}

} // namespace

bool Layer_ForcedDrawDepth(float* depth)
{
    if (depth != nullptr) *depth = Forced().depth;
    return Forced().forced;
}

void Layer_ResetForcedDepth() { Forced() = ForcedDepth{}; }

void Layer_AddFunctions() { Function_Add("layer_force_draw_depth", F_LayerForceDrawDepth, -1, false); }
