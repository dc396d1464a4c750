// The SEQN chunk: sequences, their message and moment events, their track trees with tags,
// owned and embedded curves and keyframe lists.
//
// Every count, string, record and keyframe list is checked against the chunk before it is
// read: a record that runs past the chunk, or a track type name the engine does not know,
// refuses the chunk with a message naming the sequence. Nothing read so far is lost: what was
// built stays attached to its sequence and goes with it.
#include <cstring>

#include "script/chunk_reader.h"
#include "script/function_registry.h"
#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "sequences/sequence_objects.h"

namespace {

// Sub-tracks nest by recursion; a deeper tree is refused before the stack runs out.
constexpr int32_t kMaxTrackDepth = 64;

class SequenceRecordReader {
public:
    SequenceRecordReader(uint32_t at, uint32_t lo, uint32_t hi, int32_t index)
        : m_base(GameData_Base()), m_pos(at), m_lo(lo), m_hi(hi), m_index(index)
    {}

    bool Ok() const { return m_ok; }
    void SetName(const char* name) { m_name = name; }

    // n bytes must remain inside the chunk at the cursor.
    bool Need(uint64_t n)
    {
        if (!m_ok) return false;
        if (m_pos < m_lo || m_pos > m_hi || n > uint64_t(m_hi - m_pos)) {
            Fail("record at offset %u runs past the chunk", m_pos);
            return false;
        }
        return true;
    }
    // A count of items of at least `width` bytes each must fit in what remains.
    bool CountFits(int32_t count, uint32_t width) { return count <= 0 || Need(uint64_t(count) * width); }

    uint32_t U32()
    {
        if (!Need(4)) return 0;
        const uint32_t v = LoadU32(m_base + m_pos);
        m_pos += 4;
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32()
    {
        const uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A copy of the text at a string reference; null for 0.
    char* Text()
    {
        const uint32_t offset = U32();
        if (!m_ok || offset == 0) return nullptr;
        const char* text = GameData_String(offset);
        if (text == nullptr) {
            m_ok = false;
            return nullptr;
        }
        return MemoryManager::StrDup(text);
    }
    const char* Peek()
    {
        const uint32_t offset = U32();
        if (!m_ok || offset == 0) return nullptr;
        const char* text = GameData_String(offset);
        if (text == nullptr) m_ok = false;
        return text;
    }
    void AlignFromFileStart() { m_pos = (m_pos + 3u) & ~3u; }

    template <typename... A> void Fail(const char* format, A... args)
    {
        if (!m_ok) return;
        m_ok = false;
        char detail[256];
        std::snprintf(detail, sizeof detail, format, args...);
        GameData_RefuseChunk("sequence %d (%s): %s", m_index, m_name != nullptr ? m_name : "unnamed", detail);
    }

private:
    const uint8_t* m_base;
    uint32_t m_pos, m_lo, m_hi;
    int32_t m_index;
    const char* m_name = nullptr;
    bool m_ok = true;
};

struct KeyframeHead {
    float frame, length;
    bool stretch, disabled;
    int32_t channels;
};

bool ReadKeyframeHead(SequenceRecordReader& in, KeyframeHead& h)
{
    if (!in.Need(20)) return false;
    h.frame = in.F32();
    h.length = in.F32();
    h.stretch = in.I32() != 0;
    h.disabled = in.I32() != 0;
    h.channels = in.I32();
    return in.Ok();
}

// Event keyframes just short of the sequence's end belong to the end.
float SnapEventFrame(float frame, float sequenceLength)
{
    return sequenceLength > frame && double(frame) > double(sequenceLength) - 0.0002 ? sequenceLength : frame;
}

void EnterKey(KeyframeChannelMap* map, CTrackKeyBase* key)
{
    // A later key for the same channel takes the earlier one's place.
    if (CTrackKeyBase* old = map->Find(key->channel))
        if (!g_GCOn) SequenceObject_Delete(old);
    map->Insert(key->channel, key);
}

// Gives the keyframe to the store; a refused one's map and keys go.
void AddToStore(CKeyFrameStore* store, const KeyframeHead& h, float frame, float length, KeyframeChannelMap* map)
{
    if (!store->AddKeyframe(frame, length, h.stretch, h.disabled, map)) KeyframeChannelMap_Discard(map);
}

CAnimCurve* ReadEmbeddedCurve(SequenceRecordReader& in, bool place)
{
    if (!in.Need(8)) return nullptr;
    in.U32();
    const int32_t channelCount = in.I32();
    if (!in.CountFits(channelCount, 16)) return nullptr;
    auto* curve = new CAnimCurve();
    if (place) AnimCurvePool::Place(curve);
    if (channelCount > 0) {
        curve->channels = static_cast<CAnimCurveChannel**>(MM_ALLOC(sizeof(CAnimCurveChannel*) * size_t(channelCount)));
        curve->channelCount = channelCount;
    }
    curve->MarkChanged();
    for (int32_t c = 0; c < channelCount && in.Ok(); ++c) {
        auto* channel = new CAnimCurveChannel();
        curve->channels[c] = channel;
        channel->name = in.Text();
        channel->type = in.I32();
        channel->iterations = in.I32();
        const int32_t points = in.I32();
        if (!in.CountFits(points, 24)) break;
        if (points > 0) {
            channel->points = static_cast<CCurvePoint**>(MM_ALLOC(sizeof(CCurvePoint*) * size_t(points)));
            channel->pointCount = points;
        }
        channel->MarkChanged();
        for (int32_t p = 0; p < points; ++p) {
            auto* point = new CCurvePoint();
            point->posx = in.F32();
            point->value = in.F32();
            point->inX = in.F32();
            point->inY = in.F32();
            point->outX = in.F32();
            point->outY = in.F32();
            point->MarkChanged();
            channel->points[p] = point;
            GC_WriteBarrier(channel, point);
        }
        GC_WriteBarrier(curve, channel);
    }
    return curve;
}

// The channel entry of one key; false when the record runs out.
bool ReadChannelEntry(SequenceRecordReader& in, int32_t keyType, KeyframeChannelMap* map)
{
    CTrackKeyBase* key = TrackKey_Create(keyType);
    key->channel = in.I32();
    switch (keyType) {
    case KEY_GRAPHIC: static_cast<CGraphicTrackKey*>(key)->spriteIndex = in.I32(); break;
    case KEY_SEQUENCE: static_cast<CSequenceTrackKey*>(key)->sequence = in.I32(); break;
    case KEY_SPRITE_FRAMES: static_cast<CSpriteFramesTrackKey*>(key)->imageIndex = in.I32(); break;
    case KEY_INSTANCE: static_cast<CInstanceTrackKey*>(key)->objectIndex = in.I32(); break;
    case KEY_PARTICLE: static_cast<CParticleTrackKey*>(key)->particleSystemIndex = in.I32(); break;
    case KEY_BOOL: static_cast<CBoolTrackKey*>(key)->value = (in.U32() & 0xFFu) != 0; break;
    case KEY_STRING: static_cast<CStringTrackKey*>(key)->value = in.Text(); break;
    case KEY_AUDIO: {
        auto* k = static_cast<CAudioTrackKey*>(key);
        k->soundIndex = in.I32();
        k->emitterIndex = in.I32();
        k->playbackMode = in.I32();
        break;
    }
    case KEY_REAL:
    case KEY_COLOUR:
    case KEY_AUDIO_EFFECT: {
        auto* k = static_cast<CParameterTrackKey*>(key);
        if (keyType == KEY_COLOUR)
            static_cast<CColorTrackKey*>(key)->colour = in.U32();
        else if (keyType == KEY_REAL)
            static_cast<CRealTrackKey*>(key)->value = in.F32();
        else
            static_cast<CAudioEffectTrackKey*>(key)->value = in.F32();
        k->hasEmbeddedCurve = in.I32();
        k->curveIndex = in.I32();
        if (in.Ok() && k->hasEmbeddedCurve != 0) {
            k->embeddedCurve = ReadEmbeddedCurve(in, false);
            if (k->embeddedCurve != nullptr) GC_WriteBarrier(k, k->embeddedCurve);
        }
        break;
    }
    case KEY_TEXT: {
        auto* k = static_cast<CTextTrackKey*>(key);
        k->text = in.Text();
        k->wrap = in.I32() == 1;
        k->alignment = in.I32();
        k->fontIndex = in.I32();
        k->wrapMode = in.I32();
        k->origin = in.I32();
        break;
    }
    default: break;
    }
    EnterKey(map, key);
    return in.Ok();
}

int32_t KeyTypeOfTrack(int32_t trackType)
{
    switch (trackType) {
    case TRACK_CLIP_MASK:
    case TRACK_CLIP_MASK_MASK:
    case TRACK_CLIP_MASK_SUBJECT:
    case TRACK_GROUP: return 0;
    default: return trackType;
    }
}

void ReadKeyframeList(SequenceRecordReader& in, CSequenceBaseTrack* track)
{
    in.AlignFromFileStart();
    CKeyFrameStore* target = track->GetKeyframeStore();
    if (CSequenceBaseTrack* linked = track->GetLinkedTrack()) {
        // A link to a track of another key class would mix key classes in one store.
        CKeyFrameStore* root = linked->LastInLinkChain()->GetKeyframeStore();
        if (root != nullptr && target != nullptr && root->keyType == target->keyType) target = root;
    }
    if (target == nullptr) return;
    const int32_t keyType = target->keyType;
    if (keyType == KEY_REAL || keyType == KEY_COLOUR || keyType == KEY_AUDIO_EFFECT)
        static_cast<CSequenceParameterTrack*>(track)->interpolation = in.I32();
    const int32_t count = in.I32();
    if (!in.CountFits(count, 20)) return;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        KeyframeHead h{};
        if (!ReadKeyframeHead(in, h) || !in.CountFits(h.channels, 8)) return;
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        for (int32_t c = 0; c < h.channels; ++c)
            if (!ReadChannelEntry(in, keyType, map)) break;
        if (!in.Ok()) {
            KeyframeChannelMap_Discard(map);
            return;
        }
        std::vector<int32_t> curves;
        if (keyType == KEY_REAL)
            map->ForEach([&](int32_t, CTrackKeyBase* key) {
                curves.push_back(static_cast<CParameterTrackKey*>(key)->curveIndex);
            });
        if (!target->AddKeyframe(h.frame, h.length, h.stretch, h.disabled, map)) {
            KeyframeChannelMap_Discard(map);
            continue;
        }
        for (int32_t index : curves)
            if (CAnimCurve* curve = AnimCurvePool::Get(index)) GC_WriteBarrier(target, curve);
    }
}

CSequenceBaseTrack* ReadTrack(SequenceRecordReader& in, int32_t depth)
{
    if (depth > kMaxTrackDepth) {
        in.Fail("tracks nested more than %d deep", kMaxTrackDepth);
        return nullptr;
    }
    if (!in.Need(32)) return nullptr;
    const char* typeName = in.Peek();
    if (!in.Ok()) return nullptr;
    const size_t typeLength = typeName != nullptr ? std::strlen(typeName) : 0;
    const int32_t type = typeLength > 2 ? Track_TypeFromName(typeName + 2) : 0;
    CSequenceBaseTrack* track = Track_Create(type);
    if (track == nullptr) {
        in.Fail("unknown track type \"%s\"", typeName != nullptr ? typeName : "");
        return nullptr;
    }
    track->name = in.Text();
    track->subType = in.I32();
    track->traits = in.I32();
    track->creationOnly = in.I32() != 0;
    const int32_t tagCount = in.I32();
    const int32_t resourceCount = in.I32();
    const int32_t subCount = in.I32();
    if (!in.CountFits(tagCount, 4)) return track;
    for (int32_t i = 0; i < tagCount && in.Ok(); ++i) {
        const uint32_t kind = in.U32();
        if (kind == 0) {
            const int32_t linkedId = in.I32();
            if (in.Ok()) track->SetTag(new TagLink(linkedId));
        } else if (kind == 1) {
            track->SetTag(new TagInvisible());
        } else if (kind == 2) {
            track->SetTag(new TagDisable());
        }
    }
    if (!in.CountFits(resourceCount, 4)) return track;
    for (int32_t i = 0; i < resourceCount && in.Ok(); ++i) {
        const char* resource = in.Peek();
        if (resource == nullptr || std::strcmp(resource, "KVAnimCurve") != 0) continue;
        if (CAnimCurve* curve = ReadEmbeddedCurve(in, true)) track->AddOwnedCurve(curve);
    }
    if (!in.CountFits(subCount, 32)) return track;
    for (int32_t i = 0; i < subCount && in.Ok(); ++i)
        if (CSequenceBaseTrack* sub = ReadTrack(in, depth + 1)) track->AddSubTrack(sub, false);
    if (in.Ok() && KeyTypeOfTrack(type) != 0) ReadKeyframeList(in, track);
    return track;
}

void ReadMessageKeyframes(SequenceRecordReader& in, CSequence* s)
{
    const int32_t count = in.I32();
    if (!in.CountFits(count, 20)) return;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        KeyframeHead h{};
        if (!ReadKeyframeHead(in, h) || !in.CountFits(h.channels, 8)) return;
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        for (int32_t c = 0; c < h.channels && in.Ok(); ++c) {
            auto* key = new CMessageEventKey();
            key->channel = in.I32();
            const int32_t n = in.I32();
            EnterKey(map, key);
            if (!in.CountFits(n, 4)) break;
            if (n > 0) {
                key->events = static_cast<char**>(MM_ALLOC(sizeof(char*) * size_t(n)));
                key->eventCount = n;
            }
            for (int32_t m = 0; m < n; ++m) key->events[m] = in.Text();
        }
        if (!in.Ok()) {
            KeyframeChannelMap_Discard(map);
            return;
        }
        AddToStore(s->messageEvents, h, SnapEventFrame(h.frame, s->length), 0, map);
    }
}

void ReadMomentKeyframes(SequenceRecordReader& in, CSequence* s)
{
    const int32_t count = in.I32();
    if (!in.CountFits(count, 20)) return;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        KeyframeHead h{};
        if (!ReadKeyframeHead(in, h) || !in.CountFits(h.channels, 8)) return;
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        for (int32_t c = 0; c < h.channels && in.Ok(); ++c) {
            auto* key = new CMomentEventKey();
            key->channel = in.I32();
            // A moment names at most one function: 8 bytes without it, 12 with it.
            if (in.I32() > 0) key->functionName = in.Text();
            EnterKey(map, key);
        }
        if (!in.Ok()) {
            KeyframeChannelMap_Discard(map);
            return;
        }
        AddToStore(s->moments, h, SnapEventFrame(h.frame, s->length), 0, map);
    }
}

void ReadEventFunctions(SequenceRecordReader& in, CSequence* s)
{
    const int32_t count = in.I32();
    if (!in.CountFits(count, 8)) return;
    for (int32_t i = 0; i < count && in.Ok(); ++i) {
        const int32_t event = in.I32();
        const char* function = in.Peek();
        if (function == nullptr || function[0] == 0) continue;
        ++s->functionCount;
        int32_t id = -1;
        if (event != -1 && Function_Find(function, &id)) s->eventFunctions.Insert(event, id);
    }
}

} // namespace

bool Sequence_LoadFromChunk(CSequence* s, uint32_t recordOffset, uint32_t limitStart, uint32_t limitEnd)
{
    if (s == nullptr || recordOffset == 0 || GameData_Base() == nullptr) return true;
    SequenceRecordReader in(recordOffset, limitStart, limitEnd, s->index);
    if (!in.Need(0x2C)) return false;
    s->name = in.Text();
    in.SetName(s->name);
    s->loopmode = in.I32();
    s->playbackSpeed = in.F32();
    s->playbackSpeedType = in.I32();
    s->length = in.F32();
    s->xorigin = float(in.I32());
    s->yorigin = float(in.I32());
    s->volume = in.F32();
    s->width = in.F32();
    s->height = in.F32();
    ReadMessageKeyframes(in, s);
    if (in.Ok()) {
        const int32_t tracks = in.I32();
        if (in.CountFits(tracks, 32))
            for (int32_t i = 0; i < tracks && in.Ok(); ++i)
                if (CSequenceBaseTrack* t = ReadTrack(in, 0)) s->AddTrack(t, false);
    }
    if (in.Ok()) ReadEventFunctions(in, s);
    if (in.Ok()) ReadMomentKeyframes(in, s);
    return in.Ok();
}

bool Sequence_Load(uint8_t* payload, uint32_t length, uint8_t* base)
{
    ChunkCursor head(payload, length);
    head.U32();
    const int32_t n = head.I32();
    if (!head.Ok() || (n > 0 && !head.Has(uint64_t(n), 4))) return true;
    const uint32_t lo = uint32_t(payload - base), hi = lo + length;
    SequenceManager::ResetSequences(n);
    SequenceManagerData& m = g_SequenceManager;
    m.sequenceCount = 0;
    for (int32_t i = 0; i < n && !GameData_Refused(); ++i) {
        const uint32_t record = head.U32();
        if (record == 0) continue;
        auto* s = new CSequence();
        s->index = i;
        m.sequences[i] = s;
        ++m.sequenceCount;
        s->fromDataFile = true;
        if (g_GCOn) GC_AddToRootContainer(s);
        if (!Sequence_LoadFromChunk(s, record, lo, hi)) break;
    }
    return true;
}

namespace {
const ChunkReaderRegistrar g_sequenceChunk(ChunkTag("SEQN"), ChunkPass::Second, Sequence_Load);
}
