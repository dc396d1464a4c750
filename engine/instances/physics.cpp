// The physics world of a room: construction, the once-per-frame update, the
// contact stack and the queries on the contact being dispatched, debug drawing
// and the body link's motion setters. The update steps the library world in
// sub-steps, writes body positions back to the instances, then pops the contact
// stack and raises one Collision event pair per gathered fixture pair; events
// never run from inside a library step, so they may make and destroy bodies.
#include "instances/physics.h"

#include <cmath>
#include <cwchar>

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_draw.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "platform/console.h"
#include "instances/events.h"
#include "instances/instance.h"
#include "instances/physics_particles.h"
#include "render/draw_hooks.h"
#include "rooms/room.h"
#include "script/errors.h"

CPhysicsWorld* PhysicsWorld_Current() { return g_CurrentRoom != nullptr ? g_CurrentRoom->physicsWorld : nullptr; }

// ---- Consistency checks ----------------------------------------------------------

namespace {

void ReportCheckToConsole(bool condition, const wchar_t* text)
{
    if (!condition) g_MainConsole->Output("ERROR: physics check failed: %ls\n", text);
}

void RaiseCheck(bool condition, const wchar_t* text)
{
    if (!condition) Code_RaiseError("%ls", text);
}

} // namespace

PhysicsAssertFn PhysicsAssertHook = ReportCheckToConsole;

void Physics_SetDebugChecks(bool raise) { PhysicsAssertHook = raise ? RaiseCheck : ReportCheckToConsole; }

// ---- Filter words ----------------------------------------------------------------

uint32_t PhysicsFixture_Category(const b2Fixture* fixture)
{
    return uint32_t(uint64_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) >> 32);
}

uint32_t PhysicsFixture_Mask(const b2Fixture* fixture)
{
    return uint32_t(uint64_t(const_cast<b2Fixture*>(fixture)->GetUserData().pointer));
}

void PhysicsFixture_SetFilter(b2Fixture* fixture, uint32_t category, uint32_t mask)
{
    const uintptr_t packed = uintptr_t((uint64_t(category) << 32) | mask);
    if (fixture->GetUserData().pointer == packed) return;
    fixture->GetUserData().pointer = packed;
    fixture->Refilter();
}

// ---- Library callbacks -----------------------------------------------------------

namespace {

CInstance* InstanceOf(const b2Body* body)
{
    return reinterpret_cast<CInstance*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

CInstance* InstanceOf(const b2Fixture* fixture)
{
    return fixture != nullptr ? InstanceOf(fixture->GetBody()) : nullptr;
}

// The engine's colour word from a library colour (components times 256, low byte).
uint32_t ColourWord(const b2Color& c)
{
    const auto byte = [](float v) { return uint32_t(int32_t(v * 256.0f)) & 0xFFu; };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16;
}

// Restores the draw colour it found when it ends.
struct ColourScope {
    uint32_t saved = Draw_GetColour();
    explicit ColourScope(uint32_t colour) { Draw_SetColour(colour); }
    ~ColourScope() { Draw_SetColour(saved); }
};

} // namespace

class CRunnerContactListener final : public b2ContactListener {
public:
    explicit CRunnerContactListener(CPhysicsWorld* w) : world(w) {}
    void BeginContact(b2Contact* contact) override
    {
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) world->AddContact(contact);
    }
    void EndContact(b2Contact*) override {}
    void PreSolve(b2Contact*, const b2Manifold*) override {}
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override { world->AddContact(contact); }
    CPhysicsWorld* world;
};

// Fixtures touch by their 32-bit words; a shared non-zero group overrides them.
class CRunnerContactFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        const int16_t ga = a->GetFilterData().groupIndex;
        if (ga != 0 && ga == b->GetFilterData().groupIndex) return ga > 0;
        return (PhysicsFixture_Category(a) & PhysicsFixture_Mask(b)) != 0 &&
               (PhysicsFixture_Category(b) & PhysicsFixture_Mask(a)) != 0;
    }
};

class CPhysicsDebugRender final : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* w) : world(w) {}
    float F() const { return 1.0f / world->pixelsToMetres; }
    void DrawPolygon(const b2Vec2* v, int32 n, const b2Color& colour) override
    {
        ColourScope scope(ColourWord(colour));
        for (int32 i = 0; i < n; ++i) {
            const b2Vec2& a = v[i];
            const b2Vec2& b = v[(i + 1) % n];
            Draw_Line(a.x * F(), a.y * F(), b.x * F(), b.y * F());
        }
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color& colour) override
    {
        ColourScope scope(ColourWord(colour));
        for (int32 i = 1; i + 1 < n; ++i)
            Draw_Triangle(v[0].x * F(), v[0].y * F(), v[i].x * F(), v[i].y * F(), v[i + 1].x * F(), v[i + 1].y * F());
    }
    void DrawCircle(const b2Vec2& c, float r, const b2Color& colour) override
    {
        ColourScope scope(ColourWord(colour));
        Draw_Ellipse((c.x - r) * F(), (c.y - r) * F(), (c.x + r) * F(), (c.y + r) * F(), true);
    }
    void DrawSolidCircle(const b2Vec2& c, float r, const b2Vec2&, const b2Color& colour) override
    {
        ColourScope scope(ColourWord(colour));
        Draw_Ellipse((c.x - r) * F(), (c.y - r) * F(), (c.x + r) * F(), (c.y + r) * F(), false);
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override
    {
        ColourScope scope(ColourWord(colour));
        Draw_Line(p1.x * F(), p1.y * F(), p2.x * F(), p2.y * F());
    }
    void DrawTransform(const b2Transform& xf) override
    {
        const b2Vec2 p = xf.p;
        const b2Vec2 ax = p + 0.4f * xf.q.GetXAxis();
        const b2Vec2 ay = p + 0.4f * xf.q.GetYAxis();
        ColourScope scope(255);
        Draw_Line(p.x * F(), p.y * F(), ax.x * F(), ax.y * F());
        Draw_SetColour(0xff0000);
        Draw_Line(p.x * F(), p.y * F(), ay.x * F(), ay.y * F());
    }
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
    CPhysicsWorld* world;
};

// ---- The contact stack -----------------------------------------------------------

void PhysicsContactStack::Push(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold wm;
    wm.Initialize(contact->GetManifold(), a->GetBody()->GetTransform(), a->GetShape()->m_radius,
                  b->GetBody()->GetTransform(), b->GetShape()->m_radius);
    for (int32_t i = 0; i < count; ++i) {
        PhysicsContactEntry& e = entries[i];
        if ((e.fixtureA == a && e.fixtureB == b) || (e.fixtureA == b && e.fixtureB == a)) {
            if (e.manifoldCount >= 8) {
                g_MainConsole->Output("WARNING: Too many manifolds in collision\n");
                return;
            }
            e.manifolds[e.manifoldCount] = *contact->GetManifold();
            e.worldManifolds[e.manifoldCount] = wm;
            ++e.manifoldCount;
            return;
        }
    }
    if (count == capacity) {
        auto* grown = new PhysicsContactEntry[capacity + 10];
        for (int32_t i = 0; i < count; ++i) grown[i] = entries[i];
        delete[] entries;
        entries = grown;
        capacity += 10;
    }
    PhysicsContactEntry& e = entries[count++];
    e.manifoldCount = 1;
    e.fixtureA = a;
    e.fixtureB = b;
    e.manifolds[0] = *contact->GetManifold();
    e.worldManifolds[0] = wm;
}

PhysicsContactEntry* PhysicsContactStack::Pop() { return count > 0 ? &entries[--count] : nullptr; }

void PhysicsContactStack::ForgetFixture(const b2Fixture* fixture)
{
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i].fixtureA == fixture) entries[i].fixtureA = nullptr;
        if (entries[i].fixtureB == fixture) entries[i].fixtureB = nullptr;
    }
}

// ---- The world -------------------------------------------------------------------

CPhysicsWorld::CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed)
    : world(new b2World(b2Vec2(0.0f, 10.0f))), updateSpeed(updateSpeed), pixelsToMetres(pixelsToMetres)
{
    Init();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& source)
    : world(new b2World(source.world->GetGravity())), updateSpeed(source.updateSpeed), iterations(source.iterations),
      pixelsToMetres(source.pixelsToMetres)
{
    Init();
}

void CPhysicsWorld::Init()
{
    contacts.capacity = 10;
    contacts.entries = new PhysicsContactEntry[10];
    paused = 0;
    current = nullptr;
    particles = new CPhysicsParticles(this);
    listener = new CRunnerContactListener(this);
    world->SetContactListener(listener);
    filter = new CRunnerContactFilter();
    world->SetContactFilter(filter);
    for (CollisionCategorySlot& slot : categories) slot = CollisionCategorySlot{};
    debugRender = new CPhysicsDebugRender(this);
    debugRender->SetFlags(0);
    world->SetDebugDraw(debugRender);
}

CPhysicsWorld::~CPhysicsWorld()
{
    delete particles;
    world->SetContactListener(nullptr);
    delete listener;
    if (PhysicsWorld_Current() == this && g_CurrentRoom != nullptr) {
        for (CInstance* i = g_CurrentRoom->active.first; i != nullptr; i = i->roomNext) {
            CPhysicsObject* o = i->physicsObject;
            if (o == nullptr || o->body == nullptr || o->body->GetWorld() != world) continue;
            CPhysicsObject::DestroyBody(o);
            delete o;
            i->physicsObject = nullptr;
        }
    }
    for (b2Joint* j = world->GetJointList(); j != nullptr;) {
        b2Joint* next = j->GetNext();
        if (PhysicsJoint* record = PhysicsJoint_FindByJoint(j)) DeleteJoint(record->id);
        j = next;
    }
    delete world;
    delete filter;
    delete debugRender;
    delete[] contacts.entries;
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    world->SetGravity(b2Vec2(x, y));
    if (x == 0.0f && y == 0.0f) return;
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
        if (b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
}

void CPhysicsWorld::Update(int32_t gameSpeed, bool pathsActive)
{
    if (gameSpeed <= 0) return;
    // Paths advance here, paused or not: the motion stage does not run in a
    // room with a world. A body that is not dynamic follows its instance.
    if (pathsActive && g_CurrentRoom != nullptr) {
        CInstance* last = g_CurrentRoom->active.last;
        for (CInstance* i = g_CurrentRoom->active.first; i != nullptr; i = i->roomNext) {
            if (i->pathTimeline != nullptr && i->IsLive()) {
                if (i->AdvancePath()) Perform_Event(i, i, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
                CPhysicsObject* o = i->physicsObject;
                if (o != nullptr && o->body != nullptr && o->body->GetType() != b2_dynamicBody) {
                    o->body->SetTransform(b2Vec2(i->x * pixelsToMetres, i->y * pixelsToMetres), o->body->GetAngle());
                    o->body->SetAwake(true);
                }
            }
            if (i == last) break;
        }
    }
    if (paused != 0) return;

    for (b2Body* b = world->GetBodyList(); b != nullptr;) {
        b2Body* next = b->GetNext();
        CInstance* inst = InstanceOf(b);
        if (inst != nullptr && inst->physicsObject != nullptr) {
            if ((inst->instanceFlags & INSTANCE_MARKED) != 0) {
                CPhysicsObject::DestroyBody(inst->physicsObject);
                delete inst->physicsObject;
                inst->physicsObject = nullptr;
            } else {
                inst->physicsObject->previousX = b->GetPosition().x;
                inst->physicsObject->previousY = b->GetPosition().y;
            }
        }
        b = next;
    }

    const float dt = 1.0f / float(updateSpeed);
    for (float n = float(updateSpeed) / float(gameSpeed); n > 0.0f; n -= 1.0f) {
        const float step = n > 1.0f ? dt : n * dt;
        world->Step(step, iterations, iterations);
        particles->Step(step);
    }
    world->ClearForces();

    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* inst = InstanceOf(b);
        if (inst == nullptr || inst->physicsObject == nullptr) continue;
        const float a = b->GetAngle();
        float ox = inst->physicsObject->offsetX, oy = inst->physicsObject->offsetY;
        if (ox != 0.0f || oy != 0.0f) {
            const float c = std::cos(a), s = std::sin(a);
            const float rx = ox * c - oy * s;
            oy = ox * s + oy * c;
            ox = rx;
        }
        inst->x = b->GetPosition().x / pixelsToMetres + ox;
        inst->y = b->GetPosition().y / pixelsToMetres + oy;
        inst->SetImageAngle(-a * 180.0f / PHYSICS_PI);
        inst->instanceFlags |= INSTANCE_BBOX_DIRTY;
        inst->MarkMoved();
    }

    constexpr uint32_t kGone = INSTANCE_MARKED | INSTANCE_DEFERRED_DESTROY;
    while (PhysicsContactEntry* e = contacts.Pop()) {
        if (e->fixtureA == nullptr || e->fixtureB == nullptr) continue;
        CInstance* a = InstanceOf(e->fixtureA);
        CInstance* b = InstanceOf(e->fixtureB);
        if (a == nullptr || b == nullptr) continue;
        current = e;
        if ((a->instanceFlags & kGone) == 0 && (b->instanceFlags & kGone) == 0) {
            PerformEvent(a, b, a->objectIndex, EVENT_COLLISION, b->objectIndex, false);
            PerformEvent(b, a, b->objectIndex, EVENT_COLLISION, a->objectIndex, false);
        }
        current = nullptr;
    }
}

void CPhysicsWorld::DrawDebug(uint32_t flags)
{
    uint32_t draw = 0;
    if ((flags & 0x1) != 0) draw |= b2Draw::e_shapeBit;
    if ((flags & 0x2) != 0) draw |= b2Draw::e_jointBit;
    if ((flags & 0x4) != 0) draw |= b2Draw::e_centerOfMassBit;
    if ((flags & 0x8) != 0) draw |= b2Draw::e_aabbBit;
    if ((flags & 0x40) != 0) draw |= b2Draw::e_pairBit;
    debugRender->SetFlags(draw);
    world->DebugDraw();
    debugRender->SetFlags(0);
}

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

void PhysicsWorld_Step(CRoom* room, int32_t gameSpeed, bool anyPath)
{
    if (room != nullptr && room->physicsWorld != nullptr) room->physicsWorld->Update(gameSpeed, anyPath);
}

// ---- The body link ---------------------------------------------------------------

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

int32_t CPhysicsObject::AddFixture(b2Fixture* fixture)
{
    const int32_t id = nextFixtureId++;
    if (fixtureMap == nullptr) fixtureMap = new std::vector<std::pair<int32_t, b2Fixture*>>();
    if (OwnsFixture(fixture)) fixtureMap->emplace_back(id, fixture);
    return id;
}

b2Fixture* CPhysicsObject::FindFixture(int32_t id) const
{
    if (fixtureMap == nullptr) return nullptr;
    for (const auto& [key, fixture] : *fixtureMap)
        if (key == id) return fixture;
    return nullptr;
}

bool CPhysicsObject::RemoveFixture(int32_t id)
{
    b2Fixture* f = FindFixture(id);
    if (f == nullptr) return false;
    if (CPhysicsWorld* w = PhysicsWorld_Current()) w->contacts.ForgetFixture(f);
    body->DestroyFixture(f);
    std::erase_if(*fixtureMap, [id](const auto& entry) { return entry.first == id; });
    return true;
}

float CPhysicsObject::GetDensity(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetFriction(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetRestitution(int32_t id) const
{
    const b2Fixture* f = FindFixture(id);
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetDensity(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id)) {
        f->SetDensity(value);
        body->ResetMassData();
    }
}

void CPhysicsObject::SetFriction(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id)) f->SetFriction(value);
}

void CPhysicsObject::SetRestitution(int32_t id, float value)
{
    if (b2Fixture* f = FindFixture(id)) f->SetRestitution(value);
}

void CPhysicsObject::DrawDebug(float f) const
{
    for (const b2Fixture* fx = body->GetFixtureList(); fx != nullptr; fx = fx->GetNext()) {
        const b2Transform& xf = body->GetTransform();
        if (fx->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(fx->GetShape());
            const b2Vec2 p = b2Mul(xf, c->m_p);
            Draw_Ellipse((p.x - c->m_radius) * f, (p.y - c->m_radius) * f, (p.x + c->m_radius) * f,
                         (p.y + c->m_radius) * f, true);
        } else if (fx->GetType() == b2Shape::e_polygon) {
            const auto* poly = static_cast<const b2PolygonShape*>(fx->GetShape());
            for (int32 i = 0; i < poly->m_count; ++i) {
                const b2Vec2 a = b2Mul(xf, poly->m_vertices[i]);
                const b2Vec2 b = b2Mul(xf, poly->m_vertices[(i + 1) % poly->m_count]);
                Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
            }
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e != nullptr; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        switch (j->GetType()) {
        case e_revoluteJoint:
            Draw_Line(a.x * f - 2, a.y * f - 2, a.x * f + 2, a.y * f + 2);
            Draw_Line(a.x * f - 2, a.y * f + 2, a.x * f + 2, a.y * f - 2);
            break;
        case e_prismaticJoint: Draw_Line(a.x * f, a.y * f, body->GetPosition().x * f, body->GetPosition().y * f); break;
        case e_distanceJoint: {
            const b2Vec2 b = j->GetAnchorB();
            Draw_Line(a.x * f, a.y * f, b.x * f, b.y * f);
            break;
        }
        case e_pulleyJoint: {
            const auto* p = static_cast<const b2PulleyJoint*>(j);
            const bool isA = j->GetBodyA() == body;
            const b2Vec2 own = isA ? p->GetAnchorA() : p->GetAnchorB();
            const b2Vec2 ground = isA ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
            Draw_Line(own.x * f, own.y * f, ground.x * f, ground.y * f);
            Draw_Line(p->GetGroundAnchorA().x * f, p->GetGroundAnchorA().y * f, p->GetGroundAnchorB().x * f,
                      p->GetGroundAnchorB().y * f);
            break;
        }
        default: break;
        }
    }
}

bool CPhysicsObject::RayCast(double x1, double y1, double x2, double y2, float maxFraction, float* nx, float* ny,
                             float* fraction) const
{
    const CPhysicsWorld* w = PhysicsWorld_Current();
    if (w == nullptr || body == nullptr) return false;
    const float s = w->pixelsToMetres;
    b2RayCastInput input;
    input.p1.Set(float(x1 * s), float(y1 * s));
    input.p2.Set(float(x2 * s), float(y2 * s));
    input.maxFraction = maxFraction;
    bool hit = false;
    float best = 0;
    for (const b2Fixture* fx = body->GetFixtureList(); fx != nullptr; fx = fx->GetNext()) {
        const b2Shape* shape = fx->GetShape();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2RayCastOutput out;
            if (!shape->RayCast(&out, input, body->GetTransform(), child)) continue;
            if (!hit || out.fraction < best) {
                hit = true;
                best = out.fraction;
                *nx = out.normal.x;
                *ny = out.normal.y;
            }
        }
    }
    if (hit) *fraction = best;
    return hit;
}

void CPhysicsObject::DestroyBody(CPhysicsObject* object)
{
    CPhysicsWorld* w = PhysicsWorld_Current();
    if (w != nullptr && object->body != nullptr && object->body->GetWorld() == w->world) {
        for (b2JointEdge* e = object->body->GetJointList(); e != nullptr;) {
            b2JointEdge* next = e->next;
            if (PhysicsJoint* record = PhysicsJoint_FindByJoint(e->joint)) w->DeleteJoint(record->id);
            e = next;
        }
        for (b2Fixture* f = object->body->GetFixtureList(); f != nullptr; f = f->GetNext())
            w->contacts.ForgetFixture(f);
        w->world->DestroyBody(object->body);
    }
    object->body = nullptr;
    delete object->fixtureMap;
    object->fixtureMap = nullptr;
}
