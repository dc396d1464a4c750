// The physics builtin table: world settings, fixture definitions and binding,
// forces, joints, particles, ray casts and overlap tests. Each builtin checks
// for the current room's world first and reports through Code_RaiseError;
// after a report it returns with its preset result. Pixels and degrees come in,
// metres and radians go to the world.
#include "instances/physics_builtins.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "data/buffer.h"
#include "data/buffer_table.h"
#include "data/ds_handles.h"
#include "data/ds_list.h"
#include "script/frame_clock.h"
#include "instances/instance.h"
#include "instances/physics.h"
#include "instances/physics_particles.h"
#include "render/draw_hooks.h"
#include "rooms/room.h"
#include "script/args.h"
#include "script/array.h"
#include "script/builtin_result.h"
#include "script/errors.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/runtime_objects.h"
#include "script/variable_names.h"

namespace {

using Args = RValue*;
#define PHYSICS_NATIVE(name) void name(RValue& result, CInstance* self, CInstance* other, int32_t argc, Args args)

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoFixture = "The physics fixture does not exist";
constexpr const char* kNoBindWorld = "Cannot bind a fixture if no physics world exists for the current room";
constexpr const char* kNoJoint = "A joint does not exist";

int32_t GameSpeedNow() { return int32_t(Timing_GetGameSpeed(&g_FrameClock)); }

// The current world, or null after reporting the text.
CPhysicsWorld* WorldOr(const char* text)
{
    CPhysicsWorld* w = PhysicsWorld_Current();
    if (w == nullptr) Code_RaiseError("%s", text);
    return w;
}

// The particle store of the current world, or null after "<prefix> <no world>".
CPhysicsParticles* ParticlesOr(const char* prefix)
{
    CPhysicsWorld* w = PhysicsWorld_Current();
    if (w == nullptr) {
        Code_RaiseError("%s %s", prefix, kNoWorld);
        return nullptr;
    }
    return w->particles;
}

CPhysicsFixture* FixtureOr(Args args)
{
    CPhysicsFixture* f = CPhysicsFixture::Find(Arg_GetInt32(args, 0));
    if (f == nullptr) Code_RaiseError("%s", kNoFixture);
    return f;
}

// Self's body link; a struct as self has none.
CPhysicsObject* BodyOr(CInstance* self)
{
    CInstance* inst = AsInstance(AsObject(self));
    CPhysicsObject* o = inst != nullptr ? inst->physicsObject : nullptr;
    if (o == nullptr || o->body == nullptr) {
        Code_RaiseError("%s", kNoBody);
        return nullptr;
    }
    return o;
}

// Every instance the target names that is live (not marked, deactivated or awaiting destruction).
template <typename F> void ForEachLive(int32_t target, CInstance* self, CInstance* other, F each)
{
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, AsObject(self), AsObject(other), 0);
    std::vector<CInstance*> found;
    for (DVObjectBase* o = CInstanceIterator::Current(&it); o != nullptr;
         CInstanceIterator::Next(&it), o = CInstanceIterator::Current(&it))
        if (CInstance* inst = AsInstance(o); inst != nullptr && inst->IsLive()) found.push_back(inst);
    for (CInstance* inst : found)
        if (!each(inst)) return;
}

// ---- World -----------------------------------------------------------------------

PHYSICS_NATIVE(F_WorldCreate)
{
    (void)self, (void)other, (void)argc;
    if (g_CurrentRoom == nullptr) {
        Code_RaiseError("No room is available to create a physics world for");
        return;
    }
    const float scale = Arg_GetFloat(args, 0);
    if (CPhysicsWorld* w = g_CurrentRoom->physicsWorld) {
        w->pixelsToMetres = scale;
        w->updateSpeed = GameSpeedNow();
    } else {
        g_CurrentRoom->physicsWorld = new CPhysicsWorld(scale, GameSpeedNow());
    }
    (void)result;
}

CPhysicsWorld* WorldOfRoom()
{
    if (g_CurrentRoom == nullptr) {
        Code_RaiseError("No room is available to create a physics world for");
        return nullptr;
    }
    return WorldOr(kNoWorld);
}

PHYSICS_NATIVE(F_WorldGravity)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOfRoom()) w->SetGravity(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

PHYSICS_NATIVE(F_WorldUpdateSpeed)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOfRoom()) w->updateSpeed = Arg_GetInt32(args, 0);
}

PHYSICS_NATIVE(F_WorldUpdateIterations)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOfRoom()) w->iterations = Arg_GetInt32(args, 0);
}

PHYSICS_NATIVE(F_PauseEnable)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOr("physics_pause_enable() The current room does not have a physics world "
                                   "representation"))
        w->paused = Arg_GetBool(args, 0) ? 1 : 0;
}

PHYSICS_NATIVE(F_WorldDrawDebug)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) w->DrawDebug(Arg_GetUInt32(args, 0));
}

PHYSICS_NATIVE(F_DrawDebug)
{
    (void)result, (void)other, (void)argc, (void)args;
    CPhysicsWorld* w = WorldOr(kNoWorld);
    if (w == nullptr) return;
    if (AsInstance(AsObject(self)) == nullptr) {
        Code_RaiseError("%s", kNoBody);
        return;
    }
    if (self->physicsObject != nullptr && self->physicsObject->body != nullptr)
        self->physicsObject->DrawDebug(1.0f / w->pixelsToMetres);
}

PHYSICS_NATIVE(F_Debug)
{
    (void)result, (void)self, (void)other, (void)argc;
    Physics_SetDebugChecks(Arg_GetBool(args, 0));
}

// ---- Fixture definitions ---------------------------------------------------------

PHYSICS_NATIVE(F_FixtureCreate)
{
    (void)self, (void)other, (void)argc, (void)args;
    Result_SetNumber(result, CPhysicsFixture::Create()->id);
}

PHYSICS_NATIVE(F_FixtureDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsFixture::Delete(Arg_GetInt32(args, 0));
}

PHYSICS_NATIVE(F_FixtureCircle)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsFixture* f = FixtureOr(args);
    if (f == nullptr) return;
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) f->SetCircle(Arg_GetFloat(args, 1) * w->pixelsToMetres);
}

PHYSICS_NATIVE(F_FixtureBox)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsFixture* f = FixtureOr(args);
    if (f == nullptr) return;
    if (CPhysicsWorld* w = WorldOr(kNoWorld))
        f->SetBox(Arg_GetFloat(args, 1) * w->pixelsToMetres, Arg_GetFloat(args, 2) * w->pixelsToMetres);
}

PHYSICS_NATIVE(F_FixtureEdge)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsFixture* f = FixtureOr(args);
    if (f == nullptr) return;
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) {
        const float s = w->pixelsToMetres;
        f->SetEdge(Arg_GetFloat(args, 1) * s, Arg_GetFloat(args, 2) * s, Arg_GetFloat(args, 3) * s,
                   Arg_GetFloat(args, 4) * s);
    }
}

PHYSICS_NATIVE(F_FixturePolygon)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->SetPolygon();
}

PHYSICS_NATIVE(F_FixtureChain)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->SetChain(Arg_GetBool(args, 1));
}

PHYSICS_NATIVE(F_FixtureAddPoint)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsFixture* f = FixtureOr(args);
    if (f == nullptr) return;
    CPhysicsWorld* w = WorldOr(kNoWorld);
    if (w == nullptr) return;
    if (!f->AddPoint(Arg_GetFloat(args, 1) * w->pixelsToMetres, Arg_GetFloat(args, 2) * w->pixelsToMetres))
        Code_RaiseError("The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 "
                        "points");
}

template <typename T, T CPhysicsFixture::*Field> PHYSICS_NATIVE(F_FixtureSetFloat)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->*Field = T(Arg_GetFloat(args, 1));
}

PHYSICS_NATIVE(F_FixtureFriction)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->friction = std::max(0.0f, Arg_GetFloat(args, 1));
}

PHYSICS_NATIVE(F_FixtureGroup)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->groupIndex = int16_t(Arg_GetInt32(args, 1));
}

PHYSICS_NATIVE(F_FixtureSensor)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->sensor = Arg_GetBool(args, 1);
}

PHYSICS_NATIVE(F_FixtureAwake)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->awake = Arg_GetBool(args, 1) ? 1 : 0;
}

PHYSICS_NATIVE(F_FixtureKinematic)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsFixture* f = FixtureOr(args)) f->kinematic = 1;
}

void Bind(RValue& result, CInstance* self, Args args, float ox, float oy)
{
    Result_SetNumber(result, -1);
    CPhysicsFixture* f = FixtureOr(args);
    if (f == nullptr) return;
    CPhysicsWorld* w = WorldOr(kNoBindWorld);
    if (w == nullptr) return;
    double last = -1;
    ForEachLive(Arg_GetInt32(args, 1), self, self, [&](CInstance* inst) {
        last = w->CreateBody(f, inst, ox, oy, false);
        return true;
    });
    Result_SetNumber(result, last);
}

PHYSICS_NATIVE(F_FixtureBind)
{
    (void)other, (void)argc;
    Bind(result, self, args, 0, 0);
}

PHYSICS_NATIVE(F_FixtureBindExt)
{
    (void)other, (void)argc;
    Bind(result, self, args, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

PHYSICS_NATIVE(F_RemoveFixture)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    if (WorldOr(kNoBindWorld) == nullptr) return;
    const int32_t id = Arg_GetInt32(args, 1);
    double r = -1;
    ForEachLive(Arg_GetInt32(args, 0), self, self, [&](CInstance* inst) {
        if (inst->physicsObject != nullptr) r = inst->physicsObject->RemoveFixture(id) ? 1 : 0;
        return true;
    });
    Result_SetNumber(result, r);
}

template <float (CPhysicsObject::*Get)(int32_t) const> PHYSICS_NATIVE(F_BodyGet)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    if (CPhysicsObject* o = BodyOr(self)) Result_SetNumber(result, (o->*Get)(Arg_GetInt32(args, 0)));
}

template <void (CPhysicsObject::*Set)(int32_t, float), bool NotNegative> PHYSICS_NATIVE(F_BodySet)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    CPhysicsObject* o = BodyOr(self);
    if (o == nullptr) return;
    float v = Arg_GetFloat(args, 1);
    if (NotNegative && v < 0) v = 0;
    (o->*Set)(Arg_GetInt32(args, 0), v);
    Result_SetNumber(result, 0);
}

// Self's body and the world, or null after the report.
CPhysicsObject* BodyAndWorld(CInstance* self, CPhysicsWorld** world)
{
    CPhysicsObject* o = BodyOr(self);
    if (o == nullptr) return nullptr;
    *world = WorldOr(kNoWorld);
    return *world != nullptr ? o : nullptr;
}

PHYSICS_NATIVE(F_MassProperties)
{
    (void)result, (void)other, (void)argc;
    CPhysicsWorld* w = nullptr;
    CPhysicsObject* o = BodyAndWorld(self, &w);
    if (o == nullptr) return;
    b2MassData m;
    m.mass = Arg_GetFloat(args, 0);
    m.center.Set(Arg_GetFloat(args, 1) * w->pixelsToMetres, Arg_GetFloat(args, 2) * w->pixelsToMetres);
    m.I = Arg_GetFloat(args, 3);
    o->body->SetMassData(&m);
}

enum class Push { Force, Impulse, LocalForce, LocalImpulse };

template <Push Kind> PHYSICS_NATIVE(F_Apply)
{
    (void)result, (void)other, (void)argc;
    CPhysicsWorld* w = nullptr;
    CPhysicsObject* o = BodyAndWorld(self, &w);
    if (o == nullptr || o->body->GetType() != b2_dynamicBody) return;
    b2Body* b = o->body;
    b2Vec2 point(Arg_GetFloat(args, 0) * w->pixelsToMetres, Arg_GetFloat(args, 1) * w->pixelsToMetres);
    b2Vec2 v(Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    if (Kind == Push::LocalForce || Kind == Push::LocalImpulse) {
        point = b->GetWorldPoint(point);
        v = b->GetWorldVector(v);
    }
    if (Kind == Push::Force || Kind == Push::LocalForce)
        b->ApplyForce(v, point, true);
    else
        b->ApplyLinearImpulse(v, point, true);
}

PHYSICS_NATIVE(F_ApplyTorque)
{
    (void)result, (void)other, (void)argc;
    CPhysicsObject* o = BodyOr(self);
    if (o != nullptr && o->body->GetType() == b2_dynamicBody) o->body->ApplyTorque(Arg_GetFloat(args, 0), true);
}

PHYSICS_NATIVE(F_ApplyAngularImpulse)
{
    (void)result, (void)other, (void)argc;
    CPhysicsWorld* w = nullptr;
    CPhysicsObject* o = BodyAndWorld(self, &w);
    if (o != nullptr && o->body->GetType() == b2_dynamicBody) o->body->ApplyAngularImpulse(Arg_GetFloat(args, 0), true);
}

// ---- Joints ----------------------------------------------------------------------

// Both instances' bodies and the world, or false after the report.
bool JointBodies(CInstance* self, Args args, const char* noBodyText, b2Body** a, b2Body** b, CPhysicsWorld** world)
{
    CInstance* ia = Physics_FindInstance(Arg_GetInt32(args, 0), self, self);
    CInstance* ib = ia != nullptr ? Physics_FindInstance(Arg_GetInt32(args, 1), self, self) : nullptr;
    if (ia == nullptr || ib == nullptr) {
        char text[256];
        std::snprintf(text, sizeof text, "Unable to find instance: %d", Arg_GetInt32(args, ia == nullptr ? 0 : 1));
        Code_RaiseError("%s", text);
        return false;
    }
    *world = PhysicsWorld_Current();
    if (ia->physicsObject == nullptr || ib->physicsObject == nullptr || ia->physicsObject->body == nullptr ||
        ib->physicsObject->body == nullptr) {
        Code_RaiseError("%s", *world != nullptr ? noBodyText : kNoWorld);
        return false;
    }
    if (*world == nullptr) {
        Code_RaiseError("%s", kNoWorld);
        return false;
    }
    *a = ia->physicsObject->body;
    *b = ib->physicsObject->body;
    (*a)->SetAwake(true);
    (*b)->SetAwake(true);
    return true;
}

b2Vec2 Point(Args args, int i, float s) { return b2Vec2(Arg_GetFloat(args, i) * s, Arg_GetFloat(args, i + 1) * s); }

PHYSICS_NATIVE(F_JointDistance)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_distance_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    const float s = w->pixelsToMetres;
    b2DistanceJointDef d;
    d.Initialize(a, b, Point(args, 2, s), Point(args, 4, s));
    d.collideConnected = Arg_GetBool(args, 6);
    PhysicsJoint* j = w->AddJoint(d, PhysicsJoint::Distance);
    j->ApplySoftness();
    Result_SetNumber(result, j->id);
}

PHYSICS_NATIVE(F_JointRope)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_rope_distance_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    const float s = w->pixelsToMetres;
    const float maxLength = Arg_GetFloat(args, 6) * s;
    b2DistanceJointDef d;
    d.bodyA = a;
    d.bodyB = b;
    d.localAnchorA = a->GetLocalPoint(Point(args, 2, s));
    d.localAnchorB = b->GetLocalPoint(Point(args, 4, s));
    d.length = maxLength;
    d.minLength = 0;
    d.maxLength = maxLength;
    d.stiffness = 0;
    d.damping = 0;
    d.collideConnected = Arg_GetBool(args, 7);
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Rope)->id);
}

PHYSICS_NATIVE(F_JointRevolute)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_revolute_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    b2RevoluteJointDef d;
    d.Initialize(a, b, Point(args, 2, w->pixelsToMetres));
    d.lowerAngle = Arg_GetFloat(args, 4) * PHYSICS_PI / 180.0f;
    d.upperAngle = Arg_GetFloat(args, 5) * PHYSICS_PI / 180.0f;
    d.enableLimit = Arg_GetBool(args, 6);
    d.maxMotorTorque = Arg_GetFloat(args, 7);
    d.motorSpeed = Arg_GetFloat(args, 8);
    d.enableMotor = Arg_GetBool(args, 9);
    d.collideConnected = Arg_GetBool(args, 10);
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Revolute)->id);
}

PHYSICS_NATIVE(F_JointPrismatic)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_prismatic_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    const float s = w->pixelsToMetres;
    b2PrismaticJointDef d;
    d.Initialize(a, b, Point(args, 2, s), Point(args, 4, 1.0f));
    d.lowerTranslation = Arg_GetFloat(args, 6) * s;
    d.upperTranslation = Arg_GetFloat(args, 7) * s;
    d.enableLimit = Arg_GetBool(args, 8);
    d.maxMotorForce = Arg_GetFloat(args, 9);
    d.motorSpeed = Arg_GetFloat(args, 10);
    d.enableMotor = Arg_GetBool(args, 11);
    d.collideConnected = Arg_GetBool(args, 12);
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Prismatic)->id);
}

PHYSICS_NATIVE(F_JointPulley)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_pulley_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    const float s = w->pixelsToMetres;
    b2PulleyJointDef d;
    d.Initialize(a, b, Point(args, 2, s), Point(args, 4, s), b2Mul(a->GetTransform(), Point(args, 6, 1.0f)),
                 b2Mul(b->GetTransform(), Point(args, 8, 1.0f)), Arg_GetFloat(args, 10));
    d.collideConnected = Arg_GetBool(args, 11);
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Pulley)->id);
}

PHYSICS_NATIVE(F_JointWheel)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_pulley_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    b2WheelJointDef d;
    d.Initialize(a, b, Point(args, 2, w->pixelsToMetres), Point(args, 4, 1.0f));
    d.enableMotor = Arg_GetBool(args, 6);
    d.maxMotorTorque = Arg_GetFloat(args, 7);
    d.motorSpeed = Arg_GetFloat(args, 8);
    d.collideConnected = Arg_GetBool(args, 11);
    PhysicsJoint* j = w->AddJoint(d, PhysicsJoint::Wheel);
    j->frequency = Arg_GetFloat(args, 9);
    j->dampingRatio = Arg_GetFloat(args, 10);
    j->ApplySoftness();
    Result_SetNumber(result, j->id);
}

PHYSICS_NATIVE(F_JointWeld)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_pulley_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    b2WeldJointDef d;
    d.Initialize(a, b, Point(args, 2, w->pixelsToMetres));
    d.referenceAngle = -Arg_GetFloat(args, 4) * PHYSICS_PI / 180.0f;
    d.collideConnected = Arg_GetBool(args, 7);
    PhysicsJoint* j = w->AddJoint(d, PhysicsJoint::Weld);
    j->frequency = Arg_GetFloat(args, 5);
    j->dampingRatio = Arg_GetFloat(args, 6);
    j->ApplySoftness();
    Result_SetNumber(result, j->id);
}

PHYSICS_NATIVE(F_JointFriction)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_pulley_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    b2FrictionJointDef d;
    d.Initialize(a, b, Point(args, 2, w->pixelsToMetres));
    d.maxForce = Arg_GetFloat(args, 4);
    d.maxTorque = Arg_GetFloat(args, 5);
    d.collideConnected = Arg_GetBool(args, 6);
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Friction)->id);
}

PHYSICS_NATIVE(F_JointGear)
{
    (void)other, (void)argc;
    Result_SetNumber(result, -1);
    b2Body *a, *b;
    CPhysicsWorld* w;
    if (!JointBodies(self, args,
                     "physics_joint_gear_create: An instance does not have an associated physics "
                     "representation",
                     &a, &b, &w))
        return;
    PhysicsJoint* j1 = PhysicsJoint_Find(Arg_GetInt32(args, 2));
    PhysicsJoint* j2 = PhysicsJoint_Find(Arg_GetInt32(args, 3));
    if (j1 == nullptr || j2 == nullptr) {
        Code_RaiseError("%s", kNoJoint);
        return;
    }
    const auto geared = [](const PhysicsJoint* j) {
        return j->kind == PhysicsJoint::Revolute || j->kind == PhysicsJoint::Prismatic;
    };
    if (!geared(j1) || !geared(j2)) return;
    b2GearJointDef d;
    d.bodyA = a;
    d.bodyB = b;
    d.joint1 = j1->joint;
    d.joint2 = j2->joint;
    d.ratio = Arg_GetFloat(args, 4);
    d.collideConnected = false;
    Result_SetNumber(result, w->AddJoint(d, PhysicsJoint::Gear)->id);
}

PhysicsJoint* JointOr(Args args)
{
    PhysicsJoint* j = PhysicsJoint_Find(Arg_GetInt32(args, 0));
    if (j == nullptr) Code_RaiseError("%s", kNoJoint);
    return j;
}

PHYSICS_NATIVE(F_JointGetValue)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, 0);
    if (PhysicsJoint* j = JointOr(args)) Result_SetNumber(result, j->GetValue(Arg_GetInt32(args, 1)));
}

PHYSICS_NATIVE(F_JointSetValue)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (PhysicsJoint* j = JointOr(args)) j->SetValue(Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
}

PHYSICS_NATIVE(F_JointEnableMotor)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (PhysicsJoint* j = JointOr(args)) j->EnableMotor(Arg_GetBool(args, 1));
}

PHYSICS_NATIVE(F_JointDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsWorld* w = WorldOr(kNoWorld)) w->DeleteJoint(Arg_GetInt32(args, 0));
}

// ---- Particles -------------------------------------------------------------------

constexpr const char* kGroupDeletePrefix = "physics_particle_group_delete()";
constexpr const char* kCreatePrefix = "physics_particle_create()";

PHYSICS_NATIVE(F_ParticleCreate)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    if (CPhysicsParticles* p = ParticlesOr(kCreatePrefix))
        Result_SetNumber(result, p->CreateParticle(Arg_GetUInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                                   Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetInt32(args, 5),
                                                   Arg_GetFloat(args, 6), Arg_GetInt32(args, 7)));
}

PHYSICS_NATIVE(F_ParticleDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_delete()")) p->DeleteParticle(Arg_GetInt32(args, 0));
}

PHYSICS_NATIVE(F_ParticleDeleteCircle)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_delete_region_circle()"))
        p->DeleteInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

PHYSICS_NATIVE(F_ParticleDeleteBox)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_delete_region_box()"))
        p->DeleteInBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
}

PHYSICS_NATIVE(F_ParticleDeletePoly)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsParticles* p = ParticlesOr("physics_particle_delete_region_poly()");
    if (p == nullptr) return;
    CDS_List* list = DS_GetList(Arg_GetInt32(args, 0));
    if (list == nullptr || list->count == 0) return;
    std::vector<float> xy;
    for (int32_t i = 0; i + 1 < list->count; i += 2) {
        xy.push_back(Arg_GetFloat(list->items, i));
        xy.push_back(Arg_GetFloat(list->items, i + 1));
    }
    p->DeleteInPolygon(xy);
}

PHYSICS_NATIVE(F_ParticleSetFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr(kGroupDeletePrefix))
        p->SetFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

PHYSICS_NATIVE(F_ParticleSetCategoryFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr(kGroupDeletePrefix))
        p->SetCategoryFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

PHYSICS_NATIVE(F_ParticleDraw)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsParticles* p = ParticlesOr("physics_particles_draw()");
    if (p == nullptr) return;
    p->Draw(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), nullptr);
}

PHYSICS_NATIVE(F_ParticleDrawExt)
{
    (void)result, (void)self, (void)other, (void)argc;
    CPhysicsParticles* p = ParticlesOr("physics_particles_draw()");
    if (p == nullptr) return;
    CPhysicsParticles::DrawExt ext;
    ext.xScale = Arg_GetFloat(args, 4), ext.yScale = Arg_GetFloat(args, 5);
    ext.angle = Arg_GetFloat(args, 6) * PHYSICS_PI / 180.0f;
    ext.colour = Arg_GetUInt32(args, 7), ext.alpha = Arg_GetFloat(args, 8);
    p->Draw(Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), &ext);
}

PHYSICS_NATIVE(F_ParticleCount)
{
    (void)self, (void)other, (void)argc, (void)args;
    Result_SetNumber(result, -1);
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_count()")) Result_SetNumber(result, p->Count());
}

// The particle data records of [first, end) at the buffer's cursor, which is then put back.
void WriteParticleData(const CPhysicsParticles& store, float scale, IBuffer* buffer, uint32_t flags, int32_t first,
                       int32_t end)
{
    if (first < 0 || first >= store.Count() || end < first || end > store.Count()) return;
    const int32_t saved = buffer->cursor;
    RValue v;
    const auto put = [&](int32_t type, double value) {
        RValue_InitReal(&v, value);
        buffer->Write(type, &v);
    };
    for (int32_t i = first; i < end; ++i) {
        const PhysicsParticle& p = store.particles[size_t(i)];
        if ((flags & 0x1) != 0) put(BUFFER_U32, p.flags);
        if ((flags & 0x2) != 0) put(BUFFER_F32, p.position.x / scale), put(BUFFER_F32, p.position.y / scale);
        if ((flags & 0x4) != 0) put(BUFFER_F32, p.velocity.x / scale), put(BUFFER_F32, p.velocity.y / scale);
        if ((flags & 0x8) != 0)
            put(BUFFER_U32, double(uint32_t(p.colour[3]) << 24 | uint32_t(p.colour[0]) << 16 |
                                   uint32_t(p.colour[1]) << 8 | p.colour[2]));
        if ((flags & 0x10) != 0) put(BUFFER_S32, p.category);
    }
    buffer->Seek(0, saved);
}

IBuffer* BufferOr(Args args, int index)
{
    IBuffer* b = Buffer_Get(Arg_GetInt32(args, index));
    if (b == nullptr) Code_RaiseError("Illegal Buffer Index");
    return b;
}

PHYSICS_NATIVE(F_ParticleGetData)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    CPhysicsParticles* p = ParticlesOr("physics_particle_data()");
    if (p == nullptr) return;
    if (IBuffer* b = BufferOr(args, 0))
        WriteParticleData(*p, PhysicsWorld_Current()->pixelsToMetres, b, Arg_GetUInt32(args, 1), 0, p->Count());
}

PHYSICS_NATIVE(F_ParticleGetDataParticle)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    CPhysicsParticles* p = ParticlesOr("physics_particle_get_data_particle()");
    if (p == nullptr) return;
    const int32_t index = Arg_GetInt32(args, 0);
    if (IBuffer* b = BufferOr(args, 1))
        WriteParticleData(*p, PhysicsWorld_Current()->pixelsToMetres, b, Arg_GetUInt32(args, 2), index, index + 1);
}

PHYSICS_NATIVE(F_GroupBegin)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_begin()"))
        p->BeginGroup(Arg_GetUInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                      Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7),
                      Arg_GetInt32(args, 8), Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetInt32(args, 11));
}

PHYSICS_NATIVE(F_GroupCircle)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_circle()")) p->SetGroupCircle(Arg_GetFloat(args, 0));
}

PHYSICS_NATIVE(F_GroupBox)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_box()"))
        p->SetGroupBox(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

PHYSICS_NATIVE(F_GroupPolygon)
{
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_polygon()")) p->SetGroupPolygon();
}

PHYSICS_NATIVE(F_GroupAddPoint)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_add_point()"))
        p->AddGroupPoint(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

PHYSICS_NATIVE(F_GroupEnd)
{
    (void)self, (void)other, (void)argc, (void)args;
    Result_SetNumber(result, -1);
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_end()")) Result_SetNumber(result, p->EndGroup());
}

PHYSICS_NATIVE(F_GroupJoin)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_join()"))
        p->JoinGroups(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

PHYSICS_NATIVE(F_GroupDelete)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr(kGroupDeletePrefix)) p->DeleteGroup(Arg_GetInt32(args, 0));
}

PHYSICS_NATIVE(F_GroupCount)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    if (CPhysicsParticles* p = ParticlesOr("physics_particle_group_count()")) {
        const PhysicsParticleGroup* g = p->Group(Arg_GetInt32(args, 0));
        Result_SetNumber(result, g != nullptr ? g->count : 0);
    }
}

PHYSICS_NATIVE(F_GroupGetData)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    CPhysicsParticles* p = ParticlesOr("physics_particle_group_get_data()");
    if (p == nullptr) return;
    const PhysicsParticleGroup* g = p->Group(Arg_GetInt32(args, 0));
    IBuffer* b = BufferOr(args, 1);
    if (g != nullptr && b != nullptr)
        WriteParticleData(*p, PhysicsWorld_Current()->pixelsToMetres, b, Arg_GetUInt32(args, 2), g->first,
                          g->first + g->count);
}

enum class GroupStat { Mass, Inertia, CentreX, CentreY, VelX, VelY, AngVel, X, Y, Angle };

template <GroupStat Stat> PHYSICS_NATIVE(F_GroupStat)
{
    (void)self, (void)other, (void)argc;
    static constexpr const char* kPrefixes[] = {
        "physics_particle_group_get_mass()",     "physics_particle_group_get_inertia()",
        "physics_particle_group_get_centre_x()", "physics_particle_group_get_centre_y()",
        "physics_particle_group_get_vel_x()",    "physics_particle_group_get_vel_y()",
        "physics_particle_group_get_x()",        "physics_particle_group_get_x()",
        "physics_particle_group_get_y()",        "physics_particle_group_get_angle()"};
    Result_SetNumber(result, -1);
    CPhysicsParticles* p = ParticlesOr(kPrefixes[int(Stat)]);
    if (p == nullptr) return;
    const int32_t id = Arg_GetInt32(args, 0);
    const PhysicsParticleGroup* g = p->Group(id);
    if (g == nullptr) {
        Result_SetNumber(result, 0);
        return;
    }
    const float s = PhysicsWorld_Current()->pixelsToMetres;
    double v = 0;
    switch (Stat) {
    case GroupStat::Mass: v = p->GroupMass(id); break;
    case GroupStat::Inertia: v = p->GroupInertia(id); break;
    case GroupStat::CentreX:
    case GroupStat::X: v = p->GroupCentre(id).x / s; break;
    case GroupStat::CentreY:
    case GroupStat::Y: v = p->GroupCentre(id).y / s; break;
    case GroupStat::VelX: v = p->GroupVelocity(id).x / s; break;
    case GroupStat::VelY: v = p->GroupVelocity(id).y / s; break;
    case GroupStat::AngVel: v = p->GroupAngularVelocity(id) * 180.0f / PHYSICS_PI; break;
    case GroupStat::Angle: v = g->angle * 180.0f / PHYSICS_PI; break;
    }
    Result_SetNumber(result, v);
}

PHYSICS_NATIVE(F_SetGroupFlags)
{
    (void)result, (void)self, (void)other, (void)argc;
    if (CPhysicsParticles* p = ParticlesOr(kGroupDeletePrefix))
        p->SetGroupFlags(Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

PHYSICS_NATIVE(F_GetGroupFlags)
{
    (void)self, (void)other, (void)argc;
    Result_SetNumber(result, -1);
    if (CPhysicsParticles* p = ParticlesOr(kCreatePrefix))
        Result_SetNumber(result, p->GetGroupFlags(Arg_GetInt32(args, 0)));
}

enum class Setting { MaxCount, Radius, Density, Damping, GravityScale };

template <Setting S> PHYSICS_NATIVE(F_ParticleGetSetting)
{
    (void)self, (void)other, (void)argc, (void)args;
    static constexpr const char* kPrefixes[] = {"physics_particle_max_count()", "physics_particle_radius()",
                                                "physics_particle_density()", "physics_particle_damping()",
                                                "physics_particle_gravity_scale()"};
    Result_SetNumber(result, -1);
    CPhysicsParticles* p = ParticlesOr(kPrefixes[int(S)]);
    if (p == nullptr) return;
    switch (S) {
    case Setting::MaxCount: Result_SetNumber(result, p->maxCount); break;
    case Setting::Radius: Result_SetNumber(result, p->radius / PhysicsWorld_Current()->pixelsToMetres); break;
    case Setting::Density: Result_SetNumber(result, p->density); break;
    case Setting::Damping: Result_SetNumber(result, p->damping); break;
    case Setting::GravityScale: Result_SetNumber(result, p->gravityScale); break;
    }
}

template <Setting S> PHYSICS_NATIVE(F_ParticleSetSetting)
{
    (void)result, (void)self, (void)other, (void)argc;
    static constexpr const char* kPrefixes[] = {"physics_particle_set_max_count()", "physics_particle_set_radius()",
                                                "physics_particle_set_radius()", "physics_particle_set_damping()",
                                                "physics_particle_set_gravity_scale()"};
    CPhysicsParticles* p = ParticlesOr(kPrefixes[int(S)]);
    if (p == nullptr) return;
    const float v = Arg_GetFloat(args, 0);
    switch (S) {
    case Setting::MaxCount: p->maxCount = std::max(0, Arg_GetInt32(args, 0)); break;
    case Setting::Radius: p->radius = v * PhysicsWorld_Current()->pixelsToMetres; break;
    case Setting::Density: p->density = v; break;
    case Setting::Damping: p->damping = v; break;
    case Setting::GravityScale: p->gravityScale = v; break;
    }
}

// ---- Ray casts and overlap ---------------------------------------------------------

void AddRayHit(RValue& result, double x1, double y1, double x2, double y2, float nx, float ny, float fraction,
               int32_t instanceId)
{
    RValue hit;
    Struct_Create(&hit);
    {
        GCWriteContextScope context(hit.obj);
        const auto set = [&](const char* name, double v, bool integer) {
            RValue* member = Variable_SlotForWrite(hit.obj, Variable_FindSlotByName(hit.obj, name));
            RValue_FreeIfOwned(member);
            if (integer)
                RValue_InitInt32(member, int32_t(v));
            else
                RValue_InitReal(member, v);
            member->flags = 7;
        };
        set("normalX", nx, false);
        set("normalY", ny, false);
        set("hitpointX", x1 + (x2 - x1) * fraction, false);
        set("hitpointY", y1 + (y2 - y1) * fraction, false);
        set("fraction", fraction, false);
        set("instance", instanceId, true);
    }
    const int32_t at = RValue_HoldsArray(&result) ? result.arr->length : 0;
    // The first hit turns the result into an array.
    if (!RValue_HoldsArray(&result)) Array_SlotForWrite(&result, 0);
    Array_SetElementAt(&result, &hit, nullptr, at);
    RValue_FreeIfOwned(&hit);
}

PHYSICS_NATIVE(F_Raycast)
{
    (void)other;
    RValue_FreeIfOwned(&result);
    RValue_InitUndefined(&result);
    if (PhysicsWorld_Current() == nullptr) {
        Code_RaiseError("physics_raycast() %s", kNoWorld);
        return;
    }
    if (argc < 5) {
        Code_RaiseError("physics_raycast() :: must have at least 5 parameters");
        return;
    }
    const double x1 = Arg_GetReal(args, 0), y1 = Arg_GetReal(args, 1);
    const double x2 = Arg_GetReal(args, 2), y2 = Arg_GetReal(args, 3);
    const bool all = argc >= 6 && args[5].Kind() != VALUE_UNDEFINED && Arg_GetBool(args, 5);
    const float maxFraction = argc >= 7 && args[6].Kind() != VALUE_UNDEFINED ? Arg_GetFloat(args, 6) : 1.0f;

    std::vector<int32_t> targets;
    if (args[4].Kind() == VALUE_ARRAY && args[4].arr != nullptr) {
        for (int32_t i = 0; i < args[4].arr->length; ++i) targets.push_back(Arg_GetInt32(args[4].arr->elements, i));
    } else {
        targets.push_back(Arg_GetInt32(args, 4));
    }
    double best = std::numeric_limits<double>::max();
    float bestNx = 0, bestNy = 0, bestFraction = 0;
    int32_t bestId = -1;
    for (int32_t target : targets) {
        CInstanceIterator it;
        CInstanceIterator::Init(&it, target, AsObject(self), AsObject(self), 0);
        for (DVObjectBase* o = CInstanceIterator::Current(&it); o != nullptr;
             CInstanceIterator::Next(&it), o = CInstanceIterator::Current(&it)) {
            CInstance* inst = AsInstance(o);
            if (inst == nullptr || inst->physicsObject == nullptr) continue;
            if ((inst->instanceFlags & (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY)) ==
                (INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY))
                continue;
            float nx, ny, fraction;
            if (!inst->physicsObject->RayCast(x1, y1, x2, y2, maxFraction, &nx, &ny, &fraction)) continue;
            if (all) {
                AddRayHit(result, x1, y1, x2, y2, nx, ny, fraction, inst->id);
            } else if (fraction < best) {
                best = fraction;
                bestNx = nx, bestNy = ny, bestFraction = fraction, bestId = inst->id;
            }
        }
    }
    if (!all && bestId != -1) AddRayHit(result, x1, y1, x2, y2, bestNx, bestNy, bestFraction, bestId);
}

PHYSICS_NATIVE(F_TestOverlap)
{
    (void)argc;
    Result_SetNumber(result, 0);
    if (AsInstance(AsObject(self)) == nullptr || self->physicsObject == nullptr) {
        Code_RaiseError("%s", kNoBody);
        return;
    }
    CPhysicsWorld* w = WorldOr(kNoWorld);
    if (w == nullptr) return;
    const float x = Arg_GetFloat(args, 0) * w->pixelsToMetres, y = Arg_GetFloat(args, 1) * w->pixelsToMetres;
    const float angle = Arg_GetFloat(args, 2) * PHYSICS_PI / 180.0f;
    ForEachLive(Arg_GetInt32(args, 3), self, other, [&](CInstance* inst) {
        if (!w->TestOverlap(self, inst, x, y, angle)) return true;
        Result_SetNumber(result, 1);
        return false;
    });
}

} // namespace

void Physics_AddFunctions()
{
    Function_Add("physics_world_create", F_WorldCreate, 1, false);
    Function_Add("physics_world_gravity", F_WorldGravity, 2, false);
    Function_Add("physics_world_update_speed", F_WorldUpdateSpeed, 1, false);
    Function_Add("physics_world_update_iterations", F_WorldUpdateIterations, 1, false);
    Function_Add("physics_world_draw_debug", F_WorldDrawDebug, 1, false);
    Function_Add("physics_pause_enable", F_PauseEnable, 1, false);
    Function_Add("physics_fixture_create", F_FixtureCreate, 0, false);
    Function_Add("physics_fixture_set_kinematic", F_FixtureKinematic, 1, false);
    Function_Add("physics_fixture_set_awake", F_FixtureAwake, 2, false);
    Function_Add("physics_fixture_set_density", F_FixtureSetFloat<float, &CPhysicsFixture::density>, 2, false);
    Function_Add("physics_fixture_set_restitution", F_FixtureSetFloat<float, &CPhysicsFixture::restitution>, 2, false);
    Function_Add("physics_fixture_set_friction", F_FixtureFriction, 2, false);
    Function_Add("physics_fixture_set_collision_group", F_FixtureGroup, 2, false);
    Function_Add("physics_fixture_set_sensor", F_FixtureSensor, 2, false);
    Function_Add("physics_fixture_set_linear_damping", F_FixtureSetFloat<float, &CPhysicsFixture::linearDamping>, 2,
                 false);
    Function_Add("physics_fixture_set_angular_damping", F_FixtureSetFloat<float, &CPhysicsFixture::angularDamping>, 2,
                 false);
    Function_Add("physics_fixture_set_circle_shape", F_FixtureCircle, 2, false);
    Function_Add("physics_fixture_set_box_shape", F_FixtureBox, 3, false);
    Function_Add("physics_fixture_set_edge_shape", F_FixtureEdge, 5, false);
    Function_Add("physics_fixture_set_polygon_shape", F_FixturePolygon, 1, false);
    Function_Add("physics_fixture_set_chain_shape", F_FixtureChain, 2, false);
    Function_Add("physics_fixture_add_point", F_FixtureAddPoint, 3, false);
    Function_Add("physics_fixture_bind", F_FixtureBind, 2, false);
    Function_Add("physics_fixture_bind_ext", F_FixtureBindExt, 4, false);
    Function_Add("physics_fixture_delete", F_FixtureDelete, 1, false);
    Function_Add("physics_apply_force", F_Apply<Push::Force>, 4, false);
    Function_Add("physics_apply_impulse", F_Apply<Push::Impulse>, 4, false);
    Function_Add("physics_apply_angular_impulse", F_ApplyAngularImpulse, 1, false);
    Function_Add("physics_apply_local_force", F_Apply<Push::LocalForce>, 4, false);
    Function_Add("physics_apply_local_impulse", F_Apply<Push::LocalImpulse>, 4, false);
    Function_Add("physics_apply_torque", F_ApplyTorque, 1, false);
    Function_Add("physics_mass_properties", F_MassProperties, 4, false);
    Function_Add("physics_draw_debug", F_DrawDebug, 0, false);
    Function_Add("physics_test_overlap", F_TestOverlap, 4, false);
    Function_Add("physics_remove_fixture", F_RemoveFixture, 2, false);
    Function_Add("physics_get_friction", F_BodyGet<&CPhysicsObject::GetFriction>, 1, false);
    Function_Add("physics_get_density", F_BodyGet<&CPhysicsObject::GetDensity>, 1, false);
    Function_Add("physics_get_restitution", F_BodyGet<&CPhysicsObject::GetRestitution>, 1, false);
    Function_Add("physics_set_friction", F_BodySet<&CPhysicsObject::SetFriction, true>, 2, false);
    Function_Add("physics_set_density", F_BodySet<&CPhysicsObject::SetDensity, false>, 2, false);
    Function_Add("physics_set_restitution", F_BodySet<&CPhysicsObject::SetRestitution, false>, 2, false);
    Function_Add("physics_joint_distance_create", F_JointDistance, 7, false);
    Function_Add("physics_joint_rope_create", F_JointRope, 8, false);
    Function_Add("physics_joint_revolute_create", F_JointRevolute, 11, false);
    Function_Add("physics_joint_prismatic_create", F_JointPrismatic, 13, false);
    Function_Add("physics_joint_pulley_create", F_JointPulley, 12, false);
    Function_Add("physics_joint_wheel_create", F_JointWheel, 12, false);
    Function_Add("physics_joint_gear_create", F_JointGear, 5, false);
    Function_Add("physics_joint_weld_create", F_JointWeld, 8, false);
    Function_Add("physics_joint_friction_create", F_JointFriction, 7, false);
    Function_Add("physics_joint_enable_motor", F_JointEnableMotor, 2, false);
    Function_Add("physics_joint_get_value", F_JointGetValue, 2, false);
    Function_Add("physics_joint_set_value", F_JointSetValue, 3, false);
    Function_Add("physics_joint_delete", F_JointDelete, 1, false);
    Function_Add("physics_particle_create", F_ParticleCreate, 8, false);
    Function_Add("physics_particle_delete", F_ParticleDelete, 1, false);
    Function_Add("physics_particle_delete_region_circle", F_ParticleDeleteCircle, 3, false);
    Function_Add("physics_particle_delete_region_box", F_ParticleDeleteBox, 4, false);
    Function_Add("physics_particle_delete_region_poly", F_ParticleDeletePoly, 1, false);
    Function_Add("physics_particle_set_flags", F_ParticleSetFlags, 2, false);
    Function_Add("physics_particle_set_category_flags", F_ParticleSetCategoryFlags, 2, false);
    Function_Add("physics_particle_draw", F_ParticleDraw, 4, false);
    Function_Add("physics_particle_draw_ext", F_ParticleDrawExt, 9, false);
    Function_Add("physics_particle_count", F_ParticleCount, 0, false);
    Function_Add("physics_particle_get_data", F_ParticleGetData, 2, false);
    Function_Add("physics_particle_get_data_particle", F_ParticleGetDataParticle, 2, false);
    Function_Add("physics_particle_group_begin", F_GroupBegin, 12, false);
    Function_Add("physics_particle_group_circle", F_GroupCircle, 2, false);
    Function_Add("physics_particle_group_box", F_GroupBox, 3, false);
    Function_Add("physics_particle_group_polygon", F_GroupPolygon, 1, false);
    Function_Add("physics_particle_group_add_point", F_GroupAddPoint, 3, false);
    Function_Add("physics_particle_group_end", F_GroupEnd, 0, false);
    Function_Add("physics_particle_group_join", F_GroupJoin, 2, false);
    Function_Add("physics_particle_group_delete", F_GroupDelete, 1, false);
    Function_Add("physics_particle_group_count", F_GroupCount, 1, false);
    Function_Add("physics_particle_group_get_data", F_GroupGetData, 3, false);
    Function_Add("physics_particle_group_get_mass", F_GroupStat<GroupStat::Mass>, 1, false);
    Function_Add("physics_particle_group_get_inertia", F_GroupStat<GroupStat::Inertia>, 1, false);
    Function_Add("physics_particle_group_get_centre_x", F_GroupStat<GroupStat::CentreX>, 1, false);
    Function_Add("physics_particle_group_get_centre_y", F_GroupStat<GroupStat::CentreY>, 1, false);
    Function_Add("physics_particle_group_get_vel_x", F_GroupStat<GroupStat::VelX>, 1, false);
    Function_Add("physics_particle_group_get_vel_y", F_GroupStat<GroupStat::VelY>, 1, false);
    Function_Add("physics_particle_group_get_ang_vel", F_GroupStat<GroupStat::AngVel>, 1, false);
    Function_Add("physics_particle_group_get_x", F_GroupStat<GroupStat::X>, 1, false);
    Function_Add("physics_particle_group_get_y", F_GroupStat<GroupStat::Y>, 1, false);
    Function_Add("physics_particle_group_get_angle", F_GroupStat<GroupStat::Angle>, 1, false);
    Function_Add("physics_particle_set_group_flags", F_SetGroupFlags, 2, false);
    Function_Add("physics_particle_get_group_flags", F_GetGroupFlags, 1, false);
    Function_Add("physics_particle_get_max_count", F_ParticleGetSetting<Setting::MaxCount>, 0, false);
    Function_Add("physics_particle_get_radius", F_ParticleGetSetting<Setting::Radius>, 0, false);
    Function_Add("physics_particle_get_density", F_ParticleGetSetting<Setting::Density>, 0, false);
    Function_Add("physics_particle_get_damping", F_ParticleGetSetting<Setting::Damping>, 0, false);
    Function_Add("physics_particle_get_gravity_scale", F_ParticleGetSetting<Setting::GravityScale>, 0, false);
    Function_Add("physics_particle_set_max_count", F_ParticleSetSetting<Setting::MaxCount>, 1, false);
    Function_Add("physics_particle_set_radius", F_ParticleSetSetting<Setting::Radius>, 1, false);
    Function_Add("physics_particle_set_density", F_ParticleSetSetting<Setting::Density>, 1, false);
    Function_Add("physics_particle_set_damping", F_ParticleSetSetting<Setting::Damping>, 1, false);
    Function_Add("physics_particle_set_gravity_scale", F_ParticleSetSetting<Setting::GravityScale>, 1, false);
    Function_Add("physics_raycast", F_Raycast, 5, false);
    Function_Add("physics_debug", F_Debug, 1, false);
}
