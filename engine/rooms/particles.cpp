// Particle types, systems and emitters with their tables, the emitter templates
// and system assets of the game data, and a live system made from an asset.
#include "rooms/particles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rooms/layers.h"
#include "rooms/room.h"
#include "rooms/target_room.h"
#include "script/chunk_reader.h"
#include "script/random.h"

std::vector<CParticleType*> g_ParticleTypes;
std::vector<CParticleEmitter*> g_ParticleEmitterAssets;
std::vector<CParticleSystemAsset*> g_ParticleSystemAssets;
int32_t g_ParticleLiveEmitters = 0;

// Cleared with the types; the classic effects make theirs again when it is unset.
bool g_ClassicEffectTypesMade = false;
int32_t g_ClassicEffectBelow = -1, g_ClassicEffectAbove = -1;

namespace {

const ChunkReaderRegistrar g_psemChunk(ChunkTag("PSEM"), ChunkPass::Second, Chunk_ReadPSEM);
const ChunkReaderRegistrar g_psysChunk(ChunkTag("PSYS"), ChunkPass::Second, Chunk_ReadPSYS);

constexpr int32_t kSortedMinCapacity = 2;

// Systems without an explicit id: the slot is the id.
std::vector<CParticleSystem*> g_indexedSystems;
// Systems with an explicit id, sorted by id, with the capacity its growth rules keep.
std::vector<CParticleSystem*> g_sortedSystems;
int32_t g_sortedCapacity = kSortedMinCapacity;
CParticleSystem* g_sortedCache = nullptr;

char* PtCopyText(const char* text)
{
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

CParticleSystem* SortedFind(int32_t id)
{
    if (g_sortedCache != nullptr && g_sortedCache->id == id) return g_sortedCache;
    auto at = std::lower_bound(g_sortedSystems.begin(), g_sortedSystems.end(), id,
                               [](const CParticleSystem* s, int32_t v) { return s->id < v; });
    if (at == g_sortedSystems.end() || (*at)->id != id) return nullptr;
    g_sortedCache = *at;
    return *at;
}

void FreeParticles(CParticleEmitter* e)
{
    for (int32_t k = 0; k < e->capacity; ++k) delete e->particles[k];
    delete[] e->particles;
    e->particles = nullptr;
    e->capacity = e->count = 0;
}

void DeleteEmitter(CParticleEmitter* e)
{
    if (e == nullptr) return;
    FreeParticles(e);
    std::free(e->name);
    delete e;
}

// The element of the system in the current room, with its layer.
CLayerParticleElement* SystemElement(const CParticleSystem* s, CLayer** layer)
{
    if (layer != nullptr) *layer = nullptr;
    if (s->element == -1 || g_CurrentRoom == nullptr) return nullptr;
    CLayerElement* e = Layer_FindElementById(g_CurrentRoom, s->element, layer);
    return e != nullptr && e->Kind() == LAYER_ELEMENT_PARTICLE ? static_cast<CLayerParticleElement*>(e) : nullptr;
}

void RemoveSystemElement(CParticleSystem* s)
{
    if (s->element != -1 && g_CurrentRoom != nullptr)
        Layer_RemoveElementById(g_CurrentRoom, s->element, true, false, true);
    s->element = -1;
}

} // namespace

// ---- Types ----

int32_t ParticleType_Create()
{
    size_t slot = 0;
    while (slot < g_ParticleTypes.size() && g_ParticleTypes[slot] != nullptr) ++slot;
    if (slot == g_ParticleTypes.size()) g_ParticleTypes.push_back(nullptr);
    g_ParticleTypes[slot] = new CParticleType();
    ParticleType_Reset(int32_t(slot));
    return int32_t(slot);
}

CParticleType* ParticleType_Data(int32_t id)
{
    return id >= 0 && size_t(id) < g_ParticleTypes.size() ? g_ParticleTypes[size_t(id)] : nullptr;
}

void ParticleType_Reset(int32_t id)
{
    CParticleType* t = ParticleType_Data(id);
    if (t == nullptr) return;
    CParticleType fresh;
    fresh.colour[3] = t->colour[3], fresh.colour[4] = t->colour[4], fresh.colour[5] = t->colour[5];
    fresh.additive = t->additive;
    *t = fresh;
}

void ParticleType_Destroy(int32_t id)
{
    CParticleType* t = ParticleType_Data(id);
    if (t == nullptr) return;
    delete t;
    g_ParticleTypes[size_t(id)] = nullptr;
}

bool ParticleType_Exists(int32_t id) { return ParticleType_Data(id) != nullptr; }

void ParticleType_DestroyAll()
{
    for (CParticleType* t : g_ParticleTypes) delete t;
    g_ParticleTypes.clear();
    g_ParticleTypes.shrink_to_fit();
    g_ClassicEffectTypesMade = false;
}

int32_t ParticleType_TableLength() { return int32_t(g_ParticleTypes.size()); }

ParticleTableStats ParticleType_GetStats()
{
    ParticleTableStats s;
    s.length = int32_t(g_ParticleTypes.size());
    for (int32_t k = 0; k < s.length; ++k)
        if (g_ParticleTypes[size_t(k)] != nullptr) ++s.live, s.highest = k;
    return s;
}

// ---- Emitters ----

int32_t ParticleEmitter_Create(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    if (s == nullptr) return -1;
    int32_t slot = 0;
    while (slot < s->emitterCount && (s->emitters[slot]->in_use || s->emitters[slot]->draining)) ++slot;
    if (slot == s->emitterCount) {
        auto** grown = new CParticleEmitter*[size_t(s->emitterCount) + 1];
        std::copy(s->emitters, s->emitters + s->emitterCount, grown);
        delete[] s->emitters;
        s->emitters = grown;
        s->emitters[s->emitterCount++] = new CParticleEmitter();
    }
    s->emitters[slot]->in_use = true;
    ParticleEmitter_Reset(system, slot);
    ++g_ParticleLiveEmitters;
    return slot;
}

CParticleEmitter* ParticleEmitter_Data(int32_t system, int32_t emitter)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    if (s == nullptr || emitter < 0 || emitter >= s->emitterCount) return nullptr;
    CParticleEmitter* e = s->emitters[emitter];
    return e->in_use ? e : nullptr;
}

void ParticleEmitter_Reset(int32_t system, int32_t emitter)
{
    CParticleEmitter* e = ParticleEmitter_Data(system, emitter);
    if (e == nullptr) return;
    e->draining = false;
    std::free(e->name);
    e->name = nullptr;
    e->enabled = true;
    e->mode = EMITTER_NONE;
    e->number = 0;
    e->relative = false;
    e->delay_min = e->delay_max = e->delay = 0;
    e->interval_min = e->interval_max = e->interval = 0;
    e->delay_unit = e->interval_unit = TIME_UNIT_FRAMES;
    e->xmin = e->xmax = e->ymin = e->ymax = 0;
    e->distribution = 0;
    e->shape = 0;
    e->type = 0;
}

void ParticleEmitter_Destroy(int32_t system, int32_t emitter)
{
    CParticleEmitter* e = ParticleEmitter_Data(system, emitter);
    if (e == nullptr) return;
    std::free(e->name);
    e->name = nullptr;
    e->in_use = false;
    e->draining = true;
    --g_ParticleLiveEmitters;
}

void ParticleEmitter_DestroyAll(int32_t system)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    if (s == nullptr) return;
    for (int32_t k = s->emitterCount - 1; k >= 0; --k)
        if (s->emitters[k]->in_use) ParticleEmitter_Destroy(system, k);
}

bool ParticleEmitter_Exists(int32_t system, int32_t emitter)
{
    return ParticleEmitter_Data(system, emitter) != nullptr;
}

void ParticleEmitter_SetDelay(int32_t system, int32_t emitter, double low, double high, int32_t unit)
{
    CParticleEmitter* e = ParticleEmitter_Data(system, emitter);
    if (e == nullptr) return;
    e->delay_min = low, e->delay_max = high, e->delay_unit = unit;
    ParticleEmitter_RollDelay(e);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t emitter, double low, double high, int32_t unit)
{
    CParticleEmitter* e = ParticleEmitter_Data(system, emitter);
    if (e == nullptr) return;
    e->interval_min = low, e->interval_max = high, e->interval_unit = unit;
    ParticleEmitter_RollInterval(e);
}

void ParticleEmitter_SetStream(int32_t system, int32_t emitter, int32_t type, float number)
{
    CParticleSystem* s = ParticleSystem_Find(system);
    if (s == nullptr || emitter < 0 || emitter >= s->emitterCount) return;
    CParticleEmitter* e = s->emitters[emitter];
    e->mode = EMITTER_STREAM;
    e->type = type;
    e->number = number;
}

namespace {

// low + a draw over the span; a frames span below one step gives the low bound.
double RollTime(double a, double b, int32_t unit)
{
    const double low = std::min(a, b), span = std::max(a, b) - low;
    if (span == 0) return low;
    if (unit == TIME_UNIT_FRAMES) {
        const int32_t whole = span >= 2147483647.0 ? 2147483647 : int32_t(span);
        return whole == 0 ? low : low + double(Random_Mod(whole));
    }
    return low + Random_Real(span);
}

} // namespace

void ParticleEmitter_RollDelay(CParticleEmitter* e)
{
    if (e != nullptr) e->delay = RollTime(e->delay_min, e->delay_max, e->delay_unit);
}

void ParticleEmitter_RollInterval(CParticleEmitter* e)
{
    if (e != nullptr) e->interval = RollTime(e->interval_min, e->interval_max, e->interval_unit);
}

// ---- Systems ----

CParticleSystem* ParticleSystem_Find(int32_t id)
{
    if (id > kParticleIndexedIdMax) return SortedFind(id);
    return id >= 0 && size_t(id) < g_indexedSystems.size() ? g_indexedSystems[size_t(id)] : nullptr;
}

bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Find(id) != nullptr; }

int32_t ParticleSystem_Create(int32_t layerId, bool persistent, CLayerParticleElement* element, int32_t explicitId)
{
    int32_t id = explicitId;
    auto* s = new CParticleSystem();
    if (explicitId < 0) {
        size_t slot = 0;
        while (slot < g_indexedSystems.size() && g_indexedSystems[slot] != nullptr) ++slot;
        if (slot == g_indexedSystems.size()) g_indexedSystems.push_back(nullptr);
        id = int32_t(slot);
        g_indexedSystems[slot] = s;
    } else if (explicitId <= kParticleIndexedIdMax) {
        // An explicit id that lookups send to the index array lives there.
        if (size_t(explicitId) >= g_indexedSystems.size()) g_indexedSystems.resize(size_t(explicitId) + 1, nullptr);
        if (g_indexedSystems[size_t(explicitId)] != nullptr) {
            delete s;
            return -1;
        }
        g_indexedSystems[size_t(explicitId)] = s;
    } else {
        if (int32_t(g_sortedSystems.size()) == g_sortedCapacity) g_sortedCapacity *= 2;
        g_sortedSystems.reserve(size_t(g_sortedCapacity));
        auto at = std::lower_bound(g_sortedSystems.begin(), g_sortedSystems.end(), id,
                                   [](const CParticleSystem* p, int32_t v) { return p->id < v; });
        g_sortedSystems.insert(at, s);
    }
    s->id = id;
    s->element = -1;
    ParticleSystem_Reset(id, false);
    if (element != nullptr) {
        s->element = element->id;
        element->system = id;
    }
    s->destroy_at_room_end = !persistent;
    if (layerId != -1 && element != nullptr && element->layer != nullptr) s->depth = float(element->layer->depth);
    return id;
}

void ParticleSystem_Reset(int32_t id, bool relocate)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    ParticleSystem_ClearParticles(id);
    ParticleSystem_FreeEmitters(id);
    s->matrix = Mat4{};
    s->depth = 0;
    s->xorigin = s->yorigin = s->xdraw = s->ydraw = 0;
    s->global_space = false;
    s->asset = -1;
    s->oldtonew = true;
    s->automatic_update = s->automatic_draw = true;
    s->colour = 0xFFFFFF;
    s->alpha = 1;
    s->angle = 0;
    if (!relocate || g_CurrentRoom == nullptr) return;
    CLayer* layer = nullptr;
    SystemElement(s, &layer);
    if (layer != nullptr && layer->depth == 0) return;
    RemoveSystemElement(s);
    CLayerParticleElement* e = Layer_NewParticleElement();
    e->system = id;
    s->element = Layer_AddElementAtDepth(g_CurrentRoom, 0, e, false, true);
}

void ParticleSystem_FreeEmitters(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    for (int32_t k = 0; k < s->emitterCount; ++k) {
        if (s->emitters[k]->in_use) --g_ParticleLiveEmitters;
        DeleteEmitter(s->emitters[k]);
    }
    delete[] s->emitters;
    s->emitters = nullptr;
    s->emitterCount = 0;
}

void ParticleSystem_ClearParticles(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    for (int32_t k = 0; k < s->emitterCount; ++k) FreeParticles(s->emitters[k]);
}

void ParticleSystem_Destroy(int32_t id)
{
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return;
    ParticleSystem_Reset(id, false);
    RemoveSystemElement(s);
    if (id > kParticleIndexedIdMax) {
        g_sortedSystems.erase(std::find(g_sortedSystems.begin(), g_sortedSystems.end(), s));
        if (g_sortedCache == s) g_sortedCache = nullptr;
        const int32_t n = int32_t(g_sortedSystems.size());
        if (n > 0 && n <= g_sortedCapacity / 4 && g_sortedCapacity > kSortedMinCapacity)
            g_sortedCapacity = std::max(kSortedMinCapacity, g_sortedCapacity / 2);
    } else {
        g_indexedSystems[size_t(id)] = nullptr;
    }
    delete s;
}

void ParticleSystem_DestroyAll()
{
    std::vector<CParticleSystem*> all;
    ParticleSystem_ListAll(all);
    for (CParticleSystem* s : all) ParticleSystem_Destroy(s->id);
    g_sortedSystems.clear();
    g_sortedSystems.shrink_to_fit();
    g_sortedCapacity = kSortedMinCapacity;
    g_sortedCache = nullptr;
    g_indexedSystems.clear();
    g_indexedSystems.shrink_to_fit();
    // Ids start again from the first slot: the classic effects' ids would name new systems.
    g_ClassicEffectBelow = g_ClassicEffectAbove = -1;
}

int32_t ParticleSystem_ParticleCount(int32_t id)
{
    const CParticleSystem* s = ParticleSystem_Find(id);
    int32_t n = 0;
    if (s != nullptr)
        for (int32_t k = 0; k < s->emitterCount; ++k) n += s->emitters[k]->count;
    return n;
}

void ParticleSystem_SetMatrix(int32_t id, const Mat4& matrix)
{
    if (CParticleSystem* s = ParticleSystem_Find(id)) s->matrix = matrix;
}

int32_t ParticleSystem_SlotCount() { return int32_t(g_indexedSystems.size() + g_sortedSystems.size()); }

ParticleTableStats ParticleSystem_GetStats()
{
    ParticleTableStats st;
    st.length = ParticleSystem_SlotCount();
    int32_t position = 0;
    for (CParticleSystem* s : g_indexedSystems) {
        if (s != nullptr) ++st.live, st.highest = position;
        ++position;
    }
    for (size_t k = 0; k < g_sortedSystems.size(); ++k) ++st.live, st.highest = position++;
    return st;
}

void ParticleSystem_ListAll(std::vector<CParticleSystem*>& out)
{
    out.clear();
    for (CParticleSystem* s : g_indexedSystems)
        if (s != nullptr) out.push_back(s);
    out.insert(out.end(), g_sortedSystems.begin(), g_sortedSystems.end());
}

int32_t ParticleSystem_SortedCapacity() { return g_sortedCapacity; }

// ---- Assets ----

namespace {

constexpr uint32_t kPsemEntryBytes = 236;

// The head of a PSEM or PSYS payload: the entry offsets, each 0 or inside the
// file with `entryBytes` to read there; false (chunk refused) otherwise.
bool ReadEntryOffsets(const uint8_t* payload, uint32_t length, uint32_t entryBytes, std::vector<uint32_t>& offsets)
{
    ChunkCursor c(payload, length);
    c.U32();
    const uint32_t n = c.U32();
    if (!c.Ok() || !c.Has(n, 4)) return false;
    offsets.resize(n);
    for (uint32_t k = 0; k < n; ++k) {
        offsets[k] = c.U32();
        if (offsets[k] != 0 && !GameData_InFile(offsets[k], entryBytes)) {
            GameData_RefuseChunk("entry %u lies outside the file", k);
            return false;
        }
    }
    return c.Ok();
}

// A float of the file truncated to an integer, saturating (NaN gives 0).
int32_t PtFileInt(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return int32_t(-2147483647 - 1);
    return int32_t(v);
}

struct EntryReader {
    const uint8_t* p;
    uint32_t U(uint32_t at) const { return LoadU32(p + at); }
    int32_t I(uint32_t at) const { return int32_t(LoadU32(p + at)); }
    float F(uint32_t at) const
    {
        const uint32_t bits = LoadU32(p + at);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
};

} // namespace

bool Chunk_ReadPSEM(uint8_t* payload, uint32_t length, uint8_t* base)
{
    std::vector<uint32_t> offsets;
    if (!ReadEntryOffsets(payload, length, kPsemEntryBytes, offsets)) return false;
    for (uint32_t offset : offsets) {
        if (offset == 0) {
            g_ParticleEmitterAssets.push_back(nullptr);
            continue;
        }
        const EntryReader r{base + offset};
        const int32_t typeId = ParticleType_Create();
        CParticleType* t = g_ParticleTypes[size_t(typeId)];
        t->sprite = r.I(0x48);
        t->shape = r.I(0x4C);
        t->subimage = PtFileInt(r.F(0x50));
        t->animate = r.U(0x54) != 0, t->stretch = r.U(0x58) != 0, t->random = r.U(0x5C) != 0;
        t->colour_mode = 2;
        for (int k = 0; k < 3; ++k) t->colour[k] = int32_t(r.U(0x60 + 4 * uint32_t(k)));
        t->alpha1 = float(r.U(0x60) >> 24) / 255.0f;
        t->alpha2 = float(r.U(0x64) >> 24) / 255.0f;
        t->alpha3 = float(r.U(0x68) >> 24) / 255.0f;
        t->additive = r.U(0x6C) != 0;
        t->life_min = PtFileInt(r.F(0x70)), t->life_max = PtFileInt(r.F(0x74));
        t->xscale = r.F(0x78), t->yscale = r.F(0x7C);
        t->size_xmin = r.F(0x80), t->size_xmax = r.F(0x84), t->size_ymin = r.F(0x88), t->size_ymax = r.F(0x8C);
        t->size_xincr = r.F(0x90), t->size_yincr = r.F(0x94);
        t->size_xwiggle = r.F(0x98), t->size_ywiggle = r.F(0x9C);
        t->speed_min = r.F(0xA0), t->speed_max = r.F(0xA4), t->speed_incr = r.F(0xA8), t->speed_wiggle = r.F(0xAC);
        t->grav_amount = r.F(0xB0), t->grav_dir = r.F(0xB4);
        t->dir_min = r.F(0xB8), t->dir_max = r.F(0xBC), t->dir_incr = r.F(0xC0), t->dir_wiggle = r.F(0xC4);
        t->ang_min = r.F(0xC8), t->ang_max = r.F(0xCC), t->ang_incr = r.F(0xD0), t->ang_wiggle = r.F(0xD4);
        t->ang_relative = r.U(0xD8) != 0;
        t->death_type = r.I(0xDC), t->death_number = r.I(0xE0);
        t->step_type = r.I(0xE4), t->step_number = r.I(0xE8);

        auto* e = new CParticleEmitter();
        e->name = PtCopyText(GameData_String(r.U(0x00)));
        e->enabled = r.U(0x04) != 0;
        e->mode = r.I(0x08);
        e->number = r.F(0x0C);
        e->relative = r.U(0x10) != 0;
        e->delay_min = r.F(0x14), e->delay_max = r.F(0x18), e->delay_unit = r.I(0x1C);
        e->interval_min = r.F(0x20), e->interval_max = r.F(0x24), e->interval_unit = r.I(0x28);
        e->distribution = r.I(0x2C);
        e->shape = r.I(0x30);
        const float cx = r.F(0x34), cy = r.F(0x38), w = r.F(0x3C), h = r.F(0x40);
        e->xmin = cx - w * 0.5f, e->xmax = cx + w * 0.5f;
        e->ymin = cy - h * 0.5f, e->ymax = cy + h * 0.5f;
        e->type = typeId;
        g_ParticleEmitterAssets.push_back(e);
    }
    return true;
}

bool Chunk_ReadPSYS(uint8_t* payload, uint32_t length, uint8_t* base)
{
    std::vector<uint32_t> offsets;
    if (!ReadEntryOffsets(payload, length, 0x18, offsets)) return false;
    for (uint32_t offset : offsets) {
        if (offset == 0) {
            g_ParticleSystemAssets.push_back(nullptr);
            continue;
        }
        const EntryReader r{base + offset};
        const uint32_t m = r.U(0x14);
        if (!GameData_InFile(uint64_t(offset) + 0x18, uint64_t(m) * 4)) {
            GameData_RefuseChunk("system asset %zu lists more emitters than the file holds",
                                 g_ParticleSystemAssets.size());
            return false;
        }
        auto* a = new CParticleSystemAsset();
        a->index = int32_t(g_ParticleSystemAssets.size());
        a->name = PtCopyText(GameData_String(r.U(0x00)));
        a->xorigin = r.I(0x04), a->yorigin = r.I(0x08);
        a->draw_order = r.U(0x0C);
        a->global_space = r.U(0x10) != 0;
        for (uint32_t k = 0; k < m; ++k) a->emitters.push_back(r.I(0x18 + 4 * k));
        g_ParticleSystemAssets.push_back(a);
    }
    return true;
}

CParticleSystemAsset* ParticleSystemAsset_Data(int32_t index)
{
    return index >= 0 && size_t(index) < g_ParticleSystemAssets.size() ? g_ParticleSystemAssets[size_t(index)]
                                                                       : nullptr;
}

void ParticleSystemAsset_Free(CParticleSystemAsset* asset)
{
    if (asset == nullptr) return;
    for (int32_t k : asset->ownedEmitters)
        if (k >= 0 && size_t(k) < g_ParticleEmitterAssets.size()) {
            DeleteEmitter(g_ParticleEmitterAssets[size_t(k)]);
            g_ParticleEmitterAssets[size_t(k)] = nullptr;
        }
    for (int32_t t : asset->ownedTypes) ParticleType_Destroy(t);
    if (asset->index >= 0 && size_t(asset->index) < g_ParticleSystemAssets.size() &&
        g_ParticleSystemAssets[size_t(asset->index)] == asset)
        g_ParticleSystemAssets[size_t(asset->index)] = nullptr;
    std::free(asset->name);
    delete asset;
}

void ParticleAssets_FreeAll()
{
    for (CParticleSystemAsset* a : g_ParticleSystemAssets)
        if (a != nullptr) {
            std::free(a->name);
            delete a;
        }
    g_ParticleSystemAssets.clear();
    for (CParticleEmitter* e : g_ParticleEmitterAssets) DeleteEmitter(e);
    g_ParticleEmitterAssets.clear();
}

int32_t CParticleSystemAsset::Instantiate(CParticleSystemAsset* asset, int32_t layerId, bool persistent,
                                          CLayerParticleElement* element, int32_t explicitId)
{
    if (asset == nullptr) return -1;
    if (element == nullptr) {
        CRoom* current = g_CurrentRoom;
        if (layerId == -1) {
            element = Layer_NewParticleElement();
            Layer_AddElementAtDepth(current, 0, element, false, true);
        } else {
            CRoom* target = Layer_GetTargetRoom();
            CLayer* layer = target != nullptr ? Layer_FindById(target, layerId) : nullptr;
            if (layer == nullptr) return -1;
            element = Layer_NewParticleElement();
            if (target == current) {
                if (Layer_AddElement(current, layer, element, false) == -1) {
                    Layer_FreeElement(element);
                    return -1;
                }
            } else {
                Layer_AddElementAtDepth(current, 0, element, false, true);
            }
        }
    }
    const int32_t id = ParticleSystem_Create(layerId, persistent, element, explicitId);
    CParticleSystem* s = ParticleSystem_Find(id);
    if (s == nullptr) return -1;
    s->asset = asset->index;
    s->xorigin = float(asset->xorigin), s->yorigin = float(asset->yorigin);
    s->oldtonew = asset->draw_order == 0;
    s->global_space = asset->global_space;
    std::vector<int32_t> made;
    for (auto it = asset->emitters.rbegin(); it != asset->emitters.rend(); ++it) {
        const int32_t k = *it;
        if (k < 0 || size_t(k) >= g_ParticleEmitterAssets.size() || g_ParticleEmitterAssets[size_t(k)] == nullptr)
            continue;
        const CParticleEmitter* t = g_ParticleEmitterAssets[size_t(k)];
        const int32_t index = ParticleEmitter_Create(id);
        CParticleEmitter* e = s->emitters[index];
        e->name = PtCopyText(t->name);
        e->enabled = t->enabled;
        e->mode = t->mode;
        e->number = t->number;
        e->relative = t->relative;
        e->distribution = t->distribution;
        e->shape = t->shape;
        e->xmin = t->xmin, e->xmax = t->xmax, e->ymin = t->ymin, e->ymax = t->ymax;
        e->type = t->type;
        e->delay_unit = t->delay_unit, e->delay_min = t->delay_min, e->delay_max = t->delay_max;
        ParticleEmitter_RollDelay(e);
        e->interval_unit = t->interval_unit, e->interval_min = t->interval_min, e->interval_max = t->interval_max;
        ParticleEmitter_RollInterval(e);
        made.push_back(index);
    }
    for (int32_t index : made) {
        const CParticleEmitter* e = s->emitters[index];
        if (e->enabled && e->mode != EMITTER_STREAM && e->delay <= 0)
            ParticleEmitter_Burst(id, index, e->type, e->number);
    }
    return id;
}

namespace {

// The rooms of an earlier run are gone: its systems keep no element.
void ForgetElements()
{
    std::vector<CParticleSystem*> all;
    ParticleSystem_ListAll(all);
    for (CParticleSystem* s : all) s->element = -1;
}

} // namespace

void Particles_Restart()
{
    ForgetElements();
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    // The game data about to be read brings its templates and assets again.
    ParticleAssets_FreeAll();
}

void Particles_Shutdown()
{
    ForgetElements();
    std::vector<CParticleSystem*> all;
    ParticleSystem_ListAll(all);
    for (CParticleSystem* s : all) {
        ParticleSystem_ClearParticles(s->id);
        ParticleSystem_FreeEmitters(s->id);
    }
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    Particles_FreeShapeTextures();
    Particles_ForgetLayerNames();
}
