// The particle-system element builtins: they read and change an element's
// placement and tint; its system follows on its next transform build.
#include "render/particle_systems.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/room.h"
#include "script/function_registry.h"

namespace {

CLayerParticleElement* Element(LayerArgs args)
{
    return Layer_ElementOfKind<CLayerParticleElement>(Layer_GetTargetRoom(), Arg_GetInt32(args, 0),
                                                      LAYER_ELEMENT_PARTICLE);
}

void F_GetId(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count("layer_particle_get_id", argc, 2)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer != nullptr)
        Result_SetNumber(result, Layer_ElementIdByName(layer, Arg_GetString(args, 1), LAYER_ELEMENT_PARTICLE));
}

void F_GetInstance(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    if (!LayerArgs_Count("layer_particle_get_instance", argc, 1)) return;
    if (CLayerParticleElement* e = Element(args)) LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, e->system);
}

// The asset the element's live system was made from.
void F_GetSystem(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)
{
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, -1);
    if (!LayerArgs_Count("layer_particle_get_system", argc, 1)) return;
    CLayerParticleElement* e = Element(args);
    if (e == nullptr || e->system == -1) return;
    if (const CParticleSystem* system = ParticleSystem_Find(e->system))
        LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, system->assetIndex);
}

template <typename Read>
void Get(RValue& result, int32_t argc, LayerArgs args, const char* name, double fallback, Read read)
{
    Result_SetNumber(result, fallback);
    if (!LayerArgs_Count(name, argc, 1)) return;
    if (CLayerParticleElement* e = Element(args)) Result_SetNumber(result, read(*e));
}

template <typename Write> void Set(RValue& result, int32_t argc, LayerArgs args, const char* name, Write write)
{
    Result_SetNumber(result, -1);
    if (!LayerArgs_Count(name, argc, 2)) return;
    if (CLayerParticleElement* e = Element(args)) write(*e, args);
}

#define PART_GET(fn, label, fallback, expr)                                                                            \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Get(result, argc, args, label, fallback, [](const CLayerParticleElement& e) { return double(expr); });         \
    }
#define PART_SET(fn, label, stmt)                                                                                      \
    void fn(RValue& result, CInstance*, CInstance*, int32_t argc, LayerArgs args)                                      \
    {                                                                                                                  \
        Set(result, argc, args, label, [](CLayerParticleElement& e, LayerArgs a) { stmt; });                           \
    }

PART_GET(F_GetAlpha, "layer_particle_get_alpha", 0, e.alpha)
PART_GET(F_GetAngle, "layer_particle_get_angle", 0, e.angle)
PART_GET(F_GetBlend, "layer_particle_get_blend", 0, e.blend)
PART_GET(F_GetX, "layer_particle_get_x", 0, e.x)
PART_GET(F_GetY, "layer_particle_get_y", 0, e.y)
PART_GET(F_GetXscale, "layer_particle_get_xscale", 1, e.xscale)
PART_GET(F_GetYscale, "layer_particle_get_yscale", 1, e.yscale)
PART_SET(F_Alpha, "layer_particle_alpha", e.alpha = Arg_GetFloat(a, 1))
PART_SET(F_Angle, "layer_particle_angle", e.angle = Arg_GetFloat(a, 1))
PART_SET(F_Blend, "layer_particle_blend", e.blend = uint32_t(Arg_GetInt32(a, 1)))
PART_SET(F_X, "layer_particle_x", e.x = Arg_GetFloat(a, 1))
PART_SET(F_Y, "layer_particle_y", e.y = Arg_GetFloat(a, 1))
PART_SET(F_Xscale, "layer_particle_xscale", e.xscale = Arg_GetFloat(a, 1))
PART_SET(F_Yscale, "layer_particle_yscale", e.yscale = Arg_GetFloat(a, 1))

} // namespace

void LayerParticles_AddFunctions()
{
    Function_Add("layer_particle_get_id", F_GetId, 2, false);
    Function_Add("layer_particle_get_instance", F_GetInstance, 1, false);
    Function_Add("layer_particle_get_system", F_GetSystem, 1, false);
    Function_Add("layer_particle_get_alpha", F_GetAlpha, 1, false);
    Function_Add("layer_particle_get_angle", F_GetAngle, 1, false);
    Function_Add("layer_particle_get_blend", F_GetBlend, 1, false);
    Function_Add("layer_particle_get_x", F_GetX, 1, false);
    Function_Add("layer_particle_get_y", F_GetY, 1, false);
    Function_Add("layer_particle_get_xscale", F_GetXscale, 1, false);
    Function_Add("layer_particle_get_yscale", F_GetYscale, 1, false);
    Function_Add("layer_particle_alpha", F_Alpha, 2, false);
    Function_Add("layer_particle_angle", F_Angle, 2, false);
    Function_Add("layer_particle_blend", F_Blend, 2, false);
    Function_Add("layer_particle_x", F_X, 2, false);
    Function_Add("layer_particle_y", F_Y, 2, false);
    Function_Add("layer_particle_xscale", F_Xscale, 2, false);
    Function_Add("layer_particle_yscale", F_Yscale, 2, false);
}
