// Tracks: the sixteen classes, their serial ids and the id map, their lists (a sequence's
// root list and a track's sub-tracks), their tags and the lookups that follow links.
//
// Link chains are walked with a record of the tracks met: a chain that comes back to a track
// ends there, so a loop of links answers instead of hanging.
#include <strings.h>

#include <cfloat>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/console.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/string.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/runtime_objects.h"
#include "sequences/sequence_objects.h"

namespace {

int32_t g_NextTrackId = 0;
CHashMap<int32_t, CSequenceBaseTrack*>* g_TrackIds = nullptr;

DVObjectBase* g_TrackPrototype = nullptr;
DVObjectBase* g_RealTrackPrototype = nullptr;
DVObjectBase* g_ColourTrackPrototype = nullptr;
DVObjectBase* g_AudioEffectTrackPrototype = nullptr;
DVObjectBase* g_ClipMaskTrackPrototype = nullptr;

CSequenceBaseTrack* TrackOfSelf(CInstance* self)
{
    auto* object = reinterpret_cast<DVObjectBase*>(self);
    return object != nullptr && object->kind == OBJECT_KIND_SEQUENCE_TRACK ? static_cast<CSequenceBaseTrack*>(object)
                                                                           : nullptr;
}

bool TrackFaceIndexed(int32_t argc, RValue* args)
{
    return argc >= 1 && args != nullptr && RValue_ToInt64(&args[0]) != kSequenceNoIndex;
}

void TrackGet_type(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CSequenceBaseTrack* t = TrackOfSelf(self);
    if (t == nullptr) return;
    if (TrackFaceIndexed(argc, args)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    RValue_InitReal(&result, double(t->type));
}

void TrackGet_name(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CSequenceBaseTrack* t = TrackOfSelf(self);
    if (t == nullptr) return;
    if (TrackFaceIndexed(argc, args)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    RValue_InitStringCopy(&result, t->name);
}

const NativeClassMember kTrackMembers[] = {{"type", TrackGet_type, nullptr}, {"name", TrackGet_name, nullptr}};
constexpr int32_t kTrackMemberCount = int32_t(sizeof kTrackMembers / sizeof kTrackMembers[0]);

// Unlinks a track from a list given by its first and last.
void UnlinkTrack(CSequenceBaseTrack*& first, CSequenceBaseTrack*& last, CSequenceBaseTrack* t)
{
    if (t->previous != nullptr)
        t->previous->next = t->next;
    else if (first == t)
        first = t->next;
    if (t->next != nullptr)
        t->next->previous = t->previous;
    else if (last == t)
        last = t->previous;
    t->parent = nullptr;
    t->next = t->previous = nullptr;
}

// Takes a track from whatever list holds it before it joins another.
void DetachFromParent(CSequenceBaseTrack* t)
{
    if (t->parent == nullptr) return;
    if (t->parent->kind == OBJECT_KIND_SEQUENCE_TRACK)
        static_cast<CSequenceBaseTrack*>(t->parent)->RemoveSubTrack(t);
    else if (t->parent->kind == OBJECT_KIND_SEQUENCE)
        static_cast<CSequence*>(t->parent)->RemoveTrack(t);
    else
        Code_Warning("Sequence track has invalid parent");
}

void LinkTrack(DVObjectBase* owner, CSequenceBaseTrack*& first, CSequenceBaseTrack*& last, CSequenceBaseTrack* t,
               bool append)
{
    DetachFromParent(t);
    t->parent = owner;
    GC_WriteBarrier(t, owner);
    if (!append) {
        t->previous = nullptr;
        t->next = first;
        if (first != nullptr) first->previous = t;
        first = t;
        if (last == nullptr) last = t;
    } else {
        t->next = nullptr;
        t->previous = last;
        if (last != nullptr) last->next = t;
        last = t;
        if (first == nullptr) first = t;
    }
    for (CSequenceBaseTrack* n : {t->next, t->previous})
        if (n != nullptr) {
            GC_WriteBarrier(t, n);
            GC_WriteBarrier(n, t);
        }
    GC_WriteBarrier(owner, t);
}

bool TrackMetBefore(std::vector<CSequenceBaseTrack*>& seen, CSequenceBaseTrack* t)
{
    for (CSequenceBaseTrack* s : seen)
        if (s == t) return true;
    seen.push_back(t);
    return false;
}

} // namespace

namespace {
const bool g_trackFacesForgotten = [] {
    for (DVObjectBase** slot : {&g_TrackPrototype, &g_RealTrackPrototype, &g_ColourTrackPrototype,
                                &g_AudioEffectTrackPrototype, &g_ClipMaskTrackPrototype})
        RuntimeObjects_RegisterPrototypeSlot(slot);
    return true;
}();
} // namespace

// ---- ids --------------------------------------------------------------------------------------

// The collector's thread takes freed tracks out while the main thread looks ids up.
static std::mutex& TrackIdLock()
{
    static std::mutex lock;
    return lock;
}

static CHashMap<int32_t, CSequenceBaseTrack*>& TrackIdMap()
{
    if (g_TrackIds == nullptr) g_TrackIds = new CHashMap<int32_t, CSequenceBaseTrack*>(8);
    return *g_TrackIds;
}

CSequenceBaseTrack* TrackIdMap_Find(int32_t id)
{
    std::lock_guard<std::mutex> hold(TrackIdLock());
    return TrackIdMap().Find(id);
}

void TrackIdMap_Remove(int32_t id)
{
    std::lock_guard<std::mutex> hold(TrackIdLock());
    TrackIdMap().Remove(id);
}

// Removes the id only while it still names this track.
static void TrackIdMap_RemoveTrack(int32_t id, const CSequenceBaseTrack* track)
{
    std::lock_guard<std::mutex> hold(TrackIdLock());
    if (TrackIdMap().Find(id) == track) TrackIdMap().Remove(id);
}
int32_t Track_NextId() { return g_NextTrackId; }

// ---- the base track ----------------------------------------------------------------------------

CSequenceBaseTrack::CSequenceBaseTrack() : id(g_NextTrackId++)
{
    kind = OBJECT_KIND_SEQUENCE_TRACK;
    std::lock_guard<std::mutex> hold(TrackIdLock());
    TrackIdMap().Insert(id, this);
}

void CSequenceBaseTrack::ReleaseOwnedCurves(bool deleteThem)
{
    for (int32_t i = 0; i < ownedCurveCount; ++i) {
        CAnimCurve* curve = ownedCurves[i];
        if (curve == nullptr || !AnimCurvePool::TakeOut(curve)) continue;
        if (g_GCOn)
            DVObject_Unregister(curve);
        else if (deleteThem)
            SequenceObject_Delete(curve);
    }
}

CSequenceBaseTrack::~CSequenceBaseTrack()
{
    if (!g_GCOn) {
        SequenceObject_Delete(store);
        ReleaseOwnedCurves(true);
    }
    store = nullptr;
    MM_FREE(ownedCurves);
    ownedCurves = nullptr;
    ownedCurveCount = ownedCurveCapacity = 0;
    if (tags != nullptr) {
        tags->ForEach([](int32_t, TrackTag* tag) { delete tag; });
        delete tags;
        tags = nullptr;
    }
    MM_FREE(name);
    if (!g_GCOn) {
        for (CSequenceBaseTrack* sub = firstSub; sub != nullptr;) {
            CSequenceBaseTrack* following = sub->next;
            SequenceObject_Delete(sub);
            sub = following;
        }
        TrackIdMap_RemoveTrack(id, this);
    }
}

bool CSequenceBaseTrack::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    GC_QueueObject(store, false);
    for (CSequenceBaseTrack* sub = firstSub; sub != nullptr; sub = sub->next) GC_QueueObject(sub, false);
    for (int32_t i = 0; i < ownedCurveCount; ++i) GC_QueueObject(ownedCurves[i], false);
    return true;
}

void CSequenceBaseTrack::ClearWeakRefs()
{
    ReleaseOwnedCurves(true);
    TrackIdMap_RemoveTrack(id, this);
    DVObjectBase::ClearWeakRefs();
}

void CSequenceBaseTrack::Free(bool keepMap)
{
    ReleaseOwnedCurves(false);
    TrackIdMap_RemoveTrack(id, this);
    CSequenceBaseClass::Free(keepMap);
}

void CSequenceBaseTrack::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    CSequenceBaseClass::FreeDeferred(keepMap, releaseList);
}

void CSequenceBaseTrack::CreatePrototype()
{
    SetupNativeClass(&g_TrackPrototype, "SequenceTrack", "SequenceTrackPrototype", kTrackMembers, kTrackMemberCount);
}

void CSequenceBaseTrack::AddSubTrack(CSequenceBaseTrack* sub, bool append)
{
    if (sub != nullptr) LinkTrack(this, firstSub, lastSub, sub, append);
}

void CSequenceBaseTrack::RemoveSubTrack(CSequenceBaseTrack* sub)
{
    if (sub != nullptr && sub->parent == this) UnlinkTrack(firstSub, lastSub, sub);
}

void CSequenceBaseTrack::SetSubTypeFromName() { subType = Track_ParameterNumber(name); }

void CSequenceBaseTrack::AddOwnedCurve(CAnimCurve* curve)
{
    if (ownedCurveCount == ownedCurveCapacity) {
        ownedCurveCapacity = ownedCurveCapacity == 0 ? 1 : ownedCurveCapacity * 2;
        ownedCurves =
            static_cast<CAnimCurve**>(MM_REALLOC(ownedCurves, sizeof(CAnimCurve*) * size_t(ownedCurveCapacity)));
    }
    ownedCurves[ownedCurveCount++] = curve;
    GC_WriteBarrier(this, curve);
}

void CSequenceBaseTrack::SetTag(TrackTag* tag)
{
    if (tag == nullptr) return;
    if (tags == nullptr) tags = new TrackTagTable(8);
    if (TrackTag* old = tags->Find(tag->type)) delete old;
    tags->Insert(tag->type, tag);
}

void CSequenceBaseTrack::RemoveTag(int32_t type)
{
    if (tags == nullptr) return;
    if (TrackTag* old = tags->Find(type)) {
        tags->Remove(type);
        delete old;
    }
}

CSequenceBaseTrack* CSequenceBaseTrack::GetLinkedTrack()
{
    if (tags == nullptr) return nullptr;
    TrackTag* tag = tags->Find(0);
    if (tag == nullptr) return nullptr;
    auto* link = static_cast<TagLink*>(tag);
    if (link->linked != nullptr) return link->linked;
    CSequenceBaseTrack* found = TrackIdMap_Find(link->linkedId);
    if (found == nullptr) return nullptr;
    link->linked = found;
    GC_WriteBarrier(this, found);
    return found;
}

CSequenceBaseTrack* CSequenceBaseTrack::LastInLinkChain()
{
    std::vector<CSequenceBaseTrack*> seen{this};
    CSequenceBaseTrack* t = this;
    while (CSequenceBaseTrack* n = t->GetLinkedTrack()) {
        if (TrackMetBefore(seen, n)) break;
        t = n;
    }
    return t;
}

IKeyframeStore* CSequenceBaseTrack::GetRootStore() { return LastInLinkChain()->GetKeyframeStore(); }

int32_t CSequenceBaseTrack::GetKeyCount()
{
    IKeyframeStore* s = GetLinkedTrack() != nullptr ? GetRootStore() : GetKeyframeStore();
    return s != nullptr ? s->GetKeyCount() : 0;
}

bool CSequenceBaseTrack::IsEnabled() const { return tags == nullptr || !tags->Contains(2); }
bool CSequenceBaseTrack::IsVisible() const { return tags == nullptr || !tags->Contains(1); }

float CSequenceBaseTrack::GetImageIndexAtFrame(float x)
{
    CKeyFrameStore* s = GetKeyframeStore();
    const int32_t n = s != nullptr ? s->count : 0;
    if (n == 0) return -1;
    Keyframe** keys = s->keys;
    auto duration = [&](int32_t i) {
        const Keyframe* k = keys[i];
        if (!k->stretch) return k->length;
        return i + 1 < n ? keys[i + 1]->frame - k->frame : FLT_MAX;
    };
    auto covers = [&](int32_t i) { return keys[i]->frame <= x && x < keys[i]->frame + duration(i); };
    int32_t lo = 0, hi = n, mid = n / 2;
    bool found = false;
    for (;;) {
        if (covers(mid)) {
            found = true;
            break;
        }
        if (keys[mid]->frame <= x)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
        if (mid == lo) break;
    }
    if (!found && !covers(mid)) return -1;
    const Keyframe* r = keys[mid];
    const Keyframe* q = mid + 1 < n ? keys[mid + 1] : nullptr;
    auto* rk = static_cast<CSpriteFramesTrackKey*>(r->GetFirstChannel());
    auto* qk = q != nullptr ? static_cast<CSpriteFramesTrackKey*>(q->GetFirstChannel()) : nullptr;
    if (rk != nullptr && qk != nullptr)
        return (x - r->frame) / (q->frame - r->frame) * float(qk->imageIndex - rk->imageIndex) + float(rk->imageIndex);
    if (rk != nullptr) {
        float end = r->frame + r->length;
        if (end == r->frame) end = r->frame + 1;
        return (x - r->frame) / (end - r->frame) + float(rk->imageIndex);
    }
    return qk != nullptr ? float(qk->imageIndex) : -1.0f;
}

// ---- parameter tracks --------------------------------------------------------------------------

CSequenceParameterTrack::~CSequenceParameterTrack()
{
    for (int32_t r = 0; r < rowCount; ++r) {
        for (int32_t i = 0; i < rowSampleCounts[r]; ++i) MM_FREE(rows[r][i]);
        MM_FREE(rows[r]);
    }
    MM_FREE(rows);
    MM_FREE(rowSampleCounts);
    MM_FREE(rowCapacities);
}

CurveSample* CSequenceParameterTrack::AddSample(int32_t row)
{
    if (row < 0) return nullptr;
    if (row >= rowCount) {
        const size_t n = size_t(row) + 1;
        rows = static_cast<CurveSample***>(MM_REALLOC(rows, sizeof(CurveSample**) * n));
        rowSampleCounts = static_cast<int32_t*>(MM_REALLOC(rowSampleCounts, sizeof(int32_t) * n));
        rowCapacities = static_cast<int32_t*>(MM_REALLOC(rowCapacities, sizeof(int32_t) * n));
        for (int32_t r = rowCount; r <= row; ++r) {
            rows[r] = nullptr;
            rowSampleCounts[r] = rowCapacities[r] = 0;
        }
        rowCount = row + 1;
    }
    if (rowSampleCounts[row] == rowCapacities[row]) {
        rowCapacities[row] = rowCapacities[row] == 0 ? 1 : rowCapacities[row] * 2;
        rows[row] =
            static_cast<CurveSample**>(MM_REALLOC(rows[row], sizeof(CurveSample*) * size_t(rowCapacities[row])));
    }
    auto* s = static_cast<CurveSample*>(MM_ALLOC(sizeof(CurveSample)));
    rows[row][rowSampleCounts[row]++] = s;
    return s;
}

void CSequenceParameterTrack::CreatePrototype()
{
    if (type == TRACK_COLOUR)
        SetupNativeClass(&g_ColourTrackPrototype, "SequenceColourTrack", "SequenceColourPrototype", kTrackMembers,
                         kTrackMemberCount);
    else if (type == TRACK_AUDIO_EFFECT)
        SetupNativeClass(&g_AudioEffectTrackPrototype, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype",
                         kTrackMembers, kTrackMemberCount);
    else
        SetupNativeClass(&g_RealTrackPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype", kTrackMembers,
                         kTrackMemberCount);
}

// ---- the classes --------------------------------------------------------------------------------

#define SEQUENCE_TRACK_BODY(Name, trackType, keyType)                                                                  \
    Name::Name()                                                                                                       \
    {                                                                                                                  \
        type = trackType;                                                                                              \
        if (keyType != 0) store = new CKeyFrameStore(keyType);                                                         \
        CreatePrototype();                                                                                             \
    }

SEQUENCE_TRACK_BODY(CSequenceGraphicTrack, TRACK_GRAPHIC, KEY_GRAPHIC)
SEQUENCE_TRACK_BODY(CSequenceAudioTrack, TRACK_AUDIO, KEY_AUDIO)
SEQUENCE_TRACK_BODY(CSequenceRealTrack, TRACK_REAL, KEY_REAL)
SEQUENCE_TRACK_BODY(CSequenceColorTrack, TRACK_COLOUR, KEY_COLOUR)
SEQUENCE_TRACK_BODY(CSequenceBoolTrack, TRACK_BOOL, KEY_BOOL)
SEQUENCE_TRACK_BODY(CSequenceStringTrack, TRACK_STRING, KEY_STRING)
SEQUENCE_TRACK_BODY(CSequenceSequenceTrack, TRACK_SEQUENCE, KEY_SEQUENCE)
SEQUENCE_TRACK_BODY(CSequenceClipMaskTrack, TRACK_CLIP_MASK, 0)
SEQUENCE_TRACK_BODY(CSequenceClipMask_MaskTrack, TRACK_CLIP_MASK_MASK, 0)
SEQUENCE_TRACK_BODY(CSequenceClipMask_SubjectTrack, TRACK_CLIP_MASK_SUBJECT, 0)
SEQUENCE_TRACK_BODY(CSequenceGroupTrack, TRACK_GROUP, 0)
SEQUENCE_TRACK_BODY(CSequenceSpriteFramesTrack, TRACK_SPRITE_FRAMES, KEY_SPRITE_FRAMES)
SEQUENCE_TRACK_BODY(CSequenceInstanceTrack, TRACK_INSTANCE, KEY_INSTANCE)
SEQUENCE_TRACK_BODY(CSequenceTextTrack, TRACK_TEXT, KEY_TEXT)
SEQUENCE_TRACK_BODY(CSequenceParticleTrack, TRACK_PARTICLE, KEY_PARTICLE)
SEQUENCE_TRACK_BODY(CSequenceAudioEffectTrack, TRACK_AUDIO_EFFECT, KEY_AUDIO_EFFECT)
#undef SEQUENCE_TRACK_BODY

void CSequenceClipMaskTrack::CreatePrototype()
{
    SetupNativeClass(&g_ClipMaskTrackPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                     kTrackMembers, kTrackMemberCount);
}

CSequenceBaseTrack* Track_Create(int32_t type)
{
    switch (type) {
    case TRACK_GRAPHIC: return new CSequenceGraphicTrack();
    case TRACK_AUDIO: return new CSequenceAudioTrack();
    case TRACK_REAL: return new CSequenceRealTrack();
    case TRACK_COLOUR: return new CSequenceColorTrack();
    case TRACK_BOOL: return new CSequenceBoolTrack();
    case TRACK_STRING: return new CSequenceStringTrack();
    case TRACK_SEQUENCE: return new CSequenceSequenceTrack();
    case TRACK_CLIP_MASK: return new CSequenceClipMaskTrack();
    case TRACK_CLIP_MASK_MASK: return new CSequenceClipMask_MaskTrack();
    case TRACK_CLIP_MASK_SUBJECT: return new CSequenceClipMask_SubjectTrack();
    case TRACK_GROUP: return new CSequenceGroupTrack();
    case TRACK_SPRITE_FRAMES: return new CSequenceSpriteFramesTrack();
    case TRACK_INSTANCE: return new CSequenceInstanceTrack();
    case TRACK_TEXT: return new CSequenceTextTrack();
    case TRACK_PARTICLE: return new CSequenceParticleTrack();
    case TRACK_AUDIO_EFFECT: return new CSequenceAudioEffectTrack();
    default: return nullptr;
    }
}

int32_t Track_TypeFromName(const char* name)
{
    static const struct {
        const char* name;
        int32_t type;
    } kNames[] = {
        {"GraphicTrack", TRACK_GRAPHIC},
        {"AudioTrack", TRACK_AUDIO},
        {"RealTrack", TRACK_REAL},
        {"ColourTrack", TRACK_COLOUR},
        {"BoolTrack", TRACK_BOOL},
        {"StringTrack", TRACK_STRING},
        {"SequenceTrack", TRACK_SEQUENCE},
        {"ClipMaskTrack", TRACK_CLIP_MASK},
        {"ClipMask_Mask", TRACK_CLIP_MASK_MASK},
        {"ClipMask_Subject", TRACK_CLIP_MASK_SUBJECT},
        {"GroupTrack", TRACK_GROUP},
        {"SpriteFramesTrack", TRACK_SPRITE_FRAMES},
        {"InstanceTrack", TRACK_INSTANCE},
        {"TextTrack", TRACK_TEXT},
        {"ParticleTrack", TRACK_PARTICLE},
        {"AudioEffectTrack", TRACK_AUDIO_EFFECT},
    };
    if (name == nullptr) return 0;
    for (const auto& n : kNames)
        if (std::strcmp(n.name, name) == 0) return n.type;
    return 0;
}

int32_t Track_ParameterNumber(const char* name)
{
    static const struct {
        const char* name;
        int32_t number;
    } kParameters[] = {
        {"gain", 5},
        {"pitch", 6},
        {"falloff", 7},
        {"rotation", 8},
        {"image_angle", 8},
        {"blend_add", 9},
        {"blend_multiply", 10},
        {"image_blend", 10},
        {"mask", 12},
        {"subject", 13},
        {"position", 14},
        {"scale", 15},
        {"origin", 16},
        {"image_speed", 17},
        {"image_index", 18},
        {"frameSize", 20},
        {"frame_size", 20},
        {"characterSpacing", 21},
        {"character_spacing", 21},
        {"lineSpacing", 22},
        {"line_spacing", 22},
        {"paragraphSpacing", 23},
        {"paragraph_spacing", 23},
        {"texteffect_thickness", 24},
        {"texteffect_coreColour", 25},
        {"texteffect_glowStart", 26},
        {"texteffect_glowEnd", 27},
        {"texteffect_glowColour", 28},
        {"texteffect_outlineDist", 29},
        {"texteffect_outlineColour", 30},
        {"textEffect_shadowSoftness", 31},
        {"textEffect_shadowOffset", 32},
        {"textEffect_shadowColour", 33},
        {"audioEffect_bus", 34},
        {"audioEffect_bitcrusher", 35},
        {"audioEffect_compressor", 36},
        {"audioEffect_delay", 37},
        {"audioEffect_gain", 38},
        {"audioEffect_hishelf", 39},
        {"audioEffect_hpf2", 40},
        {"audioEffect_loshelf", 41},
        {"audioEffect_lpf2", 42},
        {"audioEffect_peakeq", 43},
        {"audioEffect_reverb1", 44},
        {"audioEffect_tremolo", 45},
    };
    if (name == nullptr) return 0;
    for (const auto& p : kParameters)
        if (strcasecmp(p.name, name) == 0) return p.number;
    return 0;
}

// ---- sequence root lists --------------------------------------------------------------------------

void CSequence::AddTrack(CSequenceBaseTrack* track, bool append)
{
    if (track != nullptr) LinkTrack(this, firstTrack, lastTrack, track, append);
}

void CSequence::RemoveTrack(CSequenceBaseTrack* track)
{
    if (track != nullptr && track->parent == this) UnlinkTrack(firstTrack, lastTrack, track);
}
