// The particle store of a physics world: single particles and particle groups
// that move under the world's gravity and stop against its fixtures. The
// library has no particle system, so this is our own small one. Particles of a
// group stay contiguous in the store; deleting particles closes the gap and
// moves later groups' first indices down. Group ids are slots of a table
// filled first-free; a group whose particles are all gone frees its slot.
#pragma once

#include <cstdint>
#include <vector>

#include <box2d/b2_math.h>

class CPhysicsWorld;
class b2Shape;

struct PhysicsParticle {
    uint32_t flags = 0;
    b2Vec2 position{0, 0};            // metres
    b2Vec2 velocity{0, 0};            // metres per second
    uint8_t colour[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    int32_t category = 0;
    int32_t group = -1; // the group slot, -1 for a single particle
};

struct PhysicsParticleGroup {
    uint32_t flags = 0;
    uint32_t groupFlags = 0;
    int32_t first = 0;
    int32_t count = 0;
    float angle = 0; // radians, as made
    int32_t category = 0;
};

// What physics_particle_group_begin fills; the shape persists between groups.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    uint8_t colour[4] = {0, 0, 0, 0};
    float strength = 1.0f;
    int32_t category = 0;
};

class CPhysicsParticles {
public:
    explicit CPhysicsParticles(CPhysicsWorld* owner) : world(owner) {}
    ~CPhysicsParticles();
    CPhysicsParticles(const CPhysicsParticles&) = delete;
    CPhysicsParticles& operator=(const CPhysicsParticles&) = delete;

    // Script units in (pixels, pixels per second, degrees); -1 when full.
    int32_t CreateParticle(uint32_t flags, float x, float y, float vx, float vy, int32_t colour, float alpha,
                           int32_t category);
    void BeginGroup(uint32_t flags, uint32_t groupFlags, float x, float y, float angle, float vx, float vy,
                    float angularVelocity, int32_t colour, float alpha, float strength, int32_t category);
    void SetGroupCircle(float radius);
    void SetGroupBox(float halfWidth, float halfHeight);
    void SetGroupPolygon();
    void AddGroupPoint(float x, float y);
    // The new group's id, -1 when no shape is pending.
    int32_t EndGroup();
    void DeleteGroup(int32_t id);
    void JoinGroups(int32_t to, int32_t from);
    void DeleteParticle(int32_t index);
    void DeleteInCircle(float x, float y, float radius);
    void DeleteInBox(float x, float y, float halfWidth, float halfHeight);
    void DeleteInPolygon(const std::vector<float>& xy);
    void SetFlags(int32_t index, uint32_t flags);
    void SetCategoryFlags(int32_t category, uint32_t flags);
    uint32_t GetGroupFlags(int32_t id) const;
    void SetGroupFlags(int32_t id, uint32_t flags);
    const PhysicsParticleGroup* Group(int32_t id) const;
    // Group statistics in script units.
    float GroupMass(int32_t id) const;
    float GroupInertia(int32_t id) const;
    b2Vec2 GroupCentre(int32_t id) const;
    b2Vec2 GroupVelocity(int32_t id) const;
    float GroupAngularVelocity(int32_t id) const; // radians per second

    // One sub-step: gravity, damping, motion and fixtures in the way.
    void Step(float dt);
    // Whether a draw call with this type mask and category draws the particle.
    static bool Drawn(const PhysicsParticle& p, uint32_t typeMask, int32_t category);
    // The particles the filter passes as quads of the sprite's frame (unscaled,
    // each in its own colour), or with ext: scaled, turned (radians) and in the
    // given colour and alpha.
    struct DrawExt {
        float xScale = 1, yScale = 1, angle = 0;
        uint32_t colour = 0xFFFFFF;
        float alpha = 1;
    };
    void Draw(uint32_t typeMask, int32_t category, int32_t sprite, int32_t image, const DrawExt* ext) const;

    int32_t Count() const { return int32_t(particles.size()); }
    float ParticleMass() const;

    std::vector<PhysicsParticle> particles;
    std::vector<PhysicsParticleGroup*> groups; // by id; null slots are free
    PhysicsParticleGroupDef pending;
    b2Shape* pendingShape = nullptr;
    int32_t maxCount = 0; // 0: no limit
    float radius = 1.0f;  // metres
    float density = 1.0f;
    float damping = 1.0f;
    float gravityScale = 1.0f;

private:
    void Erase(const std::vector<bool>& doomed);
    void DeleteInShape(const b2Shape& shape, const b2Vec2& at);
    CPhysicsWorld* world;
};
