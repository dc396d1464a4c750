// The core context, its error state, the core listener and the library's listener interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/dval_buffer.h"
#include "audio/dval_listener.h"
#include "audio_test_support.h"

namespace {

class AudioContext : public ::testing::Test {
protected:
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
};

TEST_F(AudioContext, ANewContextHoldsTheListenerAndDopplerDefaults)
{
    const ALCcontext* c = core.context;
    EXPECT_EQ(dvalcGetCurrentContext(), c);
    EXPECT_EQ(c->distanceModel, 0u);
    EXPECT_EQ(c->listenerUp[1], 1.0f);
    EXPECT_EQ(c->listenerLookAt[2], -1.0f);
    EXPECT_EQ(c->listenerGain, 1.0f);
    EXPECT_EQ(c->dopplerFactor, 1.0f);
    EXPECT_EQ(c->dopplerVelocity, 1.0f);
    EXPECT_EQ(c->speedOfSound, 343.3f);
    EXPECT_EQ(c->playListenerMask, 1u);
    EXPECT_EQ(c->sourceIdCounter, 1);
    EXPECT_EQ(c->bufferIdCounter, 1u);
}

// dvalGetError hands out the last error once; the texts follow the code.
TEST_F(AudioContext, TheErrorIsReadOnceAndNamed)
{
    dvalDistanceModel(0xD009);
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    const std::pair<uint32_t, const char*> names[] = {
        {0, "No error"},           {0xA001, "Invalid name"},      {0xA002, "Invalid enum"},
        {0xA003, "Invalid value"}, {0xA004, "Invalid operation"}, {0xA005, "Out of memory"},
        {0xA006, "Unknown error"}, {7, "Unknown error"},
    };
    for (const auto& [code, text] : names) EXPECT_STREQ(dvalGetErrorString(code), text) << code;
}

TEST_F(AudioContext, DistanceModelsOutsideTheKnownRangeAreRefused)
{
    const struct {
        uint32_t model;
        uint32_t error;
        uint32_t stored;
    } rows[] = {
        {0xD001, AL_NO_ERROR, 0xD001}, {0xD008, AL_NO_ERROR, 0xD008}, {0, AL_NO_ERROR, 0},
        {0xD009, AL_INVALID_VALUE, 0}, {0xD000, AL_INVALID_VALUE, 0}, {1, AL_INVALID_VALUE, 0},
    };
    for (const auto& row : rows) {
        core.context->distanceModel = 0;
        dvalDistanceModel(row.model);
        EXPECT_EQ(dvalGetError(), row.error) << std::hex << row.model;
        EXPECT_EQ(core.context->distanceModel, row.stored) << std::hex << row.model;
    }
}

TEST_F(AudioContext, CoreListenerCallsCheckTheirEnumAndGain)
{
    dvalListenerf(AL_GAIN, 0.5f);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
    dvalListenerf(AL_GAIN, -1.0f);
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(core.context->listenerGain, 0.5f) << "a negative gain keeps the old one";
    dvalListenerf(AL_POSITION, 1.0f);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalListener3f(AL_GAIN, 1, 2, 3);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
    dvalListener3f(AL_VELOCITY, 1, 2, 3);
    EXPECT_EQ(core.context->listenerVelocity[2], 3.0f);
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    dvalListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(core.context->listenerLookAt[2], 1.0f);
    EXPECT_EQ(core.context->listenerUp[1], 1.0f);
    const float gain[1] = {-2.0f};
    dvalListenerfv(AL_GAIN, gain);
    EXPECT_EQ(dvalGetError(), AL_INVALID_VALUE);
    dvalListenerfv(0x1234, orientation);
    EXPECT_EQ(dvalGetError(), AL_INVALID_ENUM);
}

// A failing core call found by the check is logged with where it happened, once.
TEST_F(AudioContext, CheckALErrorLogsAndClearsThePendingError)
{
    RecordingLogger logger;
    dvalListenerf(AL_GAIN, -1.0f);
    CheckALError("Setting listener gain", "Audio_Listener", "SetGain", 37);
    CheckALError("Nothing pending", "Audio_Listener", "SetGain", 38);
    ASSERT_EQ(logger.lines.size(), 1u);
    EXPECT_EQ(logger.lines[0].first, 2);
    EXPECT_EQ(logger.lines[0].second, "OpenAL Error: 40963 (Invalid value)\n    After: Setting listener gain\n    In "
                                      "file: Audio_Listener\n    In function: SetGain\n    On line: 37\n");
}

// The owned data of buffers still held at the context's end goes back through the library allocator.
TEST_F(AudioContext, BuffersLeftAtTheEndAreFreedWithTheContext)
{
    static int frees = 0;
    frees = 0;
    static const DVAL_AllocatorOps kCounting{[](size_t n) { return std::calloc(1, n); },
                                             [](size_t, size_t n) { return std::calloc(1, n); },
                                             [](void* p) {
                                                 ++frees;
                                                 std::free(p);
                                             }};
    ASSERT_EQ(DVAL_SetAllocator(&kCounting), 0);
    ALCcontext* other = dvalcCreateContext(nullptr);
    dvalcMakeContextCurrent(other);
    uint32_t ids[2];
    dvalGenBuffers(2, ids);
    void* data = DVAL_Alloc(64);
    dvalBufferData(ids[0], AL_FORMAT_STEREO16, data, 64, 44100);
    dvalBufferOwnData(ids[0]);
    dvalBufferData(ids[1], AL_FORMAT_MONO8, data, 64, 44100); // refers to the same data, owns none
    dvalcDestroyContext(other);
    EXPECT_EQ(frees, 1);
    EXPECT_EQ(dvalcGetCurrentContext(), nullptr) << "a destroyed context is not current any more";
    dvalcMakeContextCurrent(core.context);
}

class AudioLibraryListener : public ::testing::Test {
protected:
    void TearDown() override { AudioListener_Free(); }
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
};

TEST_F(AudioLibraryListener, CallsBeforeTheListenerExistsAnswerNotInitialised)
{
    AudioListener_Free();
    float data[12];
    float gain;
    EXPECT_EQ(DVAL_ListenerGetData(0, data), 2);
    EXPECT_STREQ(DVAL_GetLastError(), "Audio listener has not been initialised\n");
    EXPECT_EQ(DVAL_ListenerGetGain(0, &gain), 2);
    EXPECT_EQ(DVAL_ListenerSetGain(0, 1.0f), 2);
    EXPECT_EQ(DVAL_ListenerSetPosition(0, 1, 2, 3), 2);
    EXPECT_EQ(DVAL_ListenerGetData(0, nullptr), 3);
    EXPECT_STREQ(DVAL_GetLastError(), "A given parameter was nullptr\n");
}

// One listener, index 0: other indexes name nothing, null outputs are refused.
TEST_F(AudioLibraryListener, OnlyIndexZeroNamesTheListener)
{
    AudioListener_Create();
    int32_t count = 0;
    EXPECT_EQ(DVAL_ListenerGetCount(&count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(DVAL_ListenerGetCount(nullptr), 3);
    DVAL_ListenerInfo info{};
    EXPECT_EQ(DVAL_ListenerGetInfo(0, &info), 0);
    EXPECT_STREQ(info.name, "default");
    EXPECT_EQ(info.mask, 1u);
    EXPECT_EQ(info.index, 0);
    float data[12];
    float gain;
    struct Row {
        const char* call;
        int32_t result;
    };
    const Row rows[] = {
        {"GetInfo", DVAL_ListenerGetInfo(1, &info)},
        {"GetData", DVAL_ListenerGetData(1, data)},
        {"GetGain", DVAL_ListenerGetGain(-1, &gain)},
        {"SetGain", DVAL_ListenerSetGain(2, 1.0f)},
        {"SetPosition", DVAL_ListenerSetPosition(1, 0, 0, 0)},
        {"SetVelocity", DVAL_ListenerSetVelocity(1, 0, 0, 0)},
        {"SetOrientation", DVAL_ListenerSetOrientation(1, 0, 0, 1, 0, 1, 0)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.result, 5) << row.call;
    EXPECT_STREQ(DVAL_GetLastError(), "Index did not map to an existing audio listener\n");
    uint32_t mask = 0;
    EXPECT_EQ(DVAL_ListenerGetGlobalMask(&mask), 0);
    EXPECT_EQ(mask, 1u);
    EXPECT_EQ(DVAL_ListenerSetGlobalMask(6), 0);
    EXPECT_EQ(DVAL_ListenerGetGlobalMask(&mask), 0);
    EXPECT_EQ(mask, 6u);
    DVAL_ListenerSetGlobalMask(1);
}

// The start-up listener faces +z with +y up; placement waits for the tick's Update, the gain
// reaches the core at once (a negative one as 0).
TEST_F(AudioLibraryListener, PlacementWaitsForUpdateWhileGainIsImmediate)
{
    AudioListener* listener = AudioListener_Create();
    float data[12];
    ASSERT_EQ(DVAL_ListenerGetData(0, data), 0);
    const float expected[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(data[i], expected[i]) << i;

    EXPECT_EQ(DVAL_ListenerSetPosition(0, 10.5, -2, 3), 0);
    EXPECT_EQ(DVAL_ListenerSetGain(0, -1.0f), 0);
    EXPECT_EQ(core.context->listenerPosition[0], 0.0f) << "not before the tick";
    EXPECT_EQ(core.context->listenerGain, 0.0f);
    float gain = 1;
    EXPECT_EQ(DVAL_ListenerGetGain(0, &gain), 0);
    EXPECT_EQ(gain, 0.0f);

    listener->Update();
    EXPECT_EQ(core.context->listenerPosition[0], 10.5f);
    EXPECT_EQ(core.context->listenerPosition[1], -2.0f);
    EXPECT_EQ(core.context->listenerLookAt[2], 1.0f);
    EXPECT_EQ(core.context->listenerUp[1], 1.0f);
    EXPECT_EQ(dvalGetError(), AL_NO_ERROR);
}

} // namespace
