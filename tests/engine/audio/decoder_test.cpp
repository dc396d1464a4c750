// Decoding tasks on the four worker threads: placement, messages, file opens that finish later.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vorbis/vorbisenc.h>

#include "audio/dval_buffer_chunk.h"
#include "audio/dval_device.h"
#include "audio/dval_mix.h"
#include "audio/dval_mixer.h"
#include "audio/dval_sound_end.h"
#include "audio/dval_source.h"
#include "audio/dval_decoder.h"
#include "audio/dval_library_context.h"
#include "audio/dval_stream.h"
#include "audio_test_support.h"

namespace {

// One second of a 441 Hz mono tone at 22050 Hz as an Ogg Vorbis image.
std::vector<uint8_t> DecoderToneImage() { return OggToneImage(22050); }

const std::vector<uint8_t>& DecoderTone()
{
    static const std::vector<uint8_t> tone = DecoderToneImage();
    return tone;
}

// A logger the worker threads may call too.
struct LockedLog {
    static inline std::mutex lock;
    static inline std::vector<std::pair<int32_t, std::string>> lines;
    LockedLog()
    {
        std::lock_guard<std::mutex> guard(lock);
        lines.clear();
        static const DVAL_Logger kLogger{[](int32_t level, const char* text) {
            std::lock_guard<std::mutex> g(lock);
            lines.emplace_back(level, text);
        }};
        DVAL_SetLogger(&kLogger);
    }
    ~LockedLog() { DVAL_SetLogger(nullptr); }
    static std::vector<std::pair<int32_t, std::string>> Lines()
    {
        std::lock_guard<std::mutex> guard(lock);
        return lines;
    }
};

// Files over the tone image whose opens wait until the test completes them.
struct DeferredFiles {
    struct Cursor {
        size_t at = 0;
    };
    static inline std::mutex lock;
    static inline void* request = nullptr;
    static inline DVAL_FileOpened opened = nullptr;
    static inline DVAL_FileFailed failed = nullptr;
    static inline std::atomic<int> opens{0};

    DeferredFiles()
    {
        opens = 0;
        static const DVAL_FileOps kOps{
            [](const char*, void* r, DVAL_FileOpened on, DVAL_FileFailed off) {
                std::lock_guard<std::mutex> g(lock);
                request = r;
                opened = on;
                failed = off;
                ++opens;
                return int32_t(0);
            },
            [](void* f) {
                delete static_cast<Cursor*>(f);
                return int32_t(0);
            },
            [](void* buffer, size_t size, size_t count, void* f) {
                auto* c = static_cast<Cursor*>(f);
                const auto& bytes = DecoderTone();
                const size_t n = std::min(count, (bytes.size() - c->at) / size);
                std::memcpy(buffer, bytes.data() + c->at, n * size);
                c->at += n * size;
                return n;
            },
            [](void* f, int32_t offset, int32_t origin) {
                auto* c = static_cast<Cursor*>(f);
                const int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(c->at) : int64_t(DecoderTone().size());
                if (base + offset < 0 || base + offset > int64_t(DecoderTone().size())) return int32_t(-1);
                c->at = size_t(base + offset);
                return int32_t(0);
            },
            [](void* f) { return int32_t(static_cast<Cursor*>(f)->at); },
        };
        DVAL_SetFileOps(&kOps);
    }
    void Complete()
    {
        std::lock_guard<std::mutex> g(lock);
        opened(new Cursor, request);
    }
};

bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::unique_ptr<DecodingTask> ToneTask(int32_t id, BufferQueue* queue = AudioLibraryContext::AcquireBufferQueue())
{
    auto stream = std::make_unique<VorbisMemoryStream>(DecoderTone().data(), int64_t(DecoderTone().size()));
    return std::make_unique<DecodingTask>(std::move(stream), queue, id);
}

class AudioDecoderPool : public ::testing::Test {
protected:
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    LockedLog log;
    ScopedLibraryContext library;
    DecoderPool* pool = AudioLibraryContext::GetDecoderPool();
};

TEST_F(AudioDecoderPool, TasksGoToTheLeastLoadedWorkerTiesToTheLowerIndex)
{
    std::vector<size_t> placed;
    for (int32_t id = 1; id <= 5; ++id) placed.push_back(pool->AddTask(ToneTask(id)));
    EXPECT_EQ(placed, (std::vector<size_t>{0, 1, 2, 3, 0}));
    EXPECT_EQ(pool->WorkerLoad(0), 2u);
    // An ended stream keeps its task until the source lets go of the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(pool->CollectFinished().empty());
}

TEST_F(AudioDecoderPool, ASeekPostedWhileTheFileOpensComesBeforeTheFirstDecode)
{
    DeferredFiles files;
    BufferQueue* queue = AudioLibraryContext::AcquireBufferQueue();
    pool->AddTask(std::make_unique<DecodingTask>(std::make_unique<VorbisFileStream>("tone.ogg"), queue, 7));
    ASSERT_TRUE(WaitUntil([&] { return files.opens.load() == 1; }));
    pool->PostMessage(7, DecoderMessage::Seconds(DecoderMessage::Seek, 0.5));
    ASSERT_TRUE(WaitUntil([&] { return pool->PendingMail() == 0; }));
    EXPECT_EQ(queue->FilledCount(), 0u);
    files.Complete();
    ASSERT_TRUE(WaitUntil([&] { return queue->FilledCount() > 0; }));

    BufferChunk* first = queue->TakeFilled();
    ASSERT_NE(first, nullptr);
    ASSERT_FALSE(first->positionMap.empty());
    EXPECT_EQ(first->positionMap[0].streamFrame, 11025u);
    // The same samples as a stream seeked by hand.
    VorbisMemoryStream reference(DecoderTone().data(), int64_t(DecoderTone().size()));
    reference.Open();
    reference.Seek(0.5);
    std::vector<uint8_t> memory(16384);
    BufferChunk expected(memory.data(), memory.size(), 1);
    reference.Decode(expected);
    ASSERT_GE(first->used, 2000u);
    EXPECT_EQ(0, std::memcmp(first->memory, expected.memory, 2000));
    reference.Close();
    EXPECT_TRUE(LockedLog::Lines().empty());
}

TEST_F(AudioDecoderPool, MessagesForFinishedOrUnknownTasksAreNamed)
{
    static const uint8_t kGarbage[64] = {1, 2, 3};
    BufferQueue* queue = AudioLibraryContext::AcquireBufferQueue();
    pool->AddTask(std::make_unique<DecodingTask>(std::make_unique<VorbisMemoryStream>(kGarbage, 64), queue, 12));
    ASSERT_TRUE(WaitUntil([&] {
        size_t load = 0;
        for (size_t w = 0; w < DecoderPool::kWorkers; ++w) load += pool->WorkerLoad(w);
        return load == 0;
    }));
    pool->PostMessage(12, DecoderMessage{});
    pool->PostMessage(99, DecoderMessage{});
    const auto lines = LockedLog::Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(3, std::string("Warning: Message for sound with id 12 was rejected as it has "
                                                      "finished and is waiting to deinitialise\n")));
    EXPECT_EQ(lines[1], std::make_pair(2, std::string("Error: Could not find decoding task for sound with id 99\n")));

    auto finished = pool->CollectFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->state, TaskFailed);
    EXPECT_EQ(finished[0]->stream()->failureText, "Bitstream/page/packet is not Vorbis data.\n");
    EXPECT_NE(queue->GetFlags() & DecoderReleased, 0);
    EXPECT_TRUE(pool->CollectFinished().empty());
}

TEST_F(AudioDecoderPool, AnEndedStreamDecodesAgainAfterASeekAndStopsWhenTheSourceLetsGo)
{
    BufferQueue* queue = AudioLibraryContext::AcquireBufferQueue();
    pool->AddTask(ToneTask(5, queue));
    // Drain as a source would until the stream has ended (44,100 bytes: three chunks).
    uint64_t bytes = 0;
    ASSERT_TRUE(WaitUntil([&] {
        while (BufferChunk* c = queue->TakeFilled()) {
            bytes += c->used;
            queue->RecycleById(uint32_t(c->bufferId));
        }
        return (queue->GetFlags() & StreamEnded) != 0 && queue->FilledCount() == 0;
    }));
    EXPECT_EQ(bytes, 44100u);
    pool->PostMessage(5, DecoderMessage::Seconds(DecoderMessage::Seek, 0.75));
    uint64_t again = 0;
    ASSERT_TRUE(WaitUntil([&] {
        while (BufferChunk* c = queue->TakeFilled()) {
            again += c->used;
            queue->RecycleById(uint32_t(c->bufferId));
        }
        return again >= 11024u && (queue->GetFlags() & StreamEnded) != 0;
    }));
    EXPECT_EQ(again, 11026u);
    queue->Release(SourceReleased);
    ASSERT_TRUE(WaitUntil([&] { return pool->WorkerLoad(0) == 0; }));
    auto finished = pool->CollectFinished();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->state, TaskFinished);
    EXPECT_EQ(finished[0]->stream()->GetState(), StreamClosed);
}

// A streaming source fed by the workers plays the whole tone through the mixer, then stops.
TEST_F(AudioDecoderPool, AStreamingSourceFedByTheWorkersPlaysToItsEnd)
{
    Mixer_SetLastMixTime(0);
    MixClock_Reset();
    AudioMixer_Create();
    SoundEndQueue_Create();
    ALCdevice_struct device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = 22050;
    SetupPanning(&device);
    core.context->SetDevice(&device);

    BufferQueue* queue = AudioLibraryContext::AcquireBufferQueue();
    uint32_t id = 0;
    dvalGenSources(1, &id);
    dvalSourcei(id, AL_SOURCE_TYPE, int32_t(AL_STREAMING));
    dvalSourcei(id, AL_SOURCE_PANNING_OFF, 1);
    dvalSourcePointer(id, AL_SOURCE_STREAM_QUEUE, queue);
    pool->AddTask(ToneTask(3, queue));
    dvalSourcePlay(id);

    VorbisMemoryStream reference(DecoderTone().data(), int64_t(DecoderTone().size()));
    reference.Open();
    std::vector<float> expected;
    while (reference.GetState() == StreamOpen) {
        std::vector<uint8_t> memory(16384);
        BufferChunk c(memory.data(), memory.size(), 1);
        reference.Decode(c);
        for (size_t f = 0; f < c.used / 2; ++f) {
            int16_t v;
            std::memcpy(&v, memory.data() + f * 2, 2);
            expected.push_back(float(v) / 32768.0f);
        }
    }
    reference.Close();

    std::vector<float> played;
    int32_t state = 0;
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<float> out(2 * 512, 0.0f);
        dvalGetSourcei(id, AL_SOURCE_STATE, &state);
        if (uint32_t(state) == AL_STOPPED) return true;
        // Silent passes while the source waits for the decoder add only zeros.
        MixDevice(&device, out.data(), 512, true);
        AdvanceSources(&device, 512);
        for (size_t f = 0; f < 512; ++f) played.push_back(out[f * 2]);
        return false;
    }));
    // Equal rates: every decoded frame but the one that runs off is played once, in order.
    size_t matched = 0;
    for (size_t f = 0; f < played.size() && matched < expected.size(); ++f)
        if (played[f] != 0.0f || expected[matched] == 0.0f) {
            ASSERT_EQ(played[f], expected[matched]) << f;
            ++matched;
        }
    EXPECT_GE(matched + 1, expected.size());
    EXPECT_EQ(expected.size(), 22050u);

    dvalDeleteSources(1, &id);
    core.context->SetDevice(nullptr);
    SoundEndQueue_Free();
    AudioMixer_Free();
    MixClock_Reset();
}

TEST(AudioLibraryContext, VoiceCountsResizeTheQueuePoolAndKeepFourDecoders)
{
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
    EXPECT_EQ(AudioLibraryContext::GetVoiceCount(), 0u);
    AudioLibraryContext::SetVoiceCount(10); // nothing without a context
    ScopedLibraryContext library;
    EXPECT_EQ(AudioLibraryContext::GetVoiceCount(), 128u);
    EXPECT_EQ(AudioLibraryContext::GetQueuePool()->QueueCount(), 64u);
    const std::pair<uint64_t, size_t> rows[] = {{128, 64}, {40, 32}, {20, 20}, {64, 32}};
    for (auto [voices, queues] : rows) {
        AudioLibraryContext::SetVoiceCount(voices);
        EXPECT_EQ(AudioLibraryContext::GetVoiceCount(), voices);
        EXPECT_EQ(AudioLibraryContext::GetQueuePool()->QueueCount(), queues) << voices;
        EXPECT_EQ(AudioLibraryContext::GetDecoderPool()->WorkerCount(), 4u);
    }
}

TEST(AudioLibraryContext, StartMessagesFollowTheStartOffsetRule)
{
    struct Row {
        double offset;
        float assetStart;
        double seek; // -1: none
    } rows[] = {{-1.0, 0.25f, 0.25}, {-1.0, 0.0f, -1.0}, {0.0, 0.25f, -1.0}, {0.5, 0.25f, 0.5}};
    for (const Row& row : rows) {
        DecodingTask task(nullptr, nullptr, 1);
        task.QueueStartMessages(true, 0.1, 0.9, row.offset, row.assetStart);
        ASSERT_EQ(task.messages.size(), row.seek < 0 ? 3u : 4u) << row.offset;
        EXPECT_EQ(task.messages[0].type, DecoderMessage::LoopState);
        EXPECT_EQ(task.messages[0].payload[0], 1);
        EXPECT_EQ(task.messages[1].AsSeconds(), 0.1);
        EXPECT_EQ(task.messages[2].AsSeconds(), 0.9);
        if (row.seek >= 0) {
            EXPECT_EQ(task.messages[3].type, DecoderMessage::Seek);
            EXPECT_EQ(task.messages[3].AsSeconds(), row.seek);
        }
    }
}

TEST(AudioLibraryContext, AFileOpenWithoutAContextFailsAtOnce)
{
    ScopedDvalDefaults defaults;
    DeferredFiles files;
    ASSERT_FALSE(AudioLibraryContext::Exists());
    static bool failed;
    failed = false;
    DVAL_FileOpen(
        "tone.ogg", nullptr, [](AudioFile*, void*) {}, [](void*) { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_EQ(files.opens.load(), 0);
    AudioLibraryContext::PostDecoderMessage(1, DecoderMessage{}); // nothing, no log
    AudioLibraryContext::Destroy();
}

} // namespace
