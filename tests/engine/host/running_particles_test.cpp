// Particle systems as the running program has them: emitter templates and
// system assets read from a data file the tools wrote, systems the room data
// places, and systems a script makes persistent carried into the next room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fresh_runner.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "rooms/layers.h"
#include "rooms/particles.h"
#include "render/vertex_batch.h"
#include "rooms/room.h"
#include "running_game.h"
#include "support/capture_stdout.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

constexpr int32_t kPlacedSystem = 0x800010;

// An assets layer holding one particle element of an asset under an explicit system id.
RoomLayerDesc PtLayer(const char* name, int32_t id, int32_t depth, int32_t asset = -1, int32_t system = -1)
{
    RoomLayerDesc l;
    l.name = name;
    l.id = id;
    l.type = 3;
    l.depth = depth;
    if (asset >= 0)
        l.assets[3] = {{RoomWord::Text("ps"), RoomWord::I(system), RoomWord::I(asset), RoomWord::F(0), RoomWord::F(0),
                        RoomWord::F(1), RoomWord::F(1), RoomWord::U(0xFFFFFFFFu), RoomWord::F(0)}};
    return l;
}

ParticleEmitterDesc PtEmitter(const char* name, int32_t mode, float number)
{
    ParticleEmitterDesc e;
    e.name = name;
    e.mode = mode;
    e.number = number;
    return e;
}

// The index of a reference held in an instance variable, -999 when there is none.
int32_t PtMemberRef(CInstance* instance, const char* name)
{
    const RValue* v = DVObjectBase_FindMemberByName(instance, name);
    return v != nullptr && v->Kind() == VALUE_REF ? RefPayload_Index(v->bits) : -999;
}

class RunningParticles : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
    }
    void TearDown() override
    {
        if (started) {
            Runner_EndGame();
            Runner_StopInput();
            Runner_Shutdown();
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    void Start(const std::vector<uint8_t>& bytes)
    {
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", bytes));
        Runner_StartUp();
        started = true;
    }

    // Six templates (the second an empty entry) and two assets; the room places the first asset.
    RunningGame Assets()
    {
        RunningGame game;
        ParticleEmitterDesc first = PtEmitter("e0", 0, 1);
        first.colour[0] = 0x80123456u;
        first.centreX = 10, first.centreY = 20, first.width = 8, first.height = 6;
        first.lifeMin = 12.7f, first.lifeMax = 20.2f;
        ParticleEmitterDesc empty;
        empty.present = false;
        game.particleEmitters = {
            first, empty, PtEmitter("e2", 0, 1), PtEmitter("e3", 0, 0), PtEmitter("e4", 0, 1), PtEmitter("e5", 1, 4)};
        ParticleSystemDesc a;
        a.name = "ps_a";
        a.xorigin = 3, a.yorigin = 4;
        a.drawOrder = 1;
        a.emitters = {3, 5};
        ParticleSystemDesc b;
        b.name = "ps_b";
        b.emitters = {1, 2, 99}; // the empty entry and a number past the table
        game.particleSystems = {a, b};
        game.rooms = {RunningRoom("rm_one", {})};
        game.rooms[0].layers = {PtLayer("Effects", 1, 0, 0, kPlacedSystem)};
        return game;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
    bool started = false;
};

TEST_F(RunningParticles, TemplatesAndAssetsComeFromTheDataFileAndTheRoomPlacesItsSystem)
{
    Start(Assets().Build());
    ASSERT_TRUE(g_Runner.running) << out.Text();

    ASSERT_EQ(g_ParticleEmitterAssets.size(), 6u);
    EXPECT_EQ(g_ParticleEmitterAssets[1], nullptr); // the empty entry keeps the numbering
    ASSERT_NE(g_ParticleEmitterAssets[5], nullptr);
    EXPECT_STREQ(g_ParticleEmitterAssets[5]->name, "e5");
    const CParticleEmitter* first = g_ParticleEmitterAssets[0];
    EXPECT_EQ(first->xmin, 6);
    EXPECT_EQ(first->xmax, 14);
    EXPECT_EQ(first->ymin, 17);
    EXPECT_EQ(first->ymax, 23);
    const CParticleType* type = ParticleType_Data(first->type);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->colour_mode, 2);
    EXPECT_EQ(uint32_t(type->colour[0]), 0x80123456u); // the whole word
    EXPECT_FLOAT_EQ(type->alpha1, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(type->alpha2, 1.0f);
    EXPECT_EQ(type->life_min, 12);
    EXPECT_EQ(type->life_max, 20);

    // The room's element made the first asset's system under its id: the last template first.
    const CParticleSystem* placed = ParticleSystem_Find(kPlacedSystem);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->asset, 0);
    EXPECT_EQ(placed->xorigin, 3);
    EXPECT_FALSE(placed->oldtonew);
    ASSERT_EQ(placed->emitterCount, 2);
    EXPECT_STREQ(placed->emitters[0]->name, "e5");
    EXPECT_STREQ(placed->emitters[1]->name, "e3");
    EXPECT_EQ(placed->emitters[0]->count, 4); // a burst with no delay bursts at once
    EXPECT_EQ(placed->emitters[1]->count, 0);
    CLayer* holder = nullptr;
    CLayerElement* element = Layer_FindElementById(g_CurrentRoom, placed->element, &holder);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(static_cast<CLayerParticleElement*>(element)->system, kPlacedSystem);
    EXPECT_EQ(holder->id, 1);

    // The second asset skips the empty entry and the number past the table.
    const int32_t id = CParticleSystemAsset::Instantiate(ParticleSystemAsset_Data(1), -1, false, nullptr, -1);
    ASSERT_GE(id, 0);
    ASSERT_EQ(ParticleSystem_Find(id)->emitterCount, 1);
    EXPECT_STREQ(ParticleSystem_Find(id)->emitters[0]->name, "e2");

    // The stream of "e3" has number 0; the burst emitter's particles age.
    Run_DoFrame();
    EXPECT_EQ(ParticleSystem_Find(kPlacedSystem)->emitters[0]->particles[0]->age, 1);
}

TEST_F(RunningParticles, AnAssetCountPastTheFileRefusesTheFile)
{
    std::vector<uint8_t> bytes = Assets().Build();
    // The PSYS head: tag, length, then a word not read and the entry count.
    const uint8_t tag[4] = {'P', 'S', 'Y', 'S'};
    auto at = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(at, bytes.end());
    const size_t count = size_t(at - bytes.begin()) + 12;
    bytes[count] = 0xFF, bytes[count + 1] = 0xFF, bytes[count + 2] = 0xFF, bytes[count + 3] = 0x0F;
    Start(bytes);
    EXPECT_FALSE(g_Runner.running);
    EXPECT_NE(out.Text().find("PSYS"), std::string::npos) << out.Text();
}

TEST_F(RunningParticles, PersistentSystemsReachTheNextRoomAndRoomSystemsLeaveTheirElementBehind)
{
    RunningGame game;
    game.particleEmitters = {PtEmitter("stream", 0, 1)};
    ParticleSystemDesc asset;
    asset.name = "ps_stream";
    asset.emitters = {0};
    game.particleSystems = {asset};
    // Made persistent by script: one on a layer the next room has (named in another case), one on a
    // layer it lacks; and a system of room data on the same layer.
    const int32_t create = game.Code(
        RunningCode{}
            .CallArgs("part_system_create_layer", {game.Text("Effects"), RunningArg(1), RunningArg(0)}, "kept")
            .CallArgs("part_system_create_layer", {game.Text("Sparks"), RunningArg(1)}, "lone")
            .CallArgs("part_system_create_layer", {game.Text("Effects")}, "dropped"));
    game.objects = {RunningObject("obj_maker", {{EVENT_CREATE, 0, create}})};
    RoomDesc first = RunningRoom("rm_first", {{0, 0, 0, 100001}});
    first.persistent = true; // its live copy stays to be looked at
    first.layers = {PtLayer("Effects", 1, 10, 0, kPlacedSystem), PtLayer("Sparks", 2, 25)};
    RoomLayerDesc instances;
    instances.name = "Instances";
    instances.id = 3;
    instances.type = 2;
    instances.instanceIds = {100001};
    first.layers.push_back(instances);
    RoomDesc second = RunningRoom("rm_second", {});
    second.layers = {PtLayer("Background", 4, 100), PtLayer("EFFECTS", 5, 40)};
    game.rooms = {first, second};
    Start(game.Build());
    ASSERT_TRUE(g_Runner.running) << out.Text();

    CInstance* maker = Instance_FindById(100001);
    ASSERT_NE(maker, nullptr);
    const int32_t kept = PtMemberRef(maker, "kept"), lone = PtMemberRef(maker, "lone"),
                  dropped = PtMemberRef(maker, "dropped");
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    ASSERT_TRUE(ParticleSystem_Exists(lone));
    ASSERT_TRUE(ParticleSystem_Exists(dropped));
    ASSERT_TRUE(ParticleSystem_Exists(kPlacedSystem));
    EXPECT_EQ(ParticleSystem_Find(kept)->asset, 0);
    EXPECT_EQ(ParticleSystem_Find(lone)->depth, 25);
    CRoom* firstRoom = g_CurrentRoom;
    const int32_t placedElement = ParticleSystem_Find(kPlacedSystem)->element;
    const int32_t droppedElement = ParticleSystem_Find(dropped)->element;
    Run_DoFrame();
    const int32_t streamed = ParticleSystem_ParticleCount(kept);
    EXPECT_EQ(streamed, 1);

    RunningCall("room_goto", {1});
    Run_DoFrame();
    ASSERT_NE(g_CurrentRoom, firstRoom);
    // The room's own systems died with it; the room keeps the placed element, without a system.
    EXPECT_FALSE(ParticleSystem_Exists(kPlacedSystem));
    EXPECT_FALSE(ParticleSystem_Exists(dropped));
    CLayerElement* left = Layer_FindElementById(firstRoom, placedElement, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(static_cast<CLayerParticleElement*>(left)->system, -1);
    CLayerElement* leftToo = Layer_FindElementById(firstRoom, droppedElement, nullptr);
    ASSERT_NE(leftToo, nullptr);
    EXPECT_EQ(static_cast<CLayerParticleElement*>(leftToo)->system, -1);

    // The persistent ones sit on the new room's layer of the same name, or on one made for them.
    ASSERT_TRUE(ParticleSystem_Exists(kept));
    EXPECT_EQ(ParticleSystem_GetLayer(kept), 5);
    EXPECT_GE(ParticleSystem_ParticleCount(kept), streamed); // its particles came along and it streams on
    const CLayer* made = Layer_FindById(g_CurrentRoom, ParticleSystem_GetLayer(lone));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name, "Sparks");
    EXPECT_EQ(made->depth, 25);
    EXPECT_EQ(out.Text().find("rror"), std::string::npos) << out.Text();
}

// The u of every textured vertex one draw submits.
std::vector<float> g_ptUs;
void PtCollectUs(int32_t, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (formatId != kFormatTextured) return;
    const auto* v = reinterpret_cast<const BatchVertex24*>(vertices);
    for (int32_t k = 0; k < count; ++k) g_ptUs.push_back(v[k].u);
}

TEST_F(RunningParticles, AShapeDrawsTheFirstNamedImageWhoseNameHoldsItsShapeName)
{
    RunningGame game;
    game.sprites = {SpriteDesc{}};
    game.sprites[0].name = "spr_any";
    // Two halves of the 8 x 8 page; the left one's name only holds the star's name.
    TexturePageDesc left, right;
    left.sourceWidth = left.targetWidth = left.boundingWidth = 4;
    left.sourceHeight = left.targetHeight = left.boundingHeight = 8;
    right = left;
    right.sourceX = 4;
    game.pages = {left, right};
    game.embeddedImages = {{"my_pt_shape_star_big", 0}, {"pt_shape_star", 1}};
    ParticleEmitterDesc star = PtEmitter("star", 1, 1);
    star.shape = PT_SHAPE_STAR;
    ParticleEmitterDesc disk = PtEmitter("disk", 1, 1);
    disk.shape = PT_SHAPE_DISK;
    game.particleEmitters = {star, disk};
    ParticleSystemDesc stars, disks;
    stars.emitters = {0};
    disks.emitters = {1};
    game.particleSystems = {stars, disks};
    game.rooms = {RunningRoom("rm_one", {})};
    game.rooms[0].layers = {PtLayer("Effects", 1, 0, 0, kPlacedSystem), PtLayer("More", 2, 0, 1, kPlacedSystem + 1)};
    Start(game.Build());
    ASSERT_TRUE(g_Runner.running) << out.Text();

    const auto drawnUs = [](int32_t system) {
        VertexBuilder_Flush();
        g_ptUs.clear();
        VertexBuilder_SetSink(PtCollectUs);
        ParticleSystem_Draw(system, 0xFFFFFF, 1);
        VertexBuilder_Flush();
        VertexBuilder_SetSink(nullptr);
        return g_ptUs;
    };
    const std::vector<float> starUs = drawnUs(kPlacedSystem);
    ASSERT_FALSE(starUs.empty());
    // The left half (starting at u 0), the first image in the chunk's order; the right one starts inside.
    EXPECT_EQ(*std::min_element(starUs.begin(), starUs.end()), 0);
    // No image names the disk: the built-in disk quad, the whole texture.
    const std::vector<float> diskUs = drawnUs(kPlacedSystem + 1);
    ASSERT_EQ(diskUs.size(), 6u);
    EXPECT_EQ(diskUs[0], 0);
    EXPECT_EQ(diskUs[1], 1);
}

} // namespace
