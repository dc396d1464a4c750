#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/threads.h"

namespace {

TEST(Mutex, IsRecursiveForItsOwnerAndExcludesOthers)
{
    struct Shared {
        Mutex mutex{"TestMutex"};
        long counter = 0; // plain on purpose: only the lock keeps it whole
    } shared;
    constexpr long kRounds = 200000;
    auto bump = [](void* arg) {
        auto* s = static_cast<Shared*>(arg);
        for (long i = 0; i < kRounds; ++i) {
            s->mutex.Lock();
            s->mutex.Lock(); // re-entry by the owner must not deadlock
            ++s->counter;
            s->mutex.Unlock();
            s->mutex.Unlock();
        }
    };
    Thread a, b;
    ASSERT_TRUE(a.Start("bump-a", bump, &shared));
    ASSERT_TRUE(b.Start("bump-b", bump, &shared));
    a.Join();
    b.Join();
    EXPECT_EQ(shared.counter, 2 * kRounds);
}

TEST(Event, AutoResetWakesOnceManualStaysSet)
{
    Event autoReset(false);
    EXPECT_FALSE(autoReset.Wait(0));
    autoReset.Set();
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(autoReset.Wait(0));

    Event manual(true);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));
}

TEST(Event, WakesAWaitingThread)
{
    Event ready(false);
    Thread setter;
    ASSERT_TRUE(setter.Start(
        "setter", [](void* arg) { static_cast<Event*>(arg)->Set(); }, &ready));
    EXPECT_TRUE(ready.Wait());
    setter.Join();
    EXPECT_TRUE(setter.Finished());
}

TEST(ThreadTag, OnlyTheTaggedThreadIsMain)
{
    Thread_TagAsMain();
    EXPECT_TRUE(Thread_IsMain());

    std::atomic<bool> otherIsMain{true};
    Thread other;
    ASSERT_TRUE(other.Start(
        "other", [](void* arg) { *static_cast<std::atomic<bool>*>(arg) = Thread_IsMain(); }, &otherIsMain));
    other.Join();
    EXPECT_FALSE(otherIsMain.load());

    Thread_ClearTag();
    EXPECT_FALSE(Thread_IsMain());
}

TEST(ThreadTag, CheckMainWarnsOffTheMainThreadAndCarriesOn)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* captured = open_memstream(&text, &size);
    Console_SetStdOut(captured);

    Thread_TagAsMain();
    Thread_CheckMain("on main");
    Thread worker;
    ASSERT_TRUE(worker.Start(
        "worker", [](void*) { Thread_CheckMain("collector write"); }, nullptr));
    worker.Join();
    Thread_ClearTag();

    Console_SetStdOut(nullptr);
    std::fclose(captured);
    EXPECT_EQ(std::string(text),
              "THREAD SAFETY ERROR, this code can only be executed on the main thread:\ncollector write\n");
    std::free(text);
}

TEST(NextPowerOfTwo, Table)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
    for (auto [n, expected] : cases) EXPECT_EQ(NextPowerOfTwo(n), expected) << n;
}

} // namespace
