// The classic effects: twelve ready-made particle recipes in three sizes, the
// two global effect systems and the per-layer ones.
#include "rooms/classic_effects.h"

#include <cmath>

#include "rooms/layer_builtin_support.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "script/frame_clock.h"
#include "script/random.h"

namespace {

// The 35 types, in this layout.
enum : int32_t {
    kCeExplosionA = 0,
    kCeExplosionB = 3,
    kCeRing = 6,
    kCeEllipse = 9,
    kCeFirework = 12,
    kCeSmoke = 15,
    kCeSmokeUp = 18,
    kCeStar = 21,
    kCeSpark = 24,
    kCeFlare = 27,
    kCeCloud = 30,
    kCeRain = 33,
    kCeSnow = 34,
    kCeTypeCount = 35
};
int32_t g_effectTypes[kCeTypeCount];

float CeRint(float v) { return std::nearbyint(v); }

void CeSize(CParticleType* t, float low, float high, float incr, float wiggle)
{
    t->size_xmin = t->size_ymin = low;
    t->size_xmax = t->size_ymax = high;
    t->size_xincr = t->size_yincr = incr;
    t->size_xwiggle = t->size_ywiggle = wiggle;
}
void CeSpeed(CParticleType* t, float low, float high, float incr, float wiggle)
{
    t->speed_min = low, t->speed_max = high, t->speed_incr = incr, t->speed_wiggle = wiggle;
}
void CeDirection(CParticleType* t, float low, float high, float incr, float wiggle)
{
    t->dir_min = low, t->dir_max = high, t->dir_incr = incr, t->dir_wiggle = wiggle;
}
void CeOrientation(CParticleType* t, float low, float high, bool relative)
{
    t->ang_min = low, t->ang_max = high, t->ang_incr = 0, t->ang_wiggle = 0, t->ang_relative = relative;
}
void CeAlpha2(CParticleType* t, float first, float last)
{
    t->alpha1 = first, t->alpha3 = last, t->alpha2 = (first + last) / 2;
}
void CeLife(CParticleType* t, float low, float high)
{
    t->life_min = int32_t(CeRint(low));
    t->life_max = int32_t(CeRint(high));
}
void CeShape(CParticleType* t, int32_t shape)
{
    t->shape = shape;
    t->sprite = -1;
}

// The type of that slot (made with the others when missing).
CParticleType* CeType(int32_t slot) { return ParticleType_Data(g_effectTypes[slot]); }

void CeEmit(int32_t system, int32_t slot, float x, float y, int32_t colour, int32_t count)
{
    Particles_CreateAtColour(system, x, y, g_effectTypes[slot], colour, count);
}

void CeExplosion(int32_t ps, int32_t k, float x, float y, int32_t colour, float f)
{
    static const float s[] = {0.1f, 0.3f, 0.4f}, a[] = {0.05f, 0.1f, 0.2f}, v[] = {2, 4, 7}, b[] = {0.1f, 0.18f, 0.2f},
                       l1[] = {10, 12, 15}, l2[] = {15, 17, 20}, c[] = {0.1f, 0.2f, 0.4f};
    CParticleType* t = CeType(kCeExplosionA + k);
    CeShape(t, PT_SHAPE_EXPLOSION);
    CeSize(t, s[k], s[k], a[k] * f, 0);
    CeOrientation(t, 0, 360, false);
    CeDirection(t, 0, 360, 0, 0);
    CeSpeed(t, v[k] * f, v[k] * f, -b[k] * f, 0);
    CeAlpha2(t, 0.6f, 0);
    CeLife(t, l1[k] / f, l2[k] / f);
    CeEmit(ps, kCeExplosionA + k, x, y, colour, 20);
    t = CeType(kCeExplosionB + k);
    CeShape(t, PT_SHAPE_EXPLOSION);
    CeSize(t, s[k], s[k], c[k] * f, 0);
    CeOrientation(t, 0, 360, false);
    CeAlpha2(t, 0.8f, 0);
    CeLife(t, l2[k] / f, l2[k] / f);
    CeEmit(ps, kCeExplosionB + k, x, y, 0, 1);
}

void CeRingOrEllipse(int32_t ps, int32_t k, float x, float y, int32_t colour, float f, bool ellipse)
{
    static const float ring[] = {0.15f, 0.25f, 0.4f}, oval[] = {0.2f, 0.35f, 0.6f}, l1[] = {10, 13, 18},
                       l2[] = {12, 15, 20};
    const int32_t slot = (ellipse ? kCeEllipse : kCeRing) + k;
    CParticleType* t = CeType(slot);
    CeShape(t, PT_SHAPE_RING);
    CeAlpha2(t, 1, 0);
    CeSize(t, 0, 0, (ellipse ? oval[k] : ring[k]) * f, 0);
    CeLife(t, l1[k] / f, l2[k] / f);
    if (ellipse) t->xscale = 1, t->yscale = 0.5f;
    CeEmit(ps, slot, x, y, colour, 1);
}

void CeFirework(int32_t ps, int32_t k, float x, float y, int32_t colour, float f)
{
    static const float v[] = {3, 6, 8}, l1[] = {15, 20, 30}, l2[] = {25, 30, 40}, g[] = {0.1f, 0.15f, 0.17f};
    static const int32_t n[] = {75, 150, 250};
    CParticleType* t = CeType(kCeFirework);
    CeShape(t, PT_SHAPE_FLARE);
    CeSize(t, 0.1f, 0.2f, 0, 0);
    CeSpeed(t, 0.5f * f, v[k] * f, 0, 0);
    CeDirection(t, 0, 360, 0, 0);
    CeAlpha2(t, 1, 0.4f);
    CeLife(t, l1[k] / f, l2[k] / f);
    t->grav_amount = g[k] * f, t->grav_dir = 270;
    CeEmit(ps, kCeFirework, x, y, colour, n[k]);
}

void CeSmoke(int32_t ps, int32_t k, float x, float y, int32_t colour, float f, bool up)
{
    static const float smin[] = {0.2f, 0.4f, 0.4f}, smax[] = {0.4f, 0.7f, 1}, l[] = {25, 30, 50}, vmin[] = {3, 5, 6},
                       vmax[] = {4, 6, 7};
    static const int32_t n[] = {6, 11, 16}, d[] = {5, 15, 30};
    const int32_t slot = (up ? kCeSmokeUp : kCeSmoke) + k;
    CParticleType* t = CeType(slot);
    CeShape(t, PT_SHAPE_EXPLOSION);
    CeSize(t, smin[k], smax[k], -0.01f * f, 0);
    CeAlpha2(t, 0.4f, 0);
    CeLife(t, l[k] / f, l[k] / f);
    if (up) {
        CeSpeed(t, vmin[k] * f, vmax[k] * f, 0, 0);
        CeDirection(t, 90, 90, 0, 0);
    }
    for (int32_t i = 0; i < n[k]; ++i) {
        const float dy = float(Random_Mod(2 * d[k]));
        const float dx = float(Random_Mod(2 * d[k]));
        CeEmit(ps, slot, x - float(d[k]) + dx, y - float(d[k]) + dy, colour, 1);
    }
}

void CeSparkle(int32_t ps, int32_t k, float x, float y, int32_t colour, float f, int32_t base, int32_t shape)
{
    static const float smin[] = {0.4f, 0.75f, 1.2f}, smax[] = {0.4f, 0.75f, 1.2f}, incr[] = {-0.02f, -0.03f, -0.04f},
                       l[] = {20, 25, 30};
    const float high = base == kCeStar && k == 0 ? 0.3f : smax[k];
    CParticleType* t = CeType(base + k);
    CeShape(t, shape);
    CeSize(t, smin[k], high, incr[k] * f, 0);
    CeOrientation(t, 0, 360, false);
    CeLife(t, l[k] / f, l[k] / f);
    CeEmit(ps, base + k, x, y, colour, 1);
}

void CeCloud(int32_t ps, int32_t k, float x, float y, int32_t colour, float f)
{
    static const float z[] = {2, 4, 8};
    CParticleType* t = CeType(kCeCloud + k);
    CeShape(t, PT_SHAPE_EXPLOSION);
    CeSize(t, z[k], z[k], 0, 0);
    t->xscale = 1, t->yscale = 0.5f;
    t->alpha1 = 0, t->alpha2 = 0.3f, t->alpha3 = 0;
    CeLife(t, 100 / f, 100 / f);
    CeEmit(ps, kCeCloud + k, x, y, colour, 1);
}

void CeWeather(int32_t ps, int32_t k, int32_t colour, float f, bool snow)
{
    const CRoom* room = g_CurrentRoom;
    if (room == nullptr) return;
    const float w = float(room->width), h = float(room->height);
    CParticleType* t = CeType(snow ? kCeSnow : kCeRain);
    if (snow) {
        CeShape(t, PT_SHAPE_SNOW);
        CeSize(t, 0.1f, 0.25f, 0, 0);
        t->alpha1 = t->alpha2 = t->alpha3 = 0.6f;
        CeOrientation(t, 0, 360, false);
        CeSpeed(t, 2.5f * f, 3 * f, 0, 0);
        CeDirection(t, 240, 300, 0, 20);
        CeLife(t, h * 0.5f / f, h * 0.5f / f);
    } else {
        CeShape(t, PT_SHAPE_LINE);
        CeSize(t, 0.2f, 0.3f, 0, 0);
        CeOrientation(t, 0, 0, true);
        CeSpeed(t, 7 * f, 7 * f, 0, 0);
        CeDirection(t, 260, 260, 0, 0);
        t->alpha1 = t->alpha2 = t->alpha3 = 0.4f;
        CeLife(t, h * 0.2f / f, h * 0.2f / f);
    }
    static const int32_t rain[] = {2, 5, 9}, flakes[] = {1, 3, 7};
    const int32_t n = snow ? flakes[k] : rain[k];
    for (int32_t i = 0; i < n; ++i) {
        const float px = w * float(Random_Real(1) * 1.2) - (snow ? 60.0f : 0.0f);
        const float py = float(Random_Real(20)) - 30;
        CeEmit(ps, snow ? kCeSnow : kCeRain, px, py, colour, 1);
    }
}

// The layer's effect system, made when its stored id names no live system.
int32_t CeLayerSystem(CLayer* layer)
{
    if (!ParticleSystem_Exists(layer->effectSystem))
        layer->effectSystem = ParticleSystem_CreateOnLayer(layer->id, false, -1);
    return layer->effectSystem;
}

struct CeArgs {
    int32_t kind;
    float x, y;
    int32_t size, colour;
};
CeArgs CeRead(RValue* args, int first)
{
    return {Arg_GetInt32(args, first), Arg_GetFloat(args, first + 1), Arg_GetFloat(args, first + 2),
            Arg_GetInt32(args, first + 3), Arg_GetInt32(args, first + 4)};
}

void F_EffectCreateBelow(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CeArgs a = CeRead(args, 0);
    Effect_InitSystems();
    Effect_Create(g_ClassicEffectBelow, a.kind, a.x, a.y, a.size, a.colour);
}
void F_EffectCreateAbove(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CeArgs a = CeRead(args, 0);
    Effect_InitSystems();
    Effect_Create(g_ClassicEffectAbove, a.kind, a.x, a.y, a.size, a.colour);
}
void F_EffectCreateDepth(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t depth = Arg_GetInt32(args, 0);
    const CeArgs a = CeRead(args, 1);
    CRoom* room = Layer_GetTargetRoom();
    if (room == nullptr) return;
    CLayer* layer = Layer_FindByDepth(room, depth, true);
    if (layer == nullptr) layer = Layer_CreateDynamic(room, depth);
    if (layer == nullptr) return;
    Effect_Create(CeLayerSystem(layer), a.kind, a.x, a.y, a.size, a.colour);
}
void F_EffectCreateLayer(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        Code_RaiseError("Specified layer does not exist");
        return;
    }
    const CeArgs a = CeRead(args, 1);
    Effect_Create(CeLayerSystem(layer), a.kind, a.x, a.y, a.size, a.colour);
}
void F_EffectClear(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Effect_ClearGlobal(); }

} // namespace

void Effect_InitSystems()
{
    if (!ParticleSystem_Exists(g_ClassicEffectBelow)) {
        g_ClassicEffectBelow = ParticleSystem_CreateOnLayer(-1, true, -1);
        ParticleSystem_SetDepth(g_ClassicEffectBelow, 50);
    }
    if (!ParticleSystem_Exists(g_ClassicEffectAbove)) {
        g_ClassicEffectAbove = ParticleSystem_CreateOnLayer(-1, true, -1);
        ParticleSystem_SetDepth(g_ClassicEffectAbove, -15000);
    }
    if (!g_ClassicEffectTypesMade) {
        for (int32_t& id : g_effectTypes) id = ParticleType_Create();
        g_ClassicEffectTypesMade = true;
    }
}

float Effect_SpeedFactor()
{
    const double speed = Timing_GetGameSpeed(&g_FrameClock);
    const int32_t g = speed > -2147483649.0 && speed < 2147483648.0 ? int32_t(speed) : 0;
    if (g <= 30) return 1;
    const int32_t r = g_FrameStats.fps;
    if (r <= 30) return 1;
    return float(g) / float(r) < 1.2f ? 30.0f / float(g) : 30.0f / float(r);
}

void Effect_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour)
{
    Effect_InitSystems();
    const float f = Effect_SpeedFactor();
    const int32_t k = size == 0 ? 0 : size == 2 ? 2 : 1;
    switch (kind) {
    case 0: CeExplosion(system, k, x, y, colour, f); break;
    case 1: CeRingOrEllipse(system, k, x, y, colour, f, false); break;
    case 2: CeRingOrEllipse(system, k, x, y, colour, f, true); break;
    case 3: CeFirework(system, k, x, y, colour, f); break;
    case 4: CeSmoke(system, k, x, y, colour, f, false); break;
    case 5: CeSmoke(system, k, x, y, colour, f, true); break;
    case 6: CeSparkle(system, k, x, y, colour, f, kCeStar, PT_SHAPE_STAR); break;
    case 7: CeSparkle(system, k, x, y, colour, f, kCeSpark, PT_SHAPE_SPARK); break;
    case 8: CeSparkle(system, k, x, y, colour, f, kCeFlare, PT_SHAPE_FLARE); break;
    case 9: CeCloud(system, k, x, y, colour, f); break;
    case 10: CeWeather(system, k, colour, f, false); break;
    case 11: CeWeather(system, k, colour, f, true); break;
    default: break;
    }
}

void Effect_ClearGlobal()
{
    ParticleSystem_ClearParticles(g_ClassicEffectBelow);
    ParticleSystem_ClearParticles(g_ClassicEffectAbove);
}

int32_t Effect_BelowSystem() { return g_ClassicEffectBelow; }
int32_t Effect_AboveSystem() { return g_ClassicEffectAbove; }

void Effect_AddFunctions()
{
    Function_Add("effect_create_below", F_EffectCreateBelow, 5, true);
    Function_Add("effect_create_above", F_EffectCreateAbove, 5, true);
    Function_Add("effect_create_layer", F_EffectCreateLayer, 6, true);
    Function_Add("effect_create_depth", F_EffectCreateDepth, 6, true);
    Function_Add("effect_clear", F_EffectClear, 0, true);
}
