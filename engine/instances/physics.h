// The room's physics world and an instance's link to its body. Scripts work in
// pixels and degrees, the world in metres and radians: lengths cross the
// boundary multiplied by the world's pixels-to-metres scale on the way in.
#pragma once

#include <cstdint>

#include <box2d/b2_collision.h>

class CInstance;
class b2Body;
class b2Fixture;
class b2World;

inline constexpr float PHYSICS_PI = 3.1415927f;

// The contacts of one fixture pair gathered since the last update.
struct PhysicsContactEntry {
    int32_t manifoldCount = 0; // 1 to 8
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[8];
    b2WorldManifold worldManifolds[8];
};

struct PhysicsContactStack {
    PhysicsContactEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

class CPhysicsWorld {
public:
    // Makes the world with gravity (0, 10).
    CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Contact queries on the entry being dispatched: 0 or false when there is
    // none, or when the instance owns neither body of it.
    int32_t GetCollisionPointCount(CInstance* instance) const;
    bool GetCollisionPoint(CInstance* instance, int32_t index, float* x, float* y) const;
    // The normal points from the asking instance towards the other one.
    bool GetCollisionNormal(CInstance* instance, int32_t index, float* x, float* y) const;

    PhysicsContactStack contacts;
    PhysicsContactEntry* current = nullptr; // set only while its Collision events run
    b2World* world = nullptr;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float pixelsToMetres;
    uint8_t paused = 0;

private:
    // The manifold holding point k of the current entry, with k made local to it.
    int32_t FindManifold(CInstance* instance, int32_t* k) const;
};

// An instance's body link.
class CPhysicsObject {
public:
    b2Body* body = nullptr;
    float offsetX = 0, offsetY = 0;     // pixels from the body origin to the instance
    float previousX = 0, previousY = 0; // metres: the body position when the last update began
    int32_t collisionCategory = -1;
    int32_t nextFixtureId = 0;
    void* fixtureMap = nullptr;

    // A non-zero velocity turns a static body kinematic; the body is woken.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second; static bodies keep theirs.
    void SetAngularVelocity(float degreesPerSecond);
    void SetRotation(float degrees);
    // Metres; keeps the angle.
    void MoveTo(float x, float y);
    bool OwnsFixture(const b2Fixture* fixture) const;
    // Destroys the body when the current room has a world; the caller frees the link.
    static void DestroyBody(CPhysicsObject* object);
};

// The current room's world, or null without a room or without physics.
CPhysicsWorld* PhysicsWorld_Current();
