// A room whose data enables physics, started as the executable starts it: the
// world is made from the room's settings, placed instances of objects that use
// physics get their bodies, and whole frames step the world and the paths.
#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fresh_runner.h"
#include "gamedata_writer.h"
#include "gamedata_writer_objects.h"
#include "gamedata_writer_paths.h"
#include "gamedata_writer_rooms.h"
#include "gamedata_writer_sprites.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/physics.h"
#include "render/vertex_batch.h"
#include "rooms/room.h"
#include "script/array.h"
#include "script/conversions.h"
#include "script/object.h"
#include "script/builtin_variables.h"
#include "script/variable_access.h"
#include "support/builtin_call.h"
#include "support/capture_stdout.h"
#include "support/script_runtime.h"
#include "support/fake_clock.h"
#include "support/temp_sandbox.h"

namespace {

constexpr int32_t kBallId = 100001, kLiftId = 100002, kFloorId = 100003;
constexpr int32_t kBall = 0, kLift = 1, kFloor = 2;

// An 8 x 8 sprite; a dynamic circle ball, a kinematic box lift and a static
// floor that the ball collides with; a room of 20 pixels a metre with gravity
// (0, 10) and a straight path.
std::vector<uint8_t> PhysicsGame()
{
    GameDataWriter w;
    HeaderDesc header;
    header.roomOrder = {0};
    header.lastInstanceId = kFloorId;
    header.gameSpeed = 60.0f;
    WriteHeader(w, header);
    WriteOptions(w, OptionsDesc{});
    TexturePageDesc page;
    page.sourceWidth = page.sourceHeight = page.targetWidth = page.targetHeight = 8;
    page.boundingWidth = page.boundingHeight = 8;
    const std::vector<FilePlace> entries = WriteTexturePages(w, {page});
    TextureDesc texture;
    texture.width = texture.height = 8;
    texture.image = EncodePNG(8, 8, std::vector<uint8_t>(8 * 8 * 4, 0xFF));
    WriteTextures(w, {texture});
    SpriteDesc sprite;
    sprite.name = "spr_block";
    sprite.width = sprite.height = 8;
    sprite.bboxRight = sprite.bboxBottom = 7;
    sprite.frames = entries;
    WriteSprites(w, {sprite});

    ObjectDesc ball;
    ball.name = "obj_ball";
    ball.spriteWord = 0;
    ball.usesPhysics = true;
    ball.shapeKind = 0;
    ball.density = 1.0f;
    ball.points = {{4, 4}, {4, 0}}; // centre, then the radius as x
    ball.events = {{EVENT_COLLISION, kFloor, -1}};
    ObjectDesc lift = ball;
    lift.name = "obj_lift";
    lift.shapeKind = 1;
    lift.density = 0;
    lift.kinematic = true;
    lift.points = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    lift.events = {};
    ObjectDesc floor = lift;
    floor.name = "obj_floor";
    floor.kinematic = false;
    WriteObjects(w, {ball, lift, floor}, header.version);

    PathDesc path;
    path.name = "pth_lift";
    path.points = {{0, 0, 100}, {60, 0, 100}};
    WritePaths(w, {path});

    RoomDesc room;
    room.name = "rm_physics";
    room.physics = true;
    room.gravityX = 0, room.gravityY = 10.5f, room.pixelsToMetres = 0.05f;
    room.placed = {{100, 20, kBall, kBallId}, {200, 100, kLift, kLiftId}, {96, 200, kFloor, kFloorId}};
    room.creationOrder = {kBallId, kLiftId, kFloorId};
    WriteRooms(w, {room});
    return w.Build();
}

std::vector<std::pair<int32_t, int32_t>> g_PhysicsRoomEvents; // (instance id, type << 16 | subtype)
void RecordPhysicsRoomEvent(CInstance* self, int32_t type, int32_t subtype)
{
    if (type == EVENT_OTHER || type == EVENT_COLLISION)
        g_PhysicsRoomEvents.emplace_back(self->id, type << 16 | subtype);
}

class PhysicsRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        box.Enter(box.root);
        Runner_ResetAsNewProcess();
        g_RunnerOptions.headless = true;
        Runner_SetGameDataPath(WriteGameFile(box.bundle + "/game.win", PhysicsGame()));
        g_PhysicsRoomEvents.clear();
        Runner_StartUp();
        ASSERT_TRUE(g_Runner.running) << out.Text();
        Perform_SetObserver(RecordPhysicsRoomEvent);
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        Runner_EndGame();
        Runner_Shutdown();
        Runner_StopInput(); // as the end of a run does: the gamepads go
        if (scriptFixture >= 0) {
            EXPECT_EQ(CPhysicsFixture::Find(scriptFixture), nullptr) << "shut-down frees the fixtures script made";
        }
        Runner_SetGameDataPath("");
        g_Runner.running = false;
    }
    int32_t scriptFixture = -1;
    static double Read(CInstance* self, const char* name)
    {
        const int32_t index = Variable_BuiltIn_Find(name);
        EXPECT_GE(index, 0) << name;
        if (index < 0) return -12345.0;
        RValue v;
        RValue_InitUnset(&v);
        EXPECT_TRUE(g_BuiltinVariables[index].getter(self, ARRAY_INDEX_NONE, &v)) << name;
        return v.Kind() == VALUE_REAL ? v.real : -12345.0;
    }

    TempSandbox box{"game", ""};
    ScopedFakeClock fake{1};
    CapturedStdOut out;
};

TEST_F(PhysicsRoom, PlacedInstancesGetBodiesFromTheirObjectsInTheRoomsWorld)
{
    CPhysicsWorld* world = g_CurrentRoom->physicsWorld;
    ASSERT_NE(world, nullptr);
    EXPECT_FLOAT_EQ(world->pixelsToMetres, 0.05f);
    EXPECT_EQ(world->updateSpeed, 60);
    EXPECT_EQ(world->world->GetGravity(), b2Vec2(0, 10)); // whole numbers

    CInstance* ball = Instance_FindById(kBallId);
    CInstance* lift = Instance_FindById(kLiftId);
    CInstance* floor = Instance_FindById(kFloorId);
    ASSERT_TRUE(ball && lift && floor);
    ASSERT_NE(ball->physicsObject, nullptr);
    ASSERT_NE(lift->physicsObject, nullptr);
    ASSERT_NE(floor->physicsObject, nullptr);
    const b2Body* b = ball->physicsObject->body;
    EXPECT_EQ(b->GetType(), b2_dynamicBody);
    EXPECT_EQ(lift->physicsObject->body->GetType(), b2_kinematicBody);
    EXPECT_EQ(floor->physicsObject->body->GetType(), b2_staticBody);
    // The circle's centre (4, 4) from the instance origin: the body sits there.
    EXPECT_FLOAT_EQ(b->GetPosition().x, 104 * 0.05f);
    EXPECT_FLOAT_EQ(b->GetPosition().y, 24 * 0.05f);
    EXPECT_FLOAT_EQ(b->GetFixtureList()->GetShape()->m_radius, 4 * 0.05f);
    EXPECT_DOUBLE_EQ(Read(ball, "phy_com_x"), double(b->GetWorldCenter().x / 0.05f));
    EXPECT_DOUBLE_EQ(Read(ball, "phy_com_y"), double(b->GetWorldCenter().y / 0.05f));
    EXPECT_EQ(Read(ball, "phy_dynamic"), 1.0);
    EXPECT_EQ(Read(lift, "phy_kinematic"), 1.0);
    EXPECT_NEAR(Read(ball, "phy_mass"), 3.1415927 * 0.2 * 0.2, 1e-5);

    // Frames: the ball falls onto the floor, its collision event pair fires,
    // and it ends up resting on the floor's top edge (y 200) with the centre offset.
    bool hitFloor = false;
    for (int frame = 0; frame < 240; ++frame) {
        Run_DoFrame();
        for (const auto& [id, event] : g_PhysicsRoomEvents)
            hitFloor = hitFloor || (id == kBallId && event == (EVENT_COLLISION << 16 | kFloor));
    }
    EXPECT_TRUE(hitFloor);
    EXPECT_NEAR(ball->y, 200 - 8, 1.0); // centre 4 above the floor, instance origin 4 above that
    EXPECT_EQ(out.Text().find("ERROR"), std::string::npos) << out.Text();
}

TEST_F(PhysicsRoom, InstancesOnPathsMoveAndReachTheEndInAWorld)
{
    CInstance* lift = Instance_FindById(kLiftId);
    ASSERT_NE(lift, nullptr);
    ASSERT_NE(lift->physicsObject, nullptr);
    // path_start(path, speed, end action stop, absolute false)
    RValue r = TestBuiltins_Call(
        +[] {}, "path_start", {TestValue_Real(0), TestValue_Real(6), TestValue_Real(0), TestValue_Real(0)}, lift);
    RValue_FreeIfOwned(&r);
    Run_DoFrame();
    EXPECT_FLOAT_EQ(lift->x, 206);
    EXPECT_FLOAT_EQ(lift->physicsObject->body->GetPosition().x, 206 * 0.05f);
    for (int frame = 0; frame < 12; ++frame) Run_DoFrame();
    EXPECT_FLOAT_EQ(lift->x, 260);
    EXPECT_FLOAT_EQ(lift->y, 100);
    int32_t ends = 0;
    for (const auto& [id, event] : g_PhysicsRoomEvents)
        ends += id == kLiftId && event == (EVENT_OTHER << 16 | EVENT_OTHER_END_OF_PATH) ? 1 : 0;
    EXPECT_EQ(ends, 1);
}

// physics_raycast over the bodies made from the data: a vertical ray at x 102
// meets the ball (centre (104, 24), radius 4) near y 20.5 and the floor at y 200.
TEST_F(PhysicsRoom, RayCastsReturnArraysOfHitStructs)
{
    const auto cast = [](std::vector<RValue> args) {
        return TestBuiltins_Call(
            +[] {}, "physics_raycast", std::move(args), Instance_FindById(kBallId));
    };
    const auto member = [](RValue& hit, const char* name) {
        const RValue* v = DVObjectBase_FindMemberByName(hit.obj, name);
        return v != nullptr ? RValue_ToReal(v) : -12345.0;
    };
    const auto targets = [] {
        RValue a;
        RValue_InitUndefined(&a);
        *Array_SlotForWrite(&a, 0) = TestValue_Real(kFloorId);
        *Array_SlotForWrite(&a, 1) = TestValue_Real(kBallId);
        return a;
    };
    const std::vector<RValue> ray = {TestValue_Real(102), TestValue_Real(0), TestValue_Real(102), TestValue_Real(300)};

    std::vector<RValue> args = ray;
    args.push_back(targets());
    RValue nearest = cast(args);
    ASSERT_TRUE(RValue_HoldsArray(&nearest));
    ASSERT_EQ(nearest.arr->length, 1);
    EXPECT_EQ(member(nearest.arr->elements[0], "instance"), kBallId);
    EXPECT_NEAR(member(nearest.arr->elements[0], "hitpointY"), 24 - std::sqrt(12.0), 0.01);
    EXPECT_NEAR(member(nearest.arr->elements[0], "hitpointX"), 102, 1e-9);
    EXPECT_NEAR(member(nearest.arr->elements[0], "normalY"), -std::sqrt(12.0) / 4, 0.001);
    RValue_FreeIfOwned(&nearest);

    args.push_back(TestValue_Bool(true));
    RValue all = cast(args);
    ASSERT_TRUE(RValue_HoldsArray(&all));
    ASSERT_EQ(all.arr->length, 2);
    EXPECT_EQ(member(all.arr->elements[0], "instance"), kFloorId); // in the order the targets name them
    EXPECT_NEAR(member(all.arr->elements[0], "fraction"), 200.0 / 300.0, 1e-5);
    EXPECT_EQ(member(all.arr->elements[1], "instance"), kBallId);
    RValue_FreeIfOwned(&all);
    RValue_FreeIfOwned(&args[4]);

    // A miss, and a hit beyond the max fraction, leave the result undefined.
    args = ray;
    args.push_back(TestValue_Real(kLiftId));
    RValue miss = cast(args);
    EXPECT_EQ(miss.Kind(), VALUE_UNDEFINED);
    args = ray;
    args.insert(args.end(), {TestValue_Real(kFloorId), TestValue_Bool(false), TestValue_Real(0.5)});
    RValue far = cast(args);
    EXPECT_EQ(far.Kind(), VALUE_UNDEFINED);
}

// Body builtins called with a struct as self report and do nothing.
TEST_F(PhysicsRoom, BodyBuiltinsFromAStructReportTheMissingBody)
{
    RValue s = TestValue_NewStruct();
    CInstance* self = AsSelf(s.obj);
    const struct {
        const char* name;
        std::vector<RValue> args;
    } cases[] = {
        {"physics_apply_force", {TestValue_Real(0), TestValue_Real(0), TestValue_Real(1), TestValue_Real(1)}},
        {"physics_apply_torque", {TestValue_Real(1)}},
        {"physics_get_density", {TestValue_Real(0)}},
        {"physics_set_friction", {TestValue_Real(0), TestValue_Real(1)}},
        {"physics_mass_properties", {TestValue_Real(1), TestValue_Real(0), TestValue_Real(0), TestValue_Real(1)}},
        {"physics_draw_debug", {}},
        {"physics_test_overlap", {TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(-1)}},
    };
    for (const auto& c : cases) {
        const std::string raised = ScriptTest_RaisedBy([&] {
            RValue r = TestBuiltins_Call(
                +[] {}, c.name, c.args, self);
            RValue_FreeIfOwned(&r);
        });
        EXPECT_EQ(raised, "The instance does not have an associated physics representation") << c.name;
    }
    RValue_FreeIfOwned(&s);
}

std::vector<BatchVertex24> g_PhysicsRoomQuads;
void RecordPhysicsRoomBatch(int32_t kind, GRTexture*, uint32_t formatId, const uint8_t* vertices, int32_t count)
{
    if (kind != kPrimitiveTriangleList || formatId != kFormatTextured) return;
    const auto* v = reinterpret_cast<const BatchVertex24*>(vertices);
    g_PhysicsRoomQuads.insert(g_PhysicsRoomQuads.end(), v, v + count);
}

// Particles drawn with the 8 x 8 sprite: one quad each, at the particle,
// in its own colour, or scaled in the given colour with the ext form.
TEST_F(PhysicsRoom, ParticlesAreDrawnAsSpriteQuads)
{
    const auto call = [](const char* name, std::vector<RValue> args) {
        RValue r = TestBuiltins_Call(
            +[] {}, name, std::move(args));
        RValue_FreeIfOwned(&r);
    };
    // Red (colour 255) at (50, 60) in category 2; blue at (10, 10) in category 3.
    call("physics_particle_create", {TestValue_Real(0), TestValue_Real(50), TestValue_Real(60), TestValue_Real(0),
                                     TestValue_Real(0), TestValue_Real(255), TestValue_Real(1), TestValue_Real(2)});
    call("physics_particle_create",
         {TestValue_Real(0), TestValue_Real(10), TestValue_Real(10), TestValue_Real(0), TestValue_Real(0),
          TestValue_Real(0xFF0000), TestValue_Real(1), TestValue_Real(3)});
    g_PhysicsRoomQuads.clear();
    VertexBuilder_Flush();
    VertexBuilder_SetSink(RecordPhysicsRoomBatch);
    call("physics_particle_draw", {TestValue_Real(1), TestValue_Real(2), TestValue_Real(0), TestValue_Real(0)});
    VertexBuilder_Flush();
    ASSERT_EQ(g_PhysicsRoomQuads.size(), 6u);
    const float expected[6][2] = {{50, 60}, {58, 60}, {58, 68}, {58, 68}, {50, 68}, {50, 60}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(g_PhysicsRoomQuads[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(g_PhysicsRoomQuads[k].y, expected[k][1]) << k;
        EXPECT_EQ(g_PhysicsRoomQuads[k].colour, 0xFF0000FFu) << k;
    }

    g_PhysicsRoomQuads.clear();
    call("physics_particle_draw_ext",
         {TestValue_Real(1), TestValue_Real(0), TestValue_Real(0), TestValue_Real(0), TestValue_Real(2),
          TestValue_Real(0.5), TestValue_Real(0), TestValue_Real(0x00FF00), TestValue_Real(1)});
    VertexBuilder_Flush();
    VertexBuilder_SetSink(nullptr);
    ASSERT_EQ(g_PhysicsRoomQuads.size(), 12u); // both categories
    EXPECT_FLOAT_EQ(g_PhysicsRoomQuads[1].x - g_PhysicsRoomQuads[0].x, 16);
    EXPECT_FLOAT_EQ(g_PhysicsRoomQuads[2].y - g_PhysicsRoomQuads[1].y, 4);
    EXPECT_EQ(g_PhysicsRoomQuads[0].colour & 0xFFFFFFu, 0x00FF00u);
}

// A script-made fixture bound to the lift adds a second fixture (id 1) to the
// body the lift got from its object, 20 pixels to its right; a ray finds it there.
TEST_F(PhysicsRoom, BindingAFixtureAddsToTheBodyFromTheObject)
{
    CInstance* lift = Instance_FindById(kLiftId);
    ASSERT_NE(lift, nullptr);
    const auto call = [&](const char* name, std::vector<RValue> args) {
        RValue r = TestBuiltins_Call(
            +[] {}, name, std::move(args), lift);
        const double v = r.Kind() == VALUE_REAL ? r.real : -12345.0;
        RValue_FreeIfOwned(&r);
        return v;
    };
    const double fixture = call("physics_fixture_create", {});
    scriptFixture = int32_t(fixture);
    call("physics_fixture_set_box_shape", {TestValue_Real(fixture), TestValue_Real(2), TestValue_Real(2)});
    EXPECT_EQ(call("physics_fixture_bind_ext",
                   {TestValue_Real(fixture), TestValue_Real(-1), TestValue_Real(20), TestValue_Real(0)}),
              1.0);
    int32_t fixtures = 0;
    for (const b2Fixture* f = lift->physicsObject->body->GetFixtureList(); f != nullptr; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 2);
    RValue hit = TestBuiltins_Call(
        +[] {}, "physics_raycast",
        {TestValue_Real(221), TestValue_Real(0), TestValue_Real(221), TestValue_Real(300), TestValue_Real(kLiftId)},
        lift);
    ASSERT_TRUE(RValue_HoldsArray(&hit));
    const RValue* y = DVObjectBase_FindMemberByName(hit.arr->elements[0].obj, "hitpointY");
    ASSERT_NE(y, nullptr);
    EXPECT_NEAR(RValue_ToReal(y), 98, 0.01); // the box of half size 2 about (220, 100)
    RValue_FreeIfOwned(&hit);
}

} // namespace
