// Fixture definitions, body creation and the collision categories. A
// definition is a template bound any number of times; binding copies its shape
// into the library. Fixtures of objects joined by a Collision event share
// category bits: each object (or the ancestor whose partners it shares) takes
// one of the world's 32 slots, slots are never freed while the world lives, and
// every bind refreshes the filter words of all fixtures so widened masks reach
// fixtures made earlier.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_edge_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_joint.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include "graphics/sprites.h"
#include "platform/console.h"
#include "instances/instance.h"
#include "instances/object_def.h"
#include "instances/object_lists.h"
#include "instances/physics.h"
#include "rooms/room.h"
#include "script/errors.h"

namespace {

std::unordered_map<int32_t, CPhysicsFixture*>& FixtureTable()
{
    static std::unordered_map<int32_t, CPhysicsFixture*> table;
    return table;
}
int32_t g_LastFixtureId = 0;

const char* ObjectName(const CInstance* instance)
{
    return instance->object != nullptr && instance->object->name != nullptr ? instance->object->name : "<undefined>";
}

void Rotate(float a, float* x, float* y)
{
    if (*x == 0.0f && *y == 0.0f) return;
    const float c = std::cos(a), s = std::sin(a);
    const float rx = *x * c - *y * s;
    *y = *x * s + *y * c;
    *x = rx;
}

void Translate(b2Shape* shape, const b2Vec2& d)
{
    switch (shape->GetType()) {
    case b2Shape::e_circle: static_cast<b2CircleShape*>(shape)->m_p += d; break;
    case b2Shape::e_edge: {
        auto* e = static_cast<b2EdgeShape*>(shape);
        e->m_vertex1 += d;
        e->m_vertex2 += d;
        e->m_vertex0 += d;
        e->m_vertex3 += d;
        break;
    }
    case b2Shape::e_polygon: {
        auto* p = static_cast<b2PolygonShape*>(shape);
        for (int32 i = 0; i < p->m_count; ++i) p->m_vertices[i] += d;
        break;
    }
    case b2Shape::e_chain: {
        auto* c = static_cast<b2ChainShape*>(shape);
        for (int32 i = 0; i < c->m_count; ++i) c->m_vertices[i] += d;
        c->m_prevVertex += d;
        c->m_nextVertex += d;
        break;
    }
    default: break;
    }
}

// The objects joined to o by a Collision event in either direction.
std::vector<int32_t> Partners(int32_t o)
{
    std::vector<int32_t> out;
    for (uint64_t pair : ObjectLists_CollisionPairs()) {
        const int32_t lo = int32_t(pair >> 32), hi = int32_t(uint32_t(pair));
        if (lo == o && hi != -1)
            out.push_back(hi);
        else if (hi == o && lo != -1)
            out.push_back(lo);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// ---- Definitions -----------------------------------------------------------------

CPhysicsFixture::~CPhysicsFixture() { FreeShape(); }

CPhysicsFixture* CPhysicsFixture::Create()
{
    auto* f = new CPhysicsFixture();
    f->id = ++g_LastFixtureId;
    FixtureTable()[f->id] = f;
    return f;
}

CPhysicsFixture* CPhysicsFixture::Find(int32_t id)
{
    const auto it = FixtureTable().find(id);
    return it != FixtureTable().end() ? it->second : nullptr;
}

bool CPhysicsFixture::Delete(int32_t id)
{
    const auto it = FixtureTable().find(id);
    if (it == FixtureTable().end()) return false;
    delete it->second;
    FixtureTable().erase(it);
    return true;
}

void CPhysicsFixture::DeleteAll()
{
    for (auto& [id, f] : FixtureTable()) delete f;
    FixtureTable().clear();
}

void CPhysicsFixture::FreeShape()
{
    delete libraryShape;
    libraryShape = nullptr;
    points.clear();
    hasPointList = false;
    shape = Shape::None;
}

void CPhysicsFixture::SetCircle(float radius)
{
    FreeShape();
    auto* c = new b2CircleShape();
    c->m_radius = radius;
    libraryShape = c;
    shape = Shape::Circle;
}

void CPhysicsFixture::SetBox(float halfWidth, float halfHeight)
{
    FreeShape();
    auto* p = new b2PolygonShape();
    p->SetAsBox(halfWidth, halfHeight);
    libraryShape = p;
    shape = Shape::Polygon;
}

void CPhysicsFixture::SetEdge(float x1, float y1, float x2, float y2)
{
    FreeShape();
    auto* e = new b2EdgeShape();
    e->SetTwoSided(b2Vec2(x1, y1), b2Vec2(x2, y2));
    libraryShape = e;
    points = {x1, y1, x2, y2};
    hasPointList = true;
    shape = Shape::Edge;
}

void CPhysicsFixture::SetPolygon()
{
    FreeShape();
    libraryShape = new b2PolygonShape();
    hasPointList = true;
    points.reserve(64);
    shape = Shape::Polygon;
}

void CPhysicsFixture::SetChain(bool loop)
{
    FreeShape();
    libraryShape = new b2ChainShape();
    hasPointList = true;
    closed = loop ? 1 : 0;
    shape = Shape::Chain;
}

bool CPhysicsFixture::AddPoint(float x, float y)
{
    if (shape == Shape::None) {
        Code_RaiseError("physics_fixture_add_point called without shape having been set");
        return false;
    }
    if (shape == Shape::Chain) {
        points.push_back(x);
        points.push_back(y);
        return true;
    }
    // A box has no point list; the library's polygons hold at most 8 vertices.
    if (shape != Shape::Polygon || !hasPointList || PointCount() >= b2_maxPolygonVertices) return false;
    points.push_back(x);
    points.push_back(y);
    const int32_t n = PointCount();
    if (n < 3) return true;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t i2 = (i + 1) % n;
        const float dx = points[i2 * 2] - points[i * 2], dy = points[i2 * 2 + 1] - points[i * 2 + 1];
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || j == i2) continue;
            const float v = (points[j * 2 + 1] - points[i * 2 + 1]) * dx - (points[j * 2] - points[i * 2]) * dy;
            if (v <= -0.00001f) {
                g_MainConsole->Output("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise\n",
                                      id);
                return false;
            }
        }
    }
    return true;
}

bool CPhysicsFixture::PrepareShape(CInstance* instance)
{
    if (shape == Shape::None || libraryShape == nullptr) return false;
    if (!hasPointList) return true;
    const int32_t n = PointCount();
    std::vector<b2Vec2> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) v[size_t(i)].Set(points[size_t(i) * 2], points[size_t(i) * 2 + 1]);
    if (shape == Shape::Polygon) {
        auto* p = static_cast<b2PolygonShape*>(libraryShape);
        if (n > 2) {
            p->Set(v.data(), n);
        } else {
            Code_RaiseError("Too few vertices in polygon shape fixture for %s", ObjectName(instance));
        }
        return p->m_count >= 3; // no degenerate outline reaches the world
    }
    if (shape == Shape::Chain) {
        // A fresh chain each bind: the library builds a chain only once per shape.
        if (n < (closed != 0 ? 3 : 2)) return false;
        auto* c = new b2ChainShape();
        if (closed != 0)
            c->CreateLoop(v.data(), n);
        else
            c->CreateChain(v.data(), n, v.front(), v.back());
        delete libraryShape;
        libraryShape = c;
    }
    return true;
}

// ---- Bodies ----------------------------------------------------------------------

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    const std::vector<int32_t> partners = Partners(objectIndex);
    if (partners.empty()) return -1;
    int32_t o = objectIndex;
    for (;;) {
        const CObjectDef* def = Object_FindByIndex(o);
        if (def == nullptr || def->parentIndex < 0 || !Object_Exists(def->parentIndex)) break;
        if (Partners(def->parentIndex).size() != partners.size()) break;
        o = def->parentIndex;
    }
    int32_t j = -1;
    for (int32_t k = 0; k < 32 && j < 0; ++k)
        if (categories[k].objectIndex == o) j = k;
    if (j < 0) {
        for (int32_t k = 0; k < 32 && j < 0; ++k)
            if (categories[k].objectIndex == -1) j = k;
        if (j < 0) {
            const CObjectDef* def = Object_FindByIndex(o);
            Code_RaiseError("Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                            "collision overheads where possible.",
                            def != nullptr && def->name != nullptr ? def->name : "<undefined>");
            return -1;
        }
        categories[j] = {o, 1u << j, 0};
    }
    for (int32_t p : partners) {
        for (CollisionCategorySlot& k : categories) {
            if (k.objectIndex != p) continue;
            categories[j].mask |= k.category;
            k.mask |= categories[j].category;
        }
    }
    return j;
}

void CPhysicsWorld::RefreshFilters()
{
    for (b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext()) {
        auto* inst = reinterpret_cast<CInstance*>(b->GetUserData().pointer);
        if (inst == nullptr || inst->physicsObject == nullptr || inst->physicsObject->collisionCategory < 0) continue;
        const CollisionCategorySlot& slot = categories[inst->physicsObject->collisionCategory];
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext())
            PhysicsFixture_SetFilter(f, slot.category, slot.mask);
    }
}

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* definition, CInstance* instance, float offsetX, float offsetY,
                                  bool offsetMovesBody)
{
    if (!definition->PrepareShape(instance)) {
        if (definition->shape == CPhysicsFixture::Shape::None)
            Code_RaiseError("No fixture shape data present for %s\n", ObjectName(instance));
        return -1;
    }
    const int32_t slot = AssignCollisionCategory(instance->objectIndex);
    const uint32_t category = slot >= 0 ? categories[slot].category : 0;
    const uint32_t mask = slot >= 0 ? categories[slot].mask : 0;
    const b2BodyType type = definition->density > 0.0f   ? b2_dynamicBody
                            : definition->kinematic != 0 ? b2_kinematicBody
                                                         : b2_staticBody;
    const float a = -instance->imageAngle * PHYSICS_PI / 180.0f;

    b2FixtureDef fd;
    fd.shape = definition->libraryShape;
    fd.friction = definition->friction;
    fd.restitution = definition->restitution;
    fd.density = definition->density;
    fd.isSensor = definition->sensor;
    fd.filter.groupIndex = definition->groupIndex;
    fd.userData.pointer = uintptr_t((uint64_t(category) << 32) | mask);

    float sx = offsetX * pixelsToMetres, sy = offsetY * pixelsToMetres;
    Rotate(a, &sx, &sy);
    const b2Vec2 shift(sx, sy);

    if (CPhysicsObject* o = instance->physicsObject; o != nullptr && o->body != nullptr) {
        if (o->body->GetFixtureList() == nullptr) o->body->SetType(type);
        Translate(definition->libraryShape, shift);
        b2Fixture* f = o->body->CreateFixture(&fd);
        Translate(definition->libraryShape, -shift);
        return o->AddFixture(f);
    }

    float px = 0, py = 0;
    if (offsetMovesBody) {
        px = offsetX;
        py = offsetY;
        Rotate(a, &px, &py);
    }
    b2BodyDef bd;
    bd.type = type;
    bd.position.Set((instance->x - px) * pixelsToMetres, (instance->y - py) * pixelsToMetres);
    bd.angle = a;
    bd.linearDamping = definition->linearDamping;
    bd.angularDamping = definition->angularDamping;
    bd.allowSleep = true;
    bd.awake = definition->awake != 0;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    b2Body* body = world->CreateBody(&bd);
    if (!offsetMovesBody) Translate(definition->libraryShape, shift);
    b2Fixture* f = body->CreateFixture(&fd);
    if (!offsetMovesBody) Translate(definition->libraryShape, -shift);

    auto* o = new CPhysicsObject();
    o->body = body;
    if (offsetMovesBody) o->offsetX = offsetX, o->offsetY = offsetY;
    o->previousX = body->GetPosition().x;
    o->previousY = body->GetPosition().y;
    o->collisionCategory = slot;
    delete instance->physicsObject;
    instance->physicsObject = o;
    const int32_t id = o->AddFixture(f);
    RefreshFilters();
    return id;
}

bool CPhysicsWorld::TestOverlap(CInstance* self, CInstance* other, float x, float y, float angle) const
{
    if (self->physicsObject == nullptr || other->physicsObject == nullptr) return false;
    const b2Body* a = self->physicsObject->body;
    const b2Body* b = other->physicsObject->body;
    if (a == nullptr || b == nullptr) return false;
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    for (const b2Fixture* fa = a->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (const b2Fixture* fb = b->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, b->GetTransform())) return true;
    return false;
}

// ---- Bodies of objects that use physics ------------------------------------------

void CInstance::CreatePhysicsBody(CRoom* room)
{
    const CObjectDef* d = object;
    if (d == nullptr || !d->usesPhysics || !Sprite_IsValid(spriteIndex) || room == nullptr ||
        room->physicsWorld == nullptr)
        return;
    if (d->physicsPoints.empty()) {
        g_MainConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld* w = room->physicsWorld;
    const float s = w->pixelsToMetres;
    const char* name = ObjectName(this);
    float offsetX = 0, offsetY = 0;
    CPhysicsFixture* f = CPhysicsFixture::Create();
    const int32_t fixtureId = f->id;
    const std::vector<PhysicsPoint>& p = d->physicsPoints;
    if (d->shapeKind == 0) {
        if (p.size() < 2) {
            CPhysicsFixture::Delete(fixtureId);
            Code_RaiseError("Corrupt shape data for %s\n", name);
            return;
        }
        if (std::fabs(imageXScale - imageYScale) >= 0.0001f) {
            CPhysicsFixture::Delete(fixtureId);
            Code_RaiseError("Image scale for physics object using circle collision should not vary across axes: %s\n",
                            name);
            return;
        }
        f->SetCircle(s * p[1].x * imageXScale);
        offsetX = -p[0].x * imageXScale;
        offsetY = -p[0].y * imageXScale;
    } else if (d->shapeKind == 1 || d->shapeKind == 2) {
        // A mirrored shape is walked backwards so that it keeps its winding.
        f->SetPolygon();
        const bool mirrored = imageXScale * imageYScale < 0.0f;
        for (size_t k = 0; k < p.size(); ++k) {
            const PhysicsPoint& q = p[mirrored ? p.size() - 1 - k : k];
            f->points.push_back(s * q.x * imageXScale);
            f->points.push_back(s * q.y * imageYScale);
        }
    }
    f->linearDamping = d->linearDamping;
    f->angularDamping = d->angularDamping;
    f->sensor = d->sensor;
    f->groupIndex = int16_t(d->collisionGroup);
    f->density = d->density;
    f->restitution = d->restitution;
    f->friction = d->friction;
    f->awake = d->awake ? 1 : 0;
    if (d->kinematic) f->kinematic = 1;
    w->CreateBody(f, this, offsetX, offsetY, true);
    CPhysicsFixture::Delete(fixtureId);
}

void CInstance::RebuildPhysicsBody(CRoom* room)
{
    if (CPhysicsObject* o = physicsObject) {
        // Only a body of this room's world is destroyed: the world of a room
        // left behind may be gone with its bodies.
        CPhysicsWorld* w = room != nullptr ? room->physicsWorld : nullptr;
        bool inWorld = false;
        for (b2Body* b = w != nullptr ? w->world->GetBodyList() : nullptr; b != nullptr && !inWorld; b = b->GetNext())
            inWorld = b == o->body;
        if (inWorld) {
            for (b2Fixture* fx = o->body->GetFixtureList(); fx != nullptr; fx = fx->GetNext())
                w->contacts.ForgetFixture(fx);
            for (b2JointEdge* e = o->body->GetJointList(); e != nullptr;) {
                b2JointEdge* next = e->next;
                if (PhysicsJoint* record = PhysicsJoint_FindByJoint(e->joint)) w->DeleteJoint(record->id);
                e = next;
            }
            w->world->DestroyBody(o->body);
        }
        o->body = nullptr;
        CPhysicsObject::DestroyBody(o);
        delete o;
        physicsObject = nullptr;
    }
    if (object != nullptr && object->usesPhysics) CreatePhysicsBody(room);
}
