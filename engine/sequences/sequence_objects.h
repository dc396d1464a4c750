// The sequence object model: the change-stamp base, track keys, keyframes and keyframe stores,
// animation curves, tracks and their tags, sequences and sequence instances, and the global
// tables that hold them (sequences, instances, the curve pool, track ids).
//
// Invariants a reader must keep:
// - SequenceChangeCounter only grows; every construction and every MarkChanged takes one value.
// - A store filled through AddKeyframe holds strictly increasing frames.
// - While the collector is on it owns every object here: destructors free plain memory only.
//   While it is off each destructor deletes the sequence objects its object owns.
// - An object's slot index in its table is stored in the object.
#pragma once

#include <cstdint>
#include <vector>

#include "script/hashmap.h"
#include "script/object.h"

struct RValue;
class CSequence;
class CSequenceBaseTrack;
class CAnimCurve;

// ---- change stamps ------------------------------------------------------------------

extern int32_t SequenceChangeCounter;
int32_t Sequence_GetChangeCounter();
// The counter's value; the counter then grows by one.
int32_t Sequence_TakeChangeStamp();

class CSequenceBaseClass : public DVObjectBase {
public:
    int32_t changeStamp;
    int32_t recomputeStamp;

    CSequenceBaseClass();
    ~CSequenceBaseClass() override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;

    virtual void Recompute() {}
    virtual bool ChangedSince(int32_t stamp);
    virtual int32_t MarkChanged();

protected:
    // Raises changeStamp to x when x is newer.
    void RaiseTo(int32_t x)
    {
        if (x > changeStamp) changeStamp = x;
    }
};

// Deletes a sequence object at once: out of the collector's table, then gone.
void SequenceObject_Delete(CSequenceBaseClass* object);

// The index value a property gets when the member is read or written without one.
inline constexpr int64_t kSequenceNoIndex = -2147483648LL;

// ---- evaluation stack and key paths -----------------------------------------------

struct SequenceEvalStackData {
    DVObjectBase** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
extern SequenceEvalStackData SequenceEvalStack;
void Sequence_PushEvalStack(DVObjectBase* object);
void Sequence_PopEvalStack();

struct KeyPath {
    int32_t count = 0;
    uint64_t* entries = nullptr;
};
// A copy of the evaluation stack as it stands.
KeyPath KeyPath_Take();
KeyPath KeyPath_Copy(const KeyPath& path);
void KeyPath_Free(KeyPath& path);
// Both consume their arguments: the arrays are freed and the counts set to 0.
uint32_t KeyPath_Hash(KeyPath& path);
bool KeyPath_Equals(KeyPath& a, KeyPath& b);

// A map keyed by KeyPath, probed from the masked hash; entries own their path copies.
template <typename V> class KeyPathMap {
public:
    struct Entry {
        V value;
        KeyPath path;
        uint32_t hash = 0; // 0: empty; bit 31 always clear
    };
    int32_t bucketCount = 0;
    int32_t used = 0;
    Entry* entries = nullptr;

    explicit KeyPathMap(int32_t buckets = 8) { Alloc(buckets); }
    ~KeyPathMap() { FreeAll(); }
    KeyPathMap(const KeyPathMap&) = delete;
    KeyPathMap& operator=(const KeyPathMap&) = delete;

    // The slot holding the path, or -1. The path is not consumed.
    int32_t Find(const KeyPath& path) const;
    // Stores a copy of the path with the value, replacing the value of an equal path.
    void Insert(const KeyPath& path, const V& value);
    void StoreAt(int32_t slot, uint32_t hash, const KeyPath& path, const V& value);
    // Backward-shift deletion of one entry.
    void RemoveAt(int32_t slot);
    // Frees every path and the entry array.
    void FreeAll();

private:
    void Alloc(int32_t buckets);
    void Grow();
    uint32_t Mask() const { return uint32_t(bucketCount - 1); }
};

// ---- keys -----------------------------------------------------------------------

// The type numbers keys, keyframes and tracks share.
enum SequenceKeyType : int32_t {
    KEY_GRAPHIC = 1,
    KEY_AUDIO = 2,
    KEY_REAL = 3,
    KEY_COLOUR = 4,
    KEY_BOOL = 5,
    KEY_STRING = 6,
    KEY_SEQUENCE = 7,
    KEY_SPRITE_FRAMES = 13,
    KEY_INSTANCE = 14,
    KEY_MESSAGE_EVENT = 15,
    KEY_MOMENT_EVENT = 16,
    KEY_TEXT = 17,
    KEY_PARTICLE = 18,
    KEY_AUDIO_EFFECT = 19,
};

class CTrackKeyBase : public CSequenceBaseClass {
public:
    int32_t keyType = 0;
    int32_t channel = -1;

    CTrackKeyBase();
    // Gives the key the script face of its class.
    virtual void CreateKeyframeData();
};

// Real, colour and audio-effect keys: a value, and a curve named by pool index or embedded.
class CParameterTrackKey : public CTrackKeyBase {
public:
    int32_t hasEmbeddedCurve = 0;
    int32_t curveIndex = -1;
    CAnimCurve* embeddedCurve = nullptr;
    ~CParameterTrackKey() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
};

#define SEQUENCE_KEY_CLASS(Name, Base, ...)                                                                            \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        __VA_ARGS__                                                                                                    \
        Name();                                                                                                        \
        void CreateKeyframeData() override;                                                                            \
    };

SEQUENCE_KEY_CLASS(CGraphicTrackKey, CTrackKeyBase, int32_t spriteIndex = -1;)
SEQUENCE_KEY_CLASS(CAudioTrackKey, CTrackKeyBase, int32_t soundIndex = -1; int32_t emitterIndex = -1;
                   int32_t playbackMode = 0;)
SEQUENCE_KEY_CLASS(CRealTrackKey, CParameterTrackKey, float value = 0;)
SEQUENCE_KEY_CLASS(CColorTrackKey, CParameterTrackKey, uint32_t colour = 0xFFFFFFFFu;)
SEQUENCE_KEY_CLASS(CAudioEffectTrackKey, CParameterTrackKey, float value = 0;)
SEQUENCE_KEY_CLASS(CBoolTrackKey, CTrackKeyBase, bool value = false;)
SEQUENCE_KEY_CLASS(CSequenceTrackKey, CTrackKeyBase, int32_t sequence = -1;)
SEQUENCE_KEY_CLASS(CSpriteFramesTrackKey, CTrackKeyBase, int32_t imageIndex = 0;)
SEQUENCE_KEY_CLASS(CInstanceTrackKey, CTrackKeyBase, int32_t objectIndex = -1;)
SEQUENCE_KEY_CLASS(CParticleTrackKey, CTrackKeyBase, int32_t particleSystemIndex = -1;)
#undef SEQUENCE_KEY_CLASS

class CStringTrackKey : public CTrackKeyBase {
public:
    char* value = nullptr;
    CStringTrackKey();
    ~CStringTrackKey() override;
    void CreateKeyframeData() override;
};

class CTextTrackKey : public CTrackKeyBase {
public:
    char* text = nullptr;
    bool wrap = false;
    int32_t wrapMode = 0;
    int32_t alignment = 0; // alignmentH in the low byte, alignmentV from bit 8
    int32_t origin = 0;
    int32_t fontIndex = -1;
    CTextTrackKey();
    ~CTextTrackKey() override;
    void CreateKeyframeData() override;
};

class CMessageEventKey : public CTrackKeyBase {
public:
    int32_t eventCount = 0;
    char** events = nullptr; // an entry may be null
    CMessageEventKey();
    ~CMessageEventKey() override;
    void CreateKeyframeData() override;
};

// Its own member "event" holds -1 until the function name becomes a method value.
class CMomentEventKey : public CTrackKeyBase {
public:
    char* functionName = nullptr;
    void* event = nullptr;
    CMomentEventKey();
    ~CMomentEventKey() override;
};

// A key of the type number (null for a number without a key class).
CTrackKeyBase* TrackKey_Create(int32_t keyType);

// ---- keyframes and stores ----------------------------------------------------------

using KeyframeChannelMap = CHashMap<int32_t, CTrackKeyBase*>;

class Keyframe : public CSequenceBaseClass {
public:
    int32_t keyType;
    float frame = 0;
    float length = 0;
    bool stretch = false;
    bool disabled = false;
    KeyframeChannelMap* channels;

    explicit Keyframe(int32_t keyType);
    ~Keyframe() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Recompute() override;

    // The first occupied channel entry in table order, or null.
    CTrackKeyBase* GetFirstChannel() const;
    // Write barrier from the keyframe to every key of its map.
    void BarrierChannelKeys();
};

// A new empty channel map (one bucket, grown by the map's rule).
KeyframeChannelMap* KeyframeChannelMap_New();
// Deletes a map no keyframe took, and, while the collector is off, its keys.
void KeyframeChannelMap_Discard(KeyframeChannelMap* map);

class IKeyframeStore : public CSequenceBaseClass {
public:
    Keyframe** keys = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    IKeyframeStore();
    virtual int32_t GetKeyCount() const { return count; }
};

class CKeyFrameStore : public IKeyframeStore {
public:
    int32_t keyType;
    explicit CKeyFrameStore(int32_t keyType);
    ~CKeyFrameStore() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Recompute() override;

    // Inserts a keyframe before the first later one; a frame already present is refused and
    // the map is then neither kept nor freed. The disabled argument is not stored.
    bool AddKeyframe(float frame, float length, bool stretch, bool disabled, KeyframeChannelMap* map);
};

// ---- animation curves -----------------------------------------------------------------

struct CurveSample {
    float x = 0, y = 0;
};

class CCurvePoint : public CSequenceBaseClass {
public:
    float posx = 0, value = 0;
    float inX = 0, inY = 0;   // handle before the point, relative to it
    float outX = 0, outY = 0; // handle after the point
    CCurvePoint();
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    char* name = nullptr;
    int32_t type = 0; // 0 linear, 1 smooth, 2 Bezier
    int32_t iterations = 16;
    int32_t pointCount = 0;
    CCurvePoint** points = nullptr;
    int32_t sampleCount = 0;
    int32_t sampleCapacity = 0;
    CurveSample** samples = nullptr;

    CAnimCurveChannel();
    ~CAnimCurveChannel() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Recompute() override;
    CurveSample* AddSample();
    void Rebuild();
};

class CAnimCurve : public CSequenceBaseClass {
public:
    int32_t index = -1;
    char* name = nullptr;
    int32_t channelCount = 0;
    CAnimCurveChannel** channels = nullptr;
    bool fromDataFile = false;

    CAnimCurve();
    ~CAnimCurve() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
    void ClearWeakRefs() override;
    void Recompute() override;
};

struct AnimCurvePoolData {
    int32_t count = 0;
    int32_t capacity = 0;
    CAnimCurve** slots = nullptr;
};
extern AnimCurvePoolData g_AnimCurvePool;

namespace AnimCurvePool {
// A new curve in the first empty slot.
CAnimCurve* Create();
// Puts a made curve in the first empty slot (the capacity doubles when the count reaches it).
void Place(CAnimCurve* curve);
CAnimCurve* Get(int32_t index);
bool Contains(const CAnimCurve* curve);
// Empties the curve's slot when it has one; answers whether it had.
bool TakeOut(CAnimCurve* curve);
void Destroy(CAnimCurve* curve);
// Every curve released, the array freed.
void Clear();
} // namespace AnimCurvePool

bool AnimCurve_Exists(int32_t index);
const char* AnimCurve_GetName(int32_t index);
int32_t AnimCurve_FindByName(const char* name);
void AnimCurve_ListIds(std::vector<int32_t>& out);

// ---- tracks ---------------------------------------------------------------------------

enum TrackType : int32_t {
    TRACK_GRAPHIC = 1,
    TRACK_AUDIO = 2,
    TRACK_REAL = 3,
    TRACK_COLOUR = 4,
    TRACK_BOOL = 5,
    TRACK_STRING = 6,
    TRACK_SEQUENCE = 7,
    TRACK_CLIP_MASK = 8,
    TRACK_CLIP_MASK_MASK = 9,
    TRACK_CLIP_MASK_SUBJECT = 10,
    TRACK_GROUP = 11,
    TRACK_SPRITE_FRAMES = 13,
    TRACK_INSTANCE = 14,
    TRACK_TEXT = 17,
    TRACK_PARTICLE = 18,
    TRACK_AUDIO_EFFECT = 19,
};

struct TrackTag {
    int32_t type;
    explicit TrackTag(int32_t t) : type(t) {}
    virtual ~TrackTag() = default;
};
struct TagLink : TrackTag {
    int32_t linkedId;
    CSequenceBaseTrack* linked = nullptr;
    explicit TagLink(int32_t id) : TrackTag(0), linkedId(id) {}
    ~TagLink() override { linked = nullptr; }
};
struct TagInvisible : TrackTag {
    TagInvisible() : TrackTag(1) {}
};
struct TagDisable : TrackTag {
    TagDisable() : TrackTag(2) {}
};
using TrackTagTable = CHashMap<int32_t, TrackTag*>;

// Track id -> track, made with 8 buckets on first use; one lock guards it, since the
// collector's thread takes out the tracks it frees.
CSequenceBaseTrack* TrackIdMap_Find(int32_t id);
void TrackIdMap_Remove(int32_t id);
// The id the next constructed track gets.
int32_t Track_NextId();

class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    int32_t id;
    int32_t type = 0;
    char* name = nullptr;
    int32_t subType = 0;
    int32_t traits = 0;
    bool creationOnly = false;
    int32_t ownedCurveCount = 0;
    int32_t ownedCurveCapacity = 0;
    CAnimCurve** ownedCurves = nullptr;
    DVObjectBase* parent = nullptr;
    CSequenceBaseTrack* firstSub = nullptr;
    CSequenceBaseTrack* lastSub = nullptr;
    TrackTagTable* tags = nullptr;
    CSequenceBaseTrack* next = nullptr;
    CSequenceBaseTrack* previous = nullptr;
    CKeyFrameStore* store = nullptr; // tracks of the classes with keys

    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void FreeDeferred(bool keepMap, GCReleaseList* releaseList) override;
    void ClearWeakRefs() override;

    virtual void CreatePrototype();
    virtual CKeyFrameStore** GetKeyframeStoreSlot() { return store != nullptr ? &store : nullptr; }
    virtual CKeyFrameStore* GetKeyframeStore() { return store; }

    void AddSubTrack(CSequenceBaseTrack* sub, bool append);
    void RemoveSubTrack(CSequenceBaseTrack* sub);
    void SetSubTypeFromName();
    void AddOwnedCurve(CAnimCurve* curve);
    // Enters a tag under its kind, replacing (and deleting) one of the same kind.
    void SetTag(TrackTag* tag);
    void RemoveTag(int32_t type);

    CSequenceBaseTrack* GetLinkedTrack();
    IKeyframeStore* GetRootStore();
    int32_t GetKeyCount();
    bool IsEnabled() const;
    bool IsVisible() const;
    float GetImageIndexAtFrame(float x);
    // The last track of the link chain (the track itself without a link).
    CSequenceBaseTrack* LastInLinkChain();

private:
    void ReleaseOwnedCurves(bool deleteThem);
};

class CSequenceParameterTrack : public CSequenceBaseTrack {
public:
    int32_t interpolation = 0;
    int32_t rowCount = 0;
    int32_t* rowSampleCounts = nullptr;
    int32_t* rowCapacities = nullptr;
    CurveSample*** rows = nullptr;
    ~CSequenceParameterTrack() override;
    CurveSample* AddSample(int32_t row);
    void CreatePrototype() override;
};

#define SEQUENCE_TRACK_CLASS(Name, Base)                                                                               \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        Name();                                                                                                        \
    };
SEQUENCE_TRACK_CLASS(CSequenceGraphicTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceAudioTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceRealTrack, CSequenceParameterTrack)
SEQUENCE_TRACK_CLASS(CSequenceColorTrack, CSequenceParameterTrack)
SEQUENCE_TRACK_CLASS(CSequenceBoolTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceStringTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceSequenceTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceClipMask_MaskTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceClipMask_SubjectTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceGroupTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceSpriteFramesTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceInstanceTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceTextTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceParticleTrack, CSequenceBaseTrack)
SEQUENCE_TRACK_CLASS(CSequenceAudioEffectTrack, CSequenceParameterTrack)
#undef SEQUENCE_TRACK_CLASS

class CSequenceClipMaskTrack : public CSequenceBaseTrack {
public:
    CSequenceClipMaskTrack();
    void CreatePrototype() override;
};

// A track of a type code; null for a code without a class (12, 15, 16 and unknown ones).
CSequenceBaseTrack* Track_Create(int32_t type);
// The type code of a record's type name without its two-character prefix; 0 when unknown.
int32_t Track_TypeFromName(const char* nameAfterPrefix);
// The parameter number of a track name (case-insensitive); 0 for names outside the table.
int32_t Track_ParameterNumber(const char* name);

// ---- sequences and instances ---------------------------------------------------------------

class CSequence : public CSequenceBaseClass {
public:
    int32_t index = 0;
    char* name = nullptr;
    int32_t loopmode = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    float length = 0;
    float xorigin = 0, yorigin = 0;
    float volume = 1;
    float width = 0, height = 0; // the canvas size the data file gives
    bool fromDataFile = false;
    CKeyFrameStore* messageEvents;
    CKeyFrameStore* moments;
    CSequenceBaseTrack* firstTrack = nullptr;
    CSequenceBaseTrack* lastTrack = nullptr;
    int32_t functionCount = 0;
    CHashMap<int32_t, int32_t> eventFunctions;

    CSequence();
    ~CSequence() override;
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;

    void AddTrack(CSequenceBaseTrack* track, bool append);
    void RemoveTrack(CSequenceBaseTrack* track);
};

struct SequenceAudioEntry {
    int32_t soundId = -1;
    int32_t direction = 1;
    int32_t emitterId = -1;
};
struct SequenceInstanceEntry {
    int32_t instanceId = -1;
    int32_t createdBySequence = 0;
};
struct SequenceParticleEntry {
    int32_t particleKey = -1;
    int32_t systemId = -1;
};

class CSequenceInstance : public CSequenceBaseClass {
public:
    int32_t index = -1;
    DVObjectBase* firstNode = nullptr;
    int32_t sequenceIndex = -1;
    float headPosition = 0;
    float lastHeadPosition = 0;
    float headDirection = 1;
    float speedScale = 1;
    float volume = 1;
    bool paused = false;
    bool finished = false;
    bool started = false;
    bool wrapped = false;
    int32_t elementId = -1;
    KeyPathMap<SequenceAudioEntry> audioMap;
    KeyPathMap<SequenceInstanceEntry> instanceMap;
    KeyPathMap<SequenceParticleEntry> particleMap;

    CSequenceInstance();
    bool Trace(uint32_t* survivorBits, int32_t bitCount) override;
};

void SequenceInstance_ReleaseInstances(CSequenceInstance* instance);
void SequenceInstance_ReleaseParticles(CSequenceInstance* instance);

// ---- the tables ---------------------------------------------------------------------------

struct SequenceManagerData {
    CSequence** sequences = nullptr;
    int32_t sequenceCount = 0;
    int32_t sequenceCapacity = 0;
    CSequenceInstance** instances = nullptr;
    int32_t instanceCount = 0;
    int32_t instanceCapacity = 0;
};
extern SequenceManagerData g_SequenceManager;

namespace SequenceManager {
CSequence* CreateSequence();
CSequenceInstance* CreateInstance();
bool HasSequence(const CSequence* sequence);
CSequence* FindSequenceByName(const char* name);
void DestroySequence(CSequence* sequence);
void DestroyInstance(CSequenceInstance* instance);
// Every sequence and instance destroyed, both arrays freed.
void FreeAll();
// FreeAll, then every pooled curve released.
void Shutdown();
// Both counts and capacities set to n with n empty sequence slots (the reader fills them).
void ResetSequences(int32_t n);
} // namespace SequenceManager

CSequence* Sequence_Data(int32_t index);
CSequenceInstance* SequenceInstance_Data(int32_t index);
// The sequence a value names: a name, or a sequence reference or index.
CSequence* Sequence_FromArg(const RValue* value);
void SequenceInstance_Pause(CSequenceInstance* instance);
void SequenceInstance_Resume(CSequenceInstance* instance);

bool Sequence_Exists(int32_t index);
const char* Sequence_GetName(int32_t index);
int32_t Sequence_FindIndexByName(const char* name);
void Sequence_CollectIndices(std::vector<int32_t>& out);

// The object indices the sequence's instance tracks name, in order of first appearance,
// nested sequences included (a sequence already on the walk's path is not entered again).
std::vector<int32_t> Sequence_GetObjectIndices(CSequence* sequence);

// ---- the SEQN chunk ------------------------------------------------------------------------

bool Sequence_Load(uint8_t* payload, uint32_t length, uint8_t* base);
// Reads one sequence record at a file offset; false (chunk refused) when it runs past the
// bytes [limitStart, limitEnd) of the file.
bool Sequence_LoadFromChunk(CSequence* sequence, uint32_t recordOffset, uint32_t limitStart, uint32_t limitEnd);
