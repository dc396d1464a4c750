// The change-stamp base of every sequence object, the evaluation stack and key paths, the
// track keys, keyframes and keyframe stores, and their script faces.
//
// A stamp is the counter's value at a change; ChangedSince runs Recompute at most once per
// counter value, so a container asks its children only after something changed somewhere.
#include "sequences/sequence_objects.h"

#include <cstring>

#include "script/array.h"
#include "script/conversions.h"
#include "script/errors.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "script/runtime_objects.h"
#include "script/value.h"

int32_t SequenceChangeCounter = 1;

int32_t Sequence_GetChangeCounter() { return SequenceChangeCounter; }

int32_t Sequence_TakeChangeStamp()
{
    const int32_t stamp = SequenceChangeCounter;
    // At the largest value the counter stays put: stamps never run backwards.
    if (SequenceChangeCounter < INT32_MAX) ++SequenceChangeCounter;
    return stamp;
}

// ---- base ---------------------------------------------------------------------------------

CSequenceBaseClass::CSequenceBaseClass()
{
    GC_RegisterObject(this);
    changeStamp = recomputeStamp = Sequence_TakeChangeStamp();
}

CSequenceBaseClass::~CSequenceBaseClass() { GC_UnregisterObject(this); }

void CSequenceBaseClass::Free(bool keepMap)
{
    DVObjectBase::Free(keepMap);
    delete this;
}

void CSequenceBaseClass::FreeDeferred(bool keepMap, GCReleaseList* releaseList)
{
    DVObjectBase::FreeDeferred(keepMap, releaseList);
    delete this;
}

bool CSequenceBaseClass::ChangedSince(int32_t stamp)
{
    if (recomputeStamp < SequenceChangeCounter) {
        Recompute();
        recomputeStamp = SequenceChangeCounter;
    }
    return stamp < changeStamp;
}

int32_t CSequenceBaseClass::MarkChanged()
{
    changeStamp = Sequence_TakeChangeStamp();
    return changeStamp;
}

void SequenceObject_Delete(CSequenceBaseClass* object)
{
    if (object == nullptr) return;
    DVObject_Unregister(object);
    delete object;
}

// ---- evaluation stack and key paths ---------------------------------------------------------

SequenceEvalStackData SequenceEvalStack;

void Sequence_PushEvalStack(DVObjectBase* object)
{
    SequenceEvalStackData& s = SequenceEvalStack;
    if (s.count == s.capacity) {
        s.capacity = s.capacity == 0 ? 1 : s.capacity * 2;
        s.items = static_cast<DVObjectBase**>(MM_REALLOC(s.items, sizeof(DVObjectBase*) * size_t(s.capacity)));
    }
    s.items[s.count++] = object;
}

void Sequence_PopEvalStack()
{
    if (SequenceEvalStack.count > 0) --SequenceEvalStack.count;
}

KeyPath KeyPath_Take()
{
    KeyPath path;
    path.count = SequenceEvalStack.count;
    if (path.count > 0) {
        path.entries = static_cast<uint64_t*>(MM_ALLOC(sizeof(uint64_t) * size_t(path.count)));
        for (int32_t i = 0; i < path.count; ++i)
            path.entries[i] = uint64_t(reinterpret_cast<uintptr_t>(SequenceEvalStack.items[i]));
    }
    return path;
}

KeyPath KeyPath_Copy(const KeyPath& from)
{
    KeyPath path;
    path.count = from.count;
    if (path.count > 0) {
        path.entries = static_cast<uint64_t*>(MM_ALLOC(sizeof(uint64_t) * size_t(path.count)));
        std::memcpy(path.entries, from.entries, sizeof(uint64_t) * size_t(path.count));
    }
    return path;
}

void KeyPath_Free(KeyPath& path)
{
    MM_FREE(path.entries);
    path.entries = nullptr;
    path.count = 0;
}

uint32_t KeyPath_Hash(KeyPath& path)
{
    uint32_t h = 0;
    for (int32_t i = 0; i < path.count; ++i) {
        const uint32_t v = uint32_t(path.entries[i]);
        const uint32_t s = uint32_t(i + 7) % 32;
        // The two shifts add up to 31: one bit of each word drops out of the mix.
        h ^= (v << (31 - s)) | (v >> s);
    }
    KeyPath_Free(path);
    return h;
}

bool KeyPath_Equals(KeyPath& a, KeyPath& b)
{
    bool same = a.count == b.count;
    for (int32_t i = 0; same && i < a.count; ++i) same = a.entries[i] == b.entries[i];
    KeyPath_Free(a);
    KeyPath_Free(b);
    return same;
}

static uint32_t KeyPathMapHashOf(const KeyPath& path)
{
    KeyPath copy = KeyPath_Copy(path);
    const uint32_t h = KeyPath_Hash(copy) & 0x7FFFFFFFu;
    return h == 0 ? 1 : h;
}

static bool KeyPathMapSame(const KeyPath& a, const KeyPath& b)
{
    KeyPath x = KeyPath_Copy(a), y = KeyPath_Copy(b);
    return KeyPath_Equals(x, y);
}

template <typename V> void KeyPathMap<V>::Alloc(int32_t buckets)
{
    bucketCount = buckets;
    used = 0;
    entries = static_cast<Entry*>(MM_ALLOC(sizeof(Entry) * size_t(buckets)));
}

template <typename V> void KeyPathMap<V>::FreeAll()
{
    if (entries != nullptr)
        for (int32_t i = 0; i < bucketCount; ++i)
            if (entries[i].hash != 0) KeyPath_Free(entries[i].path);
    MM_FREE(entries);
    entries = nullptr;
    bucketCount = used = 0;
}

template <typename V> int32_t KeyPathMap<V>::Find(const KeyPath& path) const
{
    if (entries == nullptr) return -1;
    const uint32_t h = KeyPathMapHashOf(path);
    uint32_t b = h & Mask();
    for (uint32_t dist = 0; dist <= Mask(); ++dist, b = (b + 1) & Mask()) {
        const Entry& e = entries[b];
        if (e.hash == 0 || ((uint32_t(bucketCount) + b - (e.hash & Mask())) & Mask()) < dist) return -1;
        if (e.hash == h && KeyPathMapSame(e.path, path)) return int32_t(b);
    }
    return -1;
}

template <typename V> void KeyPathMap<V>::StoreAt(int32_t slot, uint32_t hash, const KeyPath& path, const V& value)
{
    Entry& e = entries[slot];
    e.value = value;
    e.path = KeyPath_Copy(path);
    e.hash = hash;
}

template <typename V> void KeyPathMap<V>::Grow()
{
    Entry* old = entries;
    const int32_t oldCount = bucketCount;
    Alloc(oldCount * 2);
    for (int32_t i = 0; i < oldCount; ++i) {
        if (old[i].hash == 0) continue;
        Insert(old[i].path, old[i].value);
        KeyPath_Free(old[i].path);
    }
    MM_FREE(old);
}

template <typename V> void KeyPathMap<V>::Insert(const KeyPath& path, const V& value)
{
    if (entries == nullptr) Alloc(8);
    const int32_t at = Find(path);
    if (at >= 0) {
        entries[at].value = value;
        return;
    }
    if (used > int32_t(float(bucketCount) * 0.6f)) Grow();
    // Robin Hood: a richer resident gives its bucket to the poorer newcomer.
    Entry carried{value, KeyPath_Copy(path), KeyPathMapHashOf(path)};
    uint32_t b = carried.hash & Mask();
    for (uint32_t dist = 0;; b = (b + 1) & Mask(), ++dist) {
        Entry& e = entries[b];
        if (e.hash == 0) {
            e = carried;
            break;
        }
        const uint32_t resident = (uint32_t(bucketCount) + b - (e.hash & Mask())) & Mask();
        if (resident < dist) {
            Entry t = e;
            e = carried;
            carried = t;
            dist = resident;
        }
    }
    ++used;
}

template <typename V> void KeyPathMap<V>::RemoveAt(int32_t slot)
{
    if (entries == nullptr || slot < 0 || slot >= bucketCount || entries[slot].hash == 0) return;
    KeyPath_Free(entries[slot].path);
    uint32_t i = uint32_t(slot);
    for (;;) {
        const uint32_t j = (i + 1) & Mask();
        const Entry& n = entries[j];
        if (n.hash == 0 || ((uint32_t(bucketCount) + j - (n.hash & Mask())) & Mask()) == 0) break;
        entries[i] = n;
        i = j;
    }
    entries[i] = Entry{};
    --used;
}

template class KeyPathMap<SequenceAudioEntry>;
template class KeyPathMap<SequenceInstanceEntry>;
template class KeyPathMap<SequenceParticleEntry>;

// ---- script faces -------------------------------------------------------------------------

namespace {

CTrackKeyBase* KeyOfSelf(CInstance* self)
{
    auto* object = reinterpret_cast<DVObjectBase*>(self);
    return object != nullptr && object->kind == OBJECT_KIND_TRACK_KEY ? static_cast<CTrackKeyBase*>(object) : nullptr;
}

bool SequenceFaceIndexed(int32_t argc, RValue* args, int32_t at)
{
    return argc >= 1 && args != nullptr && RValue_ToInt64(&args[at]) != kSequenceNoIndex;
}

void KeyGet_channel(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CTrackKeyBase* key = KeyOfSelf(self);
    if (key == nullptr) return;
    if (SequenceFaceIndexed(argc, args, 0)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    RValue_InitReal(&result, double(key->channel));
}

void KeySet_channel(RValue&, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    CTrackKeyBase* key = KeyOfSelf(self);
    if (key == nullptr || argc < 1) return;
    if (SequenceFaceIndexed(argc, args, 1)) {
        Code_RaiseError("trying to index a property which is not an array");
        return;
    }
    key->channel = int32_t(RValue_ToInt64(&args[0]));
}

const NativeClassMember kKeyMembers[] = {{"channel", KeyGet_channel, KeySet_channel}};

struct KeyFace {
    const char* className;
    const char* prototypeName;
    DVObjectBase* prototype;
};

KeyFace g_KeyFaces[] = {
    {"SequenceKeyframeData", "SequenceKeyframeDataPrototype", nullptr},
    {"SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", nullptr},
    {"SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", nullptr},
    {"SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", nullptr},
    {"SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", nullptr},
    {"SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", nullptr},
    {"SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", nullptr},
    {"SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", nullptr},
    {"SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", nullptr},
    {"SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", nullptr},
    {"SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", nullptr},
    {"SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", nullptr},
    {"SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", nullptr},
    {"SequenceAudioEffectKeyframeData", "SequenceAudioEffectKeyframeDataPrototype", nullptr},
};

int32_t KeyFaceOf(int32_t keyType)
{
    switch (keyType) {
    case KEY_GRAPHIC: return 1;
    case KEY_AUDIO: return 2;
    case KEY_REAL: return 3;
    case KEY_COLOUR: return 4;
    case KEY_BOOL: return 5;
    case KEY_STRING: return 6;
    case KEY_SEQUENCE: return 7;
    case KEY_SPRITE_FRAMES: return 8;
    case KEY_INSTANCE: return 9;
    case KEY_MESSAGE_EVENT: return 10;
    case KEY_TEXT: return 11;
    case KEY_PARTICLE: return 12;
    case KEY_AUDIO_EFFECT: return 13;
    default: return 0;
    }
}

void SetupKeyFace(CTrackKeyBase* key, int32_t face)
{
    KeyFace& f = g_KeyFaces[face];
    key->SetupNativeClass(&f.prototype, f.className, f.prototypeName, kKeyMembers, 1);
}

Keyframe* KeyframeOfSelf(CInstance* self)
{
    auto* object = reinterpret_cast<DVObjectBase*>(self);
    return object != nullptr && object->kind == OBJECT_KIND_KEYFRAME ? static_cast<Keyframe*>(object) : nullptr;
}

#define KEYFRAME_GETTER(field)                                                                                         \
    void KeyframeGet_##field(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)                  \
    {                                                                                                                  \
        Keyframe* k = KeyframeOfSelf(self);                                                                            \
        if (k == nullptr) return;                                                                                      \
        if (SequenceFaceIndexed(argc, args, 0)) {                                                                      \
            Code_RaiseError("trying to index a property which is not an array");                                       \
            return;                                                                                                    \
        }                                                                                                              \
        RValue_InitReal(&result, double(k->field));                                                                    \
    }
KEYFRAME_GETTER(frame)
KEYFRAME_GETTER(length)
KEYFRAME_GETTER(stretch)
KEYFRAME_GETTER(disabled)
#undef KEYFRAME_GETTER

const NativeClassMember kKeyframeMembers[] = {
    {"frame", KeyframeGet_frame, nullptr},
    {"length", KeyframeGet_length, nullptr},
    {"stretch", KeyframeGet_stretch, nullptr},
    {"disabled", KeyframeGet_disabled, nullptr},
};
DVObjectBase* g_KeyframePrototype = nullptr;

// The store's own "keyframes": the keyframes in store order, or one of them by index.
void StoreGet_keyframes(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    auto* object = reinterpret_cast<DVObjectBase*>(self);
    if (object == nullptr || object->kind != OBJECT_KIND_KEYFRAME_STORE) return;
    auto* store = static_cast<IKeyframeStore*>(object);
    if (SequenceFaceIndexed(argc, args, 0)) {
        const int64_t i = RValue_ToInt64(&args[0]);
        if (i < 0 || i >= store->count) {
            Code_RaiseError("trying to access index %d from an array with %d elements", int32_t(i), store->count);
            return;
        }
        RValue_InitObject(&result, store->keys[i]);
        return;
    }
    RValue_InitReal(&result, 0);
    result.kind = VALUE_UNDEFINED;
    for (int32_t i = store->count - 1; i >= 0; --i) {
        RValue* slot = Array_SlotForWrite(&result, i);
        if (slot == nullptr) return;
        RValue_InitObject(slot, store->keys[i]);
    }
}

} // namespace

// The prototypes go with the roots of a run: the runtime forgets them with its own.
const bool g_keyFacesForgotten = [] {
    for (KeyFace& f : g_KeyFaces) RuntimeObjects_RegisterPrototypeSlot(&f.prototype);
    RuntimeObjects_RegisterPrototypeSlot(&g_KeyframePrototype);
    return true;
}();

CTrackKeyBase::CTrackKeyBase() { kind = OBJECT_KIND_TRACK_KEY; }

void CTrackKeyBase::CreateKeyframeData() { SetupKeyFace(this, 0); }

CParameterTrackKey::~CParameterTrackKey()
{
    if (!g_GCOn && embeddedCurve != nullptr && !AnimCurvePool::Contains(embeddedCurve))
        SequenceObject_Delete(embeddedCurve);
    embeddedCurve = nullptr;
}

bool CParameterTrackKey::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    GC_QueueObject(embeddedCurve, false);
    return true;
}

#define SEQUENCE_KEY_BODY(Name, type)                                                                                  \
    Name::Name()                                                                                                       \
    {                                                                                                                  \
        keyType = type;                                                                                                \
        Name::CreateKeyframeData();                                                                                    \
    }                                                                                                                  \
    void Name::CreateKeyframeData() { SetupKeyFace(this, KeyFaceOf(type)); }

SEQUENCE_KEY_BODY(CGraphicTrackKey, KEY_GRAPHIC)
SEQUENCE_KEY_BODY(CAudioTrackKey, KEY_AUDIO)
SEQUENCE_KEY_BODY(CRealTrackKey, KEY_REAL)
SEQUENCE_KEY_BODY(CColorTrackKey, KEY_COLOUR)
SEQUENCE_KEY_BODY(CAudioEffectTrackKey, KEY_AUDIO_EFFECT)
SEQUENCE_KEY_BODY(CBoolTrackKey, KEY_BOOL)
SEQUENCE_KEY_BODY(CSequenceTrackKey, KEY_SEQUENCE)
SEQUENCE_KEY_BODY(CSpriteFramesTrackKey, KEY_SPRITE_FRAMES)
SEQUENCE_KEY_BODY(CInstanceTrackKey, KEY_INSTANCE)
SEQUENCE_KEY_BODY(CParticleTrackKey, KEY_PARTICLE)
SEQUENCE_KEY_BODY(CStringTrackKey, KEY_STRING)
SEQUENCE_KEY_BODY(CTextTrackKey, KEY_TEXT)
SEQUENCE_KEY_BODY(CMessageEventKey, KEY_MESSAGE_EVENT)
#undef SEQUENCE_KEY_BODY

CStringTrackKey::~CStringTrackKey() { MM_FREE(value); }
CTextTrackKey::~CTextTrackKey() { MM_FREE(text); }

CMessageEventKey::~CMessageEventKey()
{
    for (int32_t i = 0; i < eventCount; ++i) MM_FREE(events[i]);
    MM_FREE(events);
}

CMomentEventKey::CMomentEventKey()
{
    keyType = KEY_MOMENT_EVENT;
    CTrackKeyBase::CreateKeyframeData();
    AddRealByName("event", -1.0);
}

CMomentEventKey::~CMomentEventKey() { MM_FREE(functionName); }

CTrackKeyBase* TrackKey_Create(int32_t keyType)
{
    switch (keyType) {
    case KEY_GRAPHIC: return new CGraphicTrackKey();
    case KEY_AUDIO: return new CAudioTrackKey();
    case KEY_REAL: return new CRealTrackKey();
    case KEY_COLOUR: return new CColorTrackKey();
    case KEY_BOOL: return new CBoolTrackKey();
    case KEY_STRING: return new CStringTrackKey();
    case KEY_SEQUENCE: return new CSequenceTrackKey();
    case KEY_SPRITE_FRAMES: return new CSpriteFramesTrackKey();
    case KEY_INSTANCE: return new CInstanceTrackKey();
    case KEY_MESSAGE_EVENT: return new CMessageEventKey();
    case KEY_MOMENT_EVENT: return new CMomentEventKey();
    case KEY_TEXT: return new CTextTrackKey();
    case KEY_PARTICLE: return new CParticleTrackKey();
    case KEY_AUDIO_EFFECT: return new CAudioEffectTrackKey();
    default: return nullptr;
    }
}

// ---- keyframes ------------------------------------------------------------------------------

KeyframeChannelMap* KeyframeChannelMap_New() { return new KeyframeChannelMap(1); }

void KeyframeChannelMap_Discard(KeyframeChannelMap* map)
{
    if (map == nullptr) return;
    if (!g_GCOn) map->ForEach([](int32_t, CTrackKeyBase* key) { SequenceObject_Delete(key); });
    delete map;
}

Keyframe::Keyframe(int32_t type) : keyType(type), channels(KeyframeChannelMap_New())
{
    kind = OBJECT_KIND_KEYFRAME;
    SetupNativeClass(&g_KeyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeMembers,
                     int32_t(sizeof kKeyframeMembers / sizeof kKeyframeMembers[0]));
}

Keyframe::~Keyframe()
{
    // The keys go with the keyframe only while nobody else collects them.
    KeyframeChannelMap_Discard(channels);
    channels = nullptr;
}

bool Keyframe::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    if (channels != nullptr) channels->ForEach([](int32_t, CTrackKeyBase* key) { GC_QueueObject(key, false); });
    return true;
}

void Keyframe::Recompute()
{
    if (channels == nullptr) return;
    const int32_t s0 = changeStamp;
    const bool overCurves = keyType == KEY_REAL || keyType == KEY_COLOUR || keyType == KEY_AUDIO_EFFECT;
    channels->ForEach([&](int32_t, CTrackKeyBase* key) {
        if (key == nullptr) return;
        if (!overCurves) {
            if (key->ChangedSince(s0)) RaiseTo(key->changeStamp);
            return;
        }
        // Parameter keyframes follow the pooled curves their keys name, not the keys.
        CAnimCurve* curve = AnimCurvePool::Get(static_cast<CParameterTrackKey*>(key)->curveIndex);
        if (curve != nullptr && curve->ChangedSince(s0)) RaiseTo(curve->changeStamp);
    });
}

CTrackKeyBase* Keyframe::GetFirstChannel() const
{
    if (channels == nullptr || channels->count < 0 || channels->capacity <= 0) return nullptr;
    for (int32_t i = 0; i < channels->capacity; ++i)
        if (int32_t(channels->buckets[i].hash) > 0) return channels->buckets[i].value;
    return nullptr;
}

void Keyframe::BarrierChannelKeys()
{
    if (channels != nullptr)
        channels->ForEach([this](int32_t, CTrackKeyBase* key) {
            if (key != nullptr) GC_WriteBarrier(this, key);
        });
}

// ---- stores -----------------------------------------------------------------------------------

IKeyframeStore::IKeyframeStore()
{
    kind = OBJECT_KIND_KEYFRAME_STORE;
    RValue self;
    RValue_InitObject(&self, this);
    Struct_InitGeneric(&self);
    className = "SequenceKeyframeStore";
}

CKeyFrameStore::CKeyFrameStore(int32_t type) : keyType(type)
{
    AddObjectByName("keyframes", Property_Create(this, StoreGet_keyframes, nullptr), 0);
}

CKeyFrameStore::~CKeyFrameStore()
{
    if (!g_GCOn)
        for (int32_t i = 0; i < count; ++i) SequenceObject_Delete(keys[i]);
    MM_FREE(keys);
    keys = nullptr;
    count = capacity = 0;
}

bool CKeyFrameStore::Trace(uint32_t* survivorBits, int32_t bitCount)
{
    if (!DVObjectBase::Trace(survivorBits, bitCount)) return false;
    for (int32_t i = 0; i < count; ++i) GC_QueueObject(keys[i], false);
    return true;
}

void CKeyFrameStore::Recompute()
{
    const int32_t s0 = changeStamp;
    for (int32_t i = 0; i < count; ++i)
        if (keys[i] != nullptr && keys[i]->ChangedSince(s0)) RaiseTo(keys[i]->changeStamp);
}

bool CKeyFrameStore::AddKeyframe(float frame, float length, bool stretch, bool, KeyframeChannelMap* map)
{
    for (int32_t i = 0; i < count; ++i)
        if (keys[i]->frame == frame) return false;
    ++count;
    if (capacity < count) {
        capacity = capacity == 0 ? 1 : capacity * 2;
        keys = static_cast<Keyframe**>(MM_REALLOC(keys, sizeof(Keyframe*) * size_t(capacity)));
    }
    int32_t at = count - 1;
    for (int32_t i = 0; i < count - 1; ++i)
        if (keys[i]->frame > frame) {
            at = i;
            break;
        }
    std::memmove(&keys[at + 1], &keys[at], sizeof(Keyframe*) * size_t(count - 1 - at));

    auto* k = new Keyframe(keyType);
    k->frame = frame;
    k->length = length;
    k->stretch = stretch;
    if (map != nullptr) {
        delete k->channels;
        k->channels = map;
    }
    k->BarrierChannelKeys();
    keys[at] = k;
    GC_WriteBarrier(this, k);
    k->MarkChanged();
    MarkChanged();
    return true;
}
