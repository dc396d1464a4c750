// Particle birth, emission over an emitter's region, and the step update of a
// system: its transform, then ageing, spawning, motion and appearance.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

#include "graphics/sprites.h"
#include "platform/console.h"
#include "platform/profiler.h"
#include "render/colour.h"
#include "render/draw_shapes.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "script/errors.h"
#include "script/frame_clock.h"
#include "script/random.h"

namespace {

constexpr float kPtPi = 3.1415927f;

// No emitter holds more particles than this: a larger request adds none.
constexpr int64_t kPtMaxParticles = 1 << 24;

// Room for n more particles: the array grows with 100 spare slots. False (with
// a console line) when the emitter would pass its limit.
bool PtReserve(CParticleEmitter* e, int32_t n)
{
    if (int64_t(e->count) + int64_t(n) + 100 > kPtMaxParticles) {
        g_MainConsole->Output("particles :: %d more particles would pass an emitter's limit of %lld; none added\n", n,
                              static_cast<long long>(kPtMaxParticles));
        return false;
    }
    if (e->count + n < e->capacity) return true;
    const int32_t grown = e->count + n + 100;
    auto** array = new CParticle*[size_t(grown)]();
    std::copy(e->particles, e->particles + e->capacity, array);
    delete[] e->particles;
    e->particles = array;
    e->capacity = grown;
    return true;
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int32_t PtTrunc(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return int32_t(v);
}

const CParticleType* PtType(int32_t id) { return ParticleType_Data(id); }

// The frame count of a valid sprite, or -1.
int32_t PtSpriteFrames(int32_t sprite)
{
    if (!Sprite_IsValid(sprite)) return -1;
    const CSprite* s = Sprite_Data(sprite);
    return s != nullptr ? s->frameCount : -1;
}

} // namespace

float Particle_RandomInRange(float low, float high, int32_t distribution)
{
    const float span = high - low;
    if (span <= 0) return low;
    if (distribution == PT_DIST_GAUSSIAN || distribution == PT_DIST_INVGAUSSIAN) {
        float v;
        do {
            v = float((Random_Real(1) - 0.5) * 6);
        } while (!(std::exp(-(v * v) * 0.5f) > Random_Real(1)));
        if (distribution == PT_DIST_GAUSSIAN)
            v += 3;
        else if (v < 0)
            v += 6;
        return v * 0.16666667f * span + low;
    }
    return float(double(low) + Random_Real(1) * double(span));
}

void Particle_ComputeColour(CParticle* p)
{
    const uint32_t* c = reinterpret_cast<const uint32_t*>(p->colours);
    if (p->age <= 0 || p->life <= 0) {
        switch (p->colour_mode) {
        case 0:
        case 1:
        case 2: p->colour = p->colours[0]; break;
        case 3:
        case 4: {
            const auto draw = [&](int k) {
                return PtTrunc(Particle_RandomInRange(float(p->colours[k]), float(p->colours[k + 1]), PT_DIST_LINEAR));
            };
            const int32_t a = draw(0), b = draw(2), d = draw(4);
            if (p->colour_mode == 3)
                p->colour = (a & 0xFF) | (b & 0xFF) << 8 | (d & 0xFF) << 16;
            else
                p->colour = int32_t(Colour_HSVToRGB(Colour_HSV(a, b, d)));
            break;
        }
        case 5: p->colour = int32_t(Colour_Merge(c[0], c[1], float(Random_Real(1)))); break;
        default: break;
        }
        return;
    }
    if (p->colour_mode == 0) {
        p->colour = p->colours[0];
    } else if (p->colour_mode == 1) {
        p->colour = int32_t(Colour_Merge(c[0], c[1], std::min(1.0f, float(p->age) / float(p->life))));
    } else if (p->colour_mode == 2) {
        const float t = std::min(2.0f, 2.0f * float(p->age) / float(p->life));
        p->colour = int32_t(t < 1 ? Colour_Merge(c[0], c[1], t) : Colour_Merge(c[1], c[2], t - 1));
    }
}

void Particle_Create(CParticleSystem* s, CParticleEmitter* e, float x, float y, int32_t type, int32_t count,
                     bool withColour, int32_t colour)
{
    if (s == nullptr || e == nullptr || count <= 0 || !PtReserve(e, count)) return;
    const CParticleType* t = PtType(type);
    if (t == nullptr) return;
    for (int32_t k = 0; k < count; ++k) {
        CParticle*& slot = e->particles[e->count];
        if (slot == nullptr) slot = new CParticle();
        CParticle* p = slot;
        p->x = p->xprevious = x;
        p->y = p->yprevious = y;
        p->alive = true;
        p->type = type;
        p->speed = Particle_RandomInRange(t->speed_min, t->speed_max, PT_DIST_LINEAR);
        p->direction = Particle_RandomInRange(t->dir_min, t->dir_max, PT_DIST_LINEAR);
        p->angle = Particle_RandomInRange(t->ang_min, t->ang_max, PT_DIST_LINEAR);
        p->life = PtTrunc(Particle_RandomInRange(float(t->life_min), float(t->life_max), PT_DIST_LINEAR));
        p->age = 0;
        p->colour_mode = t->colour_mode;
        std::copy(t->colour, t->colour + 6, p->colours);
        Particle_ComputeColour(p);
        p->alpha = t->alpha1;
        const float r = float(Random_Real(1));
        p->xsize = t->size_xmin + (t->size_xmax - t->size_xmin) * r;
        p->ysize = t->size_ymin + (t->size_ymax - t->size_ymin) * r;
        p->start_frame = t->random ? int32_t(Random_Mod(10000)) : t->subimage;
        p->frame = float(p->start_frame);
        if (s->global_space) p->direction += std::atan2(s->matrix.m[4], s->matrix.m[0]) * 57.295776f;
        p->seed = int32_t(Random_Mod(100000));
        if (withColour) {
            p->colour_mode = 0;
            p->colours[0] = colour;
            p->colour = colour;
        }
        ++e->count;
    }
}

void ParticleEmitter_Emit(CParticleSystem* s, CParticleEmitter* e, float x0, float y0, float w, float h,
                          int32_t regionShape, int32_t distribution, int32_t type, float number)
{
    if (s == nullptr || e == nullptr) return;
    float k = number;
    if (e->relative) k = w * h * k * 0.00003f;
    if (k < 0) {
        // A chance of one in less than one has no draw: nothing is emitted.
        const int32_t oneIn = PtTrunc(-k);
        if (oneIn == 0 || Random_Mod(oneIn) != 0) return;
        k = 1;
    }
    int32_t n = PtTrunc(k);
    // A saturated count has no fraction left to draw for.
    if (n < INT32_MAX && k - float(n) > 0 && Random_Real(1) <= double(k - float(n))) ++n;
    if (n <= 0 || !PtReserve(e, n)) return;
    float cx = x0, cy = y0, ux = w, uy = 0, vx = 0, vy = h;
    if (s->global_space) {
        const float* m = s->matrix.m;
        const float px = x0 + s->xdraw, py = y0 + s->ydraw;
        cx = px * m[0] + py * m[4] + m[12];
        cy = px * m[1] + py * m[5] + m[13];
        ux = w * m[0], uy = w * m[1];
        vx = h * m[4], vy = h * m[5];
    }
    for (int32_t made = 0; made < n;) {
        float a = Particle_RandomInRange(0, 1, distribution);
        float b = Particle_RandomInRange(0, 1, distribution);
        if (distribution == PT_DIST_INVGAUSSIAN && regionShape != PT_REGION_LINE) {
            if (Random_Real(1) < 0.5)
                a = float(Random_Real(1));
            else
                b = float(Random_Real(1));
        }
        if (regionShape == PT_REGION_ELLIPSE && (a - 0.5f) * (a - 0.5f) + (b - 0.5f) * (b - 0.5f) > 0.25f) continue;
        if (regionShape == PT_REGION_DIAMOND && std::fabs(a - 0.5f) + std::fabs(b - 0.5f) > 0.5f) continue;
        if (regionShape == PT_REGION_LINE) b = a;
        Particle_Create(s, e, cx + a * ux + b * vx, cy + a * uy + b * vy, type, 1, false, 0);
        ++made;
    }
}

void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number)
{
    CParticleEmitter* e = ParticleEmitter_Data(system, emitter);
    if (e == nullptr || !e->enabled) return;
    ParticleEmitter_Emit(ParticleSystem_Find(system), e, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin,
                         e->shape, e->distribution, type, number);
}

void Particle_UpdateLife(CParticleSystem* s, int32_t index)
{
    CParticleEmitter* e = s->emitters[index];
    for (int32_t j = 0; j < e->count; ++j) {
        CParticle* p = e->particles[j];
        const CParticleType* t = PtType(p->type);
        p->age += 1;
        const float px = p->x, py = p->y;
        const int32_t own = p->type;
        if (p->age >= p->life) {
            p->alive = false;
            if (t != nullptr) {
                const int32_t d = t->death_number;
                if (d < 0) {
                    if (int32_t(Random_Real(1) * double(-d)) == 0)
                        Particle_Create(s, e, px, py, t->death_type, 1, false, 0);
                } else if (d > 0) {
                    Particle_Create(s, e, px, py, t->death_type, d, false, 0);
                }
            }
            continue;
        }
        if (t == nullptr) continue;
        int32_t n = t->step_number;
        if (n < 0) n = int32_t(Random_Real(1) * double(-n)) == 0 ? 1 : 0;
        if (n <= 0) continue;
        if (t->step_type == own) {
            Code_RaiseError("Error: a particle cannot spawn another of the same type");
            continue;
        }
        Particle_Create(s, e, px, py, t->step_type, n, false, 0);
    }
    // The live ones move down in order; the dead records stay behind for reuse.
    int32_t live = 0;
    for (int32_t j = 0; j < e->count; ++j)
        if (e->particles[j]->alive) std::swap(e->particles[live++], e->particles[j]);
    e->count = live;
}

void Particle_UpdateMotion(CParticleSystem* s, int32_t index)
{
    CParticleEmitter* e = s->emitters[index];
    for (int32_t j = 0; j < e->count; ++j) {
        CParticle* p = e->particles[j];
        const CParticleType* t = PtType(p->type);
        if (t == nullptr) continue;
        p->xprevious = p->x;
        p->yprevious = p->y;
        p->speed += t->speed_incr;
        if (p->speed < 0) p->speed = 0;
        p->direction += t->dir_incr;
        p->angle += t->ang_incr;
        if (t->grav_amount != 0) {
            const float d = p->direction * kPtPi / 180, g = t->grav_dir * kPtPi / 180;
            const float vx = std::cos(d) * p->speed + std::cos(g) * t->grav_amount;
            const float vy = -std::sin(d) * p->speed - std::sin(g) * t->grav_amount;
            if (vx != 0) {
                const float a = std::atan2(vy, vx) * 180 / kPtPi;
                p->direction = a > 0 ? 360 - a : -a;
            } else if (vy > 0) {
                p->direction = 270;
            } else if (vy < 0) {
                p->direction = 90;
            }
            p->direction -= std::floor(p->direction / 360) * 360;
            p->speed = std::sqrt(vx * vx + vy * vy);
        }
        float ws = float((p->age + 4 * p->seed) % 20) / 5;
        float wd = float((p->age + 3 * p->seed) % 24) / 6;
        if (ws > 2) ws = 4 - ws;
        if (wd > 2) wd = 4 - wd;
        const float sp = p->speed + (ws - 1) * t->speed_wiggle;
        const float theta = (p->direction + (wd - 1) * t->dir_wiggle) * kPtPi / 180;
        p->x += std::cos(theta) * sp;
        p->y -= std::sin(theta) * sp;
    }
}

void Particle_UpdateAppearance(CParticleSystem* s, int32_t index)
{
    CParticleEmitter* e = s->emitters[index];
    for (int32_t j = 0; j < e->count; ++j) {
        CParticle* p = e->particles[j];
        const CParticleType* t = PtType(p->type);
        if (t == nullptr) continue;
        p->xsize += t->size_xincr;
        if (p->xsize < 0) p->xsize = 0;
        p->ysize += t->size_yincr;
        if (p->ysize < 0) p->ysize = 0;
        Particle_ComputeColour(p);
        const float a = p->life < 1 ? 1.0f : 2.0f * float(p->age) / float(p->life);
        p->alpha = a < 1 ? (1 - a) * t->alpha1 + a * t->alpha2 : (a - 1) * t->alpha3 + (2 - a) * t->alpha2;
        const int32_t frames = PtSpriteFrames(t->sprite);
        if (frames < 1) continue;
        if (!t->animate)
            p->frame = float(p->start_frame);
        else if (t->stretch)
            p->frame = float(p->age) * float(frames) / float(p->life) + float(p->start_frame);
        else
            p->frame += 1.0f; // sprites here have no frame sequence: one frame per step
    }
}

namespace {

void PtCreateAt(int32_t system, float x, float y, int32_t type, int32_t number, bool withColour, int32_t colour)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    if (s == nullptr) {
        g_MainConsole->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        g_MainConsole->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    int32_t slot = 0;
    while (slot < s->emitterCount && !(s->emitters[slot]->enabled && s->emitters[slot]->in_use)) ++slot;
    if (slot == s->emitterCount) slot = ParticleEmitter_Create(system);
    if (slot < 0) return;
    Particle_Create(s, s->emitters[slot], x, y, type, number, withColour, colour);
}

} // namespace

void Particles_CreateAt(int32_t system, float x, float y, int32_t type, int32_t number)
{
    PtCreateAt(system, x, y, type, number, false, 0);
}

void Particles_CreateAtColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t number)
{
    PtCreateAt(system, x, y, type, number, true, colour);
}

void Particles_BurstAsset(int32_t system, float x, float y, int32_t asset)
{
    if (!ParticleSystem_Exists(system)) {
        g_MainConsole->Output("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const CParticleSystemAsset* a = ParticleSystemAsset_Data(asset);
    if (a == nullptr) {
        g_MainConsole->Output("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    std::vector<int32_t> targets;
    {
        const CParticleSystem* s = ParticleSystem_Find(system);
        for (int32_t k = 0; k < s->emitterCount; ++k)
            if (s->emitters[k]->enabled) targets.push_back(k);
    }
    const int32_t m = int32_t(a->emitters.size());
    while (int32_t(targets.size()) < m) targets.push_back(ParticleEmitter_Create(system));
    for (int32_t k = 0; k < m; ++k) {
        const int32_t index = a->emitters[size_t(m - 1 - k)];
        if (index < 0 || size_t(index) >= g_ParticleEmitterAssets.size()) continue;
        const CParticleEmitter* t = g_ParticleEmitterAssets[size_t(index)];
        if (t == nullptr || !t->enabled) continue;
        CParticleSystem* s = ParticleSystem_Find(system);
        if (targets[size_t(k)] < 0 || targets[size_t(k)] >= s->emitterCount) continue;
        ParticleEmitter_Emit(s, s->emitters[targets[size_t(k)]], t->xmin + x, t->ymin + y, t->xmax - t->xmin,
                             t->ymax - t->ymin, t->shape, t->distribution, t->type, t->number);
    }
}

void ParticleSystem_Update(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    CLayerParticleElement* element = nullptr;
    if (s->element != -1 && g_CurrentRoom != nullptr) {
        CLayerElement* found = Layer_FindElementById(g_CurrentRoom, s->element, nullptr);
        if (found != nullptr && found->Kind() == LAYER_ELEMENT_PARTICLE)
            element = static_cast<CLayerParticleElement*>(found);
    }
    Mat4 m, step;
    const auto translate = [](float x, float y) {
        Mat4 t;
        t.m[12] = x, t.m[13] = y;
        return t;
    };
    if (element == nullptr) {
        m = translate(-s->xorigin, -s->yorigin);
        Mat4_MultiplyAliased(&m, m, translate(-s->xdraw, -s->ydraw));
        Mat4_BuildRotationZ(&step, s->angle);
        Mat4_MultiplyAliased(&m, m, step);
    } else {
        m = translate(-s->xdraw, -s->ydraw);
        Mat4_MultiplyAliased(&m, m, translate(-s->xorigin, -s->yorigin));
        Mat4 scale;
        scale.m[0] = element->xscale, scale.m[5] = element->yscale;
        Mat4_MultiplyAliased(&m, m, scale);
        Mat4_BuildRotationZ(&step, element->angle + s->angle);
        Mat4_MultiplyAliased(&m, m, step);
        m.m[12] += element->x, m.m[13] += element->y;
    }
    m.m[12] += s->xdraw, m.m[13] += s->ydraw;
    s->matrix = m;

    for (int32_t i = 0; i < s->emitterCount; ++i) {
        CParticleEmitter* e = s->emitters[i];
        if (!e->enabled || !(e->in_use || e->draining)) continue;
        Particle_UpdateLife(s, i);
        Particle_UpdateMotion(s, i);
        Particle_UpdateAppearance(s, i);
        const auto dtOf = [](int32_t unit) {
            return unit == TIME_UNIT_FRAMES ? 1.0 : double(float(double(g_FrameStats.deltaTime) * 0.000001));
        };
        if (e->delay > 0) {
            e->delay -= dtOf(e->delay_unit);
            if (e->delay <= 0) ParticleEmitter_Burst(id, i, e->type, e->number);
        } else if (e->mode != EMITTER_BURST) {
            e->interval -= dtOf(e->interval_unit);
            if (e->interval <= 0) {
                ParticleEmitter_Burst(id, i, e->type, e->number);
                ParticleEmitter_RollInterval(e);
            }
        }
        if (e->count == 0) e->draining = false;
    }
}

void ParticleSystem_UpdateAll()
{
    Profiler::Push(6, 11);
    static std::vector<CParticleSystem*> all;
    static std::vector<int32_t> ids;
    ParticleSystem_ListAll(all);
    ids.clear();
    for (const CParticleSystem* s : all) ids.push_back(s->id);
    for (int32_t id : ids) {
        const CParticleSystem* s = ParticleSystem_Find(id);
        if (s != nullptr && s->automatic_update) ParticleSystem_Update(id);
    }
    Profiler::Pop();
}
