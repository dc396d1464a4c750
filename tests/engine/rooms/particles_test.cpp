// Particle records, tables, emission and the step update, on systems placed in a
// room of their own, with the shared generator seeded per test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "instances/run_pending.h"
#include "render/render_states.h"
#include "render/vertex_batch.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "script/errors.h"
#include "script/random.h"
#include "support/script_runtime.h"

namespace {

// What the particle draw submits: each batch's vertices and the destination blend
// set when it is sent, which is the blend of the batch that follows (a batch draws
// with the states sent before it; the change that ends it is sent after it).
struct PtBatch {
    std::vector<BatchVertex24> vertices;
    uint32_t destBlend;
};
std::vector<PtBatch> g_ptBatches;
void PtCollect(int32_t, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (formatId != kFormatTextured) return;
    PtBatch b{std::vector<BatchVertex24>(size_t(count)), RenderStateManager::GetRenderState(7)};
    std::memcpy(b.vertices.data(), vertices, sizeof(BatchVertex24) * size_t(count));
    g_ptBatches.push_back(std::move(b));
}
// The batches of one system draw.
std::vector<PtBatch> PtDraw(int32_t system)
{
    VertexBuilder_Flush();
    g_ptBatches.clear();
    VertexBuilder_SetSink(PtCollect);
    ParticleSystem_Draw(system, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    return g_ptBatches;
}

class Particles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        saved = g_CurrentRoom;
        room = new CRoom();
        g_CurrentRoom = room;
        Layer_SetRoomSources([] { return g_CurrentRoom; }, nullptr);
        Random_SeedMasked(4242);
    }
    void TearDown() override
    {
        g_ErrorProbe = false;
        g_ErrorRecorded = false;
        Particles_Restart();
        Layer_SetRoomSources(nullptr, nullptr);
        g_CurrentRoom = saved;
        delete room;
    }

    // A system at depth 0 of the room with one emitter over a region.
    int32_t System(float x0 = 0, float y0 = 0, float x1 = 0, float y1 = 0)
    {
        const int32_t s = ParticleSystem_CreateOnLayer(-1, true, -1);
        const int32_t e = ParticleEmitter_Create(s);
        CParticleEmitter* em = ParticleEmitter_Data(s, e);
        em->xmin = x0, em->ymin = y0, em->xmax = x1, em->ymax = y1;
        return s;
    }
    CParticleEmitter* Emitter(int32_t s, int32_t k = 0) { return ParticleSystem_Find(s)->emitters[k]; }
    static CParticleType* Type(int32_t id) { return ParticleType_Data(id); }

    CRoom* room = nullptr;
    CRoom* saved = nullptr;
};

TEST_F(Particles, AFixedSeedGivesTheSamePositionsAfterTenSteps)
{
    const int32_t t = ParticleType_Create();
    CParticleType* type = Type(t);
    type->speed_min = 1, type->speed_max = 3;
    type->dir_min = 0, type->dir_max = 360;
    type->speed_wiggle = 0.5f, type->dir_wiggle = 10;
    type->grav_amount = 0.1f;
    const int32_t s = System(100, 100, 140, 120);
    Random_SeedMasked(7);
    ParticleEmitter_Burst(s, 0, t, 4);
    for (int step = 0; step < 10; ++step) ParticleSystem_Update(s);
    const CParticleEmitter* e = Emitter(s);
    ASSERT_EQ(e->count, 4);
    const float want[4][2] = {
        {125.5351f, 138.0555f}, {126.2328f, 139.6670f}, {111.0450f, 94.0732f}, {111.0424f, 126.3793f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(e->particles[k]->x, want[k][0], 0.01f) << k;
        EXPECT_NEAR(e->particles[k]->y, want[k][1], 0.01f) << k;
        EXPECT_EQ(e->particles[k]->age, 10);
    }
}

TEST_F(Particles, WithoutWigglesAParticleMovesAlongItsDirectionAndGravityTurnsItDown)
{
    const int32_t t = ParticleType_Create();
    CParticleType* type = Type(t);
    type->speed_min = type->speed_max = 2;
    type->dir_min = type->dir_max = 90; // up the screen
    const int32_t s = System();
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 10, 20, t, 1, false, 0);
    for (int step = 0; step < 5; ++step) ParticleSystem_Update(s);
    const CParticle* p = Emitter(s)->particles[0];
    EXPECT_NEAR(p->x, 10, 1e-4);
    EXPECT_NEAR(p->y, 10, 1e-4);
    EXPECT_NEAR(p->xprevious, 10, 1e-4);
    EXPECT_NEAR(p->yprevious, 12, 1e-4);

    // Straight down, no speed: direction 270, speed grows by the amount each step.
    const int32_t fall = ParticleType_Create();
    Type(fall)->grav_amount = 0.5f;
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 0, 0, fall, 1, false, 0);
    for (int step = 1; step <= 3; ++step) {
        ParticleSystem_Update(s);
        const CParticle* q = Emitter(s)->particles[1];
        EXPECT_NEAR(q->direction, 270, 1e-3);
        EXPECT_NEAR(q->speed, 0.5f * float(step), 1e-4);
    }
}

TEST_F(Particles, EmissionCountsFollowFractionsNegativeChancesAndTheRelativeArea)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = System(0, 0, 100, 100);
    CParticleSystem* sys = ParticleSystem_Find(s);
    CParticleEmitter* e = Emitter(s);
    struct Case {
        float number;
        bool relative;
        int32_t low, high;       // the counts seen
        double share, tolerance; // the share of trials with `high` particles
    } cases[] = {{2.5f, false, 2, 3, 0.5, 0.05},
                 {-4, false, 0, 1, 0.25, 0.04},
                 {1, true, 0, 1, 0.3, 0.04},
                 {-0.5f, false, 0, 0, 0, 0}}; // a chance of one in less than one: never
    for (const Case& c : cases) {
        e->relative = c.relative;
        int32_t highs = 0;
        const int32_t trials = 4000;
        for (int32_t k = 0; k < trials; ++k) {
            e->count = 0;
            ParticleEmitter_Emit(sys, e, 0, 0, 100, 100, 0, 0, t, c.number);
            ASSERT_TRUE(e->count == c.low || e->count == c.high) << c.number << ": " << e->count;
            highs += e->count == c.high && c.high != c.low;
        }
        EXPECT_NEAR(double(highs) / trials, c.share, c.tolerance) << c.number;
    }
}

TEST_F(Particles, NumbersPastWhatAnEmitterHoldsAddNothing)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = System(0, 0, 10, 10);
    for (float number : {1e12f, -1e12f, std::nanf("")}) {
        ParticleEmitter_Emit(ParticleSystem_Find(s), Emitter(s), 0, 0, 10, 10, 0, 0, t, number);
        EXPECT_LE(Emitter(s)->count, 1) << number; // -1e12: one in 2^31 at most
    }
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 0, 0, t, 0x7FFFFFFF, false, 0);
    EXPECT_LE(Emitter(s)->count, 1);
}

TEST_F(Particles, StreamsEmitEveryIntervalAndADelayedBurstEmitsOnceOnItsStep)
{
    const int32_t t = ParticleType_Create();
    Type(t)->life_min = Type(t)->life_max = 1000;
    // Per step, the particles of: a stream with interval 0, a stream with interval 10, a burst delayed 30.
    const int32_t every = System(), tenth = System(), delayed = System();
    ParticleEmitter_SetStream(every, 0, t, 1);
    ParticleEmitter_SetStream(tenth, 0, t, 1);
    ParticleEmitter_SetInterval(tenth, 0, 10, 10, TIME_UNIT_FRAMES);
    CParticleEmitter* burst = Emitter(delayed);
    burst->mode = EMITTER_BURST, burst->type = t, burst->number = 1;
    ParticleEmitter_SetDelay(delayed, 0, 30, 30, TIME_UNIT_FRAMES);
    std::vector<int32_t> tenthSteps, burstSteps;
    for (int32_t step = 1; step <= 40; ++step) {
        const int32_t before[3] = {Emitter(every)->count, Emitter(tenth)->count, Emitter(delayed)->count};
        ParticleSystem_UpdateAll();
        EXPECT_EQ(Emitter(every)->count, before[0] + 1) << step;
        if (Emitter(tenth)->count > before[1]) tenthSteps.push_back(step);
        if (Emitter(delayed)->count > before[2]) burstSteps.push_back(step);
    }
    EXPECT_EQ(tenthSteps, (std::vector<int32_t>{10, 20, 30, 40}));
    EXPECT_EQ(burstSteps, (std::vector<int32_t>{30}));
}

TEST_F(Particles, LifeZeroDiesAtOnceAndItsDeathSpawnIsAgedInTheSamePass)
{
    const int32_t child = ParticleType_Create(), parent = ParticleType_Create();
    Type(child)->life_min = Type(child)->life_max = 5;
    Type(parent)->life_min = Type(parent)->life_max = 0;
    Type(parent)->death_type = child, Type(parent)->death_number = 3;
    const int32_t s = System();
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 4, 5, parent, 1, false, 0);
    ParticleSystem_Update(s);
    const CParticleEmitter* e = Emitter(s);
    ASSERT_EQ(e->count, 3);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(e->particles[k]->type, child);
        EXPECT_EQ(e->particles[k]->age, 1); // born and aged in the one life pass
    }
}

TEST_F(Particles, AStepTypeOfTheParticlesOwnTypeRaisesTheErrorAndSpawnsNothing)
{
    const int32_t t = ParticleType_Create();
    Type(t)->step_type = t, Type(t)->step_number = 1;
    const int32_t s = System();
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 0, 0, t, 2, false, 0);
    g_ErrorProbe = true;
    ParticleSystem_Update(s);
    EXPECT_TRUE(g_ErrorRecorded);
    EXPECT_EQ(Emitter(s)->count, 2);
    g_ErrorProbe = false;
    g_ErrorRecorded = false;
    EXPECT_THROW(ParticleSystem_Update(s), DVKRSException);
}

TEST_F(Particles, RegionsKeepTheirParticlesInsideTheirShape)
{
    const int32_t t = ParticleType_Create();
    const int32_t s = System();
    CParticleSystem* sys = ParticleSystem_Find(s);
    CParticleEmitter* e = Emitter(s);
    struct Case {
        int32_t shape, distribution;
    } cases[] = {{PT_REGION_ELLIPSE, PT_DIST_GAUSSIAN},
                 {PT_REGION_ELLIPSE, PT_DIST_INVGAUSSIAN},
                 {PT_REGION_DIAMOND, PT_DIST_LINEAR},
                 {PT_REGION_LINE, PT_DIST_INVGAUSSIAN}};
    for (const Case& c : cases) {
        e->count = 0;
        ParticleEmitter_Emit(sys, e, 10, 20, 40, 20, c.shape, c.distribution, t, 500);
        ASSERT_EQ(e->count, 500);
        for (int32_t k = 0; k < e->count; ++k) {
            const float a = (e->particles[k]->x - 10) / 40, b = (e->particles[k]->y - 20) / 20;
            if (c.shape == PT_REGION_ELLIPSE) {
                ASSERT_LE((a - 0.5f) * (a - 0.5f) + (b - 0.5f) * (b - 0.5f), 0.2501f) << c.distribution;
            } else if (c.shape == PT_REGION_DIAMOND) {
                ASSERT_LE(std::fabs(a - 0.5f) + std::fabs(b - 0.5f), 0.5001f);
            } else {
                ASSERT_NEAR(a, b, 1e-4);
            }
        }
    }
}

TEST_F(Particles, TypeResetKeepsTheLastColoursAndTheBlend)
{
    const int32_t t = ParticleType_Create();
    CParticleType* type = Type(t);
    EXPECT_EQ(type->colour[0], 0xFFFFFF);
    EXPECT_EQ(type->colour[3], 0);
    type->colour[0] = 0x123456, type->colour[4] = 9;
    type->additive = true;
    type->life_min = 3, type->grav_dir = 10;
    ParticleType_Reset(t);
    EXPECT_EQ(type->colour[0], 0xFFFFFF);
    EXPECT_EQ(type->colour[4], 9);
    EXPECT_TRUE(type->additive);
    EXPECT_EQ(type->life_min, 100);
    EXPECT_EQ(type->grav_dir, 270);
}

TEST_F(Particles, SystemIdsReuseFreedSlotsAndExplicitIdsStaySorted)
{
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 0);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 1);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 2);
    ParticleSystem_Destroy(1);
    EXPECT_FALSE(ParticleSystem_Exists(1));
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 1);

    // The sorted array: capacity 2, doubling when full, halving at a quarter.
    const int32_t base = kParticleIndexedIdMax + 1;
    for (int32_t k = 4; k >= 0; --k) EXPECT_EQ(ParticleSystem_Create(-1, true, nullptr, base + 10 * k), base + 10 * k);
    EXPECT_EQ(ParticleSystem_SortedCapacity(), 8);
    for (int32_t k = 0; k < 5; ++k) ASSERT_EQ(ParticleSystem_Find(base + 10 * k)->id, base + 10 * k);
    EXPECT_EQ(ParticleSystem_Find(base + 5), nullptr);
    EXPECT_EQ(ParticleSystem_SlotCount(), 3 + 5);
    for (int32_t k = 0; k < 3; ++k) ParticleSystem_Destroy(base + 10 * k);
    EXPECT_EQ(ParticleSystem_SortedCapacity(), 4); // two left of eight
    EXPECT_EQ(ParticleSystem_Find(base + 10), nullptr);
    EXPECT_NE(ParticleSystem_Find(base + 40), nullptr);
    ParticleSystem_Destroy(base + 30);
    EXPECT_EQ(ParticleSystem_SortedCapacity(), 2); // one left of four
    ParticleSystem_Destroy(base + 40);
    EXPECT_EQ(ParticleSystem_SortedCapacity(), 2);      // never below the minimum
    EXPECT_EQ(ParticleSystem_Find(base + 40), nullptr); // not the cache's stale entry
}

TEST_F(Particles, ADestroyedEmitterDrainsItsParticlesBeforeItsSlotIsReused)
{
    const int32_t t = ParticleType_Create();
    Type(t)->life_min = Type(t)->life_max = 2;
    const int32_t s = System();
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 0, 0, t, 3, false, 0);
    const int32_t live = g_ParticleLiveEmitters;
    ParticleEmitter_Destroy(s, 0);
    EXPECT_EQ(g_ParticleLiveEmitters, live - 1);
    EXPECT_TRUE(Emitter(s)->draining);
    EXPECT_EQ(ParticleEmitter_Create(s), 1); // the draining slot is skipped
    ParticleSystem_Update(s);
    EXPECT_EQ(Emitter(s)->count, 3); // still updated while draining
    ParticleSystem_Update(s);
    EXPECT_EQ(Emitter(s)->count, 0);
    EXPECT_FALSE(Emitter(s)->draining);
    EXPECT_EQ(ParticleEmitter_Create(s), 0);
}

TEST_F(Particles, AFramesRangeBelowOneStepRollsTheLowBound)
{
    const int32_t s = System();
    ParticleEmitter_SetDelay(s, 0, 3, 3.5, TIME_UNIT_FRAMES);
    EXPECT_EQ(Emitter(s)->delay, 3);
    ParticleEmitter_SetInterval(s, 0, 4, 2, TIME_UNIT_FRAMES);
    EXPECT_GE(Emitter(s)->interval, 2);
    EXPECT_LT(Emitter(s)->interval, 4);
    EXPECT_EQ(Emitter(s)->interval, std::floor(Emitter(s)->interval));
}

TEST_F(Particles, PlacementDepthMovesAndRoomChangesKeepOneElementPerSystem)
{
    CLayer* named = Layer_Create(room, 30, "Sparks", LAYER_KIND_ROOM);
    const int32_t s = ParticleSystem_CreateOnLayer(named->id, true, -1);
    ASSERT_GE(s, 0);
    EXPECT_EQ(ParticleSystem_GetLayer(s), named->id);
    EXPECT_EQ(ParticleSystem_Find(s)->depth, 30);
    // Two depth changes before the pending pass: one move, to the last depth.
    ParticleSystem_SetDepth(s, 70);
    ParticleSystem_SetDepth(s, 80);
    std::vector<int32_t> pending;
    for (int32_t id : g_RunPending.particleLayerMoves) pending.push_back(id);
    EXPECT_EQ(pending, std::vector<int32_t>{s});
    for (int32_t id : pending) ParticleSystem_MoveToDepth(id);
    g_RunPending.particleLayerMoves.clear();
    CLayer* layer = Layer_FindById(room, ParticleSystem_GetLayer(s));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 80);
    EXPECT_EQ(named->elementCount, 0);

    // Back on the named layer, then across a room change into a room without it.
    ParticleSystem_SetLayer(s, named->id);
    EXPECT_EQ(ParticleSystem_GetLayer(s), named->id);
    Particles_RoomEnd();
    EXPECT_EQ(ParticleSystem_Find(s)->element, -1);
    CRoom* next = new CRoom();
    g_CurrentRoom = next;
    Particles_RoomStart();
    CLayer* made = Layer_FindById(next, ParticleSystem_GetLayer(s));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name, "Sparks");
    EXPECT_EQ(made->depth, 30);
    Particles_Restart();
    g_CurrentRoom = room;
    delete next;
}

TEST_F(Particles, ABuiltInShapeIsAQuadOfSixCornersOnAnIntegerCentre)
{
    const int32_t t = ParticleType_Create();
    CParticleType* type = Type(t);
    type->shape = PT_SHAPE_DISK;
    type->size_xmin = type->size_xmax = type->size_ymin = type->size_ymax = 0.5f;
    const int32_t s = System();
    ParticleSystem_Find(s)->xdraw = 100; // a local system draws at its position
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 10.7f, 20.2f, t, 1, false, 0);
    const std::vector<PtBatch> batches = PtDraw(s);
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].vertices.size(), 6u);
    // TL, TR, BR, BR, BL, TL of a 32 x 32 quad about (110, 20).
    const float want[6][4] = {{94, 4, 0, 0},   {126, 4, 1, 0}, {126, 36, 1, 1},
                              {126, 36, 1, 1}, {94, 36, 0, 1}, {94, 4, 0, 0}};
    for (int k = 0; k < 6; ++k) {
        const BatchVertex24& v = batches[0].vertices[size_t(k)];
        EXPECT_EQ(v.x, want[k][0]) << k;
        EXPECT_EQ(v.y, want[k][1]) << k;
        EXPECT_EQ(v.u, want[k][2]) << k;
        EXPECT_EQ(v.v, want[k][3]) << k;
        EXPECT_EQ(v.colour, 0xFFFFFFFFu) << k;
    }
    // In global space the position is left out.
    ParticleSystem_Find(s)->global_space = true;
    EXPECT_EQ(PtDraw(s)[0].vertices[0].x, -6);
}

TEST_F(Particles, AnAdditiveParticleBetweenTwoNormalOnesSwitchesTheBlendAndBack)
{
    const int32_t normal = ParticleType_Create(), additive = ParticleType_Create();
    Type(additive)->additive = true;
    const int32_t s = System();
    for (int32_t type : {normal, additive, normal})
        Particle_Create(ParticleSystem_Find(s), Emitter(s), 0, 0, type, 1, false, 0);
    RenderStateManager::SetDefaults(); // whatever blend earlier tests left, every state waits to be sent
    const uint32_t before = RenderStateManager::GetRenderState(7);
    ASSERT_NE(before, 2u);
    const std::vector<PtBatch> batches = PtDraw(s);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].destBlend, 2u);     // additive (one) for the second particle
    EXPECT_EQ(batches[1].destBlend, before); // the saved blend for the third
    EXPECT_EQ(batches[2].destBlend, before);
    EXPECT_EQ(RenderStateManager::GetRenderState(7), before);
    // Newest first when the draw order is new to old: the additive one stays in the middle.
    ParticleSystem_Find(s)->oldtonew = false;
    Emitter(s)->particles[2]->x = 50;
    const std::vector<PtBatch> reversed = PtDraw(s);
    ASSERT_EQ(reversed.size(), 3u);
    EXPECT_EQ(reversed[0].vertices[0].x, 50 - 32);
}

TEST_F(Particles, ADisabledEmittersParticlesAreNeitherUpdatedNorDrawn)
{
    const int32_t t = ParticleType_Create();
    Type(t)->speed_min = Type(t)->speed_max = 1;
    const int32_t s = System();
    Particle_Create(ParticleSystem_Find(s), Emitter(s), 40, 40, t, 1, false, 0);
    Emitter(s)->enabled = false;
    ParticleSystem_Update(s);
    EXPECT_EQ(Emitter(s)->particles[0]->age, 0);
    EXPECT_TRUE(PtDraw(s).empty());
    Emitter(s)->enabled = true;
    const std::vector<PtBatch> shown = PtDraw(s);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].vertices[0].x, 40 - 32); // where it was
}

} // namespace
