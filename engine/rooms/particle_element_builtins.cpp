// The particle-system element builtins: they read and change an element's
// placement and tint; its system follows on its next transform build.
#include "rooms/layer_builtin_support.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "script/function_registry.h"

namespace {

CLayerParticleElement* ParticleElement(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerParticleElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0),
                                                      LAYER_ELEMENT_PARTICLE);
}

void F_ParticleGetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_particle_get_id", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetNumber(result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), LAYER_ELEMENT_PARTICLE));
}

void F_ParticleGetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    if (!LayerArgs_Count("layer_particle_get_instance", argc, 1)) return;
    if (CLayerParticleElement* e = ParticleElement(args))
        LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, e->system);
}

// The asset the element's live system was made from.
void F_ParticleGetSystem(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, -1);
    if (!LayerArgs_Count("layer_particle_get_system", argc, 1)) return;
    CLayerParticleElement* e = ParticleElement(args);
    if (e == nullptr || e->system == -1) return;
    if (const CParticleSystem* system = ParticleSystem_Find(e->system))
        LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, system->asset);
}

template <typename Read>
void ParticleGet(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (CLayerParticleElement* e = ParticleElement(args)) Result_SetNumber(result, read(*e));
}

template <typename Write> void ParticleSet(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    if (CLayerParticleElement* e = ParticleElement(args)) write(*e, args);
}

#define PART_GET(fn, label, fallback, expr)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        ParticleGet(result, argc, args, label, fallback, [](const CLayerParticleElement& e) { return double(expr); }); \
    }
#define PART_SET(fn, label, stmt)                                                                                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        ParticleSet(result, argc, args, label, [](CLayerParticleElement& e, LayerArgs a) { stmt; });                   \
    }

PART_GET(F_ParticleGetAlpha, "layer_particle_get_alpha", 0, e.alpha)
PART_GET(F_ParticleGetAngle, "layer_particle_get_angle", 0, e.angle)
PART_GET(F_ParticleGetBlend, "layer_particle_get_blend", 0, e.blend)
PART_GET(F_ParticleGetX, "layer_particle_get_x", 0, e.x)
PART_GET(F_ParticleGetY, "layer_particle_get_y", 0, e.y)
PART_GET(F_ParticleGetXscale, "layer_particle_get_xscale", 1, e.xscale)
PART_GET(F_ParticleGetYscale, "layer_particle_get_yscale", 1, e.yscale)
PART_SET(F_ParticleAlpha, "layer_particle_alpha", e.alpha = Arg_GetFloat(a, 1))
PART_SET(F_ParticleAngle, "layer_particle_angle", e.angle = Arg_GetFloat(a, 1))
PART_SET(F_ParticleBlend, "layer_particle_blend", e.blend = uint32_t(Arg_GetInt32(a, 1)))
PART_SET(F_ParticleX, "layer_particle_x", e.x = Arg_GetFloat(a, 1))
PART_SET(F_ParticleY, "layer_particle_y", e.y = Arg_GetFloat(a, 1))
PART_SET(F_ParticleXscale, "layer_particle_xscale", e.xscale = Arg_GetFloat(a, 1))
PART_SET(F_ParticleYscale, "layer_particle_yscale", e.yscale = Arg_GetFloat(a, 1))

} // namespace

void LayerParticles_AddFunctions()
{
    LayerTable_Add("layer_particle_get_id", F_ParticleGetId, 2);
    LayerTable_Add("layer_particle_get_instance", F_ParticleGetInstance, 1);
    LayerTable_Add("layer_particle_get_system", F_ParticleGetSystem, 1);
    LayerTable_Add("layer_particle_get_alpha", F_ParticleGetAlpha, 1);
    LayerTable_Add("layer_particle_get_angle", F_ParticleGetAngle, 1);
    LayerTable_Add("layer_particle_get_blend", F_ParticleGetBlend, 1);
    LayerTable_Add("layer_particle_get_x", F_ParticleGetX, 1);
    LayerTable_Add("layer_particle_get_y", F_ParticleGetY, 1);
    LayerTable_Add("layer_particle_get_xscale", F_ParticleGetXscale, 1);
    LayerTable_Add("layer_particle_get_yscale", F_ParticleGetYscale, 1);
    LayerTable_Add("layer_particle_alpha", F_ParticleAlpha, 2);
    LayerTable_Add("layer_particle_angle", F_ParticleAngle, 2);
    LayerTable_Add("layer_particle_blend", F_ParticleBlend, 2);
    LayerTable_Add("layer_particle_x", F_ParticleX, 2);
    LayerTable_Add("layer_particle_y", F_ParticleY, 2);
    LayerTable_Add("layer_particle_xscale", F_ParticleXscale, 2);
    LayerTable_Add("layer_particle_yscale", F_ParticleYscale, 2);
}
