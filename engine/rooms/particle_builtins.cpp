// The particle builtins: types, systems, particles and emitters as scripts
// drive them. particle_add and the info structs live in particle_info.cpp.
#include "rooms/particle_builtins.h"

#include <cmath>

#include "platform/console.h"
#include "graphics/sprites.h"
#include "render/matrices.h"
#include "rooms/classic_effects.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/particles.h"
#include "script/string.h"

namespace {

using PbArgs = RValue*;

bool PbAssetValid(int32_t index) { return ParticleSystemAsset_Data(index) != nullptr; }

// The system of argument 0, checked (or not) against the live systems.
int32_t PbSystem(PbArgs args, bool unchecked = false)
{
    return Arg_GetRefChecked(args, 0, REFTYPE_PARTICLE_SYSTEM_INSTANCE, ParticleSystem_Exists, unchecked);
}

// An emitter of the system against its slot count (every slot holds a record).
int32_t PbEmitter(PbArgs args, int index, int32_t system, bool unchecked = false)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    return Arg_GetRefIndex(args, index, REFTYPE_PARTICLE_EMITTER, s != nullptr ? s->emitterCount : 0,
                           s != nullptr ? reinterpret_cast<void* const*>(s->emitters) : nullptr, unchecked);
}

int32_t PbTypeArg(PbArgs args, int index, bool unchecked = false)
{
    return Arg_GetRefIndex(args, index, REFTYPE_PARTICLE_TYPE, ParticleType_TableLength(),
                           reinterpret_cast<void* const*>(g_ParticleTypes.data()), unchecked);
}

CParticleType* PbType(PbArgs args) { return ParticleType_Data(PbTypeArg(args, 0)); }

void PbSetRef(RValue& result, int32_t type, int32_t index) { LayerResult_Ref(result, type, index); }

// ---- Types ----

void F_PartTypeCreate(RValue& r, CInstance*, CInstance*, int32_t, PbArgs)
{
    PbSetRef(r, REFTYPE_PARTICLE_TYPE, ParticleType_Create());
}
void F_PartTypeDestroy(RValue&, CInstance*, CInstance*, int32_t, PbArgs a) { ParticleType_Destroy(PbTypeArg(a, 0)); }
void F_PartTypeExists(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Result_SetNumber(r, ParticleType_Exists(PbTypeArg(a, 0, true)) ? 1 : 0);
}
void F_PartTypeClear(RValue&, CInstance*, CInstance*, int32_t, PbArgs a) { ParticleType_Reset(PbTypeArg(a, 0)); }

// A setter on the type of argument 0; a type without a record is ignored.
#define PB_TYPE_SETTER(fn, body)                                                                                       \
    void fn(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)                                                        \
    {                                                                                                                  \
        CParticleType* t = PbType(a);                                                                                  \
        if (t == nullptr) return;                                                                                      \
        body;                                                                                                          \
    }

PB_TYPE_SETTER(F_PartTypeShape, t->shape = Arg_GetInt32(a, 1); t->sprite = -1)
PB_TYPE_SETTER(F_PartTypeSprite, {
    t->sprite = Arg_GetRefIndex(a, 1, REFTYPE_SPRITE, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteItems));
    t->animate = Arg_GetBool(a, 2);
    t->stretch = Arg_GetBool(a, 3);
    t->random = Arg_GetBool(a, 4);
})
PB_TYPE_SETTER(F_PartTypeSubimage, t->subimage = Arg_GetInt32(a, 1))
PB_TYPE_SETTER(F_PartTypeSize, {
    t->size_xmin = t->size_ymin = Arg_GetFloat(a, 1);
    t->size_xmax = t->size_ymax = Arg_GetFloat(a, 2);
    t->size_xincr = t->size_yincr = Arg_GetFloat(a, 3);
    t->size_xwiggle = t->size_ywiggle = Arg_GetFloat(a, 4);
})
PB_TYPE_SETTER(F_PartTypeSizeX, {
    t->size_xmin = Arg_GetFloat(a, 1);
    t->size_xmax = Arg_GetFloat(a, 2);
    t->size_xincr = Arg_GetFloat(a, 3);
    t->size_xwiggle = Arg_GetFloat(a, 4);
})
PB_TYPE_SETTER(F_PartTypeSizeY, {
    t->size_ymin = Arg_GetFloat(a, 1);
    t->size_ymax = Arg_GetFloat(a, 2);
    t->size_yincr = Arg_GetFloat(a, 3);
    t->size_ywiggle = Arg_GetFloat(a, 4);
})
PB_TYPE_SETTER(F_PartTypeScale, t->xscale = Arg_GetFloat(a, 1); t->yscale = Arg_GetFloat(a, 2))
PB_TYPE_SETTER(F_PartTypeLife, t->life_min = Arg_GetInt32(a, 1); t->life_max = Arg_GetInt32(a, 2))
PB_TYPE_SETTER(F_PartTypeStep, t->step_number = Arg_GetInt32(a, 1); t->step_type = PbTypeArg(a, 2, true))
PB_TYPE_SETTER(F_PartTypeDeath, t->death_number = Arg_GetInt32(a, 1); t->death_type = PbTypeArg(a, 2, true))
PB_TYPE_SETTER(F_PartTypeSpeed, {
    t->speed_min = Arg_GetFloat(a, 1);
    t->speed_max = Arg_GetFloat(a, 2);
    t->speed_incr = Arg_GetFloat(a, 3);
    t->speed_wiggle = Arg_GetFloat(a, 4);
})
PB_TYPE_SETTER(F_PartTypeDirection, {
    t->dir_min = Arg_GetFloat(a, 1);
    t->dir_max = Arg_GetFloat(a, 2);
    t->dir_incr = Arg_GetFloat(a, 3);
    t->dir_wiggle = Arg_GetFloat(a, 4);
})
PB_TYPE_SETTER(F_PartTypeOrientation, {
    t->ang_min = Arg_GetFloat(a, 1);
    t->ang_max = Arg_GetFloat(a, 2);
    t->ang_incr = Arg_GetFloat(a, 3);
    t->ang_wiggle = Arg_GetFloat(a, 4);
    t->ang_relative = Arg_GetBool(a, 5);
})
PB_TYPE_SETTER(F_PartTypeGravity, t->grav_amount = Arg_GetFloat(a, 1); t->grav_dir = Arg_GetFloat(a, 2))
PB_TYPE_SETTER(F_PartTypeColour1, t->colour_mode = 0; t->colour[0] = Arg_GetInt32(a, 1))
PB_TYPE_SETTER(F_PartTypeColour2, {
    t->colour_mode = 1;
    t->colour[0] = Arg_GetInt32(a, 1);
    t->colour[1] = Arg_GetInt32(a, 2);
})
PB_TYPE_SETTER(F_PartTypeColour3, {
    t->colour_mode = 2;
    for (int k = 0; k < 3; ++k) t->colour[k] = Arg_GetInt32(a, 1 + k);
})
PB_TYPE_SETTER(F_PartTypeColourMix, {
    t->colour_mode = 5;
    t->colour[0] = Arg_GetInt32(a, 1);
    t->colour[1] = Arg_GetInt32(a, 2);
})
PB_TYPE_SETTER(F_PartTypeColourRGB, {
    t->colour_mode = 3;
    for (int k = 0; k < 6; ++k) t->colour[k] = Arg_GetInt32(a, 1 + k);
})
PB_TYPE_SETTER(F_PartTypeColourHSV, {
    t->colour_mode = 4;
    for (int k = 0; k < 6; ++k) t->colour[k] = Arg_GetInt32(a, 1 + k);
})
PB_TYPE_SETTER(F_PartTypeAlpha1, t->alpha1 = t->alpha2 = t->alpha3 = Arg_GetFloat(a, 1))
PB_TYPE_SETTER(F_PartTypeAlpha2, {
    t->alpha1 = Arg_GetFloat(a, 1);
    t->alpha3 = Arg_GetFloat(a, 2);
    t->alpha2 = (t->alpha1 + t->alpha3) / 2;
})
PB_TYPE_SETTER(F_PartTypeAlpha3, {
    t->alpha1 = Arg_GetFloat(a, 1);
    t->alpha2 = Arg_GetFloat(a, 2);
    t->alpha3 = Arg_GetFloat(a, 3);
})
PB_TYPE_SETTER(F_PartTypeBlend, t->additive = Arg_GetBool(a, 1))

#undef PB_TYPE_SETTER

// ---- Systems ----

// A checked asset argument; -1 (after "... resource %d does not exist") for a bad one.
int32_t PbAssetOrRaise(const char* name, PbArgs args, int index)
{
    const int32_t asset = Arg_GetRefChecked(args, index, REFTYPE_PARTICLE_SYSTEM_RESOURCE, PbAssetValid, true);
    if (PbAssetValid(asset)) return asset;
    Code_RaiseError("%s particle system resource %d does not exist", name, asset);
    return -1;
}

// part_system_create([asset])
void F_PartSystemCreate(RValue& result, CInstance*, CInstance*, int32_t argc, PbArgs args)
{
    PbSetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    int32_t id;
    if (argc >= 1) {
        const int32_t asset = PbAssetOrRaise("part_system_create", args, 0);
        if (asset < 0) return;
        id = CParticleSystemAsset::Instantiate(ParticleSystemAsset_Data(asset), -1, true, nullptr, -1);
    } else {
        id = ParticleSystem_CreateOnLayer(-1, true, -1);
    }
    PbSetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, id);
}

// part_system_create_layer(layer, [persistent], [asset])
void F_PartSystemCreateLayer(RValue& result, CInstance*, CInstance*, int32_t argc, PbArgs args)
{
    const char* name = "part_system_create_layer";
    PbSetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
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
        const int32_t asset = PbAssetOrRaise(name, args, 2);
        if (asset < 0) return;
        id = CParticleSystemAsset::Instantiate(ParticleSystemAsset_Data(asset), layer->id, persistent, nullptr, -1);
    } else {
        id = ParticleSystem_CreateOnLayer(layer->id, persistent, -1);
    }
    PbSetRef(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, id);
}

void F_PartSystemDestroy(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    ParticleSystem_Destroy(PbSystem(a, true));
}
void F_PartSystemExists(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Result_SetNumber(r, ParticleSystem_Exists(PbSystem(a, true)) ? 1 : 0);
}
void F_PartSystemClear(RValue&, CInstance*, CInstance*, int32_t, PbArgs a) { ParticleSystem_Reset(PbSystem(a), true); }

// A setter on the system of argument 0.
#define PB_SYSTEM_SETTER(fn, body)                                                                                     \
    void fn(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)                                                        \
    {                                                                                                                  \
        CParticleSystem* s = ParticleSystem_Find(PbSystem(a));                                                         \
        if (s == nullptr) return;                                                                                      \
        body;                                                                                                          \
    }

PB_SYSTEM_SETTER(F_PartSystemDrawOrder, s->oldtonew = Arg_GetBool(a, 1))
PB_SYSTEM_SETTER(F_PartSystemDepth, ParticleSystem_SetDepth(s->id, Arg_GetFloat(a, 1)))
PB_SYSTEM_SETTER(F_PartSystemColour, s->colour = Arg_GetInt32(a, 1); s->alpha = Arg_GetFloat(a, 2))
PB_SYSTEM_SETTER(F_PartSystemPosition, s->xdraw = Arg_GetFloat(a, 1); s->ydraw = Arg_GetFloat(a, 2))
PB_SYSTEM_SETTER(F_PartSystemAngle, s->angle = Arg_GetFloat(a, 1))
PB_SYSTEM_SETTER(F_PartSystemAutomaticUpdate, s->automatic_update = Arg_GetBool(a, 1))
PB_SYSTEM_SETTER(F_PartSystemAutomaticDraw, s->automatic_draw = Arg_GetBool(a, 1))
PB_SYSTEM_SETTER(F_PartSystemUpdate, ParticleSystem_Update(s->id))
PB_SYSTEM_SETTER(F_PartSystemDrawit, {
    const Mat4 saved = GR_Matrix_Get(MatrixKind::World);
    Mat4 world;
    Mat4_Multiply(&world, s->matrix, saved);
    GR_Matrix_Set(MatrixKind::World, world);
    ParticleSystem_Draw(s->id, 0xFFFFFF, 1);
    GR_Matrix_Set(MatrixKind::World, saved);
})
PB_SYSTEM_SETTER(F_PartSystemGlobalSpace, s->global_space = Arg_GetBool(a, 1))

#undef PB_SYSTEM_SETTER

void F_PartSystemGetLayer(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Result_SetNumber(r, ParticleSystem_GetLayer(PbSystem(a)));
}

void F_PartSystemLayer(RValue&, CInstance*, CInstance*, int32_t, PbArgs args)
{
    const int32_t ps = PbSystem(args);
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 1);
    if (layer == nullptr) {
        if (args[1].Kind() == VALUE_STRING)
            Code_RaiseError("%s invalid argument %d layer name (%s) does not exist", "part_system_layer", 2,
                            RValue_StringText(&args[1]));
        else
            Code_RaiseError("%s invalid argument %d layer ID (%d) does not exist", "part_system_layer", 2,
                            Arg_GetInt32(args, 1));
        return;
    }
    ParticleSystem_SetLayer(ps, layer->id);
}

void F_PartSystemGetInfo(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a);
    if (ParticleSystem_Exists(ps)) Particle_BuildInfoStruct(r, ps, true);
}

// ---- Particles ----

void F_PartParticlesCreate(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Particles_CreateAt(PbSystem(a), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), PbTypeArg(a, 3), Arg_GetInt32(a, 4));
}
void F_PartParticlesCreateColour(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Particles_CreateAtColour(PbSystem(a), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), PbTypeArg(a, 3), Arg_GetInt32(a, 4),
                             Arg_GetInt32(a, 5));
}
void F_PartParticlesBurst(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a);
    const float x = Arg_GetFloat(a, 1), y = Arg_GetFloat(a, 2);
    Particles_BurstAsset(ps, x, y, Arg_GetRefChecked(a, 3, REFTYPE_PARTICLE_SYSTEM_RESOURCE, PbAssetValid));
}
void F_PartParticlesClear(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    ParticleSystem_ClearParticles(PbSystem(a));
}
void F_PartParticlesCount(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    Result_SetNumber(r, ParticleSystem_ParticleCount(PbSystem(a)));
}

// ---- Emitters ----

void F_PartEmitterCreate(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    PbSetRef(r, REFTYPE_PARTICLE_EMITTER, ParticleEmitter_Create(PbSystem(a)));
}
void F_PartEmitterDestroy(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a, true);
    ParticleEmitter_Destroy(ps, PbEmitter(a, 1, ps, true));
}
void F_PartEmitterDestroyAll(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    ParticleEmitter_DestroyAll(PbSystem(a));
}
void F_PartEmitterExists(RValue& r, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a, true);
    Result_SetNumber(r, ParticleEmitter_Exists(ps, PbEmitter(a, 1, ps, true)) ? 1 : 0);
}

// The in-use emitter of arguments 0 and 1, or null.
CParticleEmitter* PbEmitterData(PbArgs a, int32_t* ps = nullptr, int32_t* index = nullptr)
{
    const int32_t system = PbSystem(a);
    if (!ParticleSystem_Exists(system)) return nullptr;
    const int32_t emitter = PbEmitter(a, 1, system);
    if (ps != nullptr) *ps = system;
    if (index != nullptr) *index = emitter;
    return ParticleEmitter_Data(system, emitter);
}

void F_PartEmitterEnable(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    if (CParticleEmitter* e = PbEmitterData(a)) e->enabled = Arg_GetBool(a, 2);
}
void F_PartEmitterClear(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    int32_t ps = -1, index = -1;
    if (PbEmitterData(a, &ps, &index) != nullptr) ParticleEmitter_Reset(ps, index);
}
void F_PartEmitterRegion(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    CParticleEmitter* e = PbEmitterData(a);
    if (e == nullptr) return;
    e->xmin = Arg_GetFloat(a, 2);
    e->xmax = Arg_GetFloat(a, 3);
    e->ymin = Arg_GetFloat(a, 4);
    e->ymax = Arg_GetFloat(a, 5);
    e->shape = Arg_GetInt32(a, 6);
    e->distribution = Arg_GetInt32(a, 7);
}
void F_PartEmitterBurst(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a);
    if (!ParticleSystem_Exists(ps)) return;
    const int32_t emitter = PbEmitter(a, 1, ps);
    const int32_t type = PbTypeArg(a, 2);
    ParticleEmitter_Burst(ps, emitter, type, std::trunc(Arg_GetFloat(a, 3)));
}
void F_PartEmitterStream(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    const int32_t ps = PbSystem(a);
    CParticleSystem* s = ParticleSystem_Find(ps);
    if (s == nullptr) {
        g_MainConsole->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    const int32_t emitter = PbEmitter(a, 1, ps);
    const int32_t type = PbTypeArg(a, 2);
    const float number = std::trunc(Arg_GetFloat(a, 3));
    if (emitter < 0 || emitter >= s->emitterCount) {
        g_MainConsole->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    ParticleEmitter_SetStream(ps, emitter, type, number);
}

// part_emitter_delay and part_emitter_interval: the unit must be seconds or frames.
bool PbTimeUnit(const char* name, PbArgs a, int32_t* unit)
{
    *unit = Arg_GetInt32(a, 4);
    if (*unit == TIME_UNIT_SECONDS || *unit == TIME_UNIT_FRAMES) return true;
    Code_RaiseError("%s invalid argument %d expecting a time source unit", name, 5);
    return false;
}
void F_PartEmitterDelay(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    int32_t ps = -1, index = -1, unit = 0;
    PbEmitterData(a, &ps, &index);
    const double low = Arg_GetFloat(a, 2), high = Arg_GetFloat(a, 3);
    if (!PbTimeUnit("part_emitter_delay", a, &unit)) return;
    ParticleEmitter_SetDelay(ps, index, low, high, unit);
}
void F_PartEmitterInterval(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    int32_t ps = -1, index = -1, unit = 0;
    PbEmitterData(a, &ps, &index);
    const double low = Arg_GetFloat(a, 2), high = Arg_GetFloat(a, 3);
    if (!PbTimeUnit("part_emitter_interval", a, &unit)) return;
    ParticleEmitter_SetInterval(ps, index, low, high, unit);
}
void F_PartEmitterRelative(RValue&, CInstance*, CInstance*, int32_t, PbArgs a)
{
    if (CParticleEmitter* e = PbEmitterData(a)) e->relative = Arg_GetBool(a, 2);
}

} // namespace

void Particle_AddFunctions()
{
    struct Row {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    };
    static const Row rows[] = {
        {"part_type_create", F_PartTypeCreate, 0},
        {"part_type_destroy", F_PartTypeDestroy, 1},
        {"part_type_exists", F_PartTypeExists, 1},
        {"part_type_clear", F_PartTypeClear, 1},
        {"part_type_shape", F_PartTypeShape, 2},
        {"part_type_sprite", F_PartTypeSprite, 5},
        {"part_type_subimage", F_PartTypeSubimage, 2},
        {"part_type_size", F_PartTypeSize, 5},
        {"part_type_size_x", F_PartTypeSizeX, 5},
        {"part_type_size_y", F_PartTypeSizeY, 5},
        {"part_type_scale", F_PartTypeScale, 3},
        {"part_type_life", F_PartTypeLife, 3},
        {"part_type_step", F_PartTypeStep, 3},
        {"part_type_death", F_PartTypeDeath, 3},
        {"part_type_speed", F_PartTypeSpeed, 5},
        {"part_type_direction", F_PartTypeDirection, 5},
        {"part_type_orientation", F_PartTypeOrientation, 6},
        {"part_type_gravity", F_PartTypeGravity, 3},
        {"part_type_color_mix", F_PartTypeColourMix, 3},
        {"part_type_color_rgb", F_PartTypeColourRGB, 7},
        {"part_type_color_hsv", F_PartTypeColourHSV, 7},
        {"part_type_color1", F_PartTypeColour1, 2},
        {"part_type_color2", F_PartTypeColour2, 3},
        {"part_type_color3", F_PartTypeColour3, 4},
        {"part_type_colour_mix", F_PartTypeColourMix, 3},
        {"part_type_colour_rgb", F_PartTypeColourRGB, 7},
        {"part_type_colour_hsv", F_PartTypeColourHSV, 7},
        {"part_type_colour1", F_PartTypeColour1, 2},
        {"part_type_colour2", F_PartTypeColour2, 3},
        {"part_type_colour3", F_PartTypeColour3, 4},
        {"part_type_alpha1", F_PartTypeAlpha1, 2},
        {"part_type_alpha2", F_PartTypeAlpha2, 3},
        {"part_type_alpha3", F_PartTypeAlpha3, 4},
        {"part_type_blend", F_PartTypeBlend, 2},
        {"particle_add", F_ParticleAdd, 1},
        {"particle_delete", F_ParticleDelete, 1},
        {"particle_exists", F_ParticleExists, 1},
        {"particle_get_info", F_ParticleGetInfo, 1},
        {"part_system_create", F_PartSystemCreate, -1},
        {"part_system_destroy", F_PartSystemDestroy, 1},
        {"part_system_exists", F_PartSystemExists, 1},
        {"part_system_clear", F_PartSystemClear, 1},
        {"part_system_draw_order", F_PartSystemDrawOrder, 2},
        {"part_system_depth", F_PartSystemDepth, 2},
        {"part_system_color", F_PartSystemColour, 3},
        {"part_system_colour", F_PartSystemColour, 3},
        {"part_system_position", F_PartSystemPosition, 3},
        {"part_system_angle", F_PartSystemAngle, 2},
        {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
        {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
        {"part_system_update", F_PartSystemUpdate, 1},
        {"part_system_drawit", F_PartSystemDrawit, 1},
        {"part_system_create_layer", F_PartSystemCreateLayer, -1},
        {"part_system_get_layer", F_PartSystemGetLayer, 1},
        {"part_system_layer", F_PartSystemLayer, 2},
        {"part_system_global_space", F_PartSystemGlobalSpace, 2},
        {"part_system_get_info", F_PartSystemGetInfo, 1},
        {"part_particles_create", F_PartParticlesCreate, 5},
        {"part_particles_create_color", F_PartParticlesCreateColour, 6},
        {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
        {"part_particles_burst", F_PartParticlesBurst, 4},
        {"part_particles_clear", F_PartParticlesClear, 1},
        {"part_particles_count", F_PartParticlesCount, 1},
        {"part_emitter_create", F_PartEmitterCreate, 1},
        {"part_emitter_destroy", F_PartEmitterDestroy, 2},
        {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
        {"part_emitter_enable", F_PartEmitterEnable, 3},
        {"part_emitter_exists", F_PartEmitterExists, 2},
        {"part_emitter_clear", F_PartEmitterClear, 2},
        {"part_emitter_region", F_PartEmitterRegion, 8},
        {"part_emitter_burst", F_PartEmitterBurst, 4},
        {"part_emitter_stream", F_PartEmitterStream, 4},
        {"part_emitter_delay", F_PartEmitterDelay, 5},
        {"part_emitter_interval", F_PartEmitterInterval, 5},
        {"part_emitter_relative", F_PartEmitterRelative, 3},
    };
    for (const Row& row : rows) Function_Add(row.name, row.function, row.count, true);
    Effect_AddFunctions();
}
