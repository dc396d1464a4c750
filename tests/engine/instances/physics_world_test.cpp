#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_world.h>

#include <cstring>
#include <utility>
#include <vector>

#include "data/buffer.h"
#include "host/frame.h"
#include "host/room_switch.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "instances/physics.h"
#include "instances/physics_builtins.h"
#include "instances/physics_particles.h"
#include "render/draw_hooks.h"
#include "rooms/room.h"
#include "support/builtin_call.h"
#include "support/script_runtime.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> g_Collisions; // (instance id, other object)

void RecordCollision(CInstance* self, int32_t type, int32_t subtype)
{
    if (type == EVENT_COLLISION) g_Collisions.emplace_back(self->id, subtype);
}

// A room with a 10-pixels-per-metre world stepped 60 times a second.
class PhysicsWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_ThrowErrors();
        g_CurrentRoom = &room;
        room.physicsWorld = new CPhysicsWorld(0.1f, 60);
        g_Collisions.clear();
        Perform_SetObserver(RecordCollision);
    }
    void TearDown() override
    {
        Perform_SetObserver(nullptr);
        // Start-up registers every table again: no name may be left behind.
        Function_FreeTable();
        Function_ClearNames();
        for (CInstance* i : made) {
            if (i->physicsObject != nullptr) {
                CPhysicsObject::DestroyBody(i->physicsObject);
                delete i->physicsObject;
                i->physicsObject = nullptr;
            }
        }
        delete room.physicsWorld;
        room.physicsWorld = nullptr;
        g_CurrentRoom = nullptr;
        for (CInstance* i : made) {
            Instance_RemoveFromIdMap(i);
            delete i;
        }
        CPhysicsFixture::DeleteAll();
        Physics_SetDebugChecks(false);
    }
    CPhysicsWorld* World() { return room.physicsWorld; }

    // An instance of the object with a box body (half sizes in pixels) whose
    // fixture touches fixtures of the given category mask.
    CInstance* Box(CObjectDef* object, float x, float y, float hw, float hh, bool dynamic, uint32_t category = 1,
                   uint32_t mask = 1)
    {
        auto* inst = new CInstance(100001 + int32_t(made.size()), object);
        made.push_back(inst);
        Instance_Register(inst);
        inst->x = x, inst->y = y;
        b2BodyDef def;
        def.type = dynamic ? b2_dynamicBody : b2_staticBody;
        def.position.Set(x * 0.1f, y * 0.1f);
        def.userData.pointer = reinterpret_cast<uintptr_t>(inst);
        b2Body* body = World()->world->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(hw * 0.1f, hh * 0.1f);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = dynamic ? 1.0f : 0.0f;
        fd.userData.pointer = uintptr_t((uint64_t(category) << 32) | mask);
        inst->physicsObject = new CPhysicsObject();
        inst->physicsObject->body = body;
        inst->physicsObject->AddFixture(body->CreateFixture(&fd));
        return inst;
    }

    CRoom room;
    CObjectDef crate{"obj_crate", 3};
    CObjectDef floor{"obj_floor", 4};
    std::vector<CInstance*> made;
};

TEST_F(PhysicsWorldTest, StepsMatchTheLibraryAndWriteBack)
{
    CInstance* c = Box(&crate, 100, 0, 5, 5, true);
    b2World reference(b2Vec2(0, 10));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(10, 0);
    b2Body* ref = reference.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(0.5f, 0.5f);
    ref->CreateFixture(&shape, 1.0f);

    // 30 updates a second at 60 frames a second: one half step per frame.
    World()->updateSpeed = 30;
    for (int frame = 0; frame < 10; ++frame) {
        World()->Update(60, false);
        reference.Step(0.5f / 30.0f, 10, 10);
    }
    EXPECT_FLOAT_EQ(c->y, ref->GetPosition().y / 0.1f);
    EXPECT_FLOAT_EQ(c->x, 100.0f);
    EXPECT_GT(c->y, 0.0f);
    EXPECT_FLOAT_EQ(c->physicsObject->previousY, ref->GetPosition().y - ref->GetLinearVelocity().y * (0.5f / 30.0f));

    // A game speed of 0 runs nothing; paused worlds do not move.
    const float y = c->y;
    World()->Update(0, false);
    World()->paused = 1;
    World()->Update(60, false);
    EXPECT_EQ(c->y, y);
}

TEST_F(PhysicsWorldTest, OneCollisionEventPairPerFixturePairPerFrame)
{
    CInstance* c = Box(&crate, 0, -5.0f, 5, 5, true);
    CInstance* f = Box(&floor, 0, 5, 50, 5, false);
    World()->updateSpeed = 240; // four sub-steps per frame
    World()->Update(60, false);
    ASSERT_EQ(g_Collisions.size(), 2u);
    EXPECT_EQ(g_Collisions[0], std::make_pair(c->id, 4));
    EXPECT_EQ(g_Collisions[1], std::make_pair(f->id, 3));
    EXPECT_EQ(World()->contacts.count, 0);
    EXPECT_EQ(World()->current, nullptr);

    // Marked for deletion earlier in the frame: no events; the body goes.
    g_Collisions.clear();
    c->Destroy();
    World()->Update(60, false);
    EXPECT_TRUE(g_Collisions.empty());
    EXPECT_EQ(c->physicsObject, nullptr);
}

TEST_F(PhysicsWorldTest, FilterWordsUseAll32Bits)
{
    // Categories above bit 15 decide contact; disjoint masks pass through.
    CInstance* high = Box(&crate, 0, -5.5f, 5, 5, true, 1u << 31, 1u << 20);
    Box(&floor, 0, 5, 50, 5, false, 1u << 20, 1u << 31);
    CInstance* ghost = Box(&crate, 200, -5.5f, 5, 5, true, 1u << 30, 1u << 20);
    Box(&floor, 200, 5, 50, 5, false, 1u << 20, 1u << 29);
    for (int i = 0; i < 30; ++i) World()->Update(60, false);
    EXPECT_NEAR(high->y, -5.0f, 1.0f);
    EXPECT_GT(ghost->y, 5.0f);
}

TEST_F(PhysicsWorldTest, ContactStackMergesPairsAndCapsManifolds)
{
    Box(&crate, 0, -5.5f, 5, 5, true);
    Box(&floor, 0, 5, 50, 5, false);
    World()->world->Step(1.0f / 60, 10, 10);
    b2Contact* contact = World()->world->GetContactList();
    ASSERT_NE(contact, nullptr);
    World()->contacts.count = 0;
    for (int i = 0; i < 9; ++i) World()->contacts.Push(contact);
    EXPECT_EQ(World()->contacts.count, 1);
    EXPECT_EQ(World()->contacts.entries[0].manifoldCount, 8);
    World()->contacts.ForgetFixture(contact->GetFixtureA());
    EXPECT_EQ(World()->contacts.entries[0].fixtureA, nullptr);
    // The crate is still above the floor: only the entry could raise a collision, and a
    // forgotten entry is dropped.
    World()->Update(60, false);
    EXPECT_TRUE(g_Collisions.empty());
}

struct DrawRecord {
    std::vector<std::vector<float>> lines;
    int ellipses = 0;
    std::vector<uint32_t> colours;
} g_Drawn;

void RecordLine(float x1, float y1, float x2, float y2, uint32_t colour)
{
    g_Drawn.lines.push_back({x1, y1, x2, y2});
    g_Drawn.colours.push_back(colour);
}
void RecordEllipse(float, float, float, float, bool, uint32_t) { ++g_Drawn.ellipses; }

TEST_F(PhysicsWorldTest, DebugDrawGoesThroughTheDrawHooksInPixels)
{
    DrawPrimitiveHooks hooks;
    hooks.line = RecordLine;
    hooks.ellipse = RecordEllipse;
    Draw_SetPrimitiveHooks(&hooks);
    g_Drawn = {};
    Draw_SetColour(0x123456);
    CInstance* c = Box(&crate, 100, 50, 5, 5, false);
    World()->DrawDebug(0x1);  // shapes: a static box is a solid polygon (triangles)
    World()->DrawDebug(0x10); // ignored bit
    c->physicsObject->DrawDebug(10.0f);
    Draw_SetPrimitiveHooks(nullptr);
    ASSERT_EQ(g_Drawn.lines.size(), 4u);
    EXPECT_NEAR(g_Drawn.lines[0][0], 95.0f, 1e-3);
    EXPECT_NEAR(g_Drawn.lines[0][1], 45.0f, 1e-3);
    EXPECT_EQ(Draw_GetColour(), 0x123456u);
}

TEST_F(PhysicsWorldTest, JointValuesInScriptUnits)
{
    CInstance* a = Box(&crate, 0, 0, 5, 5, true);
    CInstance* b = Box(&crate, 40, 0, 5, 5, true);
    const auto call = [&](const char* name, std::vector<RValue> args) {
        return TestBuiltins_Call(Physics_AddFunctions, name, std::move(args), a);
    };
    const auto r = [](double v) { return TestValue_Real(v); };
    const double revolute = call("physics_joint_revolute_create",
                                 {r(a->id), r(b->id), r(20), r(0), r(-45), r(30), r(1), r(0), r(0), r(0), r(0)})
                                .real;
    EXPECT_GE(revolute, 1);
    EXPECT_NEAR(call("physics_joint_get_value", {r(revolute), r(19)}).real, -45.0, 1e-4);
    EXPECT_EQ(call("physics_joint_get_value", {r(revolute), r(21)}).real, 1.0);
    EXPECT_NEAR(call("physics_joint_get_value", {r(revolute), r(0)}).real, 20.0, 1e-4);

    const double distance =
        call("physics_joint_distance_create", {r(a->id), r(b->id), r(0), r(0), r(40), r(0), r(0)}).real;
    EXPECT_EQ(distance, revolute + 1);
    EXPECT_NEAR(call("physics_joint_get_value", {r(distance), r(15)}).real, 40.0, 1e-3);
    call("physics_joint_set_value", {r(distance), r(15), r(2)});
    EXPECT_NEAR(call("physics_joint_get_value", {r(distance), r(15)}).real, 20.0, 1e-3);
    EXPECT_EQ(call("physics_joint_get_value", {r(distance), r(7)}).real, 0.0);

    const double rope =
        call("physics_joint_rope_create", {r(a->id), r(b->id), r(0), r(0), r(40), r(0), r(60), r(0)}).real;
    EXPECT_NEAR(call("physics_joint_get_value", {r(rope), r(22)}).real, 60.0, 1e-3);
    // The rope lets the bodies come closer than its length.
    EXPECT_EQ(call("physics_joint_gear_create", {r(a->id), r(b->id), r(revolute), r(distance), r(1)}).real, -1.0);

    // Destroying a body takes its joints' records.
    CPhysicsObject::DestroyBody(b->physicsObject);
    delete b->physicsObject;
    b->physicsObject = nullptr;
    EXPECT_EQ(PhysicsJoint_Find(int32_t(revolute)), nullptr);
    EXPECT_EQ(PhysicsJoint_Find(int32_t(rope)), nullptr);
}

TEST_F(PhysicsWorldTest, ParticleGroupsAndData)
{
    CPhysicsParticles& p = *World()->particles;
    p.radius = 0.5f;
    p.BeginGroup(0, 0, 0, 0, 0, 0, 0, 0, 255, 1.0f, 1.0f, 3);
    p.SetGroupBox(0, 5); // a zero half size becomes 1 pixel
    const int32_t g0 = p.EndGroup();
    p.SetGroupCircle(20);
    const int32_t g1 = p.EndGroup();
    EXPECT_EQ(g0, 0);
    EXPECT_EQ(g1, 1);
    EXPECT_GT(p.Group(g1)->count, 0);
    p.DeleteGroup(g0);
    EXPECT_EQ(p.EndGroup(), 0) << "a freed slot is reused";

    const int32_t single = p.CreateParticle(0, 10, 20, 0, 0, 255, 1.0f, 7);
    IBuffer buffer(64, BUFFER_GROW, 1);
    buffer.cursor = 4;
    const auto r = [](double v) { return TestValue_Real(v); };
    (void)r;
    EXPECT_EQ(p.particles[size_t(single)].colour[0], 255);
    p.DeleteParticle(-1); // reported, nothing deleted
    EXPECT_EQ(p.particles.back().category, 7);
    p.SetCategoryFlags(0, 0x4);
    for (const PhysicsParticle& q : p.particles) EXPECT_EQ(q.flags, 0x4u);

    // Particles fall with the world's gravity and stop on fixtures.
    Box(&floor, 10, 30, 50, 5, false);
    for (int i = 0; i < 60; ++i) World()->Update(60, false);
    EXPECT_LT(p.particles.back().position.y, 2.5f + 0.01f);
    EXPECT_GT(p.particles.back().position.y, 2.0f);
}

} // namespace
