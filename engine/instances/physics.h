// The room's physics world and an instance's link to its body. Scripts work in
// pixels and degrees, the world in metres and radians: lengths cross the
// boundary multiplied by the world's pixels-to-metres scale on the way in.
// Contacts gathered during the sub-steps of one update are raised as Collision
// events only after the last sub-step, one event pair per fixture pair. Which
// fixtures touch is decided by 32-bit category and mask words that ride in each
// fixture's user data; the library's own 16-bit filter is left at its default.
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_collision.h>

class CInstance;
class b2Body;
class b2Contact;
class b2Fixture;
class b2Joint;
class b2Shape;
class b2World;
class CPhysicsWorld;
class CPhysicsParticles;
class CPhysicsDebugRender;
class CRunnerContactListener;
class CRunnerContactFilter;
struct b2JointDef;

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

    // Joins the contact to its pair's entry, or opens a new entry on top.
    void Push(b2Contact* contact);
    // The top entry, or null when empty; popped entries are reused by later pushes.
    PhysicsContactEntry* Pop();
    // Pending entries naming the fixture lose it and are dropped at dispatch.
    void ForgetFixture(const b2Fixture* fixture);
};

struct CollisionCategorySlot {
    int32_t objectIndex = -1; // -1: free
    uint32_t category = 0;
    uint32_t mask = 0;
};

// The library calls this at our own consistency checks (condition, text).
using PhysicsAssertFn = void (*)(bool condition, const wchar_t* text);
extern PhysicsAssertFn PhysicsAssertHook;
// true: a failed check raises a script error; false: it is written to the console.
void Physics_SetDebugChecks(bool raise);

// The 32-bit filter words a fixture carries in its user data.
uint32_t PhysicsFixture_Category(const b2Fixture* fixture);
uint32_t PhysicsFixture_Mask(const b2Fixture* fixture);
void PhysicsFixture_SetFilter(b2Fixture* fixture, uint32_t category, uint32_t mask);

class CPhysicsFixture;
struct PhysicsJoint;

class CPhysicsWorld {
public:
    // Makes the world with gravity (0, 10).
    CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed);
    // Takes iterations, update speed, scale and current gravity of the source.
    CPhysicsWorld(const CPhysicsWorld& source);
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // The frame's physics stage; see the file comment of physics.cpp.
    void Update(int32_t gameSpeed, bool pathsActive);
    // Metres per second squared; any non-zero gravity wakes every dynamic body.
    void SetGravity(float x, float y);
    void AddContact(b2Contact* contact) { contacts.Push(contact); }
    // Script flags 0x1 shapes, 0x2 joints, 0x4 centres, 0x8 boxes, 0x40 pairs.
    void DrawDebug(uint32_t flags);

    // Contact queries on the entry being dispatched: 0 or false when there is
    // none, or when the instance owns neither body of it.
    int32_t GetCollisionPointCount(CInstance* instance) const;
    bool GetCollisionPoint(CInstance* instance, int32_t index, float* x, float* y) const;
    // The normal points from the asking instance towards the other one.
    bool GetCollisionNormal(CInstance* instance, int32_t index, float* x, float* y) const;

    // Binds the definition to the instance: a new body, or a fixture added to
    // the body it has. The body's fixture id, or -1.
    int32_t CreateBody(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY,
                       bool offsetMovesBody);
    // The category slot of the object (shared with ancestors of equal
    // partners), or -1 when it has no Collision partners or no slot is free.
    int32_t AssignCollisionCategory(int32_t objectIndex);

    // Joints: the record's id, -1 on failure.
    PhysicsJoint* AddJoint(const b2JointDef& definition, int32_t kind);
    bool DeleteJoint(int32_t id);

    // Self's shapes placed at (x, y) metres and angle radians against other's.
    bool TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const;

    PhysicsContactStack contacts;
    PhysicsContactEntry* current = nullptr; // set only while its Collision events run
    b2World* world = nullptr;
    CPhysicsParticles* particles = nullptr;
    CPhysicsDebugRender* debugRender = nullptr;
    CRunnerContactListener* listener = nullptr;
    CRunnerContactFilter* filter = nullptr;
    int32_t updateSpeed;
    int32_t iterations = 10;
    float pixelsToMetres;
    uint8_t paused = 0;
    CollisionCategorySlot categories[32];

private:
    void Init();
    // The manifold holding point k of the current entry, with k made local to it.
    int32_t FindManifold(CInstance* instance, int32_t* k) const;
    void RefreshFilters();
};

// An instance's body link.
class CPhysicsObject {
public:
    b2Body* body = nullptr;
    float offsetX = 0, offsetY = 0;     // pixels from the body origin to the instance
    float previousX = 0, previousY = 0; // metres: the body position when the last update began
    int32_t collisionCategory = -1;
    int32_t nextFixtureId = 0;
    std::vector<std::pair<int32_t, b2Fixture*>>* fixtureMap = nullptr; // fixture id -> fixture

    // A non-zero velocity turns a static body kinematic; the body is woken.
    void SetLinearVelocity(float vx, float vy);
    // Degrees per second; static bodies keep theirs.
    void SetAngularVelocity(float degreesPerSecond);
    void SetRotation(float degrees);
    // Metres; keeps the angle.
    void MoveTo(float x, float y);
    bool OwnsFixture(const b2Fixture* fixture) const;
    int32_t AddFixture(b2Fixture* fixture);
    b2Fixture* FindFixture(int32_t id) const;
    bool RemoveFixture(int32_t id);
    float GetDensity(int32_t id) const;
    float GetFriction(int32_t id) const;
    float GetRestitution(int32_t id) const;
    void SetDensity(int32_t id, float value);
    void SetFriction(int32_t id, float value);
    void SetRestitution(int32_t id, float value);
    // Its fixtures' outlines and its joints in room pixels (factor = 1 / scale).
    void DrawDebug(float factor) const;
    // The nearest hit of the segment (pixels) on its fixtures.
    bool RayCast(double x1, double y1, double x2, double y2, float maxFraction, float* nx, float* ny,
                 float* fraction) const;
    // Destroys the body (and its joints' records) when the current room has a
    // world; the caller frees the link.
    static void DestroyBody(CPhysicsObject* object);
};

// A script-made fixture template, kept by id until deleted.
class CPhysicsFixture {
public:
    enum class Shape : int32_t { None, Circle, Polygon, Edge, Chain };

    float linearDamping = 0, angularDamping = 0;
    uint8_t awake = 1;
    std::vector<float> points; // x, y pairs in metres
    bool hasPointList = false;
    uint8_t kinematic = 0;
    uint8_t closed = 0;
    int32_t id = 0;
    Shape shape = Shape::None;
    b2Shape* libraryShape = nullptr;
    float friction = 0.2f, restitution = 0, density = 0;
    bool sensor = false;
    int16_t groupIndex = 0;

    ~CPhysicsFixture();
    static CPhysicsFixture* Create();
    static CPhysicsFixture* Find(int32_t id);
    static bool Delete(int32_t id);
    // Shut-down: every definition goes.
    static void DeleteAll();

    void SetCircle(float radius);
    void SetBox(float halfWidth, float halfHeight);
    void SetEdge(float x1, float y1, float x2, float y2);
    void SetPolygon();
    void SetChain(bool loop);
    bool AddPoint(float x, float y);
    // Builds the outline from the point list; false when no usable shape results.
    bool PrepareShape(CInstance* instance);
    int32_t PointCount() const { return int32_t(points.size() / 2); }

private:
    void FreeShape();
};

// The joint record: a library joint under a script id.
struct PhysicsJoint {
    enum Kind : int32_t { Distance, Rope, Revolute, Prismatic, Pulley, Wheel, Weld, Friction, Gear };
    CPhysicsWorld* world = nullptr;
    b2Joint* joint = nullptr;
    int32_t id = 0;
    int32_t kind = Distance;
    float frequency = 0, dampingRatio = 0; // the soft-joint settings scripts give

    float GetValue(int32_t valueKind) const;
    void SetValue(int32_t valueKind, float value);
    void EnableMotor(bool enable);
    // Turns the frequency and damping ratio into the library's stiffness.
    void ApplySoftness();
};
PhysicsJoint* PhysicsJoint_Find(int32_t id);
PhysicsJoint* PhysicsJoint_FindByJoint(const b2Joint* joint);
// -1 self, -2 other, an instance id, or an object's first instance.
CInstance* Physics_FindInstance(int32_t target, CInstance* self, CInstance* other);

// The current room's world, or null without a room or without physics.
CPhysicsWorld* PhysicsWorld_Current();
