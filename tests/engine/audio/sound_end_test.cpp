// The sound-end queue: ends matched to starts per source, in order.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/dval_sound_end.h"
#include "audio_test_support.h"

namespace {

class AudioSoundEnds : public ::testing::Test {
protected:
    void SetUp() override { queue = SoundEndQueue_Create(); }
    void TearDown() override { SoundEndQueue_Free(); }
    std::vector<SoundEndRecord> Drain()
    {
        std::vector<SoundEndRecord> out;
        SoundEndRecord r{};
        while (DVAL_NextEndedSound(&r) == 0) out.push_back(r);
        return out;
    }
    static std::vector<int> Flat(const std::vector<SoundEndRecord>& records)
    {
        std::vector<int> out;
        for (const auto& r : records) out.insert(out.end(), {r.instanceId, r.assetId, r.stopped});
        return out;
    }

    ScopedDvalDefaults defaults;
    SoundEndQueue* queue = nullptr;
};

TEST_F(AudioSoundEnds, EndsAreCreditedInStartOrderAndStopsOnlyOnce)
{
    std::vector<int32_t> mixed{3};
    queue->Started(3, 400001, 7);
    queue->SourcesEnded(mixed);
    EXPECT_TRUE(mixed.empty());
    EXPECT_TRUE(Drain().empty()) << "nothing before the tick";
    queue->Tick();
    EXPECT_EQ(Flat(Drain()), (std::vector<int>{400001, 7, 0}));

    // Stopped, then also reported by the mixer: one record.
    queue->Started(3, 400002, 7);
    queue->Stopped(3);
    mixed = {3};
    queue->SourcesEnded(mixed);
    queue->Stopped(3);
    queue->Tick();
    EXPECT_EQ(Flat(Drain()), (std::vector<int>{400002, 7, 1}));

    // The first sound ended naturally, the second is stopped before the tick.
    queue->Started(5, 400003, 1);
    mixed = {5};
    queue->SourcesEnded(mixed);
    queue->Started(5, 400004, 2);
    queue->Stopped(5);
    queue->Tick();
    EXPECT_EQ(Flat(Drain()), (std::vector<int>{400003, 1, 0, 400004, 2, 1}));

    // An end for a source with nothing started is dropped.
    mixed = {9};
    queue->SourcesEnded(mixed);
    queue->Tick();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(AudioSoundEnds, ClearReportsEverySoundStillListedAsStopped)
{
    queue->Started(8, 400010, 1);
    queue->Started(2, 400011, 2);
    queue->Started(2, 400012, 3);
    std::vector<int32_t> mixed{2};
    queue->SourcesEnded(mixed);
    queue->Clear();
    EXPECT_EQ(Flat(Drain()), (std::vector<int>{400011, 2, 1, 400012, 3, 1, 400010, 1, 1})) << "by source, oldest first";
    queue->Tick();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(AudioSoundEnds, AnEmptyQueueAnswersNothingToReport)
{
    SoundEndRecord r{1, 2, 3};
    EXPECT_EQ(DVAL_NextEndedSound(&r), 8);
    EXPECT_EQ(r.instanceId, 1);
    EXPECT_EQ(r.stopped, 3) << "the output is left alone";
    EXPECT_EQ(DVAL_NextEndedSound(nullptr), 3);
    SoundEndQueue_Free();
    EXPECT_EQ(DVAL_NextEndedSound(&r), 8);
}

// The mixing thread reports ends while the main thread starts and ticks.
TEST_F(AudioSoundEnds, EndsReportedFromTheMixingThreadReachTheTick)
{
    for (int32_t k = 0; k < 100; ++k) queue->Started(uint32_t(k % 4), 400100 + k, k);
    std::thread mixer([&] {
        for (int32_t k = 0; k < 100; ++k) {
            std::vector<int32_t> ended{k % 4};
            queue->SourcesEnded(ended);
        }
    });
    for (int i = 0; i < 50; ++i) queue->Tick();
    mixer.join();
    queue->Tick();
    EXPECT_EQ(Drain().size(), 100u);
}

} // namespace
