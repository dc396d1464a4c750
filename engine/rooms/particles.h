// Particles: types, systems, emitters and particles, their handle tables, the
// emitter templates and system assets of the game data, emission, the step
// update, drawing and the systems' places on the room layers.
#pragma once

#include <cstdint>
#include <vector>

#include "render/matrix.h"

class CLayerParticleElement;

enum ParticleShape : int32_t {
    PT_SHAPE_PIXEL = 0,
    PT_SHAPE_DISK,
    PT_SHAPE_SQUARE,
    PT_SHAPE_LINE,
    PT_SHAPE_STAR,
    PT_SHAPE_CIRCLE,
    PT_SHAPE_RING,
    PT_SHAPE_SPHERE,
    PT_SHAPE_FLARE,
    PT_SHAPE_SPARK,
    PT_SHAPE_EXPLOSION,
    PT_SHAPE_CLOUD,
    PT_SHAPE_SMOKE,
    PT_SHAPE_SNOW,
    PT_SHAPE_COUNT
};
enum EmitterMode : int32_t { EMITTER_NONE = -1, EMITTER_STREAM = 0, EMITTER_BURST = 1 };
enum EmitterDistribution : int32_t { PT_DIST_LINEAR = 0, PT_DIST_GAUSSIAN = 1, PT_DIST_INVGAUSSIAN = 2 };
enum EmitterRegionShape : int32_t { PT_REGION_RECTANGLE = 0, PT_REGION_ELLIPSE, PT_REGION_DIAMOND, PT_REGION_LINE };
enum TimeUnit : int32_t { TIME_UNIT_SECONDS = 0, TIME_UNIT_FRAMES = 1 };

// Explicit system ids (placed by room data) lie above this.
inline constexpr int32_t kParticleIndexedIdMax = 0x7FFFFF;

struct CParticleType {
    int32_t sprite = -1;
    int32_t subimage = 0;
    bool animate = true, stretch = false, random = false;
    int32_t shape = 0;
    float size_xmin = 1, size_xmax = 1, size_ymin = 1, size_ymax = 1;
    float size_xincr = 0, size_yincr = 0, size_xwiggle = 0, size_ywiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t life_min = 100, life_max = 100;
    int32_t death_type = 0, death_number = 0;
    int32_t step_type = 0, step_number = 0;
    float speed_min = 0, speed_max = 0, speed_incr = 0, speed_wiggle = 0;
    float dir_min = 0, dir_max = 0, dir_incr = 0, dir_wiggle = 0;
    float grav_amount = 0, grav_dir = 270;
    float ang_min = 0, ang_max = 0, ang_incr = 0, ang_wiggle = 0;
    bool ang_relative = false;
    int32_t colour_mode = 0;
    int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

struct CParticle {
    bool alive = false;
    int32_t type = 0;
    int32_t age = 0, life = 0;
    float x = 0, y = 0, xprevious = 0, yprevious = 0;
    float speed = 0, direction = 0, angle = 0;
    int32_t colour_mode = 0;
    int32_t colours[6] = {};
    int32_t colour = 0;
    float alpha = 1;
    float xsize = 0, ysize = 0;
    int32_t start_frame = 0;
    float frame = 0;
    int32_t seed = 0;
};

struct CParticleEmitter {
    int32_t capacity = 0;
    CParticle** particles = nullptr;
    int32_t count = 0;
    bool in_use = false, draining = false;
    char* name = nullptr;
    bool enabled = false;
    int32_t mode = 0;
    float number = 0;
    bool relative = false;
    double delay_min = 0, delay_max = 0, delay = 0;
    int32_t delay_unit = 0;
    double interval_min = 0, interval_max = 0, interval = 0;
    int32_t interval_unit = 0;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0;
    int32_t shape = 0;
    int32_t type = 0;
};

struct CParticleSystem {
    int32_t id = 0;
    int32_t asset = -1;
    int32_t emitterCount = 0;
    CParticleEmitter** emitters = nullptr;
    bool oldtonew = true;
    float depth = 0;
    float xorigin = 0, yorigin = 0;
    float xdraw = 0, ydraw = 0;
    bool automatic_update = true, automatic_draw = true;
    int32_t colour = 0xFFFFFF;
    float alpha = 1;
    float angle = 0;
    bool global_space = false;
    Mat4 matrix;
    int32_t element = -1;
    bool destroy_at_room_end = true;
};

struct CParticleSystemAsset {
    char* name = nullptr;
    int32_t xorigin = 0, yorigin = 0;
    uint32_t draw_order = 0;
    bool global_space = false;
    std::vector<int32_t> emitters;
    std::vector<int32_t> ownedEmitters, ownedTypes;
    int32_t index = -1;

    // A live system from the asset, placed as the arguments say; its id or -1.
    static int32_t Instantiate(CParticleSystemAsset* asset, int32_t layerId, bool persistent,
                               CLayerParticleElement* element, int32_t explicitId);
};

// The tables (null slots are free).
extern std::vector<CParticleType*> g_ParticleTypes;
extern std::vector<CParticleEmitter*> g_ParticleEmitterAssets;
extern std::vector<CParticleSystemAsset*> g_ParticleSystemAssets;
extern int32_t g_ParticleLiveEmitters;
// Whether the classic effects' types exist; cleared when every type is destroyed.
extern bool g_ClassicEffectTypesMade;
// The classic effects' global systems (-1 until made); forgotten when every system is destroyed.
extern int32_t g_ClassicEffectBelow, g_ClassicEffectAbove;

// ---- Types ----
int32_t ParticleType_Create();
void ParticleType_Reset(int32_t id);
void ParticleType_Destroy(int32_t id);
bool ParticleType_Exists(int32_t id);
void ParticleType_DestroyAll();
int32_t ParticleType_TableLength();
CParticleType* ParticleType_Data(int32_t id);
struct ParticleTableStats {
    int32_t live = 0, highest = -1, length = 0;
};
ParticleTableStats ParticleType_GetStats();

// ---- Emitters (system id, emitter index) ----
int32_t ParticleEmitter_Create(int32_t system);
void ParticleEmitter_Reset(int32_t system, int32_t emitter);
void ParticleEmitter_Destroy(int32_t system, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t emitter);
void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double low, double high, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double low, double high, int32_t unit);
void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number);
void ParticleEmitter_RollDelay(CParticleEmitter* emitter);
void ParticleEmitter_RollInterval(CParticleEmitter* emitter);
// The in-use emitter of that slot, or null.
CParticleEmitter* ParticleEmitter_Data(int32_t system, int32_t emitter);

// ---- Systems ----
CParticleSystem* ParticleSystem_Find(int32_t id);
bool ParticleSystem_Exists(int32_t id);
int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element, int32_t explicitId);
void ParticleSystem_Reset(int32_t id, bool relocate);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DestroyAll();
void ParticleSystem_FreeEmitters(int32_t id);
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_ParticleCount(int32_t id);
void ParticleSystem_SetMatrix(int32_t id, const Mat4& matrix);
int32_t ParticleSystem_SlotCount();
ParticleTableStats ParticleSystem_GetStats();
// Every live system in table order (the index array, then the sorted array).
void ParticleSystem_ListAll(std::vector<CParticleSystem*>& out);
// The sorted array's capacity (for its growth and shrink rules).
int32_t ParticleSystem_SortedCapacity();

// ---- Assets ----
bool Chunk_ReadPSEM(uint8_t* payload, uint32_t length, uint8_t* base);
bool Chunk_ReadPSYS(uint8_t* payload, uint32_t length, uint8_t* base);
void ParticleSystemAsset_Free(CParticleSystemAsset* asset);
CParticleSystemAsset* ParticleSystemAsset_Data(int32_t index);
// Frees every template and asset (the game data's end).
void ParticleAssets_FreeAll();

void Particles_Restart();
void Particles_Shutdown();

// ---- Emission and update ----
float Particle_RandomInRange(float low, float high, int32_t distribution);
void Particle_Create(CParticleSystem* system, CParticleEmitter* emitter, float x, float y, int32_t type, int32_t count,
                     bool withColour, int32_t colour);
void Particle_ComputeColour(CParticle* particle);
void ParticleEmitter_Emit(CParticleSystem* system, CParticleEmitter* emitter, float x0, float y0, float w, float h,
                          int32_t regionShape, int32_t distribution, int32_t type, float number);
void ParticleEmitter_Burst(int32_t system, int32_t emitter, int32_t type, float number);
void Particles_CreateAt(int32_t system, float x, float y, int32_t type, int32_t number);
void Particles_CreateAtColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t number);
// The asset's templates emit once at (x, y) into the system's enabled emitters.
void Particles_BurstAsset(int32_t system, float x, float y, int32_t asset);
void ParticleSystem_Update(int32_t id);
void ParticleSystem_UpdateAll();
void Particle_UpdateLife(CParticleSystem* system, int32_t emitter);
void Particle_UpdateMotion(CParticleSystem* system, int32_t emitter);
void Particle_UpdateAppearance(CParticleSystem* system, int32_t emitter);

// ---- Drawing ----
void Particles_CreateShapeTextures();
void Particles_FreeShapeTextures();
void Particles_BindShapeImages();
void ParticleSystem_Draw(int32_t id, uint32_t colour, float alpha);
void ParticleSystem_DrawEmitter(CParticleSystem* system, CParticleEmitter* emitter, int32_t first, int32_t end,
                                int32_t step, uint32_t colour, float alpha);

// ---- Layers and rooms ----
int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t explicitId);
void ParticleSystem_SetDepth(int32_t id, float depth);
void ParticleSystem_MoveToDepth(int32_t id);
int32_t ParticleSystem_GetLayer(int32_t id);
void ParticleSystem_SetLayer(int32_t id, int32_t layerId);
void Particles_RoomEnd();
// Drops the layer names the last room end kept for the next room start (shut-down).
void Particles_ForgetLayerNames();
void Particles_RoomStart();
