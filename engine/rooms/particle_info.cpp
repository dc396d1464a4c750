// Particle system assets built from script structs (particle_add), their
// removal, and the description structs of systems and assets.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "graphics/sprites.h"
#include "platform/console.h"
#include "rooms/layer_builtin_support.h"
#include "rooms/particle_builtins.h"
#include "rooms/particles.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/gc.h"
#include "script/object.h"
#include "script/runtime_objects.h"
#include "script/string.h"

namespace {

constexpr const char* kPiAdd = "particle_add";

// ---- Reading the struct ----

// The member of that name, or null when the struct lacks it.
RValue* PiMember(DVObjectBase* object, const char* key)
{
    RValue* v = DVObjectBase_FindMemberByName(object, key);
    return v != nullptr && v->Kind() != VALUE_UNSET ? v : nullptr;
}

bool PiIsNumber(const RValue* v) { return v->Kind() == VALUE_REAL; }
bool PiIsBool(const RValue* v) { return v->Kind() == VALUE_BOOL || v->Kind() == VALUE_REAL; }
int32_t PiTrunc(double d) { return Real_TruncateToInt32(d); }

// What one particle_add call has made so far, and the first fault met.
struct PiBuild {
    CParticleSystemAsset* asset = nullptr;
    CParticleEmitter* emitter = nullptr; // the template under construction
    int32_t looseType = -1;              // a type made for it, not yet owned
    std::string error;

    bool Fail(const char* format, ...) KELVRIN_PRINTF(2, 3)
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        error = text;
        return false;
    }
};

// "<prefix>.<key> invalid type (<kind>) needs to be a <what>"
bool PiKindFault(PiBuild& b, const std::string& prefix, const char* key, const RValue* v, const char* what)
{
    return b.Fail("%s %s.%s invalid type (%s) needs to be a %s", kPiAdd, prefix.c_str(), key, RValue_KindName(v), what);
}

// Reads an optional number key into out; false on a wrong kind.
template <typename T> bool PiNumber(PiBuild& b, DVObjectBase* o, const std::string& prefix, const char* key, T* out)
{
    const RValue* v = PiMember(o, key);
    if (v == nullptr) return true;
    if (!PiIsNumber(v)) return PiKindFault(b, prefix, key, v, "number");
    if constexpr (std::is_same_v<T, int32_t>)
        *out = PiTrunc(v->real);
    else
        *out = T(v->real);
    return true;
}

bool PiBool(PiBuild& b, DVObjectBase* o, const std::string& prefix, const char* key, bool* out)
{
    const RValue* v = PiMember(o, key);
    if (v == nullptr) return true;
    if (!PiIsBool(v)) return PiKindFault(b, prefix, key, v, "bool");
    *out = v->real != 0;
    return true;
}

// A number key whose value must lie in [low, high]; `what` names the constant kind.
bool PiRanged(PiBuild& b, DVObjectBase* o, const std::string& prefix, const char* key, int32_t* out, int32_t low,
              int32_t high, const char* what)
{
    const RValue* v = PiMember(o, key);
    if (v == nullptr) return true;
    if (!PiIsNumber(v)) return PiKindFault(b, prefix, key, v, "number");
    const int32_t n = PiTrunc(v->real);
    if (n < low || n > high)
        return b.Fail("%s %s.%s invalid value (%d) needs to be a valid %s constant", kPiAdd, prefix.c_str(), key, n,
                      what);
    *out = n;
    return true;
}

// A particle type reference key (only the reference type is tested).
bool PiTypeRef(PiBuild& b, DVObjectBase* o, const std::string& prefix, const char* key, int32_t* out)
{
    const RValue* v = PiMember(o, key);
    if (v == nullptr) return true;
    if (v->Kind() != VALUE_REF || RefPayload_Type(v->bits) != REFTYPE_PARTICLE_TYPE)
        return PiKindFault(b, prefix, key, v, "particle type ref");
    *out = RefPayload_Index(v->bits);
    return true;
}

// The keys of a "parttype" struct onto a new type.
bool PiReadType(PiBuild& b, DVObjectBase* o, const std::string& prefix, CParticleType* t)
{
    if (const RValue* v = PiMember(o, "sprite")) {
        if (v->Kind() != VALUE_REF || RefPayload_Type(v->bits) != REFTYPE_SPRITE)
            return PiKindFault(b, prefix, "sprite", v, "sprite ref");
        t->sprite = RefPayload_Index(v->bits);
    }
    if (!PiNumber(b, o, prefix, "frame", &t->subimage) || !PiBool(b, o, prefix, "animate", &t->animate) ||
        !PiBool(b, o, prefix, "stretch", &t->stretch) || !PiBool(b, o, prefix, "random", &t->random))
        return false;
    if (!PiRanged(b, o, prefix, "shape", &t->shape, 0, PT_SHAPE_COUNT - 1, "particle shape")) return false;
    const struct {
        const char* key;
        float* field;
    } floats[] = {
        {"size_xmin", &t->size_xmin},
        {"size_xmax", &t->size_xmax},
        {"size_ymin", &t->size_ymin},
        {"size_ymax", &t->size_ymax},
        {"size_xincr", &t->size_xincr},
        {"size_yincr", &t->size_yincr},
        {"size_xwiggle", &t->size_xwiggle},
        {"size_ywiggle", &t->size_ywiggle},
        {"xscale", &t->xscale},
        {"yscale", &t->yscale},
    };
    for (const auto& f : floats)
        if (!PiNumber(b, o, prefix, f.key, f.field)) return false;
    if (!PiNumber(b, o, prefix, "life_min", &t->life_min) || !PiNumber(b, o, prefix, "life_max", &t->life_max) ||
        !PiTypeRef(b, o, prefix, "death_type", &t->death_type) ||
        !PiNumber(b, o, prefix, "death_number", &t->death_number) ||
        !PiTypeRef(b, o, prefix, "step_type", &t->step_type) || !PiNumber(b, o, prefix, "step_number", &t->step_number))
        return false;
    const struct {
        const char* key;
        float* field;
    } motion[] = {
        {"speed_min", &t->speed_min},       {"speed_max", &t->speed_max},   {"speed_incr", &t->speed_incr},
        {"speed_wiggle", &t->speed_wiggle}, {"dir_min", &t->dir_min},       {"dir_max", &t->dir_max},
        {"dir_incr", &t->dir_incr},         {"dir_wiggle", &t->dir_wiggle}, {"grav_amount", &t->grav_amount},
        {"grav_dir", &t->grav_dir},         {"ang_min", &t->ang_min},       {"ang_max", &t->ang_max},
        {"ang_incr", &t->ang_incr},         {"ang_wiggle", &t->ang_wiggle},
    };
    for (const auto& f : motion)
        if (!PiNumber(b, o, prefix, f.key, f.field)) return false;
    if (!PiBool(b, o, prefix, "ang_relative", &t->ang_relative)) return false;
    t->colour_mode = 2;
    if (!PiNumber(b, o, prefix, "color1", &t->colour[0]) || !PiNumber(b, o, prefix, "color2", &t->colour[1]) ||
        !PiNumber(b, o, prefix, "color3", &t->colour[2]) || !PiNumber(b, o, prefix, "alpha1", &t->alpha1) ||
        !PiNumber(b, o, prefix, "alpha2", &t->alpha2) || !PiNumber(b, o, prefix, "alpha3", &t->alpha3) ||
        !PiBool(b, o, prefix, "additive", &t->additive))
        return false;
    return true;
}

// One element of "emitters" onto b.emitter.
bool PiReadEmitter(PiBuild& b, DVObjectBase* o, int32_t i)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "emitters[%d]", i);
    const std::string prefix = buffer;
    CParticleEmitter* e = b.emitter;
    if (const RValue* v = PiMember(o, "name")) {
        if (v->Kind() != VALUE_STRING) return PiKindFault(b, prefix, "name", v, "string");
        const char* text = RValue_StringText(v);
        e->name = static_cast<char*>(std::malloc(std::strlen(text) + 1));
        std::strcpy(e->name, text);
    }
    if (!PiRanged(b, o, prefix, "mode", &e->mode, -1, 1, "particle emitter mode") ||
        !PiNumber(b, o, prefix, "number", &e->number) || !PiBool(b, o, prefix, "relative", &e->relative) ||
        !PiNumber(b, o, prefix, "delay_min", &e->delay_min) || !PiNumber(b, o, prefix, "delay_max", &e->delay_max) ||
        !PiRanged(b, o, prefix, "delay_unit", &e->delay_unit, 0, 1, "time source unit") ||
        !PiNumber(b, o, prefix, "interval_min", &e->interval_min) ||
        !PiNumber(b, o, prefix, "interval_max", &e->interval_max) ||
        !PiRanged(b, o, prefix, "interval_unit", &e->interval_unit, 0, 1, "time source unit") ||
        !PiNumber(b, o, prefix, "xmin", &e->xmin) || !PiNumber(b, o, prefix, "xmax", &e->xmax) ||
        !PiNumber(b, o, prefix, "ymin", &e->ymin) || !PiNumber(b, o, prefix, "ymax", &e->ymax) ||
        !PiRanged(b, o, prefix, "distribution", &e->distribution, 0, 2, "particle emitter distribution") ||
        !PiRanged(b, o, prefix, "shape", &e->shape, 0, 3, "particle emitter shape") ||
        !PiBool(b, o, prefix, "enabled", &e->enabled))
        return false;
    const RValue* type = PiMember(o, "parttype");
    if (type == nullptr) return true;
    if (type->Kind() == VALUE_REF) {
        if (RefPayload_Type(type->bits) != REFTYPE_PARTICLE_TYPE)
            return PiKindFault(b, prefix, "parttype", type, "particle type ref");
        e->type = RefPayload_Index(type->bits);
        return true;
    }
    if (type->Kind() != VALUE_OBJECT) return PiKindFault(b, prefix, "parttype", type, "particle type ref or a struct");
    b.looseType = ParticleType_Create();
    if (!PiReadType(b, type->obj, prefix + ".parttype", ParticleType_Data(b.looseType))) return false;
    b.asset->ownedTypes.push_back(b.looseType);
    e->type = b.looseType;
    b.looseType = -1;
    return true;
}

// Frees everything the call made.
void PiUndo(PiBuild& b)
{
    if (b.emitter != nullptr) {
        std::free(b.emitter->name);
        delete b.emitter;
    }
    if (b.looseType >= 0) ParticleType_Destroy(b.looseType);
    ParticleSystemAsset_Free(b.asset);
}

bool PiReadAsset(PiBuild& b, DVObjectBase* o)
{
    const auto topFault = [&](const char* key, const RValue* v, const char* what) {
        return b.Fail("%s %s invalid type (%s) needs to be %s", kPiAdd, key, RValue_KindName(v), what);
    };
    for (const char* key : {"xorigin", "yorigin"}) {
        const RValue* v = PiMember(o, key);
        if (v == nullptr) continue;
        if (!PiIsNumber(v)) return topFault(key, v, "a number");
        (key[0] == 'x' ? b.asset->xorigin : b.asset->yorigin) = PiTrunc(v->real);
    }
    if (const RValue* v = PiMember(o, "oldtonew")) {
        if (!PiIsBool(v)) return topFault("oldtonew", v, "a bool");
        b.asset->draw_order = v->real != 0 ? 0 : 1;
    }
    if (const RValue* v = PiMember(o, "global_space")) {
        if (!PiIsBool(v)) return topFault("global_space", v, "a bool");
        b.asset->global_space = v->real != 0;
    }
    RValue* list = PiMember(o, "emitters");
    if (list == nullptr) return true;
    if (list->Kind() != VALUE_ARRAY) return topFault("emitters", list, "an array");
    for (int32_t i = 0; i < list->arr->Length(); ++i) {
        const RValue* item = list->arr->ElementAt(i);
        if (item->Kind() != VALUE_OBJECT)
            return b.Fail("%s emitters[%d] invalid type (%s) needs to be a struct", kPiAdd, i, RValue_KindName(item));
        b.emitter = new CParticleEmitter();
        b.emitter->enabled = true;
        b.emitter->mode = EMITTER_NONE;
        b.emitter->delay_unit = b.emitter->interval_unit = TIME_UNIT_FRAMES;
        if (!PiReadEmitter(b, item->obj, i)) return false;
        size_t slot = 0;
        while (slot < g_ParticleEmitterAssets.size() && g_ParticleEmitterAssets[slot] != nullptr) ++slot;
        if (slot == g_ParticleEmitterAssets.size())
            g_ParticleEmitterAssets.push_back(b.emitter);
        else
            g_ParticleEmitterAssets[slot] = b.emitter;
        b.emitter = nullptr;
        b.asset->emitters.push_back(int32_t(slot));
        b.asset->ownedEmitters.push_back(int32_t(slot));
    }
    return true;
}

// ---- Description structs ----

RValue PiStruct()
{
    RValue v;
    RValue_InitObject(&v, DVObjectBase_AllocStruct(0, OBJECT_DEFAULT_MEMBER_KIND, OBJECT_KIND_STRUCT));
    Struct_InitGeneric(&v);
    return v;
}

void PiPut(RValue& s, const char* name, RValue v)
{
    GCWriteContextScope context(s.obj);
    RValue_Assign(DVObjectBase_GetOrCreateMemberByName(s.obj, name), &v);
    RValue_FreeIfOwned(&v);
}

RValue PiReal(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}
RValue PiBoolValue(bool b)
{
    RValue v;
    RValue_InitBool(&v, b);
    return v;
}
RValue PiRef(int32_t type, int32_t index)
{
    RValue v;
    RValue_InitRef(&v, type, uint32_t(index));
    return v;
}
RValue PiText(const char* text)
{
    RValue v;
    RValue_InitStringCopy(&v, text != nullptr ? text : "");
    return v;
}
RValue PiUndefined()
{
    RValue v;
    RValue_InitUndefined(&v);
    return v;
}

RValue PiTypeStruct(int32_t id, const CParticleType* t)
{
    RValue s = PiStruct();
    PiPut(s, "ind", PiRef(REFTYPE_PARTICLE_TYPE, id));
    PiPut(s, "sprite", PiRef(REFTYPE_SPRITE, t->sprite));
    PiPut(s, "frame", PiReal(t->subimage));
    PiPut(s, "animate", PiBoolValue(t->animate));
    PiPut(s, "stretch", PiBoolValue(t->stretch));
    PiPut(s, "random", PiBoolValue(t->random));
    PiPut(s, "shape", PiReal(t->shape));
    const std::pair<const char*, float> reals[] = {
        {"size_xmin", t->size_xmin},
        {"size_xmax", t->size_xmax},
        {"size_ymin", t->size_ymin},
        {"size_ymax", t->size_ymax},
        {"size_xincr", t->size_xincr},
        {"size_yincr", t->size_yincr},
        {"size_xwiggle", t->size_xwiggle},
        {"size_ywiggle", t->size_ywiggle},
        {"xscale", t->xscale},
        {"yscale", t->yscale},
    };
    for (const auto& r : reals) PiPut(s, r.first, PiReal(r.second));
    PiPut(s, "life_min", PiReal(t->life_min));
    PiPut(s, "life_max", PiReal(t->life_max));
    PiPut(s, "death_type", PiRef(REFTYPE_PARTICLE_TYPE, t->death_type));
    PiPut(s, "death_number", PiReal(t->death_number));
    PiPut(s, "step_type", PiRef(REFTYPE_PARTICLE_TYPE, t->step_type));
    PiPut(s, "step_number", PiReal(t->step_number));
    const std::pair<const char*, float> motion[] = {
        {"speed_min", t->speed_min},       {"speed_max", t->speed_max},   {"speed_incr", t->speed_incr},
        {"speed_wiggle", t->speed_wiggle}, {"dir_min", t->dir_min},       {"dir_max", t->dir_max},
        {"dir_incr", t->dir_incr},         {"dir_wiggle", t->dir_wiggle}, {"grav_amount", t->grav_amount},
        {"grav_dir", t->grav_dir},         {"ang_min", t->ang_min},       {"ang_max", t->ang_max},
        {"ang_incr", t->ang_incr},         {"ang_wiggle", t->ang_wiggle},
    };
    for (const auto& r : motion) PiPut(s, r.first, PiReal(r.second));
    PiPut(s, "ang_relative", PiBoolValue(t->ang_relative));
    PiPut(s, "color_mode", PiReal(t->colour_mode));
    const char* colours[] = {"color1", "color2", "color3", "color4", "color5", "color6"};
    for (int k = 0; k < 6; ++k) PiPut(s, colours[k], PiReal(t->colour[k]));
    PiPut(s, "alpha1", PiReal(t->alpha1));
    PiPut(s, "alpha2", PiReal(t->alpha2));
    PiPut(s, "alpha3", PiReal(t->alpha3));
    PiPut(s, "additive", PiBoolValue(t->additive));
    return s;
}

RValue PiEmitterStruct(int32_t position, const CParticleEmitter* e, bool ofSystem)
{
    RValue s = PiStruct();
    PiPut(s, "ind", PiRef(REFTYPE_PARTICLE_EMITTER, position));
    PiPut(s, "name", PiText(e->name));
    PiPut(s, "mode", PiReal(e->mode));
    PiPut(s, "number", PiReal(e->number));
    PiPut(s, "relative", PiBoolValue(e->relative));
    PiPut(s, "delay_min", PiReal(e->delay_min));
    PiPut(s, "delay_max", PiReal(e->delay_max));
    PiPut(s, "delay_unit", PiReal(e->delay_unit));
    PiPut(s, "interval_min", PiReal(e->interval_min));
    PiPut(s, "interval_max", PiReal(e->interval_max));
    PiPut(s, "interval_unit", PiReal(e->interval_unit));
    PiPut(s, "xmin", PiReal(e->xmin));
    PiPut(s, "xmax", PiReal(e->xmax));
    PiPut(s, "ymin", PiReal(e->ymin));
    PiPut(s, "ymax", PiReal(e->ymax));
    PiPut(s, "distribution", PiReal(e->distribution));
    PiPut(s, "shape", PiReal(e->shape));
    PiPut(s, "enabled", PiBoolValue(e->enabled));
    const CParticleType* t = ParticleType_Data(e->type);
    if (t == nullptr || (ofSystem && !(std::fabs(e->number) > 0)))
        PiPut(s, "parttype", PiUndefined());
    else
        PiPut(s, "parttype", PiTypeStruct(e->type, t));
    return s;
}

} // namespace

void Particle_BuildInfoStruct(RValue& result, int32_t index, bool isSystem)
{
    RValue s = PiStruct();
    RValue list;
    RValue_InitUndefined(&list);
    Result_NewArray(list);
    if (isSystem) {
        const CParticleSystem* p = ParticleSystem_Find(index);
        if (p == nullptr) {
            RValue_FreeIfOwned(&s);
            RValue_FreeIfOwned(&list);
            return;
        }
        const CParticleSystemAsset* from = ParticleSystemAsset_Data(p->asset);
        PiPut(s, "name", PiText(from != nullptr ? from->name : nullptr));
        PiPut(s, "xorigin", PiReal(p->xorigin));
        PiPut(s, "yorigin", PiReal(p->yorigin));
        PiPut(s, "xdraw", PiReal(p->xdraw));
        PiPut(s, "ydraw", PiReal(p->ydraw));
        PiPut(s, "oldtonew", PiBoolValue(p->oldtonew));
        PiPut(s, "global_space", PiBoolValue(p->global_space));
        PiPut(s, "angle", PiReal(p->angle));
        PiPut(s, "color", PiReal(p->colour));
        for (int32_t k = 0; k < p->emitterCount; ++k) {
            RValue e = PiEmitterStruct(k, p->emitters[k], true);
            Array_AppendValue(&list, &e);
            RValue_FreeIfOwned(&e);
        }
    } else {
        const CParticleSystemAsset* a = ParticleSystemAsset_Data(index);
        if (a == nullptr) {
            RValue_FreeIfOwned(&s);
            RValue_FreeIfOwned(&list);
            return;
        }
        PiPut(s, "name", PiText(a->name));
        PiPut(s, "xorigin", PiReal(a->xorigin));
        PiPut(s, "yorigin", PiReal(a->yorigin));
        PiPut(s, "xdraw", PiReal(0));
        PiPut(s, "ydraw", PiReal(0));
        PiPut(s, "oldtonew", PiBoolValue(a->draw_order == 0));
        PiPut(s, "global_space", PiBoolValue(a->global_space));
        int32_t position = 0;
        for (size_t k = a->emitters.size(); k-- > 0;) {
            const int32_t t = a->emitters[k];
            if (t < 0 || size_t(t) >= g_ParticleEmitterAssets.size() || g_ParticleEmitterAssets[size_t(t)] == nullptr)
                continue;
            RValue e = PiEmitterStruct(position++, g_ParticleEmitterAssets[size_t(t)], false);
            Array_AppendValue(&list, &e);
            RValue_FreeIfOwned(&e);
        }
    }
    PiPut(s, "emitters", list);
    RValue_Free(&result);
    result = s;
}

void F_ParticleAdd(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 1) {
        Code_RaiseError("%s: Illegal argument count expected 1 got %d", kPiAdd, argc);
        return;
    }
    if (args[0].Kind() != VALUE_OBJECT) {
        Code_RaiseError("%s argument 0 invalid type (%s) needs to be a struct", kPiAdd, RValue_KindName(&args[0]));
        return;
    }
    PiBuild b;
    b.asset = new CParticleSystemAsset();
    b.asset->index = int32_t(g_ParticleSystemAssets.size());
    g_ParticleSystemAssets.push_back(b.asset);
    if (!PiReadAsset(b, args[0].obj)) {
        PiUndo(b);
        Code_RaiseErrorText(b.error.c_str());
        return;
    }
    LayerResult_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, b.asset->index);
}

void F_ParticleDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t asset = Arg_GetRefChecked(args, 0, REFTYPE_PARTICLE_SYSTEM_RESOURCE,
                                            [](int32_t i) { return ParticleSystemAsset_Data(i) != nullptr; });
    ParticleSystemAsset_Free(ParticleSystemAsset_Data(asset));
    RValue_Free(&result);
    RValue_InitUndefined(&result);
}

void F_ParticleExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t asset = Arg_GetRefChecked(args, 0, REFTYPE_PARTICLE_SYSTEM_RESOURCE, nullptr, true);
    Result_SetBool(result, ParticleSystemAsset_Data(asset) != nullptr);
}

void F_ParticleGetInfo(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (args[0].Kind() == VALUE_REF && RefPayload_Type(args[0].bits) == REFTYPE_PARTICLE_SYSTEM_INSTANCE) {
        Particle_BuildInfoStruct(result, RefPayload_Index(args[0].bits), true);
        return;
    }
    const int32_t asset = Arg_GetRefChecked(args, 0, REFTYPE_PARTICLE_SYSTEM_RESOURCE,
                                            [](int32_t i) { return ParticleSystemAsset_Data(i) != nullptr; });
    Particle_BuildInfoStruct(result, asset, false);
}
