// With the collector on it owns every sequence object: a sequence held by its table survives
// full collections with everything below it, and once the table lets it go all of it is freed.
#include <gtest/gtest.h>

#include "script/gc.h"
#include "script/memory.h"
#include "script/method.h"
#include "sequences/sequence_objects.h"
#include "support/script_runtime.h"

namespace {

void SeqCollectorAddKeys(CKeyFrameStore* store, int32_t keyType, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        KeyframeChannelMap* map = KeyframeChannelMap_New();
        CTrackKeyBase* key = TrackKey_Create(keyType);
        key->channel = 0;
        map->Insert(0, key);
        store->AddKeyframe(float(i), 1, false, false, map);
    }
}

// A sequence with events, a group holding a real track whose key embeds a curve and which
// owns a pooled curve.
CSequence* SeqCollectorBuild()
{
    CSequence* s = SequenceManager::CreateSequence();
    SeqCollectorAddKeys(s->messageEvents, KEY_MESSAGE_EVENT, 2);
    SeqCollectorAddKeys(s->moments, KEY_MOMENT_EVENT, 1);
    CSequenceBaseTrack* group = Track_Create(TRACK_GROUP);
    CSequenceBaseTrack* real = Track_Create(TRACK_REAL);
    SeqCollectorAddKeys(real->store, KEY_REAL, 3);
    auto* key = static_cast<CRealTrackKey*>(real->store->keys[0]->GetFirstChannel());
    key->embeddedCurve = new CAnimCurve();
    key->hasEmbeddedCurve = 1;
    GC_WriteBarrier(key, key->embeddedCurve);
    auto* owned = new CAnimCurve();
    AnimCurvePool::Place(owned);
    real->AddOwnedCurve(owned);
    group->AddSubTrack(real, true);
    s->AddTrack(group, true);
    return s;
}

void SeqCollectorFull()
{
    GC_RequestCollection();
    GC_Step(-1);
    GC_CollectAll();
}

TEST(SequenceCollector, ARootedSequenceSurvivesAndIsFreedWithItsTreeOnceLetGo)
{
    ScriptTest_StartGlobalObject();
    ASSERT_TRUE(g_GCOn);
    GC_SetThreadMode(false);
    GC_SetTargetFrameTime(1000000000);
    SequenceManager::Shutdown();
    // The first objects of each class make the shared prototypes, which live on.
    SequenceManager::DestroySequence(SeqCollectorBuild());
    SequenceManager::Shutdown();
    SeqCollectorFull();
    const int before = g_GCObjectTable.Count();

    CSequence* s = SeqCollectorBuild();
    const int built = g_GCObjectTable.Count();
    // sequence, 3 stores with their "keyframes" accessors, 3 event keyframes and their keys,
    // 2 tracks, 3 keyframes and keys, 2 curves
    EXPECT_EQ(built - before, 1 + 3 * 2 + 6 + 2 + 6 + 2);
    SeqCollectorFull();
    EXPECT_EQ(g_GCObjectTable.Count(), built);
    ASSERT_EQ(Sequence_Data(s->index), s);
    EXPECT_EQ(s->messageEvents->count, 2);
    CSequenceBaseTrack* real = s->firstTrack->firstSub;
    EXPECT_EQ(real->store->count, 3);
    EXPECT_NE(static_cast<CRealTrackKey*>(real->store->keys[0]->GetFirstChannel())->embeddedCurve, nullptr);
    const int32_t realId = real->id;
    EXPECT_EQ(TrackIdMap_Find(realId), real);
    EXPECT_EQ(g_AnimCurvePool.count, 1);

    SequenceManager::DestroySequence(s);
    SeqCollectorFull();
    EXPECT_EQ(g_GCObjectTable.Count(), before);
    EXPECT_EQ(TrackIdMap_Find(realId), nullptr); // the track's free step left the id map
    EXPECT_EQ(g_AnimCurvePool.count, 0);         // and took its owned curve out of the pool
    SequenceManager::Shutdown();
}

} // namespace
