// Sequences read from SEQN chunks that the tools' writer made: event keyframes, track trees
// with tags, owned and embedded curves and keyframe lists, links, and refused records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata_writer.h"
#include "gamedata_writer_sequences.h"
#include "host/command_line.h"
#include "host/game_header.h"
#include "host/gamedata.h"
#include "script/chunk_reader.h"
#include "script/game_data.h"
#include "script/gc.h"
#include "script/memory.h"
#include "sequences/sequence_objects.h"
#include "support/script_runtime.h"

namespace {

std::string g_seqLog;
void SeqChunkRecord(LoaderConsole, const char* text) { g_seqLog += text; }
void SeqChunkNoBuiltins() {}

class SequenceChunk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScriptTest_StartGlobalObject(); // made while collecting: the roots stay remembered
        saved = g_GCOn;
        g_GCOn = false;
        SequenceManager::Shutdown();
        GameData_Free();
        GameHeader_Reset();
        g_RunnerOptions = RunnerOptions{};
        g_seqLog.clear();
        GameData_SetLogSink(SeqChunkRecord);
        GameData_SetBuiltinRegistration(SeqChunkNoBuiltins);
    }
    void TearDown() override
    {
        GameData_SetBuiltinRegistration(nullptr);
        GameData_SetLogSink(nullptr);
        GameData_Free();
        SequenceManager::Shutdown();
        g_GCOn = saved;
    }

    // Writes the sequences, lets `patch` change the file's words (given the SEQN payload's file
    // offset), and loads the file.
    bool Load(const std::vector<SequenceDesc>& sequences, void (*patch)(uint8_t* file, uint32_t payload) = nullptr)
    {
        GameDataWriter w;
        WriteHeader(w, HeaderDesc{});
        w.Chunk("DAFL").U8(1); // the chunk after it would start off a multiple of 4
        ChunkWriter& c = WriteSequences(w, sequences);
        file = w.Build();
        const uint32_t payload = w.Offset(c.At(0));
        EXPECT_EQ(payload % 4, 0u);
        if (patch != nullptr) patch(file.data(), payload);
        return GameData_ProcessChunks(file.data(), uint32_t(file.size()));
    }

    static std::vector<float> Frames(const CKeyFrameStore* store)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < store->count; ++i) out.push_back(store->keys[i]->frame);
        return out;
    }

    std::vector<uint8_t> file;
    bool saved = true;
};

SeqEventKeyframeDesc Message(float frame, float length, const char* text)
{
    SeqEventKeyframeDesc k;
    k.frame = frame;
    k.length = length;
    k.messages = {{0, {text}}};
    return k;
}

SeqTrackDesc Track(const char* typeName, const char* name)
{
    SeqTrackDesc t;
    t.typeName = typeName;
    t.name = name;
    return t;
}

SeqKeyframeDesc KeyAt(float frame, std::vector<SeqKeyDesc> channels)
{
    SeqKeyframeDesc k;
    k.frame = frame;
    k.length = 3;
    k.channels = std::move(channels);
    return k;
}

TEST_F(SequenceChunk, EventKeyframesSnapToTheEndAndLoseTheirLength)
{
    SequenceDesc s;
    s.name = "seq_events";
    s.length = 60;
    s.xorigin = -4, s.yorigin = 9;
    s.messageKeyframes = {Message(59.9999f, 5, "near_end"), Message(59.999f, 5, "kept"), Message(10, 2, "first"),
                          Message(10, 2, "second at 10"), Message(75, 0, "past the end")};
    SeqEventKeyframeDesc moment;
    moment.frame = 59.99995f;
    moment.length = 7;
    moment.moments = {{0, false, ""}, {1, true, "scr_flash"}, {2, true, ""}};
    SeqEventKeyframeDesc after;
    after.frame = 20;
    after.moments = {{0, true, "scr_after"}};
    s.momentKeyframes = {moment, after};
    s.eventFunctions = {{3, "no_such_script"}, {-1, "also_missing"}, {4, ""}};
    SequenceDesc empty;
    empty.present = false;
    ASSERT_TRUE(Load({empty, s})) << g_seqLog;

    EXPECT_EQ(Sequence_Data(0), nullptr);
    CSequence* seq = Sequence_Data(1);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->index, 1);
    EXPECT_TRUE(seq->fromDataFile);
    EXPECT_EQ(seq->xorigin, -4);
    EXPECT_EQ(seq->yorigin, 9);
    EXPECT_EQ(Sequence_FindIndexByName("seq_events"), 1);
    EXPECT_EQ(Sequence_FindIndexByName("SEQ_EVENTS"), -1);

    EXPECT_EQ(Frames(seq->messageEvents), (std::vector<float>{10, 59.999f, 60, 75}));
    for (int32_t i = 0; i < seq->messageEvents->count; ++i) EXPECT_EQ(seq->messageEvents->keys[i]->length, 0);
    auto* first = static_cast<CMessageEventKey*>(seq->messageEvents->keys[0]->GetFirstChannel());
    ASSERT_EQ(first->eventCount, 1);
    EXPECT_STREQ(first->events[0], "first"); // the repeated frame was refused

    // Moment entries of 8 and 12 bytes; the next keyframe is read from the right place.
    EXPECT_EQ(Frames(seq->moments), (std::vector<float>{20, 60}));
    const Keyframe* end = seq->moments->keys[1];
    EXPECT_EQ(end->length, 0);
    EXPECT_EQ(end->channels->count, 3);
    EXPECT_EQ(static_cast<CMomentEventKey*>(end->channels->Find(0))->functionName, nullptr);
    EXPECT_STREQ(static_cast<CMomentEventKey*>(end->channels->Find(1))->functionName, "scr_flash");
    EXPECT_STREQ(static_cast<CMomentEventKey*>(seq->moments->keys[0]->GetFirstChannel())->functionName, "scr_after");

    // Named entries are counted; names that find no function map nothing.
    EXPECT_EQ(seq->functionCount, 2);
    EXPECT_EQ(seq->eventFunctions.count, 0);
}

TEST_F(SequenceChunk, TracksReadInReverseWithTheirKeysTagsAndCurves)
{
    // Pool slots 0 and 2 are taken, 1 and 3 are free: owned curves take them in record order.
    AnimCurvePool::Create();
    CAnimCurve* gone = AnimCurvePool::Create();
    AnimCurvePool::Create();
    AnimCurvePool::Destroy(gone);
    ASSERT_EQ(g_AnimCurvePool.capacity, 4);

    SeqTrackDesc group = Track("KVGroupTrack", "group");
    group.tags = {{1}, {1}, {2}, {7}};
    group.subTracks = {Track("KVClipMask_Mask", "A"), Track("KVClipMask_Subject", "B"), Track("KVGroupTrack", "C")};
    SeqTrackDesc flags = Track("KVBoolTrack", "flags");
    SeqKeyDesc on, high;
    on.word = 1;
    high.channel = 1;
    high.word = 0x100; // only the low byte counts
    flags.keyframes = {KeyAt(0, {on, high})};
    SeqTrackDesc caption = Track("KVTextTrack", "caption");
    SeqKeyDesc wrapped, unwrapped;
    wrapped.text = "Boss!";
    wrapped.wrapWord = 1;
    wrapped.alignment = 0x0201;
    wrapped.fontIndex = 3;
    unwrapped.channel = 1;
    unwrapped.hasText = false;
    unwrapped.wrapWord = 2;
    caption.keyframes = {KeyAt(5, {wrapped, unwrapped})};
    SeqTrackDesc fade = Track("KVRealTrack", "image_alpha");
    fade.subType = 11;
    fade.interpolation = 1;
    fade.resources = {SeqResourceDesc{}, SeqResourceDesc{"KVSomethingElse", {}}, SeqResourceDesc{}};
    fade.resources[0].curve.channels = {{"owned_a", 0, 16, {{0, 0}, {1, 2}}}};
    fade.resources[2].curve.channels = {{"owned_b", 2, 8, {}}};
    SeqKeyDesc curved, plain;
    curved.real = 0.5f;
    curved.embedCurve = true;
    curved.curve.channels = {{"embedded", 1, 4, {{0, 1, 0, 0, 0.25f, 0}, {1, 3, -0.25f, 0, 0, 0}}}};
    plain.channel = 1;
    plain.real = 2;
    plain.curveIndex = 2;
    fade.keyframes = {KeyAt(0, {curved, plain}), KeyAt(8, {plain})};
    SeqTrackDesc tint = Track("KVColourTrack", "blend_multiply");
    SeqKeyDesc red;
    red.word = 0xFF0000FFu;
    tint.keyframes = {KeyAt(0, {red})};

    SequenceDesc s;
    s.name = "seq_tracks";
    s.tracks = {group, flags, caption, fade, tint};
    ASSERT_TRUE(Load({s})) << g_seqLog;
    CSequence* seq = Sequence_Data(0);
    ASSERT_NE(seq, nullptr);

    std::vector<std::string> names;
    for (CSequenceBaseTrack* t = seq->firstTrack; t != nullptr; t = t->next) names.push_back(t->name);
    EXPECT_EQ(names, (std::vector<std::string>{"blend_multiply", "image_alpha", "caption", "flags", "group"}));
    CSequenceBaseTrack* g = seq->lastTrack;
    EXPECT_EQ(g->type, TRACK_GROUP);
    std::vector<std::string> subs;
    for (CSequenceBaseTrack* t = g->firstSub; t != nullptr; t = t->next) subs.push_back(t->name);
    EXPECT_EQ(subs, (std::vector<std::string>{"C", "B", "A"}));
    EXPECT_EQ(g->firstSub->next->type, TRACK_CLIP_MASK_SUBJECT);
    EXPECT_EQ(g->tags->count, 2); // two invisible tags make one; kind 7 is passed over
    EXPECT_FALSE(g->IsVisible());
    EXPECT_FALSE(g->IsEnabled());

    CSequenceBaseTrack* b = g->previous;
    auto* onKey = static_cast<CBoolTrackKey*>(b->store->keys[0]->channels->Find(0));
    auto* highKey = static_cast<CBoolTrackKey*>(b->store->keys[0]->channels->Find(1));
    EXPECT_TRUE(onKey->value);
    EXPECT_FALSE(highKey->value);
    EXPECT_EQ(b->store->keys[0]->length, 3); // track keyframes keep their recorded length

    CSequenceBaseTrack* text = b->previous;
    auto* w = static_cast<CTextTrackKey*>(text->store->keys[0]->channels->Find(0));
    auto* u = static_cast<CTextTrackKey*>(text->store->keys[0]->channels->Find(1));
    EXPECT_STREQ(w->text, "Boss!");
    EXPECT_TRUE(w->wrap);
    EXPECT_EQ(w->alignment, 0x0201);
    EXPECT_EQ(w->fontIndex, 3);
    EXPECT_EQ(u->text, nullptr);
    EXPECT_FALSE(u->wrap);

    auto* real = static_cast<CSequenceParameterTrack*>(text->previous);
    EXPECT_EQ(real->subType, 11); // read from the file, not from the name
    EXPECT_EQ(real->interpolation, 1);
    ASSERT_EQ(real->ownedCurveCount, 2);
    EXPECT_EQ(real->ownedCurves[0]->index, 1);
    EXPECT_EQ(real->ownedCurves[1]->index, 3);
    EXPECT_EQ(AnimCurvePool::Get(3), real->ownedCurves[1]);
    EXPECT_STREQ(real->ownedCurves[1]->channels[0]->name, "owned_b");
    EXPECT_EQ(real->ownedCurves[1]->channels[0]->iterations, 8);
    EXPECT_EQ(g_AnimCurvePool.count, 4);
    ASSERT_EQ(Frames(real->store), (std::vector<float>{0, 8}));
    auto* c = static_cast<CRealTrackKey*>(real->store->keys[0]->channels->Find(0));
    auto* p = static_cast<CRealTrackKey*>(real->store->keys[0]->channels->Find(1));
    EXPECT_EQ(c->value, 0.5f);
    ASSERT_NE(c->embeddedCurve, nullptr);
    EXPECT_EQ(c->embeddedCurve->index, -1); // embedded curves stay out of the pool
    ASSERT_EQ(c->embeddedCurve->channelCount, 1);
    const CAnimCurveChannel* ch = c->embeddedCurve->channels[0];
    EXPECT_EQ(ch->type, 1);
    ASSERT_EQ(ch->pointCount, 2);
    EXPECT_EQ(ch->points[0]->outX, 0.25f);
    EXPECT_EQ(ch->points[1]->inX, -0.25f);
    EXPECT_EQ(p->value, 2);
    EXPECT_EQ(p->curveIndex, 2);
    EXPECT_EQ(p->embeddedCurve, nullptr);

    auto* colour = static_cast<CColorTrackKey*>(real->previous->store->keys[0]->GetFirstChannel());
    EXPECT_EQ(colour->colour, 0xFF0000FFu);
}

TEST_F(SequenceChunk, LinksToEarlierTracksShareTheirStoreAndLaterOnesWait)
{
    const int32_t base = Track_NextId(); // ids follow construction order in the file
    SeqKeyDesc one;
    one.real = 1;
    SeqTrackDesc holder = Track("KVRealTrack", "holder");
    holder.keyframes = {KeyAt(0, {one})};
    SeqTrackDesc early = Track("KVRealTrack", "early");
    early.tags = {{0, base}};
    early.keyframes = {KeyAt(4, {one}), KeyAt(0, {one})};
    SeqTrackDesc waiting = Track("KVRealTrack", "waiting");
    waiting.tags = {{0, base + 3}};
    waiting.keyframes = {KeyAt(2, {one})};
    SeqTrackDesc late = Track("KVRealTrack", "late");
    SeqTrackDesc other = Track("KVBoolTrack", "other kind");
    other.tags = {{0, base}}; // a store of another key class is not shared
    SeqKeyDesc flag;
    other.keyframes = {KeyAt(1, {flag})};
    SequenceDesc s;
    s.tracks = {holder, early, waiting, late, other};
    ASSERT_TRUE(Load({s})) << g_seqLog;
    CSequenceBaseTrack* h = TrackIdMap_Find(base);
    CSequenceBaseTrack* e = TrackIdMap_Find(base + 1);
    CSequenceBaseTrack* wt = TrackIdMap_Find(base + 2);
    CSequenceBaseTrack* o = TrackIdMap_Find(base + 4);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(h->name, "holder");
    EXPECT_EQ(Frames(h->store), (std::vector<float>{0, 4})); // 0 again was refused
    EXPECT_EQ(e->store->count, 0);
    EXPECT_EQ(e->GetKeyCount(), 2);
    EXPECT_EQ(Frames(wt->store), (std::vector<float>{2}));
    EXPECT_EQ(wt->GetLinkedTrack(), TrackIdMap_Find(base + 3)); // resolves now
    EXPECT_EQ(o->store->count, 1);
}

TEST_F(SequenceChunk, BrokenRecordsRefuseTheChunkNamingTheSequence)
{
    struct Case {
        const char* what;
        void (*patch)(uint8_t* file, uint32_t payload);
        SequenceDesc sequence;
        const char* message;
    };
    SequenceDesc plain;
    plain.name = "seq_cut";
    plain.messageKeyframes = {Message(1, 0, "m")};
    SequenceDesc odd = plain;
    odd.tracks = {Track("KVWobbleTrack", "odd")};
    SequenceDesc deep = plain;
    SeqTrackDesc nest = Track("KVGroupTrack", "n");
    for (int i = 0; i < 70; ++i) {
        SeqTrackDesc outer = Track("KVGroupTrack", "n");
        outer.subTracks = {nest};
        nest = outer;
    }
    deep.tracks = {nest};
    const Case cases[] = {
        // The message keyframe count (record + 0x28; the record follows the 12-byte head).
        {"count past the chunk", [](uint8_t* f, uint32_t at) { StoreU32(f + at + 12 + 0x28, 1000000); }, plain,
         "sequence 0 (seq_cut)"},
        {"message count past the chunk",
         [](uint8_t* f, uint32_t at) { StoreU32(f + at + 12 + 0x2C + 20 + 4, 0x7FFFFFFF); }, plain,
         "runs past the chunk"},
        {"record outside the chunk", [](uint8_t* f, uint32_t at) { StoreU32(f + at + 8, 4); }, plain,
         "runs past the chunk"},
        {"unknown track type", nullptr, odd, "unknown track type \"KVWobbleTrack\""},
        {"nesting", nullptr, deep, "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SequenceManager::Shutdown();
        GameData_Free();
        GameHeader_Reset();
        g_seqLog.clear();
        EXPECT_FALSE(Load({c.sequence}, c.patch)) << c.what;
        EXPECT_NE(g_seqLog.find(c.message), std::string::npos) << c.what << ": " << g_seqLog;
        EXPECT_NE(g_seqLog.find("game data chunk SEQN"), std::string::npos) << c.what;
    }
}

} // namespace
