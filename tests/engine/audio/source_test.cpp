// Core sources: parameters, state transitions, queues, linked groups and the streaming refill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dval_buffer.h"
#include "audio/dval_buffer_queue.h"
#include "audio/dval_source.h"
#include "audio_test_support.h"

namespace {

class AudioSource : public ::testing::Test {
protected:
    uint32_t NewSource()
    {
        uint32_t id = 0;
        dvalGenSources(1, &id);
        return id;
    }
    // A static buffer of 16-bit mono frames at 1000 Hz.
    uint32_t NewBuffer(uint32_t frames = 1000)
    {
        samples.emplace_back(frames * 2);
        uint32_t id = 0;
        dvalGenBuffers(1, &id);
        dvalBufferData(id, AL_FORMAT_MONO16, samples.back().data(), int32_t(frames * 2), 1000);
        return id;
    }
    ALsource* Source(uint32_t id) { return core.context->FindSource(id); }
    int32_t Int(uint32_t id, uint32_t param)
    {
        int32_t value = -12345;
        dvalGetSourcei(id, param, &value);
        return value;
    }
    uint32_t State(uint32_t id) { return uint32_t(Int(id, AL_SOURCE_STATE)); }
    bool Playing(uint32_t id) { return core.context->playing.count(Source(id)) != 0; }
    // A static source with a buffer, played and given its first mix's refill.
    uint32_t PlayingSource()
    {
        const uint32_t id = NewSource();
        dvalSourcei(id, AL_BUFFER, int32_t(NewBuffer()));
        dvalSourcePlay(id);
        BufferNewData(Source(id));
        return id;
    }

    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    std::vector<std::vector<uint8_t>> samples;
};

TEST_F(AudioSource, ANewSourceHasTheCoreDefaults)
{
    const uint32_t id = NewSource();
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(State(id), AL_INITIAL);
    EXPECT_EQ(Int(id, AL_SOURCE_TYPE), int32_t(AL_UNDETERMINED));
    EXPECT_EQ(Int(id, AL_DISTANCE_MODEL), int32_t(AL_INVERSE_DISTANCE_CLAMPED));
    EXPECT_EQ(Int(id, AL_SOURCE_MASTER), -1);
    EXPECT_EQ(Int(id, AL_MAX_DISTANCE), INT32_MAX) << "the largest float, truncated";
    EXPECT_EQ(Int(id, AL_CONE_OUTER_ANGLE), 360);
    float gain = 0;
    dvalGetSourcef(id, AL_GAIN, &gain);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(Source(id)->listenerMask, 1u);
}

// Playing goes through AL_WAITING; the next refill of a static source with a buffer plays it.
TEST_F(AudioSource, PlayWaitsForDataAndTakesTheTickTime)
{
    dvalSetTickTime(777);
    dvalSetPlayListenerMask(5);
    const uint32_t id = NewSource();
    dvalSourcei(id, AL_BUFFER, int32_t(NewBuffer()));
    dvalSourcePlay(id);
    EXPECT_EQ(State(id), AL_WAITING);
    EXPECT_EQ(Int(id, AL_PENDING_STATE), int32_t(AL_PLAYING));
    EXPECT_FALSE(Playing(id));
    EXPECT_EQ(Source(id)->startTime, 777);
    EXPECT_TRUE(Source(id)->firstMix);
    EXPECT_EQ(Source(id)->listenerMask, 5u);
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_PLAYING);
    EXPECT_TRUE(Playing(id));
    dvalSetTickTime(0);
    dvalSetPlayListenerMask(1);
}

// Every transition a main-thread call can make, from each state it starts in.
TEST_F(AudioSource, StateTransitionsOfPlayPauseAndStop)
{
    struct Row {
        const char* what;
        void (*prepare)(uint32_t id); // after the source plays
        void (*act)(uint32_t id, uint8_t* result);
        uint32_t state;
        uint32_t pending;
        bool inPlayingSet;
        int result; // -1: none written
    };
    auto pause = [](uint32_t id) { dvalSourcePause(id); };
    const Row rows[] = {
        {"pause a playing source", nullptr, [](uint32_t id, uint8_t*) { dvalSourcePause(id); }, AL_PAUSED, AL_PLAYING,
         false, -1},
        {"play a paused source", pause, [](uint32_t id, uint8_t*) { dvalSourcePlay(id); }, AL_PLAYING, AL_PLAYING, true,
         -1},
        {"stop a playing source with gain", nullptr, [](uint32_t id, uint8_t* r) { dvalSourceStop(id, r); },
         AL_STOPPING, AL_PLAYING, true, 0},
        {"stop a paused source", pause, [](uint32_t id, uint8_t* r) { dvalSourceStop(id, r); }, AL_STOPPED, 0, false,
         1},
        {"force stop a playing source", nullptr, [](uint32_t id, uint8_t*) { dvalSourceForceStop(id); }, AL_STOPPED, 0,
         false, -1},
        {"play a playing source", nullptr, [](uint32_t id, uint8_t*) { dvalSourcePlay(id); }, AL_PLAYING, AL_PLAYING,
         true, -1},
        {"flush a playing source", nullptr, [](uint32_t id, uint8_t*) { dvalSourceFlush(id); }, AL_WAITING, AL_PLAYING,
         false, -1},
        {"flush a paused source", pause, [](uint32_t id, uint8_t*) { dvalSourceFlush(id); }, AL_WAITING, AL_PAUSED,
         false, -1},
    };
    for (const Row& row : rows) {
        const uint32_t id = PlayingSource();
        ASSERT_EQ(State(id), AL_PLAYING) << row.what;
        if (row.prepare != nullptr) row.prepare(id);
        uint8_t result = 0xEE;
        row.act(id, &result);
        EXPECT_EQ(State(id), row.state) << row.what;
        EXPECT_EQ(uint32_t(Int(id, AL_PENDING_STATE)), row.pending) << row.what;
        EXPECT_EQ(Playing(id), row.inPlayingSet) << row.what;
        EXPECT_EQ(int(result), row.result == -1 ? 0xEE : row.result) << row.what;
    }
}

TEST_F(AudioSource, StoppingAtGainZeroIsAtOnceAndAFadingSourceIgnoresGain)
{
    const uint32_t silent = PlayingSource();
    Source(silent)->gain = 0.0f; // what the mix leaves after ramping to a target gain of 0
    uint8_t result = 0xEE;
    dvalSourceStop(silent, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(State(silent), AL_STOPPED);

    const uint32_t fading = PlayingSource();
    dvalSourceStop(fading, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Source(fading)->targetGain, 0.0f);
    dvalSourcef(fading, AL_GAIN, 0.8f);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    EXPECT_EQ(Source(fading)->targetGain, 0.0f) << "gain writes are ignored while stopping";
    dvalSourceForceStop(fading);
    EXPECT_EQ(State(fading), AL_STOPPED);

    // The stopped list holds the ids in stopping order.
    EXPECT_EQ(core.context->stopped, (std::vector<int32_t>{int32_t(silent), int32_t(fading)}));
    // Stop and force stop leave initial and stopped sources alone.
    const uint32_t fresh = NewSource();
    result = 0xEE;
    dvalSourceStop(fresh, &result);
    dvalSourceForceStop(fresh);
    EXPECT_EQ(result, 0xEE);
    EXPECT_EQ(State(fresh), AL_INITIAL);
    EXPECT_EQ(core.context->stopped.size(), 2u);
}

// A waiting source keeps waiting under pause and play, but remembers which it should become.
TEST_F(AudioSource, PausingAWaitingSourceResumesItPaused)
{
    const uint32_t id = NewSource();
    dvalSourcePlay(id);
    dvalSourcePause(id);
    EXPECT_EQ(State(id), AL_WAITING);
    EXPECT_EQ(Int(id, AL_PENDING_STATE), int32_t(AL_PAUSED));
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_WAITING) << "no data yet";
    dvalSourceQueueBuffers(id, 1, std::vector<uint32_t>{NewBuffer()}.data());
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_PAUSED);
    EXPECT_FALSE(Playing(id));
    dvalSourcePlay(id);
    EXPECT_EQ(State(id), AL_PLAYING);
    EXPECT_TRUE(Playing(id));
}

// StopSource leaves nothing behind: buffer, queue, bus, links, position, type.
TEST_F(AudioSource, StoppingClearsEverythingTheSourceHeld)
{
    const uint32_t master = PlayingSource();
    const uint32_t id = PlayingSource();
    const uint32_t slave = NewSource();
    dvalSourcei(id, AL_SOURCE_MASTER, int32_t(master));
    dvalSourcei(slave, AL_SOURCE_MASTER, int32_t(id));
    dvalSourcei(id, AL_SOURCE_TYPE, int32_t(AL_STATIC));
    int bus = 0;
    dvalSourcePointer(id, AL_SOURCE_BUS, &bus);
    dvalSourcef(id, AL_SAMPLE_OFFSET, 300.0f);
    EXPECT_EQ(Int(id, AL_SAMPLE_OFFSET), 300);
    dvalSourceForceStop(id);
    const ALsource* s = Source(id);
    EXPECT_EQ(s->currentBuffer, nullptr);
    EXPECT_EQ(s->bus, nullptr);
    EXPECT_EQ(s->master, nullptr);
    EXPECT_TRUE(s->linked.empty());
    EXPECT_EQ(s->positionInData, 0u);
    EXPECT_EQ(s->type, AL_UNDETERMINED);
    EXPECT_EQ(Source(master)->linked.count(const_cast<ALsource*>(s)), 0u);
    EXPECT_EQ(Int(slave, AL_SOURCE_MASTER), -1);
}

TEST_F(AudioSource, ParametersAreCheckedAgainstTheirRanges)
{
    const uint32_t id = NewSource();
    const struct {
        uint32_t param;
        float value;
        uint32_t error;
    } rows[] = {
        {AL_PITCH, 2.0f, AL_NO_ERROR},
        {AL_PITCH, -0.1f, AL_INVALID_VALUE},
        {AL_GAIN, NAN, AL_INVALID_VALUE},
        {AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE},
        {AL_MAX_GAIN, 0.5f, AL_NO_ERROR},
        {AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE},
        {AL_CONE_OUTER_GAIN, 0.25f, AL_NO_ERROR},
        {AL_REFERENCE_DISTANCE, -1.0f, AL_INVALID_VALUE},
        {AL_SOURCE_DOPPLER_FACTOR, 1.01f, AL_INVALID_VALUE},
        {AL_SEC_OFFSET, -1.0f, AL_INVALID_VALUE},
        {AL_BYTE_OFFSET, 12.0f, AL_NO_ERROR},
        {AL_LOOPING, 1.0f, AL_INVALID_ENUM},
        {AL_SOURCE_STATE, 1.0f, AL_INVALID_ENUM},
    };
    for (const auto& row : rows) {
        dvalSourcef(id, row.param, row.value);
        EXPECT_EQ(dvalGetError(), row.error) << std::hex << row.param << " " << row.value;
    }
    float value = 0;
    dvalGetSourcef(id, AL_PITCH, &value);
    EXPECT_EQ(value, 2.0f) << "a refused value changes nothing";
    dvalGetSourcef(id, AL_MIN_GAIN, &value);
    EXPECT_EQ(value, 0.0f);

    const struct {
        uint32_t param;
        int32_t value;
        uint32_t error;
    } ints[] = {
        {AL_LOOPING, 2, AL_INVALID_VALUE},
        {AL_SOURCE_RELATIVE, 1, AL_NO_ERROR},
        {AL_SOURCE_NOTIFICATIONS, -1, AL_INVALID_VALUE},
        {AL_SOURCE_TYPE, 0x1031, AL_INVALID_VALUE},
        {AL_SOURCE_TYPE, int32_t(AL_STREAMING), AL_NO_ERROR},
        {AL_DISTANCE_MODEL, 0x7777, AL_NO_ERROR},
        {AL_SOURCE_PANNING_OFF, 9, AL_NO_ERROR},
        {AL_PITCH, 1, AL_INVALID_ENUM},
        {AL_SOURCE_MASTER, 99, AL_INVALID_VALUE},
    };
    for (const auto& row : ints) {
        dvalSourcei(id, row.param, row.value);
        EXPECT_EQ(dvalGetError(), row.error) << std::hex << row.param << " " << row.value;
    }
    EXPECT_EQ(Int(id, AL_DISTANCE_MODEL), 0x7777) << "any model is stored";
    EXPECT_TRUE(Source(id)->panningOff);
    dvalSource3f(id, AL_GAIN, 1, 2, 3);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalSource3f(id, AL_DIRECTION, 1, 2, 3);
    EXPECT_EQ(Source(id)->direction[2], 3.0f);

    // Getters: a null out is a bad value, an unknown id a bad name; unknown ids of setters are ignored.
    dvalGetSourcei(id, AL_SOURCE_STATE, nullptr);
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    int32_t out;
    dvalGetSourcei(500, AL_SOURCE_STATE, &out);
    EXPECT_EQ(dvalGetError(), AL_INVALID_NAME);
    dvalGetSourcef(id, AL_POSITION, &value);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalSourcef(500, AL_PITCH, -5.0f);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    dvalSourcePointer(500, AL_SOURCE_BUS, nullptr);
    EXPECT_EQ(dvalGetError(), AL_INVALID_NAME);
    dvalSourcePointer(id, AL_GAIN, nullptr);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalSourceFlush(500);
    EXPECT_EQ(dvalGetError(), AL_INVALID_NAME);
}

// The buffer changes only while the source is initial or stopped; offsets need a buffer.
TEST_F(AudioSource, BufferAndOffsets)
{
    const uint32_t id = PlayingSource();
    const ALbuffer* before = Source(id)->currentBuffer;
    dvalSourcei(id, AL_BUFFER, int32_t(NewBuffer()));
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Source(id)->currentBuffer, before);

    dvalSourcef(id, AL_SEC_OFFSET, 0.25f); // 1000 Hz
    EXPECT_EQ(Int(id, AL_SAMPLE_OFFSET), 250);
    float seconds = 0;
    dvalGetSourcef(id, AL_SEC_OFFSET, &seconds);
    EXPECT_FLOAT_EQ(seconds, 0.25f);
    dvalSourcef(id, AL_SAMPLE_OFFSET, 5000.0f);
    EXPECT_EQ(Int(id, AL_SAMPLE_OFFSET), 1000) << "limited to the buffer's length";
    dvalSourcePause(id);
    EXPECT_EQ(Int(id, AL_SAMPLE_OFFSET), 1000);
    EXPECT_EQ(Int(id, AL_BYTE_OFFSET), 0);

    const uint32_t idle = NewSource();
    dvalSourcei(idle, AL_BUFFER, int32_t(NewBuffer()));
    Source(idle)->positionInData = 40;
    EXPECT_EQ(Int(idle, AL_SAMPLE_OFFSET), 0) << "an initial source reads 0 whatever its position";
    EXPECT_EQ(Int(idle, AL_BUFFER), 1);
    dvalSourced(idle, AL_LOOP_START_SECONDS, 0.1);
    dvalSourced(idle, AL_LOOP_END_SECONDS, 0.05);
    EXPECT_EQ(Source(idle)->currentBuffer->loopStart, 100u);
    EXPECT_EQ(Source(idle)->currentBuffer->loopEnd, 101u);
    dvalSourced(idle, AL_GAIN, 1.0);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalSourcei(idle, AL_BUFFER, 0);
    EXPECT_EQ(Int(idle, AL_BUFFER), 0);
    dvalSourcef(idle, AL_SAMPLE_OFFSET, 10.0f); // no buffer: nothing
    EXPECT_EQ(Source(idle)->positionInData, 0u);
}

// Seconds of a streamed source come from the chunk's position map; without one, position / rate.
TEST_F(AudioSource, SecondOffsetFollowsThePositionMap)
{
    const uint32_t id = NewSource();
    const uint32_t buffer = NewBuffer(1000);
    std::vector<PositionMapEntry> map{{0, 5000}, {400, 200}}; // a loop back to frame 200 at chunk frame 400
    core.context->FindBuffer(buffer)->positionMap = &map;
    dvalSourcei(id, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
    dvalSourceQueueBuffers(id, 1, &buffer);
    dvalSourcePlay(id);
    BufferNewData(Source(id));
    const struct {
        uint32_t position;
        double seconds;
    } rows[] = {{100, 5.1}, {399, 5.399}, {400, 0.2}, {900, 0.7}};
    for (const auto& row : rows) {
        Source(id)->positionInData = row.position;
        EXPECT_NEAR(Source(id)->GetSecOffset(), row.seconds, 1e-9) << row.position;
    }
    map.clear();
    EXPECT_NEAR(Source(id)->GetSecOffset(), 0.9, 1e-9);
    Source(id)->type = AL_STATIC;
    map = {{0, 5000}};
    EXPECT_NEAR(Source(id)->GetSecOffset(), 0.9, 1e-9) << "a static source ignores the map";
    dvalSourceStop(id, nullptr);
    EXPECT_EQ(Source(id)->GetSecOffset(), 0.0) << "stopping";
}

TEST_F(AudioSource, LinksJoinAndLeaveAGroup)
{
    const uint32_t a = NewSource(), b = NewSource(), c = NewSource();
    dvalSourcei(b, AL_SOURCE_MASTER, int32_t(a));
    EXPECT_EQ(Int(b, AL_SOURCE_MASTER), int32_t(a));
    dvalSourcei(b, AL_SOURCE_MASTER, int32_t(c));
    EXPECT_EQ(Source(a)->linked.size(), 0u) << "moving to a new master leaves the old one";
    EXPECT_EQ(Source(c)->linked.size(), 1u);
    dvalSourcei(b, AL_SOURCE_MASTER, 77);
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(Int(b, AL_SOURCE_MASTER), int32_t(c)) << "a missing id keeps the old link";
    dvalSourcei(b, AL_SOURCE_MASTER, int32_t(b));
    EXPECT_EQ(Int(b, AL_SOURCE_MASTER), -1) << "its own id unlinks it";
    EXPECT_TRUE(Source(c)->linked.empty());
}

// A linked group starts only once every member has data, all in the same pass; when one member
// runs dry the whole group waits again.
TEST_F(AudioSource, ALinkedGroupWaitsForItsLastMemberAndStartsAsOne)
{
    const uint32_t ids[3] = {NewSource(), NewSource(), NewSource()};
    dvalSourcei(ids[1], AL_SOURCE_MASTER, int32_t(ids[0]));
    dvalSourcei(ids[2], AL_SOURCE_MASTER, int32_t(ids[0]));
    dvalSourcei(ids[0], AL_BUFFER, int32_t(NewBuffer()));
    dvalSourcei(ids[1], AL_BUFFER, int32_t(NewBuffer()));
    dvalSourcePlayv(3, ids);
    for (uint32_t id : ids) BufferNewData(Source(id));
    for (uint32_t id : ids) EXPECT_EQ(State(id), AL_WAITING) << id;
    const uint32_t last = NewBuffer();
    dvalSourceQueueBuffers(ids[2], 1, &last);
    BufferNewData(Source(ids[2])); // the last member's own refill starts the group
    for (uint32_t id : ids) {
        EXPECT_EQ(State(id), AL_PLAYING) << id;
        EXPECT_TRUE(Playing(id));
    }
    dvalSourcePause(ids[1]);
    Source(ids[2])->currentBuffer = nullptr; // ran dry
    BufferNewData(Source(ids[0]));
    EXPECT_EQ(State(ids[0]), AL_WAITING);
    EXPECT_EQ(State(ids[1]), AL_WAITING);
    EXPECT_EQ(Int(ids[1], AL_PENDING_STATE), int32_t(AL_PAUSED));
    EXPECT_EQ(State(ids[2]), AL_WAITING);
    EXPECT_TRUE(core.context->playing.empty());
}

// Deleted sources are parked and come back with their ids; ids of live sources keep rising.
TEST_F(AudioSource, DeletedSourcesAreHandedOutAgainWithTheirIds)
{
    uint32_t ids[4];
    dvalGenSources(4, ids);
    Source(ids[2])->pitch = 1.5f;
    const uint32_t gone[2] = {ids[1], ids[2]};
    dvalDeleteSources(2, gone);
    EXPECT_EQ(Source(ids[1]), nullptr);
    EXPECT_EQ(core.context->sources.size(), 2u);
    uint32_t again[3];
    dvalGenSources(3, again);
    EXPECT_EQ(again[0], ids[2]) << "the last parked comes out first";
    EXPECT_EQ(again[1], ids[1]);
    EXPECT_EQ(again[2], 5u);
    EXPECT_EQ(Source(again[0])->pitch, 1.5f) << "fields stay as they were";
    const uint32_t list[5] = {ids[0], ids[3], again[0], again[1], again[2]};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(core.context->sources[size_t(i)]->id, list[i]) << "list order";
}

// A streaming source refills from its queue in chunk order and returns played buffers, with
// notifications when asked; a stream that ends before any data stops it.
TEST_F(AudioSource, AStreamingSourceRefillsFromItsQueue)
{
    BufferQueuePool pool(1);
    BufferQueue* q = pool.Acquire();
    const uint32_t id = NewSource();
    dvalSourcei(id, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
    dvalSourcei(id, AL_SOURCE_NOTIFICATIONS, 1);
    dvalSourcePointer(id, AL_SOURCE_STREAM_QUEUE, q);
    dvalSourcePlay(id);
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_WAITING);
    BufferChunk* a = q->TakeEmpty();
    BufferChunk* b = q->TakeEmpty();
    for (BufferChunk* c : {a, b}) {
        c->SetFormat(1000, 1, 2);
        c->Commit(200);
        q->Submit(c);
    }
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_PLAYING);
    EXPECT_EQ(Int(id, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(Source(id)->currentBuffer->id, uint32_t(a->bufferId));
    EXPECT_EQ(Source(id)->queueTail->id, uint32_t(b->bufferId));

    Source(id)->processed = 1; // the mixer played the first buffer through
    Source(id)->UnqueueProcessed(core.context);
    EXPECT_EQ(Int(id, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(q->TakeEmpty(), a) << "its chunk went back to be refilled";
    EXPECT_EQ(core.context->notifications[int32_t(id)], std::deque<int32_t>{a->bufferId});

    dvalSourceFlush(id);
    EXPECT_EQ(State(id), AL_WAITING);
    EXPECT_EQ(Int(id, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(Source(id)->currentBuffer, nullptr);
    EXPECT_EQ(q->EmptyCount(), 1u);

    q->Release(DecoderReleased); // the decoder failed before more data came
    BufferNewData(Source(id));
    EXPECT_EQ(State(id), AL_STOPPED);
    EXPECT_EQ(Source(id)->streamQueue, nullptr);
    EXPECT_EQ(core.context->stopped.back(), int32_t(id));
    EXPECT_EQ(pool.AvailableCount(), 1u) << "the source's release returned the queue";
}

// Sources still held when the context goes are freed with it (the leak checker watches this).
TEST(AudioSourceContext, SourcesLeftAtTheEndAreFreedWithTheContext)
{
    ScopedDvalDefaults defaults;
    ALCcontext* context = dvalcCreateContext(nullptr);
    dvalcMakeContextCurrent(context);
    uint32_t ids[3];
    dvalGenSources(3, ids);
    dvalSourcei(ids[1], AL_SOURCE_MASTER, int32_t(ids[0]));
    dvalDeleteSources(1, ids + 2);
    dvalcDestroyContext(context);
    EXPECT_EQ(dvalcGetCurrentContext(), nullptr);
}

} // namespace
