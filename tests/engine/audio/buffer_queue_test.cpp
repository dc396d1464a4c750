// Buffer queues and their pool: chunk traffic between decoder and source, release flags, reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audio/dval_buffer_queue.h"
#include "audio_test_support.h"

namespace {

class AudioBufferQueue : public ::testing::Test {
protected:
    ScopedDvalDefaults defaults;
    ScopedCoreContext core;
};

TEST_F(AudioBufferQueue, ANewQueueHasTwoEmptyChunksOnItsOwnBuffers)
{
    BufferQueuePool pool(1);
    BufferQueue* q = pool.Acquire();
    BufferChunk* first = q->TakeEmpty();
    BufferChunk* second = q->TakeEmpty();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(q->TakeEmpty(), nullptr);
    EXPECT_EQ(first->capacity, 16384u);
    EXPECT_EQ(static_cast<uint8_t*>(second->memory) - static_cast<uint8_t*>(first->memory), 16384);
    EXPECT_LT(first->bufferId, second->bufferId) << "buffer ids in creation order";
    EXPECT_TRUE(dvalIsBuffer(uint32_t(first->bufferId)));
    EXPECT_TRUE(dvalIsBuffer(uint32_t(second->bufferId)));
    EXPECT_EQ(q->GetFlags(), 0);
    q->NameBuffers("music.ogg");
    EXPECT_EQ(core.context->FindBuffer(uint32_t(first->bufferId))->name, "music.ogg");
}

// Filled chunks come out oldest first; a played buffer sends its chunk back to be refilled; a
// flush keeps the order; an unknown id changes nothing.
TEST_F(AudioBufferQueue, ChunksTravelInOrderAndComeBackById)
{
    BufferQueuePool pool(1);
    BufferQueue* q = pool.Acquire();
    BufferChunk* a = q->TakeEmpty();
    BufferChunk* b = q->TakeEmpty();
    a->Commit(100);
    b->Commit(200);
    q->Submit(a);
    q->Submit(b);
    EXPECT_EQ(q->FilledCount(), 2u);
    EXPECT_EQ(q->TakeFilled(), a);
    q->RecycleById(12345);
    EXPECT_EQ(q->EmptyCount(), 0u) << "an id of no chunk changes nothing";
    q->RecycleById(uint32_t(a->bufferId));
    EXPECT_EQ(a->used, 0u);
    EXPECT_EQ(q->TakeEmpty(), a);
    q->Submit(a);
    q->Flush(); // b then a
    EXPECT_EQ(q->FilledCount(), 0u);
    EXPECT_EQ(q->TakeEmpty(), b);
    EXPECT_EQ(q->TakeEmpty(), a);
    q->Recycle(a);
    EXPECT_EQ(q->TakeEmpty(), a);
}

// After a release no empty chunk is handed out and a submitted one comes back cleared; the second
// release flag returns the queue once, reset, whichever side lets go first.
TEST_F(AudioBufferQueue, BothReleasesReturnTheQueueOnceInEitherOrder)
{
    for (const auto& order : {std::pair{SourceReleased, DecoderReleased}, std::pair{DecoderReleased, SourceReleased}}) {
        BufferQueuePool pool(1);
        BufferQueue* q = pool.Acquire();
        ASSERT_EQ(pool.AvailableCount(), 0u);
        BufferChunk* a = q->TakeEmpty();
        a->Commit(64);
        a->AddPosition(0, 10);
        q->Release(StreamEnded);
        q->Release(order.first);
        EXPECT_EQ(q->TakeEmpty(), nullptr) << "although an empty chunk exists";
        q->Submit(a);
        EXPECT_EQ(q->FilledCount(), 0u);
        EXPECT_EQ(q->EmptyCount(), 2u);
        EXPECT_EQ(a->used, 0u);
        EXPECT_TRUE(a->positionMap.empty());
        EXPECT_EQ(pool.AvailableCount(), 0u);
        q->Release(order.second);
        EXPECT_EQ(pool.AvailableCount(), 1u) << "returned once";
        BufferQueue* again = pool.Acquire();
        EXPECT_EQ(again, q);
        EXPECT_EQ(again->GetFlags(), 0);
        EXPECT_EQ(again->EmptyCount(), 2u);
        EXPECT_EQ(again->FilledCount(), 0u);
    }
}

TEST_F(AudioBufferQueue, ThePoolGrowsInsteadOfFailingAndResizes)
{
    BufferQueuePool pool;
    EXPECT_EQ(pool.QueueCount(), 64u);
    std::vector<BufferQueue*> lent;
    for (int i = 0; i < 65; ++i) lent.push_back(pool.Acquire());
    EXPECT_EQ(pool.QueueCount(), 65u) << "the 65th stream adds a queue";
    EXPECT_NE(lent[64], nullptr);
    EXPECT_NE(pool.Acquire(), nullptr) << "still dry: a 66th is made";
    EXPECT_EQ(pool.QueueCount(), 66u);
    lent[3]->Release(DecoderReleased | SourceReleased);
    EXPECT_EQ(pool.Acquire(), lent[3]);
    pool.Resize(32);
    EXPECT_EQ(pool.QueueCount(), 32u);
    EXPECT_EQ(pool.AvailableCount(), 32u);
    uint32_t next;
    dvalGenBuffers(1, &next);
    EXPECT_EQ(next, 66u * 2 + 1) << "every queue made two buffers";
    dvalDeleteBuffers(1, &next);
}

// A decoder thread fills chunks while the source side takes and recycles them.
TEST_F(AudioBufferQueue, DecoderAndSourceSidesShareAQueueAcrossThreads)
{
    BufferQueuePool pool(1);
    BufferQueue* q = pool.Acquire();
    std::atomic<bool> done{false};
    std::atomic<int> submitted{0};
    std::thread decoder([&] {
        while (!done) {
            if (BufferChunk* c = q->TakeEmpty()) {
                c->Commit(4);
                q->Submit(c);
                ++submitted;
            } else {
                std::this_thread::yield();
            }
        }
        q->Release(DecoderReleased);
    });
    int played = 0;
    while (played < 200) {
        if (BufferChunk* c = q->TakeFilled()) {
            EXPECT_EQ(c->used, 4u);
            q->RecycleById(uint32_t(c->bufferId));
            ++played;
        } else {
            std::this_thread::yield();
        }
    }
    done = true;
    decoder.join();
    q->Release(SourceReleased);
    EXPECT_EQ(pool.AvailableCount(), 1u);
    EXPECT_GE(submitted.load(), 200);
}

} // namespace
