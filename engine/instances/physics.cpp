#include "instances/physics.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "host/room_switch.h"
#include "instances/instance.h"
#include "rooms/room.h"

CPhysicsWorld* PhysicsWorld_Current() { return g_CurrentRoom != nullptr ? g_CurrentRoom->physicsWorld : nullptr; }

// ---- The world ---------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed)
    : world(new b2World(b2Vec2(0.0f, 10.0f))), updateSpeed(updateSpeed), pixelsToMetres(pixelsToMetres)
{
    contacts.capacity = 10;
    contacts.entries = new PhysicsContactEntry[10];
}

CPhysicsWorld::~CPhysicsWorld()
{
    delete world;
    delete[] contacts.entries;
}

namespace {

CInstance* InstanceOf(b2Fixture* fixture)
{
    return fixture != nullptr ? reinterpret_cast<CInstance*>(fixture->GetBody()->GetUserData().pointer) : nullptr;
}

} // namespace

int32_t CPhysicsWorld::FindManifold(CInstance* instance, int32_t* k) const
{
    const PhysicsContactEntry* e = current;
    if (e == nullptr || *k < 0 || (InstanceOf(e->fixtureA) != instance && InstanceOf(e->fixtureB) != instance))
        return -1;
    for (int32_t m = 0; m < e->manifoldCount; ++m) {
        if (*k < e->manifolds[m].pointCount) return m;
        *k -= e->manifolds[m].pointCount;
    }
    return -1;
}

int32_t CPhysicsWorld::GetCollisionPointCount(CInstance* instance) const
{
    const PhysicsContactEntry* e = current;
    if (e == nullptr || (InstanceOf(e->fixtureA) != instance && InstanceOf(e->fixtureB) != instance)) return 0;
    int32_t total = 0;
    for (int32_t m = 0; m < e->manifoldCount; ++m) total += e->manifolds[m].pointCount;
    return total;
}

bool CPhysicsWorld::GetCollisionPoint(CInstance* instance, int32_t index, float* x, float* y) const
{
    const int32_t m = FindManifold(instance, &index);
    if (m < 0) return false;
    const b2Vec2& p = current->worldManifolds[m].points[index];
    *x = p.x / pixelsToMetres;
    *y = p.y / pixelsToMetres;
    return true;
}

bool CPhysicsWorld::GetCollisionNormal(CInstance* instance, int32_t index, float* x, float* y) const
{
    const int32_t m = FindManifold(instance, &index);
    if (m < 0) return false;
    b2Vec2 n = current->worldManifolds[m].normal;
    // The library's normal points from A to B.
    if (instance->physicsObject != nullptr && instance->physicsObject->OwnsFixture(current->fixtureB)) n = -n;
    *x = n.x;
    *y = n.y;
    return true;
}

// ---- The body link -------------------------------------------------------------

void CPhysicsObject::SetLinearVelocity(float vx, float vy)
{
    const bool moving = vx != 0.0f || vy != 0.0f;
    if (moving && body->GetType() == b2_staticBody) body->SetType(b2_kinematicBody);
    if (body->GetType() != b2_staticBody) {
        if (moving) body->SetAwake(true);
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond)
{
    if (body->GetType() != b2_staticBody) {
        if (degreesPerSecond != 0.0f) body->SetAwake(true);
        body->SetAngularVelocity(degreesPerSecond * PHYSICS_PI / 180.0f);
    }
    body->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees)
{
    body->SetTransform(body->GetPosition(), degrees * PHYSICS_PI / 180.0f);
    body->SetAwake(true);
}

void CPhysicsObject::MoveTo(float x, float y)
{
    body->SetTransform(b2Vec2(x, y), body->GetAngle());
    body->SetAwake(true);
}

bool CPhysicsObject::OwnsFixture(const b2Fixture* fixture) const
{
    if (body == nullptr || fixture == nullptr) return false;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        if (f == fixture) return true;
    return false;
}

void CPhysicsObject::DestroyBody(CPhysicsObject* object)
{
    // Joints are not made yet; destroying the body takes its fixtures with it.
    CPhysicsWorld* w = PhysicsWorld_Current();
    if (w != nullptr && object->body != nullptr && object->body->GetWorld() == w->world)
        w->world->DestroyBody(object->body);
    object->body = nullptr;
    object->fixtureMap = nullptr;
}
