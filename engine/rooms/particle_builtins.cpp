// The particle builtins: systems made on a layer.
#include "rooms/particle_builtins.h"

#include "rooms/layer_builtin_support.h"
#include "rooms/particles.h"
#include "script/string.h"

namespace {

bool PtAssetValid(int32_t index) { return ParticleSystemAsset_Data(index) != nullptr; }

// part_system_create_layer(layer, [persistent], [asset])
void F_PartSystemCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const char* name = "part_system_create_layer";
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    if (argc < 1) {
        Code_RaiseError("%s() - wrong number of arguments", name);
        return;
    }
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        if (args[0].Kind() == VALUE_STRING)
            Code_RaiseError("%s invalid argument %d layer name (%s) does not exist", name, 1,
                            RValue_StringText(&args[0]));
        else
            Code_RaiseError("%s invalid argument %d layer ID (%d) does not exist", name, 1, Arg_GetInt32(args, 0));
        return;
    }
    const bool persistent = argc >= 2 && Arg_GetBool(args, 1);
    int32_t id = -1;
    if (argc >= 3) {
        const int32_t asset = Arg_GetRefChecked(args, 2, REFTYPE_PARTICLE_SYSTEM_RESOURCE, PtAssetValid, true, true);
        if (!PtAssetValid(asset)) {
            Code_RaiseError("%s particle system resource %d does not exist", name, asset);
            return;
        }
        id = CParticleSystemAsset::Instantiate(ParticleSystemAsset_Data(asset), layer->id, persistent, nullptr, -1);
    } else {
        id = ParticleSystem_CreateOnLayer(layer->id, persistent, -1);
    }
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, id);
}

} // namespace

void Particle_AddFunctions() { Function_Add("part_system_create_layer", F_PartSystemCreateLayer, -1, true); }
