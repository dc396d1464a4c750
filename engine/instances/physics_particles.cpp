#include "instances/physics_particles.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>
#include <box2d/b2_world_callbacks.h>

#include "graphics/graphics_assets.h"
#include "graphics/sprites.h"
#include "graphics/texture_table.h"
#include "instances/physics.h"
#include "render/display.h"
#include "render/draw_builtins.h"
#include "render/vertex_batch.h"

namespace {

void ColourBytes(uint8_t out[4], int32_t colour, float alpha)
{
    out[0] = uint8_t(colour & 0xFF);
    out[1] = uint8_t((colour >> 8) & 0xFF);
    out[2] = uint8_t((colour >> 16) & 0xFF);
    out[3] = uint8_t(int32_t(alpha * 255.0f));
}

// The nearest fixture surface on a segment.
class NearestHit final : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        if (fixture->IsSensor()) return -1.0f;
        hit = true;
        this->point = point;
        this->normal = normal;
        return fraction;
    }
    bool hit = false;
    b2Vec2 point{0, 0}, normal{0, 0};
};

} // namespace

CPhysicsParticles::~CPhysicsParticles()
{
    for (PhysicsParticleGroup* g : groups) delete g;
    delete pendingShape;
}

float CPhysicsParticles::ParticleMass() const
{
    const float stride = 0.75f * 2.0f * radius;
    return density * stride * stride;
}

int32_t CPhysicsParticles::CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                          float alpha, int32_t category)
{
    if (maxCount > 0 && Count() >= maxCount) return -1;
    const float s = world->pixelsToMetres;
    PhysicsParticle p;
    p.flags = flags;
    p.position.Set(x * s, y * s);
    p.velocity.Set(vx * s, vy * s);
    ColourBytes(p.colour, colour, alpha);
    p.category = category;
    particles.push_back(p);
    return Count() - 1;
}

void CPhysicsParticles::BeginGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx,
                                   float vy, float angularVelocity, int32_t colour, float alpha, float strength,
                                   int32_t category)
{
    const float s = world->pixelsToMetres;
    pending.flags = flags;
    pending.groupFlags = groupFlags;
    pending.position.Set(x * s, y * s);
    pending.angle = -angle * PHYSICS_PI / 180.0f;
    pending.linearVelocity.Set(vx * s, vy * s);
    pending.angularVelocity = angularVelocity * PHYSICS_PI / 180.0f;
    ColourBytes(pending.colour, colour, alpha);
    pending.strength = strength;
    pending.category = category;
}

void CPhysicsParticles::SetGroupCircle(float r)
{
    delete pendingShape;
    auto* c = new b2CircleShape();
    c->m_radius = std::fabs(r * world->pixelsToMetres);
    pendingShape = c;
}

void CPhysicsParticles::SetGroupBox(float halfWidth, float halfHeight)
{
    if (halfWidth == 0.0f) halfWidth = 1.0f;
    if (halfHeight == 0.0f) halfHeight = 1.0f;
    delete pendingShape;
    auto* p = new b2PolygonShape();
    p->SetAsBox(halfWidth * world->pixelsToMetres, halfHeight * world->pixelsToMetres);
    pendingShape = p;
}

void CPhysicsParticles::SetGroupPolygon()
{
    delete pendingShape;
    auto* p = new b2PolygonShape();
    p->m_count = 0;
    pendingShape = p;
}

void CPhysicsParticles::AddGroupPoint(float x, float y)
{
    if (pendingShape == nullptr || pendingShape->GetType() != b2Shape::e_polygon) return;
    auto* p = static_cast<b2PolygonShape*>(pendingShape);
    // The library's polygons hold at most b2_maxPolygonVertices corners.
    if (p->m_count >= b2_maxPolygonVertices) return;
    p->m_vertices[p->m_count++].Set(x * world->pixelsToMetres, y * world->pixelsToMetres);
}

int32_t CPhysicsParticles::EndGroup()
{
    if (pendingShape == nullptr) return -1;
    if (pendingShape->GetType() == b2Shape::e_polygon) {
        auto* p = static_cast<b2PolygonShape*>(pendingShape);
        if (p->m_count < 3) return -1;
        b2Vec2 corners[b2_maxPolygonVertices];
        std::copy(p->m_vertices, p->m_vertices + p->m_count, corners);
        p->Set(corners, p->m_count);
    }
    const b2Transform xf(pending.position, b2Rot(pending.angle));
    b2AABB box;
    pendingShape->ComputeAABB(&box, xf, 0);
    const float stride = 0.75f * 2.0f * radius;

    int32_t id = -1;
    for (size_t i = 0; i < groups.size() && id < 0; ++i)
        if (groups[i] == nullptr) id = int32_t(i);
    if (id < 0) {
        const size_t old = groups.size();
        groups.resize(std::max(old + 1, (old * 3 + 3) / 2), nullptr);
        id = int32_t(old);
    }
    auto* g = new PhysicsParticleGroup();
    g->flags = pending.flags;
    g->groupFlags = pending.groupFlags;
    g->first = Count();
    g->angle = pending.angle;
    g->category = pending.category;
    for (float y = std::floor(box.lowerBound.y / stride) * stride; y < box.upperBound.y; y += stride) {
        for (float x = std::floor(box.lowerBound.x / stride) * stride; x < box.upperBound.x; x += stride) {
            const b2Vec2 at(x, y);
            if (!pendingShape->TestPoint(xf, at)) continue;
            if (maxCount > 0 && Count() >= maxCount) break;
            PhysicsParticle p;
            p.flags = pending.flags;
            p.position = at;
            p.velocity = pending.linearVelocity + b2Cross(pending.angularVelocity, at - pending.position);
            std::copy(pending.colour, pending.colour + 4, p.colour);
            p.category = pending.category;
            p.group = id;
            particles.push_back(p);
        }
    }
    g->count = Count() - g->first;
    groups[size_t(id)] = g;
    return id;
}

const PhysicsParticleGroup* CPhysicsParticles::Group(int32_t id) const
{
    return id >= 0 && size_t(id) < groups.size() ? groups[size_t(id)] : nullptr;
}

void CPhysicsParticles::Erase(const std::vector<bool>& doomed)
{
    std::vector<PhysicsParticle> kept;
    kept.reserve(particles.size());
    for (PhysicsParticleGroup* g : groups)
        if (g != nullptr) g->count = 0, g->first = -1;
    for (size_t i = 0; i < particles.size(); ++i) {
        if (doomed[i]) continue;
        const PhysicsParticle& p = particles[i];
        if (p.group >= 0 && groups[size_t(p.group)] != nullptr) {
            PhysicsParticleGroup* g = groups[size_t(p.group)];
            if (g->first < 0) g->first = int32_t(kept.size());
            ++g->count;
        }
        kept.push_back(p);
    }
    particles.swap(kept);
    // Groups left without particles go, as the library would destroy them.
    for (PhysicsParticleGroup*& g : groups) {
        if (g == nullptr || g->count > 0) continue;
        delete g;
        g = nullptr;
    }
}

void CPhysicsParticles::DeleteGroup(int32_t id)
{
    const PhysicsParticleGroup* g = Group(id);
    if (g == nullptr) return;
    std::vector<bool> doomed(particles.size(), false);
    for (size_t i = 0; i < particles.size(); ++i) doomed[i] = particles[i].group == id;
    Erase(doomed);
    delete groups[size_t(id)];
    groups[size_t(id)] = nullptr;
}

void CPhysicsParticles::JoinGroups(int32_t to, int32_t from)
{
    if (Group(to) == nullptr || Group(from) == nullptr || to == from) return;
    // Keep members contiguous: the joined group's particles follow the target's.
    std::stable_partition(particles.begin(), particles.end(),
                          [&](const PhysicsParticle& p) { return p.group != to && p.group != from; });
    for (PhysicsParticle& p : particles)
        if (p.group == from) p.group = to;
    delete groups[size_t(from)];
    groups[size_t(from)] = nullptr;
    std::vector<bool> none(particles.size(), false);
    Erase(none); // recounts first indices
}

void CPhysicsParticles::DeleteParticle(int32_t index)
{
    const bool valid = index >= 0 && index < Count();
    PhysicsAssertHook(valid, L"index<m_count && index>=0");
    if (!valid) return;
    std::vector<bool> doomed(particles.size(), false);
    doomed[size_t(index)] = true;
    Erase(doomed);
}

void CPhysicsParticles::DeleteInShape(const b2Shape& shape, const b2Vec2& at)
{
    const b2Transform xf(at, b2Rot(0.0f));
    std::vector<bool> doomed(particles.size(), false);
    bool any = false;
    for (size_t i = 0; i < particles.size(); ++i) any |= doomed[i] = shape.TestPoint(xf, particles[i].position);
    if (any) Erase(doomed);
}

void CPhysicsParticles::DeleteInCircle(float x, float y, float r)
{
    const float s = world->pixelsToMetres;
    b2CircleShape c;
    c.m_radius = r * s;
    DeleteInShape(c, b2Vec2(x * s, y * s));
}

void CPhysicsParticles::DeleteInBox(float x, float y, float halfWidth, float halfHeight)
{
    const float s = world->pixelsToMetres;
    b2PolygonShape p;
    p.SetAsBox(halfWidth * s, halfHeight * s);
    DeleteInShape(p, b2Vec2(x * s, y * s));
}

void CPhysicsParticles::DeleteInPolygon(const std::vector<float>& xy)
{
    const float s = world->pixelsToMetres;
    const int32_t n = std::min<int32_t>(int32_t(xy.size() / 2), b2_maxPolygonVertices);
    if (n < 3) return; // no area to delete from
    b2Vec2 v[b2_maxPolygonVertices];
    for (int32_t i = 0; i < n; ++i) v[i].Set(xy[size_t(i) * 2] * s, xy[size_t(i) * 2 + 1] * s);
    b2PolygonShape p;
    p.Set(v, n);
    DeleteInShape(p, b2Vec2(0, 0));
}

void CPhysicsParticles::SetFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < Count()) particles[size_t(index)].flags = flags;
}

void CPhysicsParticles::SetCategoryFlags(int32_t category, uint32_t flags)
{
    for (PhysicsParticle& p : particles)
        if (category == 0 || p.category == category) p.flags = flags;
}

uint32_t CPhysicsParticles::GetGroupFlags(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    return g != nullptr ? g->groupFlags : 0;
}

void CPhysicsParticles::SetGroupFlags(int32_t id, uint32_t flags)
{
    if (id >= 0 && size_t(id) < groups.size() && groups[size_t(id)] != nullptr) groups[size_t(id)]->groupFlags = flags;
}

float CPhysicsParticles::GroupMass(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    return g != nullptr ? ParticleMass() * float(g->count) : 0.0f;
}

b2Vec2 CPhysicsParticles::GroupCentre(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    b2Vec2 sum(0, 0);
    if (g == nullptr || g->count == 0) return sum;
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += particles[size_t(i)].position;
    return (1.0f / float(g->count)) * sum;
}

b2Vec2 CPhysicsParticles::GroupVelocity(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    b2Vec2 sum(0, 0);
    if (g == nullptr || g->count == 0) return sum;
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += particles[size_t(i)].velocity;
    return (1.0f / float(g->count)) * sum;
}

float CPhysicsParticles::GroupInertia(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    if (g == nullptr) return 0.0f;
    const b2Vec2 c = GroupCentre(id);
    float sum = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) sum += b2DistanceSquared(particles[size_t(i)].position, c);
    return ParticleMass() * sum;
}

float CPhysicsParticles::GroupAngularVelocity(int32_t id) const
{
    const PhysicsParticleGroup* g = Group(id);
    if (g == nullptr) return 0.0f;
    const b2Vec2 c = GroupCentre(id), v = GroupVelocity(id);
    float num = 0, den = 0;
    for (int32_t i = g->first; i < g->first + g->count; ++i) {
        const b2Vec2 r = particles[size_t(i)].position - c;
        num += b2Cross(r, particles[size_t(i)].velocity - v);
        den += b2Dot(r, r);
    }
    return den > 0 ? num / den : 0.0f;
}

void CPhysicsParticles::Step(float dt)
{
    if (particles.empty() || dt <= 0) return;
    const b2Vec2 g = gravityScale * world->world->GetGravity();
    const float keep = 1.0f / (1.0f + damping * dt * 0.1f);
    for (PhysicsParticle& p : particles) {
        p.velocity += dt * g;
        p.velocity *= keep;
        const b2Vec2 to = p.position + dt * p.velocity;
        if (to == p.position) continue;
        NearestHit hit;
        world->world->RayCast(&hit, p.position, to);
        if (!hit.hit) {
            p.position = to;
            continue;
        }
        // Stop on the surface and lose the speed into it.
        p.position = hit.point + 0.005f * hit.normal;
        const float into = b2Dot(p.velocity, hit.normal);
        if (into < 0) p.velocity -= into * hit.normal;
    }
}

bool CPhysicsParticles::Drawn(const PhysicsParticle& p, uint32_t typeMask, int32_t category)
{
    return (p.flags == 0 || (p.flags & typeMask) != 0) && (category == 0 || category == p.category);
}

void CPhysicsParticles::Draw(uint32_t typeMask, int32_t category, int32_t spriteIndex, int32_t image,
                             const DrawExt* ext) const
{
    const CSprite* sprite = Sprite_Data(spriteIndex);
    if (sprite == nullptr || sprite->frames.empty()) return;
    const int32_t frames = int32_t(sprite->frames.size());
    int32_t frame = image % frames;
    if (frame < 0) frame += frames;
    TexturePageEntry* entry = sprite->frames[size_t(frame)];
    const TextureTableEntry* page = entry != nullptr ? GR_Texture_Get(entry->texture) : nullptr;
    if (page == nullptr) return;
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;

    int64_t drawn = 0;
    for (const PhysicsParticle& p : particles) drawn += Drawn(p, typeMask, category) ? 1 : 0;
    if (drawn == 0) return;

    // Corner offsets from the particle: top-left, top-right, bottom-right, bottom-left.
    const float sx = ext != nullptr ? ext->xScale : 1.0f, sy = ext != nullptr ? ext->yScale : 1.0f;
    const float left = (float(entry->targetX) - float(sprite->xOrigin)) * sx;
    const float top = (float(entry->targetY) - float(sprite->yOrigin)) * sy;
    const float right = left + float(entry->targetWidth) * sx, bottom = top + float(entry->targetHeight) * sy;
    float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
    if (ext != nullptr && std::fabs(ext->angle) >= 0.001f) {
        const float c = std::cos(ext->angle), s = std::sin(ext->angle);
        for (int k = 0; k < 4; ++k) {
            const float ox = cx[k], oy = cy[k];
            cx[k] = ox * c + oy * s;
            cy[k] = -ox * s + oy * c;
        }
    }
    const float u0 = float(entry->sourceX) * page->texelWidth, v0 = float(entry->sourceY) * page->texelHeight;
    const float u1 = float(entry->sourceX + entry->sourceWidth) * page->texelWidth;
    const float v1 = float(entry->sourceY + entry->sourceHeight) * page->texelHeight;
    const float cu[4] = {u0, u1, u1, u0}, cv[4] = {v0, v0, v1, v1};
    uint32_t extColours[4] = {};
    if (ext != nullptr) {
        const uint32_t* shared = Draw_QuadColours(ext->colour, ext->alpha);
        std::copy(shared, shared + 4, extColours);
    }
    // The corner ids in the low bits of red and blue: (red bit, blue bit) per corner.
    static constexpr uint32_t kCornerBits[4] = {0x0u, 0x1u, 0x10000u, 0x10001u};
    const bool cornerIds = Draw_GetCornerId();
    const float scale = world->pixelsToMetres;
    const float z = GR_DrawDepth;

    const int32_t limit = VertexBuilder_GetMaxVertices();
    const int32_t perBatch = std::max(6, limit - limit % 6);
    size_t next = 0;
    while (drawn > 0) {
        const int32_t quads = int32_t(std::min<int64_t>(drawn, perBatch / 6));
        auto* v = static_cast<BatchVertex24*>(
            VertexBuilder_Begin(kPrimitiveTriangleList, page->texture, kFormatTextured, quads * 6));
        if (v == nullptr) return;
        for (int32_t q = 0; q < quads; ++next) {
            const PhysicsParticle& p = particles[next];
            if (!Drawn(p, typeMask, category)) continue;
            const float px = p.position.x / scale, py = p.position.y / scale;
            uint32_t colours[4];
            for (int k = 0; k < 4; ++k) {
                if (ext != nullptr) {
                    colours[k] = extColours[k];
                    continue;
                }
                const uint32_t own = uint32_t(p.colour[3]) << 24 | uint32_t(p.colour[2]) << 16 |
                                     uint32_t(p.colour[1]) << 8 | uint32_t(p.colour[0]);
                colours[k] = cornerIds ? (own & ~0x10001u) | kCornerBits[k] : own;
            }
            BatchVertex24 corner[4];
            for (int k = 0; k < 4; ++k) corner[k] = {cu[k], cv[k], colours[k], px + cx[k], py + cy[k], z};
            BatchVertex24* out = v + 6 * q;
            out[0] = corner[0], out[1] = corner[1], out[2] = corner[2];
            out[3] = corner[2], out[4] = corner[3], out[5] = corner[0];
            ++q;
        }
        drawn -= quads;
    }
}
