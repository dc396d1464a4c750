// The step update of a particle system of 10,000 particles (gravity, wiggles,
// size growth, alpha fade) against a plain struct-array loop doing the same
// ageing, motion and appearance, with the heap allocations of a warm step counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "rooms/particles.h"
#include "script/random.h"

// The counting operator new below hands out malloc'd blocks that its delete frees.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<int64_t> g_benchAllocations{0};

constexpr int32_t kBenchParticles = 10000;

// A type whose particles live through the run: speed, gravity, both wiggles, growth and a fade.
int32_t BenchType()
{
    const int32_t t = ParticleType_Create();
    CParticleType* type = ParticleType_Data(t);
    type->speed_min = 1, type->speed_max = 3;
    type->dir_min = 0, type->dir_max = 360;
    type->speed_wiggle = 0.2f, type->dir_wiggle = 5;
    type->grav_amount = 0.05f;
    type->size_xincr = type->size_yincr = 0.001f;
    type->life_min = type->life_max = 1000000000;
    type->alpha2 = 0.5f, type->alpha3 = 0;
    return t;
}

void BM_ParticleSystemUpdate(benchmark::State& state)
{
    Particles_Restart();
    Random_SeedMasked(99);
    const int32_t t = BenchType();
    const int32_t s = ParticleSystem_Create(-1, true, nullptr, -1);
    const int32_t e = ParticleEmitter_Create(s);
    CParticleSystem* system = ParticleSystem_Find(s);
    Particle_Create(system, system->emitters[e], 320, 180, t, kBenchParticles, false, 0);
    ParticleSystem_Update(s); // warm
    int64_t allocations = 0, steps = 0;
    for (auto _ : state) {
        const int64_t before = g_benchAllocations.load(std::memory_order_relaxed);
        ParticleSystem_Update(s);
        allocations += g_benchAllocations.load(std::memory_order_relaxed) - before;
        ++steps;
        benchmark::DoNotOptimize(system->emitters[e]->particles[0]->x);
    }
    state.counters["allocations_per_step"] = double(allocations) / double(steps);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchParticles);
    Particles_Restart();
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMicrosecond);

struct PlainParticle {
    int32_t age, life, seed;
    float x, y, xprevious, yprevious, speed, direction, xsize, ysize, alpha;
};

void BM_PlainStructArray(benchmark::State& state)
{
    std::vector<PlainParticle> particles(kBenchParticles);
    for (int32_t k = 0; k < kBenchParticles; ++k)
        particles[size_t(k)] = {0,   1000000000,       k * 7919 % 100000, 320, 180, 320,
                                180, 1 + float(k % 3), float(k % 360),    1,   1,   1};
    const float speedWiggle = 0.2f, dirWiggle = 5, grav = 0.05f, gravDir = 270, incr = 0.001f;
    const float alpha1 = 1, alpha2 = 0.5f, alpha3 = 0;
    const float pi = 3.1415927f;
    for (auto _ : state) {
        for (PlainParticle& p : particles) {
            p.age += 1;
            p.xprevious = p.x, p.yprevious = p.y;
            const float d = p.direction * pi / 180, g = gravDir * pi / 180;
            const float vx = std::cos(d) * p.speed + std::cos(g) * grav;
            const float vy = -std::sin(d) * p.speed - std::sin(g) * grav;
            const float a = std::atan2(vy, vx) * 180 / pi;
            p.direction = a > 0 ? 360 - a : -a;
            p.direction -= std::floor(p.direction / 360) * 360;
            p.speed = std::sqrt(vx * vx + vy * vy);
            float ws = float((p.age + 4 * p.seed) % 20) / 5, wd = float((p.age + 3 * p.seed) % 24) / 6;
            if (ws > 2) ws = 4 - ws;
            if (wd > 2) wd = 4 - wd;
            const float sp = p.speed + (ws - 1) * speedWiggle;
            const float theta = (p.direction + (wd - 1) * dirWiggle) * pi / 180;
            p.x += std::cos(theta) * sp;
            p.y -= std::sin(theta) * sp;
            p.xsize += incr, p.ysize += incr;
            const float t = 2.0f * float(p.age) / float(p.life);
            p.alpha = t < 1 ? (1 - t) * alpha1 + t * alpha2 : (t - 1) * alpha3 + (2 - t) * alpha2;
        }
        benchmark::DoNotOptimize(particles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBenchParticles);
}
BENCHMARK(BM_PlainStructArray)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(std::size_t size)
{
    g_benchAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
