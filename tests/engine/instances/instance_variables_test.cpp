#include <gtest/gtest.h>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/sprites.h"
#include "host/frame.h"
#include "host/frame_body.h"
#include "host/game_header.h"
#include "host/room_switch.h"
#include "instances/instance.h"
#include "instances/instance_variables.h"
#include "instances/physics.h"
#include "instances/world.h"
#include "rooms/layers.h"
#include "rooms/room.h"
#include "script/builtin_variables.h"
#include "support/script_runtime.h"

namespace {

constexpr int32_t kNoIndex = int32_t(0x80000000u);

// The instance block alone, on a fresh table; a fake instance of a named object.
class InstanceVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        InstanceVariables_Register();
        Variable_BuiltIn_BeginGlobals();
        ScriptTest_ThrowErrors();
    }
    void TearDown() override
    {
        delete self;
        self = nullptr;
        g_CurrentRoom = nullptr;
        delete room;
        Layer_AdoptPendingLayers(nullptr); // the UI layers a cleared room parks
        Run_ClearPendingLists();
        g_RunPending.depthChanged.clear();
        g_RunPending.depthChangeCount = 0;
        g_SpriteCount = 0;
        g_SpriteItems = nullptr;
        Variable_BuiltIn_Free();
    }

    static const BuiltinVariable& Entry(const char* name)
    {
        const int32_t index = Variable_BuiltIn_Find(name);
        EXPECT_GE(index, 0) << name;
        return g_BuiltinVariables[index];
    }
    RValue Get(const char* name, int32_t index = kNoIndex)
    {
        RValue out;
        RValue_InitUnset(&out);
        EXPECT_TRUE(Entry(name).getter(self, index, &out)) << name;
        return out;
    }
    double Real(const char* name, int32_t index = kNoIndex)
    {
        const RValue v = Get(name, index);
        EXPECT_EQ(v.Kind(), VALUE_REAL) << name;
        return v.real;
    }
    // The reference type and index a reference variable reads as.
    std::pair<int32_t, int32_t> Ref(const char* name)
    {
        const RValue v = Get(name);
        EXPECT_EQ(v.Kind(), VALUE_REF) << name;
        return {RefPayload_Type(v.bits), RefPayload_Index(v.bits)};
    }
    bool Set(const char* name, RValue value, int32_t index = kNoIndex)
    {
        const BuiltinVariable& e = Entry(name);
        EXPECT_TRUE(e.writable) << name;
        return e.setter(self, index, &value);
    }
    bool Set(const char* name, double value, int32_t index = kNoIndex)
    {
        return Set(name, TestValue_Real(value), index);
    }

    CRoom* MakeRoom()
    {
        room = new CRoom();
        g_CurrentRoom = room;
        return room;
    }
    // Moves self onto a new layer of that kind in a room of its own, as the layer code places
    // instances; RemoveFromLayer takes it off again before it is freed.
    void PutOnLayer(int32_t kind)
    {
        if (room == nullptr) MakeRoom();
        Layer_RemoveInstance(room, self);
        Layer_AddInstance(room, Layer_Create(room, 0, "ui", kind), self, 0);
    }
    void RemoveFromLayer() { Layer_RemoveInstance(room, self); }

    CObjectDef object{"obj_crate", 3};
    CInstance* self = new CInstance(100007, &object);
    CRoom* room = nullptr;
};

TEST_F(InstanceVariables, BlockOrderGivesTheSlotIds)
{
    const char* first[] = {"x",      "y",      "xprevious", "yprevious", "xstart",
                           "ystart", "hspeed", "vspeed",    "direction", "speed"};
    for (int32_t i = 0; i < 10; ++i) EXPECT_STREQ(Variable_BuiltIn_GetName(i), first[i]);
    EXPECT_EQ(Variable_BuiltIn_Find("alarm"), 16);
    EXPECT_EQ(Variable_BuiltIn_Find("phy_rotation"), 56);
    EXPECT_EQ(Variable_BuiltIn_Find("layer"), 87);
    EXPECT_EQ(g_BuiltinVariableCount, 92);
    EXPECT_EQ(g_BuiltinVariableGlobalBoundary, 92);
    EXPECT_STREQ(Variable_BuiltIn_GetName(91), "drawn_by_sequence");
    for (const char* name : {"id", "object_index", "bbox_left", "image_number", "path_index", "phy_mass", "on_ui_layer",
                             "in_sequence", "async_load", "phy_collision_x"})
        EXPECT_FALSE(Entry(name).writable) << name;
}

TEST_F(InstanceVariables, InstancesRouteTheBlockToTheAccessors)
{
    const RValue three = TestValue_Real(3), four = TestValue_Real(4);
    self->SetVariable(Variable_BuiltIn_Find("hspeed"), kNoIndex, &three);
    self->SetVariable(Variable_BuiltIn_Find("vspeed"), kNoIndex, &four);
    RValue out;
    RValue_InitUnset(&out);
    ASSERT_TRUE(self->GetVariable(Variable_BuiltIn_Find("speed"), kNoIndex, &out, false, false));
    EXPECT_EQ(out.real, 5);
    const RValue id = TestValue_Real(1);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { self->SetVariable(Variable_BuiltIn_Find("id"), kNoIndex, &id); }),
              "unable to set built in variable id\n");
}

struct MotionCase {
    std::vector<std::pair<const char*, double>> writes;
    double hspeed, vspeed, speed, direction;
};

TEST_F(InstanceVariables, SpeedAndDirectionFollowEachOther)
{
    const MotionCase cases[] = {
        {{{"hspeed", 3}, {"vspeed", 4}}, 3, 4, 5, 306.8699}, // y axis down
        {{{"hspeed", 0}, {"vspeed", 3}}, 0, 3, 3, 270},
        {{{"vspeed", -2}}, 0, -2, 2, 90},
        {{{"hspeed", -3}}, -3, 0, 3, 180},
        {{{"speed", 1}, {"direction", 90}}, 0, -1, 1, 90}, // cos snapped to 0
        {{{"speed", 2}, {"direction", -90}}, 0, 2, 2, 270},
        {{{"speed", 1}, {"direction", 450}}, 0, -1, 1, 90},
        {{{"direction", 45}, {"speed", 2}, {"speed", 0}}, 0, 0, 0, 45},
        // hspeed and vspeed back to 0 keep the last direction.
        {{{"vspeed", -2}, {"vspeed", 0}}, 0, 0, 0, 90},
        {{{"speed", 1}, {"direction", 180}, {"hspeed", -1}}, -1, 0, 1, 180}, // unchanged: nothing
    };
    for (const MotionCase& c : cases) {
        delete self;
        self = new CInstance(100007, &object);
        for (const auto& [name, value] : c.writes) Set(name, value);
        const std::string at = c.writes.front().first + std::string(" case, direction ") + std::to_string(c.direction);
        EXPECT_NEAR(Real("hspeed"), c.hspeed, 1e-5) << at;
        EXPECT_NEAR(Real("vspeed"), c.vspeed, 1e-5) << at;
        EXPECT_NEAR(Real("speed"), c.speed, 1e-5) << at;
        EXPECT_NEAR(Real("direction"), c.direction, 1e-3) << at;
        EXPECT_NE(self->instanceFlags & INSTANCE_BBOX_DIRTY, 0u) << at;
        EXPECT_TRUE(self->movedQueued) << at;
    }
}

TEST_F(InstanceVariables, PositionWritesQueueOnlyOnChange)
{
    self->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    Set("x", 0.0);
    EXPECT_FALSE(self->movedQueued);
    Set("y", 12.5);
    EXPECT_EQ(self->y, 12.5f);
    EXPECT_TRUE(self->movedQueued);
    Set("x", 4.0);
    ASSERT_EQ(g_RunPending.collisionUpdates.size(), 1u);
    Set("xstart", 7.0);
    Set("yprevious", -1.0);
    EXPECT_EQ(Real("xstart"), 7.0);
    EXPECT_EQ(Real("yprevious"), -1.0);
    // Processing the queue recomputes the box and lets the instance queue again.
    Run_ProcessPendingInstances();
    EXPECT_FALSE(self->movedQueued);
    EXPECT_EQ(self->instanceFlags & INSTANCE_BBOX_DIRTY, 0u);
    EXPECT_EQ(self->bboxLeft, 4.0f);
}

TEST_F(InstanceVariables, AlarmIndexAndTruncation)
{
    Set("alarm", 2.9, 3);
    EXPECT_EQ(self->alarms[3], 2);
    Set("alarm", 5.0, 12); // out of range means alarm 0
    EXPECT_EQ(self->alarms[0], 5);
    Set("alarm", -7.5);
    EXPECT_EQ(self->alarms[0], -7);
    EXPECT_EQ(Real("alarm", 12), -7);
    EXPECT_EQ(Real("alarm", 11), -1);
}

TEST_F(InstanceVariables, FlagVariables)
{
    struct Case {
        const char* name;
        double value;
        uint32_t flag;
        bool set;
    };
    const Case cases[] = {
        {"visible", 0.4, INSTANCE_VISIBLE, false},
        {"visible", -1, INSTANCE_VISIBLE, true},
        {"persistent", 0.6, INSTANCE_PERSISTENT, true},
        {"persistent", 0, INSTANCE_PERSISTENT, false},
        {"timeline_running", 0.6, INSTANCE_TIMELINE_RUNNING, true},
        {"timeline_running", -1, INSTANCE_TIMELINE_RUNNING, false},
        {"timeline_loop", 1, INSTANCE_TIMELINE_LOOP, true},
        {"drawn_by_sequence", 0, INSTANCE_DRAWN_BY_SEQUENCE, false},
        {"drawn_by_sequence", 1, INSTANCE_DRAWN_BY_SEQUENCE, true},
    };
    for (const Case& c : cases) {
        Set(c.name, c.value);
        EXPECT_EQ((self->instanceFlags & c.flag) != 0, c.set) << c.name << " = " << c.value;
        EXPECT_EQ(Real(c.name), c.set ? 1 : 0) << c.name;
    }
    EXPECT_EQ(Real("collision_space"), 0);
    PutOnLayer(LAYER_KIND_UI_VIEW);
    EXPECT_EQ(Real("collision_space"), 1);
    PutOnLayer(LAYER_KIND_UI_GUI);
    EXPECT_EQ(Real("collision_space"), 2);
    RemoveFromLayer();
}

TEST_F(InstanceVariables, DepthJoinsTheChangeListOnce)
{
    Set("depth", -10);
    Set("depth", -10);
    Set("depth", 5);
    EXPECT_EQ(Real("depth"), 5);
    EXPECT_EQ(g_RunPending.depthChangeCount, 1);

    PutOnLayer(LAYER_KIND_UI_VIEW);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Set("depth", 8); }), "Can't set depth on instance on ui layers");
    {
        ErrorProbeScope probe;
        Set("depth", 9);
        EXPECT_TRUE(probe.Failed());
    }
    EXPECT_EQ(self->depth, 9.0f); // stored once the report returned
    RemoveFromLayer();

    delete self;
    self = nullptr;
    EXPECT_EQ(g_RunPending.depthChangeCount, 0); // a freed instance leaves the list
}

class InstanceSprites : public InstanceVariables {
protected:
    void SetUp() override
    {
        InstanceVariables::SetUp();
        // Sprite 0: 16 x 16 frames, box 0..15, origin 8; sprite 1: 4 frames.
        crate.frameCount = 3;
        crate.width = 16, crate.height = 16;
        crate.bboxRight = 15, crate.bboxBottom = 15;
        crate.xOrigin = 8, crate.yOrigin = 8;
        wheel.frameCount = 4;
        wheel.width = 10, wheel.height = 6;
        wheel.bboxRight = 9, wheel.bboxBottom = 5;
        wheel.collisionKind = COLLISION_BOX;
        g_SpriteCount = 3;
        g_SpriteItems = table;
    }
    CSprite crate, wheel;
    CSprite* table[3] = {&crate, &wheel, nullptr};
};

TEST_F(InstanceSprites, SpriteChangeRestartsTheImageBeyondItsFrames)
{
    Set("sprite_index", 1);
    Set("image_index", 3.5);
    self->imageWrapCarry = 2;
    EXPECT_EQ(Real("image_number"), 4);
    Set("sprite_index", 1); // unchanged: nothing
    EXPECT_EQ(Real("image_index"), 3.5);
    EXPECT_EQ(self->imageWrapCarry, 2.0f);

    Set("sprite_index", 0); // 3 frames: index 3 wraps to 0
    EXPECT_EQ(Real("image_index"), 0);
    EXPECT_EQ(self->imageWrapCarry, 0.0f);
    EXPECT_EQ(Ref("sprite_index"), std::make_pair(int32_t(REFTYPE_SPRITE), 0));

    Set("image_index", 2.5);
    Set("sprite_index", 1); // 4 frames: index 2 stays
    EXPECT_EQ(Real("image_index"), 2.5);

    Set("sprite_index", 2); // an empty slot is taken unchecked
    EXPECT_EQ(Real("image_number"), 0);
    EXPECT_EQ(Real("image_index"), 0);
    EXPECT_EQ(Real("sprite_width"), 0);
}

TEST_F(InstanceSprites, ImageSingleAndSpeed)
{
    Set("image_index", 2);
    Set("image_single", -1);
    EXPECT_EQ(Real("image_speed"), 1);
    EXPECT_EQ(Real("image_index"), 2);
    EXPECT_EQ(Real("image_single"), -1);
    Set("image_single", 3);
    EXPECT_EQ(Real("image_index"), 3);
    EXPECT_EQ(Real("image_speed"), 0);
    EXPECT_EQ(Real("image_single"), 3);
}

TEST_F(InstanceSprites, IdentityFlagAndImageTransform)
{
    EXPECT_NE(self->instanceFlags & INSTANCE_IDENTITY, 0u);
    Set("image_blend", 0xFF0000);
    EXPECT_EQ(Real("image_blend"), double(0xFF0000));
    EXPECT_EQ(self->instanceFlags & INSTANCE_IDENTITY, 0u);
    Set("image_blend", 0xFFFFFF);
    EXPECT_NE(self->instanceFlags & INSTANCE_IDENTITY, 0u);
    Set("image_alpha", 0.5);
    EXPECT_EQ(self->instanceFlags & INSTANCE_IDENTITY, 0u);
    Set("image_alpha", 1);
    Set("image_xscale", 2);
    EXPECT_EQ(self->instanceFlags & INSTANCE_IDENTITY, 0u);
    EXPECT_TRUE(self->movedQueued);

    Set("sprite_index", 0);
    Set("image_yscale", -0.5);
    EXPECT_EQ(Real("sprite_width"), 32);
    EXPECT_EQ(Real("sprite_height"), -8);
    EXPECT_EQ(Real("sprite_xoffset"), 16);
    EXPECT_EQ(Real("sprite_yoffset"), -4);

    EXPECT_EQ(ScriptTest_RaisedBy([&] { Set("image_angle", std::nan("")); }), "Attempting to set image angle to NaN");
    EXPECT_FALSE(std::isnan(self->imageAngle)); // refused: the angle it had stays
}

TEST_F(InstanceSprites, BoundingBoxIsRecomputedOnRead)
{
    struct Case {
        double x, xscale, angle;
        int32_t mask;
        bool legacy;
        double left, right, top, bottom;
    };
    const Case cases[] = {
        {100, 1, 0, -1, false, 92, 108, -8, 8},  {100, 1, 0, -1, true, 92, 107, -8, 7},
        {100, -1, 0, -1, false, 92, 108, -8, 8}, // a mirrored box keeps left <= right
        {100, 1, 90, -1, false, 92, 108, -8, 8}, // a square turned a quarter
        {100, 2, 0, 1, false, 100, 120, 0, 6},   // the mask decides
    };
    for (const Case& c : cases) {
        delete self;
        self = new CInstance(100007, &object);
        g_GameOptions.flags = c.legacy ? g_GameOptions.flags | (1ull << kOptCollisionCompat)
                                       : g_GameOptions.flags & ~(1ull << kOptCollisionCompat);
        Set("sprite_index", 0);
        Set("mask_index", c.mask);
        Set("image_xscale", c.xscale);
        Set("image_angle", c.angle);
        Set("x", c.x);
        EXPECT_NEAR(Real("bbox_left"), c.left, 1e-4) << c.xscale << " " << c.angle << " " << c.legacy;
        EXPECT_NEAR(Real("bbox_right"), c.right, 1e-4) << c.xscale << " " << c.angle << " " << c.legacy;
        EXPECT_NEAR(Real("bbox_top"), c.top, 1e-4) << c.xscale << " " << c.angle << " " << c.legacy;
        EXPECT_NEAR(Real("bbox_bottom"), c.bottom, 1e-4) << c.xscale << " " << c.angle << " " << c.legacy;
    }
    g_GameOptions.flags &= ~(1ull << kOptCollisionCompat);

    Set("x", 200);
    EXPECT_EQ(Real("bbox_right"), 220); // moved since the last read

    Set("x", std::nan(""));
    const std::string raised = ScriptTest_RaisedBy([&] { Get("bbox_left"); });
    EXPECT_EQ(
        raised.rfind("Attempting to set Instance id 100007 with Object Index 3 (obj_crate) with invalid bound top", 0),
        0u)
        << raised;
    Set("x", 200);

    Set("mask_index", -1);
    Set("sprite_index", 2); // nothing to take a box from: a point
    Set("image_xscale", 1);
    EXPECT_EQ(Real("bbox_left"), 200);
    EXPECT_EQ(Real("bbox_right"), 200);
}

TEST_F(InstanceVariables, PathAndTimelineRecord)
{
    // No record yet.
    EXPECT_EQ(Ref("path_index"), std::make_pair(int32_t(REFTYPE_PATH), -1));
    EXPECT_EQ(Ref("timeline_index"), std::make_pair(int32_t(REFTYPE_TIMELINE), -1));
    EXPECT_EQ(Real("path_scale"), 1);
    EXPECT_EQ(Real("path_position"), 0);
    EXPECT_EQ(Real("timeline_position"), -1);
    EXPECT_EQ(Real("timeline_speed"), -1);
    EXPECT_EQ(self->pathTimeline, nullptr);

    Set("path_speed", 3);
    ASSERT_NE(self->pathTimeline, nullptr);
    EXPECT_EQ(Ref("path_index"), std::make_pair(int32_t(REFTYPE_PATH), -1));
    EXPECT_EQ(Real("path_scale"), 0);
    EXPECT_EQ(Real("timeline_speed"), 1);
    EXPECT_EQ(Real("timeline_position"), 0);
    EXPECT_EQ(Real("path_speed"), 3);

    const std::pair<double, double> clamps[] = {{1.5, 1}, {-0.2, 0}, {0.25, 0.25}};
    for (const auto& [value, want] : clamps) {
        Set("path_position", value);
        Set("path_positionprevious", value);
        EXPECT_EQ(Real("path_position"), want) << value;
        EXPECT_EQ(Real("path_positionprevious"), want) << value;
    }
    Set("path_endaction", 2.6);
    EXPECT_EQ(Real("path_endaction"), 3);
    Set("timeline_index", 4.4);
    EXPECT_EQ(Ref("timeline_index"), std::make_pair(int32_t(REFTYPE_TIMELINE), 4));
}

TEST_F(InstanceVariables, IdentityAndFrameValues)
{
    EXPECT_EQ(Ref("id"), std::make_pair(int32_t(REFTYPE_INSTANCE), 100007));
    EXPECT_EQ(Ref("object_index"), std::make_pair(int32_t(REFTYPE_OBJECT), 3));
    EXPECT_EQ(Ref("async_load"), std::make_pair(int32_t(REFTYPE_DS_MAP), -1));
    EXPECT_EQ(Real("webgl_enabled"), 1);
    g_FrameStats.deltaTime = 16667;
    EXPECT_EQ(Real("delta_time"), 16667);
    EXPECT_EQ(Get("sequence_instance").Kind(), VALUE_UNDEFINED);
    self->className = "Object";
    EXPECT_EQ(Real("id"), -1);
}

TEST_F(InstanceVariables, LayerMembership)
{
    CRoom* r = MakeRoom();
    CLayer& ground = *Layer_Create(r, 100, "ground", LAYER_KIND_ROOM);
    CLayer& gui = *Layer_Create(r, -50, "gui", LAYER_KIND_UI_GUI);

    EXPECT_EQ(Ref("layer"), std::make_pair(int32_t(REFTYPE_LAYER), -1));
    Set("layer", ground.id);
    EXPECT_EQ(Ref("layer"), std::make_pair(int32_t(REFTYPE_LAYER), ground.id));
    EXPECT_EQ(self->depth, 100.0f);
    EXPECT_EQ(Real("on_ui_layer"), 0);

    Set("layer", gui.id);
    EXPECT_EQ(Real("on_ui_layer"), 1);
    EXPECT_EQ(Real("collision_space"), 2);
    EXPECT_EQ(self->depth, -50.0f);

    gui.destroyGuard = 1;
    EXPECT_EQ(Ref("layer"), std::make_pair(int32_t(REFTYPE_LAYER), -1));

    gui.destroyGuard = 0;
    // No such layer (ids only grow, so one far above the newest): off every layer.
    const int32_t missing = gui.id + 1000;
    Set("layer", missing);
    EXPECT_EQ(self->instanceFlags & (INSTANCE_MANAGED_LAYER | INSTANCE_UI_LAYER), 0u);
    EXPECT_EQ(self->layerId, missing);
}

// A room with a 10-pixels-per-metre world and a dynamic box body on the instance.
class InstancePhysics : public InstanceVariables {
protected:
    void SetUp() override
    {
        InstanceVariables::SetUp();
        g_FrameClock.speed = 60;
        g_FrameClock.fixedRate = 1;
    }
    void TearDown() override
    {
        delete self; // before its world goes
        self = nullptr;
        InstanceVariables::TearDown();
        g_FrameClock.speed = 0;
    }
    CPhysicsWorld* MakeWorld()
    {
        CRoom* r = MakeRoom();
        r->physicsWorld = new CPhysicsWorld(0.1f, 60);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(1.0f, 2.0f);
        def.userData.pointer = reinterpret_cast<uintptr_t>(self);
        b2Body* body = r->physicsWorld->world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 2.0f);
        self->physicsObject = new CPhysicsObject();
        self->physicsObject->body = body;
        self->physicsObject->previousX = 0.5f;
        return r->physicsWorld;
    }
    b2Body* Body() { return self->physicsObject->body; }
};

TEST_F(InstancePhysics, WithoutPhysicsReadsUndefinedAndWritesReport)
{
    EXPECT_EQ(Get("phy_position_x").Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Set("phy_position_x", 5)); // no room: nothing happens

    MakeRoom();
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Set("phy_position_x", 5); }),
              "Can not set any physics properties as physics has not been in this room.");
    room->physicsWorld = new CPhysicsWorld(0.1f, 60);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Set("phy_position_x", 5); }),
              "Can not set the physics property for object \"obj_crate\", as physics have not been enabled for this "
              "object.");
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Set("phy_bullet", 1); }),
              "Can not set the physics property for object \"obj_crate\", as physics have not been enabled for this "
              "object.");
    EXPECT_EQ(Get("phy_mass").Kind(), VALUE_UNDEFINED);
}

TEST_F(InstancePhysics, BodyStateInScriptUnits)
{
    MakeWorld();
    EXPECT_NEAR(Real("phy_position_x"), 10, 1e-4);
    EXPECT_NEAR(Real("phy_position_y"), 20, 1e-4);
    EXPECT_NEAR(Real("phy_position_xprevious"), 5, 1e-4);
    EXPECT_NEAR(Real("phy_mass"), 2, 1e-5); // 1 x 1 metre at density 2
    EXPECT_EQ(Real("phy_dynamic"), 1);
    EXPECT_EQ(Real("phy_kinematic"), 0);

    Set("phy_position_x", 50);
    EXPECT_NEAR(Body()->GetPosition().x, 5, 1e-5);
    EXPECT_NEAR(Body()->GetPosition().y, 2, 1e-5);
    EXPECT_NEAR(Real("phy_com_x"), 50, 1e-3);

    Set("phy_rotation", 90);
    EXPECT_NEAR(Body()->GetAngle(), 3.1415927f / 2, 1e-5);
    EXPECT_NEAR(Real("phy_rotation"), 90, 1e-3);
    EXPECT_NEAR(Body()->GetPosition().x, 5, 1e-5);

    Set("phy_linear_velocity_x", 30);
    EXPECT_NEAR(Body()->GetLinearVelocity().x, 3, 1e-5);
    Set("phy_speed_y", 0.5); // pixels per frame at 60 frames a second
    EXPECT_NEAR(Body()->GetLinearVelocity().y, 3, 1e-5);
    EXPECT_NEAR(Real("phy_speed_x"), 0.5, 1e-5);
    EXPECT_NEAR(Real("phy_speed"), std::hypot(0.5, 0.5), 1e-5);

    Set("phy_angular_velocity", 180);
    EXPECT_NEAR(Body()->GetAngularVelocity(), 3.1415927f, 1e-5);
    EXPECT_NEAR(Real("phy_angular_velocity"), 180, 1e-3);

    Set("phy_linear_damping", 0.25);
    EXPECT_NEAR(Real("phy_linear_damping"), 0.25, 1e-6);
    Set("phy_bullet", 0.6);
    EXPECT_EQ(Real("phy_bullet"), 1);
    Set("phy_fixed_rotation", 1);
    EXPECT_TRUE(Body()->IsFixedRotation());
    Set("phy_active", 0.4);
    EXPECT_FALSE(Body()->IsEnabled());
    EXPECT_EQ(Real("phy_active"), 0);
    Body()->SetAwake(false);
    EXPECT_EQ(Real("phy_sleeping"), 1);
}

TEST_F(InstancePhysics, ContactPointsOfTheEntryBeingDispatched)
{
    CPhysicsWorld* world = MakeWorld();
    EXPECT_EQ(Real("phy_collision_points"), 0);

    // Another body owns fixture A; the instance owns fixture B.
    b2BodyDef def;
    b2Body* wall = world->world->CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1, 1);
    PhysicsContactEntry entry;
    entry.fixtureA = wall->CreateFixture(&box, 0);
    entry.fixtureB = Body()->GetFixtureList();
    entry.manifoldCount = 2;
    entry.manifolds[0].pointCount = 1;
    entry.manifolds[1].pointCount = 2;
    entry.worldManifolds[0].points[0].Set(1, 1);
    entry.worldManifolds[0].normal.Set(0, 1);
    entry.worldManifolds[1].points[1].Set(3, 4);
    entry.worldManifolds[1].normal.Set(1, 0);
    world->current = &entry;

    EXPECT_EQ(Real("phy_collision_points"), 3);
    EXPECT_NEAR(Real("phy_collision_x", 2), 30, 1e-4);
    EXPECT_NEAR(Real("phy_collision_y", 2), 40, 1e-4);
    EXPECT_NEAR(Real("phy_col_normal_y", 0), -1, 1e-6); // turned towards the other body
    EXPECT_NEAR(Real("phy_col_normal_x", 1), -1, 1e-6);

    RValue out;
    RValue_InitReal(&out, 77);
    EXPECT_TRUE(Entry("phy_collision_x").getter(self, 3, &out)); // no such point: out kept
    EXPECT_EQ(out.real, 77);
    EXPECT_EQ(ScriptTest_RaisedBy([&] { Get("phy_col_normal_y", -1); }), "Invalid index passed to phy_col_normal_y -1");
    world->current = nullptr;
}

} // namespace
