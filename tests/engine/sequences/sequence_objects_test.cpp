// The sequence object model: change stamps, keyframe stores, keys, key paths, the tables and
// their slots, tracks with their lists, tags and links, and the script faces of the classes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/gc.h"
#include "script/errors.h"
#include "script/memory.h"
#include "script/variable_access.h"
#include "script/variable_names.h"
#include "sequences/sequence_objects.h"
#include "support/script_runtime.h"

namespace {

// Objects here are deleted by their owners: the collector is off for the test.
class SequenceModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject(); // made while collecting: the roots stay remembered
        saved = g_GCOn;
        g_GCOn = false;
        SequenceManager::Shutdown();
    }
    void TearDown() override
    {
        SequenceManager::Shutdown();
        g_GCOn = saved;
    }
    bool saved = true;
};

class CountingObject : public CSequenceBaseClass {
public:
    int recomputes = 0;
    void Recompute() override { ++recomputes; }
};

TEST_F(SequenceModel, ChangeStampsTakeTheCounterAndRecomputeOncePerChange)
{
    const int32_t before = Sequence_GetChangeCounter();
    auto* o = new CountingObject();
    EXPECT_EQ(o->changeStamp, before);
    EXPECT_EQ(o->recomputeStamp, before);
    EXPECT_EQ(Sequence_GetChangeCounter(), before + 1);
    // Stale: the counter moved past the object's recompute stamp at its own construction.
    EXPECT_FALSE(o->ChangedSince(o->changeStamp));
    EXPECT_EQ(o->recomputes, 1);
    EXPECT_FALSE(o->ChangedSince(o->changeStamp)); // no change in between
    EXPECT_EQ(o->recomputes, 1);
    EXPECT_TRUE(o->ChangedSince(o->changeStamp - 1));
    const int32_t stamp = o->MarkChanged();
    EXPECT_EQ(stamp, before + 1);
    EXPECT_EQ(Sequence_GetChangeCounter(), before + 2);
    EXPECT_TRUE(o->ChangedSince(before));
    EXPECT_EQ(o->recomputes, 2);
    SequenceObject_Delete(o);
}

TEST_F(SequenceModel, StoresKeepFramesOrderedAndRefuseARepeatedFrame)
{
    CKeyFrameStore store(KEY_REAL);
    struct Step {
        float frame;
        bool added;
        int32_t capacity;
    };
    const Step steps[] = {
        {10, true, 1},      {0, true, 2}, {5, true, 4}, {5, false, 4}, // the first key for a frame stays
        {5.0001f, true, 4},                                            // frames compare exactly
        {7, true, 8},
    };
    for (const Step& s : steps) {
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        auto* key = new CRealTrackKey();
        key->channel = 0;
        map->Insert(0, key);
        const bool added = store.AddKeyframe(s.frame, 2, true, true, map);
        EXPECT_EQ(added, s.added) << s.frame;
        if (!added) KeyframeChannelMap_Discard(map);
        EXPECT_EQ(store.capacity, s.capacity) << s.frame;
    }
    const float order[] = {0, 5, 5.0001f, 7, 10};
    ASSERT_EQ(store.GetKeyCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(store.keys[i]->frame, order[i]);
        EXPECT_FALSE(store.keys[i]->disabled); // the disabled argument is not kept
        EXPECT_TRUE(store.keys[i]->stretch);
        EXPECT_EQ(store.keys[i]->GetFirstChannel()->channel, 0);
    }
    EXPECT_TRUE(store.ChangedSince(store.keys[0]->changeStamp));
}

TEST_F(SequenceModel, RealKeyframesFollowTheirPooledCurvesNotTheirKeys)
{
    CAnimCurve* curve = AnimCurvePool::Create();
    auto* channel = new CAnimCurveChannel();
    auto* point = new CCurvePoint();
    channel->points = static_cast<CCurvePoint**>(MM_ALLOC(sizeof(CCurvePoint*)));
    channel->points[0] = point;
    channel->pointCount = 1;
    curve->channels = static_cast<CAnimCurveChannel**>(MM_ALLOC(sizeof(CAnimCurveChannel*)));
    curve->channels[0] = channel;
    curve->channelCount = 1;

    CKeyFrameStore store(KEY_REAL);
    for (int32_t curveIndex : {curve->index, -1, 7}) {
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        auto* key = new CRealTrackKey();
        key->channel = 0;
        key->curveIndex = curveIndex;
        map->Insert(0, key);
        store.AddKeyframe(float(curveIndex), 1, false, false, map);
    }
    const int32_t settled = store.changeStamp;
    EXPECT_FALSE(store.ChangedSince(settled));

    // A changed key whose curve index names nothing raises nothing.
    store.keys[0]->GetFirstChannel()->MarkChanged();
    EXPECT_FALSE(store.ChangedSince(settled));

    const int32_t moved = point->MarkChanged();
    EXPECT_TRUE(store.ChangedSince(settled));
    EXPECT_EQ(store.changeStamp, moved);
    EXPECT_FALSE(store.ChangedSince(store.changeStamp));
}

TEST_F(SequenceModel, KeysStartWithTheirDefaults)
{
    auto* colour = static_cast<CColorTrackKey*>(TrackKey_Create(KEY_COLOUR));
    EXPECT_EQ(colour->colour, 0xFFFFFFFFu);
    EXPECT_EQ(colour->curveIndex, -1);
    EXPECT_EQ(colour->channel, -1);
    auto* text = static_cast<CTextTrackKey*>(TrackKey_Create(KEY_TEXT));
    EXPECT_EQ(text->fontIndex, -1);
    auto* frames = static_cast<CSpriteFramesTrackKey*>(TrackKey_Create(KEY_SPRITE_FRAMES));
    EXPECT_EQ(frames->imageIndex, 0);
    auto* moment = static_cast<CMomentEventKey*>(TrackKey_Create(KEY_MOMENT_EVENT));
    const RValue* event = DVObjectBase_FindMemberByName(moment, "event");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->real, -1);
    EXPECT_EQ(TrackKey_Create(12), nullptr);
    for (CSequenceBaseClass* o : std::initializer_list<CSequenceBaseClass*>{colour, text, frames, moment})
        SequenceObject_Delete(o);
}

TEST_F(SequenceModel, ScriptFacesShareOnePrototypePerClass)
{
    struct Face {
        CSequenceBaseClass* a;
        CSequenceBaseClass* b;
        const char* className;
        const char* prototypeName;
    };
    const Face faces[] = {
        {TrackKey_Create(KEY_INSTANCE), TrackKey_Create(KEY_INSTANCE), "SequenceInstanceKeyframeData",
         "SequenceInstanceKeyframeDataPrototype"},
        {TrackKey_Create(KEY_PARTICLE), TrackKey_Create(KEY_PARTICLE), "SequenceParticleKeyframeData",
         "SequenceParticleKeyframeDataPrototype"},
        {TrackKey_Create(KEY_MOMENT_EVENT), TrackKey_Create(KEY_MOMENT_EVENT), "SequenceKeyframeData",
         "SequenceKeyframeDataPrototype"},
        {Track_Create(TRACK_COLOUR), Track_Create(TRACK_COLOUR), "SequenceColourTrack", "SequenceColourPrototype"},
        {Track_Create(TRACK_REAL), Track_Create(TRACK_REAL), "SequenceRealTrack", "SequenceRealTrackPrototype"},
        {Track_Create(TRACK_GROUP), Track_Create(TRACK_TEXT), "SequenceTrack", "SequenceTrackPrototype"},
        {Track_Create(TRACK_CLIP_MASK), Track_Create(TRACK_CLIP_MASK), "SequenceClipMaskTrack",
         "SequenceClipMaskTrackPrototype"},
        {new Keyframe(KEY_BOOL), new Keyframe(KEY_TEXT), "SequenceKeyframe", "SequenceKeyframePrototype"},
    };
    for (const Face& f : faces) {
        EXPECT_STREQ(f.a->className, f.className);
        ASSERT_NE(f.a->prototype, nullptr) << f.className;
        EXPECT_EQ(f.a->prototype, f.b->prototype) << f.className;
        EXPECT_STREQ(f.a->prototype->className, f.prototypeName);
        EXPECT_EQ(f.a->prototype->kind, OBJECT_KIND_NATIVE_PROTOTYPE);
        SequenceObject_Delete(f.a);
        SequenceObject_Delete(f.b);
    }
    CKeyFrameStore store(KEY_BOOL);
    EXPECT_STREQ(store.className, "SequenceKeyframeStore");
    const RValue* own = DVObjectBase_FindMemberByName(&store, "keyframes");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->obj->kind, OBJECT_KIND_PROPERTY);
}

TEST_F(SequenceModel, MapsGrowAtTheSixthKeyOfEightBuckets)
{
    CHashMap<int32_t, CSequenceBaseTrack*> map(8);
    EXPECT_EQ(map.growThreshold, 4);
    EXPECT_EQ(map.fortyPercent, 3);
    for (int32_t k = 1; k <= 5; ++k) map.Insert(k * 37, nullptr);
    EXPECT_EQ(map.capacity, 8);
    map.Insert(6 * 37, nullptr);
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.growThreshold, 9);
    EXPECT_EQ(map.fortyPercent, 6);
    EXPECT_EQ(map.count, 6);
    int32_t held = 0;
    map.ForEach([&](int32_t, CSequenceBaseTrack*) { ++held; });
    EXPECT_EQ(held, 6);
    for (int32_t k = 1; k <= 6; ++k) EXPECT_TRUE(map.Contains(k * 37)) << k;
}

TEST_F(SequenceModel, KeyPathsHashWithShiftsOfThirtyOneAndAreConsumed)
{
    auto fresh = [](std::initializer_list<uint64_t> words) {
        KeyPath p;
        p.count = int32_t(words.size());
        p.entries = static_cast<uint64_t*>(MM_ALLOC(sizeof(uint64_t) * words.size()));
        int32_t i = 0;
        for (uint64_t w : words) p.entries[i++] = w;
        return p;
    };
    KeyPath one = fresh({0x80000001u});
    // i = 0, s = 7: (v << 24) | (v >> 7).
    EXPECT_EQ(KeyPath_Hash(one), (0x80000001u << 24) | (0x80000001u >> 7));
    EXPECT_EQ(one.count, 0);
    EXPECT_EQ(one.entries, nullptr);
    KeyPath two = fresh({1, 2});
    EXPECT_EQ(KeyPath_Hash(two), (1u << 24 | 1u >> 7) ^ (2u << 23 | 2u >> 8));

    struct Case {
        std::initializer_list<uint64_t> a, b;
        bool equal;
    };
    const Case cases[] = {
        {{1, 2}, {1, 2}, true},
        {{1, 2}, {1}, false},
        {{1, 0x100000002ull}, {1, 2}, false}, // compared as 64-bit words
        {{}, {}, true},
    };
    for (const Case& c : cases) {
        KeyPath a = fresh(c.a), b = fresh(c.b);
        EXPECT_EQ(KeyPath_Equals(a, b), c.equal);
        EXPECT_EQ(a.count + b.count, 0);
    }

    KeyPath empty = KeyPath_Take();
    EXPECT_EQ(empty.count, 0);
    int anchor = 0;
    Sequence_PushEvalStack(reinterpret_cast<DVObjectBase*>(&anchor));
    KeyPath taken = KeyPath_Take();
    Sequence_PopEvalStack();
    Sequence_PopEvalStack(); // on an empty stack: nothing
    ASSERT_EQ(taken.count, 1);
    EXPECT_EQ(taken.entries[0], uint64_t(reinterpret_cast<uintptr_t>(&anchor)));

    KeyPathMap<SequenceAudioEntry> map;
    for (uint64_t w = 1; w <= 12; ++w) {
        KeyPath p = fresh({w, w + 100});
        map.Insert(p, SequenceAudioEntry{int32_t(w), 1, 0});
        KeyPath_Free(p);
    }
    EXPECT_EQ(map.used, 12);
    EXPECT_EQ(map.bucketCount, 32);
    KeyPath five = fresh({5, 105});
    const int32_t at = map.Find(five);
    ASSERT_GE(at, 0);
    EXPECT_EQ(map.entries[at].value.soundId, 5);
    map.RemoveAt(at);
    EXPECT_LT(map.Find(five), 0);
    EXPECT_EQ(map.used, 11);
    for (uint64_t w = 1; w <= 12; ++w) {
        KeyPath p = fresh({w, w + 100});
        EXPECT_EQ(map.Find(p) >= 0, w != 5) << w;
        KeyPath_Free(p);
    }
    KeyPath_Free(five);
    KeyPath_Free(taken);
}

TEST_F(SequenceModel, TablesReuseTheFirstFreeSlot)
{
    CSequence* a = SequenceManager::CreateSequence();
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 1);
    CSequence* b = SequenceManager::CreateSequence();
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 2);
    CSequence* c = SequenceManager::CreateSequence();
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 4);
    EXPECT_EQ(c->index, 2);
    SequenceManager::DestroySequence(b);
    EXPECT_EQ(g_SequenceManager.sequenceCount, 2);
    CSequence* d = SequenceManager::CreateSequence();
    EXPECT_EQ(d->index, 1);
    EXPECT_EQ(Sequence_Data(1), d);
    EXPECT_EQ(g_SequenceManager.sequenceCount, 3);

    // A sequence no slot holds leaves the count alone.
    auto* loose = new CSequence();
    SequenceManager::DestroySequence(loose);
    EXPECT_EQ(g_SequenceManager.sequenceCount, 3);

    a->name = MemoryManager::StrDup("seq_Intro");
    EXPECT_EQ(SequenceManager::FindSequenceByName("seq_Intro"), a);
    EXPECT_EQ(SequenceManager::FindSequenceByName("seq_intro"), nullptr);
    EXPECT_EQ(Sequence_FindIndexByName("seq_Intro"), 0);
    std::vector<int32_t> ids;
    Sequence_CollectIndices(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Sequence_Data(3), nullptr);
    EXPECT_EQ(Sequence_Data(-1), nullptr);

    CSequenceInstance* i0 = SequenceManager::CreateInstance();
    CSequenceInstance* i1 = SequenceManager::CreateInstance();
    EXPECT_EQ(i0->headDirection, 1);
    EXPECT_EQ(i1->index, 1);
    SequenceManager::DestroyInstance(i0);
    EXPECT_EQ(SequenceManager::CreateInstance()->index, 0);

    // Every sequence carries its eight event members at -1.
    const RValue* step = DVObjectBase_FindMemberByName(a, "event_broadcast_message");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->real, -1);
    EXPECT_EQ(a->playbackSpeed, 30);
    EXPECT_EQ(a->eventFunctions.capacity, 8);
}

TEST_F(SequenceModel, TrackListsOrderByAppendAndMoveBetweenSequences)
{
    CSequence* s = SequenceManager::CreateSequence();
    CSequence* other = SequenceManager::CreateSequence();
    const int32_t firstId = Track_NextId();
    CSequenceBaseTrack* a = Track_Create(TRACK_GRAPHIC);
    CSequenceBaseTrack* b = Track_Create(TRACK_REAL);
    CSequenceBaseTrack* c = Track_Create(TRACK_GROUP);
    EXPECT_EQ(a->id, firstId);
    EXPECT_EQ(b->id, firstId + 1);
    EXPECT_EQ(TrackIdMap_Find(b->id), b);
    s->AddTrack(a, false);
    s->AddTrack(b, false);
    s->AddTrack(c, true);
    std::vector<CSequenceBaseTrack*> order;
    for (CSequenceBaseTrack* t = s->firstTrack; t != nullptr; t = t->next) order.push_back(t);
    EXPECT_EQ(order, (std::vector<CSequenceBaseTrack*>{b, a, c}));
    EXPECT_EQ(s->lastTrack, c);

    other->AddTrack(a, false);
    EXPECT_EQ(a->parent, other);
    EXPECT_EQ(s->firstTrack, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->previous, b);

    c->AddSubTrack(b, true);
    EXPECT_EQ(s->firstTrack, c);
    EXPECT_EQ(c->firstSub, b);
    c->RemoveSubTrack(b);
    EXPECT_EQ(c->firstSub, nullptr);
    EXPECT_EQ(b->parent, nullptr);
    SequenceObject_Delete(b);
    EXPECT_EQ(TrackIdMap_Find(firstId + 1), nullptr);

    struct Named {
        const char* name;
        int32_t subType;
    };
    for (const Named& n : {Named{"Position", 14}, Named{"IMAGE_ANGLE", 8}, Named{"audioeffect_reverb1", 44},
                           Named{"wobble", 0}, Named{nullptr, 0}}) {
        MM_FREE(a->name);
        a->name = n.name != nullptr ? MemoryManager::StrDup(n.name) : nullptr;
        a->SetSubTypeFromName();
        EXPECT_EQ(a->subType, n.subType) << (n.name ? n.name : "null");
    }
    for (int32_t type : {0, 12, 15, 16, 20}) EXPECT_EQ(Track_Create(type), nullptr) << type;
}

TEST_F(SequenceModel, LinksResolveThroughTheIdMapAndStopAtALoop)
{
    CSequenceBaseTrack* first = Track_Create(TRACK_REAL);
    CSequenceBaseTrack* second = Track_Create(TRACK_REAL);
    CSequenceBaseTrack* third = Track_Create(TRACK_REAL);
    const int32_t later = Track_NextId();
    first->SetTag(new TagLink(second->id));
    second->SetTag(new TagLink(third->id));
    EXPECT_EQ(first->GetRootStore(), third->store);
    third->store->AddKeyframe(0, 1, false, false, nullptr);
    EXPECT_EQ(first->GetKeyCount(), 1);
    EXPECT_EQ(first->store->GetKeyCount(), 0);

    // An id nobody holds yet resolves once a track takes it.
    third->SetTag(new TagLink(later));
    EXPECT_EQ(third->GetLinkedTrack(), nullptr);
    CSequenceBaseTrack* fourth = Track_Create(TRACK_REAL);
    EXPECT_EQ(third->GetLinkedTrack(), fourth);
    EXPECT_EQ(first->GetRootStore(), fourth->store);

    // A loop ends at the track met twice.
    fourth->SetTag(new TagLink(first->id));
    EXPECT_NE(first->LastInLinkChain(), nullptr);
    EXPECT_EQ(first->LastInLinkChain(), fourth);

    first->SetTag(new TagDisable());
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_TRUE(first->IsVisible());
    first->RemoveTag(2);
    EXPECT_TRUE(first->IsEnabled());
    first->SetTag(new TagInvisible());
    first->SetTag(new TagInvisible());
    EXPECT_FALSE(first->IsVisible());
    EXPECT_EQ(first->tags->count, 2);
    for (CSequenceBaseTrack* t : {first, second, third, fourth}) SequenceObject_Delete(t);
}

TEST_F(SequenceModel, SpriteFramesGiveFractionalImageIndices)
{
    auto frames = [](std::initializer_list<std::tuple<float, float, bool, int32_t>> keys) {
        CSequenceBaseTrack* t = Track_Create(TRACK_SPRITE_FRAMES);
        for (const auto& [frame, length, stretch, image] : keys) {
            KeyframeChannelMap* map = KeyframeChannelMap_New();
            auto* key = new CSpriteFramesTrackKey();
            key->channel = 0;
            key->imageIndex = image;
            map->Insert(0, key);
            t->store->AddKeyframe(frame, length, stretch, false, map);
        }
        return t;
    };
    CSequenceBaseTrack* plain = frames({{0, 4, false, 0}, {4, 4, false, 4}});
    CSequenceBaseTrack* stretched = frames({{0, 0, true, 0}, {10, 0, true, 3}});
    CSequenceBaseTrack* empty = Track_Create(TRACK_SPRITE_FRAMES);
    struct Case {
        CSequenceBaseTrack* track;
        float x, index;
    };
    const Case cases[] = {
        {plain, 2, 2},      {plain, 6, 4.5f},     {plain, 8, -1},
        {plain, -1, -1},    {stretched, 9, 2.7f}, // the first key, on the way to the next one's image
        {stretched, 10, 3}, {stretched, 15, 8},   // the last lasts for ever, one image a frame
        {empty, 0, -1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.track->GetImageIndexAtFrame(c.x), c.index, 1e-5) << c.x;
    for (CSequenceBaseTrack* t : {plain, stretched, empty}) SequenceObject_Delete(t);
}

TEST_F(SequenceModel, ObjectIndicesWalkNestedSequencesOnceAlongAPath)
{
    auto instanceTrack = [](std::initializer_list<int32_t> objects) {
        CSequenceBaseTrack* t = Track_Create(TRACK_INSTANCE);
        float frame = 0;
        for (int32_t object : objects) {
            KeyframeChannelMap* map = KeyframeChannelMap_New();
            auto* key = new CInstanceTrackKey();
            key->channel = 0;
            key->objectIndex = object;
            map->Insert(0, key);
            t->store->AddKeyframe(frame++, 1, false, false, map);
        }
        return t;
    };
    auto sequenceTrack = [](int32_t sequence) {
        CSequenceBaseTrack* t = Track_Create(TRACK_SEQUENCE);
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        auto* key = new CSequenceTrackKey();
        key->channel = 0;
        key->sequence = sequence;
        map->Insert(0, key);
        t->store->AddKeyframe(0, 1, false, false, map);
        return t;
    };
    CSequence* outer = SequenceManager::CreateSequence();
    CSequence* inner = SequenceManager::CreateSequence();
    outer->AddTrack(instanceTrack({3, -1, 7}), true);
    outer->AddTrack(sequenceTrack(inner->index), true);
    // The inner sequence holds itself and the outer one: each is walked once per path.
    inner->AddTrack(instanceTrack({7, 9}), true);
    inner->AddTrack(sequenceTrack(inner->index), true);
    inner->AddTrack(sequenceTrack(outer->index), true);
    EXPECT_EQ(Sequence_GetObjectIndices(outer), (std::vector<int32_t>{3, 7, 9}));
    EXPECT_EQ(Sequence_GetObjectIndices(inner), (std::vector<int32_t>{7, 9, 3}));
}

} // namespace

namespace {

// s.<name> or s.<name>[index] as script reads it; the error text when it raises one.
std::string SequenceFaceRead(DVObjectBase* object, const char* name, int32_t index, RValue* out)
{
    RValue s;
    RValue_InitObject(&s, object);
    RValue_InitUndefined(out);
    try {
        Variable_GetFromValue(&s, Variable_FindSlotByName(object, name), index, out, false, false);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

std::string SequenceFaceWrite(DVObjectBase* object, const char* name, double value)
{
    RValue s, v;
    RValue_InitObject(&s, object);
    RValue_InitReal(&v, value);
    try {
        Variable_SetOnValue(&s, Variable_FindSlotByName(object, name), ARRAY_INDEX_NONE, &v);
    } catch (const DVKRSException& e) {
        return e.Message();
    }
    return "";
}

TEST_F(SequenceModel, MembersReachTheirAccessorsThroughTheRuntime)
{
    CSequenceBaseTrack* track = Track_Create(TRACK_BOOL);
    for (float frame : {4.0f, 2.0f}) {
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        auto* key = new CBoolTrackKey();
        key->channel = 3;
        map->Insert(3, key);
        track->store->AddKeyframe(frame, 1, false, false, map);
    }
    RValue out;
    // The store's own member: the keyframes in store order, or one by index.
    EXPECT_EQ(SequenceFaceRead(track->store, "keyframes", ARRAY_INDEX_NONE, &out), "");
    ASSERT_EQ(out.Kind(), VALUE_ARRAY);
    ASSERT_EQ(out.arr->length, 2);
    EXPECT_EQ(out.arr->elements[0].obj, track->store->keys[0]);
    RValue_Free(&out);
    EXPECT_EQ(SequenceFaceRead(track->store, "keyframes", 5, &out),
              "trying to access index 5 from an array with 2 elements");

    // Prototype members: read with the object as self; an index on a scalar is refused.
    Keyframe* first = track->store->keys[0];
    EXPECT_EQ(SequenceFaceRead(first, "frame", ARRAY_INDEX_NONE, &out), "");
    EXPECT_EQ(out.real, 2);
    EXPECT_EQ(SequenceFaceRead(first->GetFirstChannel(), "channel", ARRAY_INDEX_NONE, &out), "");
    EXPECT_EQ(out.real, 3);
    EXPECT_EQ(SequenceFaceRead(track, "type", 0, &out), "trying to index a property which is not an array");
    EXPECT_EQ(SequenceFaceWrite(first->GetFirstChannel(), "channel", 6), "");
    EXPECT_EQ(first->GetFirstChannel()->channel, 6);
    EXPECT_NE(SequenceFaceWrite(track, "type", 4), "");
    EXPECT_EQ(track->type, TRACK_BOOL);
    SequenceObject_Delete(track);
}

} // namespace

namespace {

CAnimCurveChannel* SequenceChannelOf(int32_t type, int32_t iterations,
                                     std::initializer_list<std::pair<float, float>> pts)
{
    auto* c = new CAnimCurveChannel();
    c->type = type;
    c->iterations = iterations;
    c->pointCount = int32_t(pts.size());
    c->points = static_cast<CCurvePoint**>(MM_ALLOC(sizeof(CCurvePoint*) * pts.size()));
    int32_t i = 0;
    for (const auto& [x, v] : pts) {
        c->points[i] = new CCurvePoint();
        c->points[i]->posx = x;
        c->points[i++]->value = v;
    }
    return c;
}

TEST_F(SequenceModel, ChannelsRebuildTheirSamplesByType)
{
    struct Case {
        int32_t type, iterations;
        std::initializer_list<std::pair<float, float>> points;
        int32_t samples;
    };
    const Case cases[] = {
        {0, 16, {{0, 0}, {0.5f, 3}, {1, 10}}, 3}, // one sample a point
        {2, 16, {{0, 0}, {1, 10}}, 33},           // (P - 1) * 2 * iterations + 1
        {2, 0, {{0, 0}, {1, 10}}, 1},             // only the last point
        {1, 16, {{0, 5}, {0.4f, 9}, {1, 2}}, 33}, // (P - 1) * iterations + 1
        {1, 16, {{0, 0}}, 0},                     // too few points: nothing
        {7, 16, {{0.25f, 1}, {0.75f, 2}}, 2},     // other types sample as linear
    };
    for (const Case& c : cases) {
        CAnimCurveChannel* ch = SequenceChannelOf(c.type, c.iterations, c.points);
        ch->Rebuild();
        EXPECT_EQ(ch->sampleCount, c.samples) << c.type << "/" << c.iterations;
        for (int32_t i = 1; i < ch->sampleCount; ++i) EXPECT_GE(ch->samples[i]->x, ch->samples[i - 1]->x);
        if (c.type == 2 && ch->sampleCount == 33) {
            // Zero handles: the samples lie on the straight line between the points.
            for (int32_t i = 0; i < ch->sampleCount; ++i) EXPECT_NEAR(ch->samples[i]->y, 10 * ch->samples[i]->x, 1e-4);
        }
        if (ch->sampleCount > 0) {
            EXPECT_EQ(ch->samples[ch->sampleCount - 1]->x, ch->points[ch->pointCount - 1]->posx);
            EXPECT_EQ(ch->samples[ch->sampleCount - 1]->y, ch->points[ch->pointCount - 1]->value);
        }
        SequenceObject_Delete(ch);
    }
}

} // namespace
