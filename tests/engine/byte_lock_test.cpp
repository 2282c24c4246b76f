// The byte lock on its own: who holds it while it is held, a refusal at once
// for the thread that holds it, and two threads taking and releasing it in
// turn without either finding the other's word, or none, while it holds it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "engine/byte_lock.h"
#include "host/side_thread.h"

namespace {

TEST(ByteLock, HeldItNamesItsHolderAndRefusesItsHolderAtOnce) {
    byteLock lock{};
    ASSERT_TRUE(byteLockTry(&lock));
    EXPECT_EQ(lock.held, 1);
    EXPECT_EQ(lock.holder, byteLockThread());
    EXPECT_FALSE(byteLockTry(&lock));

    // Without its word in `holder` the wait would last the whole patience.
    std::uint64_t start = byteLockMilliseconds();
    EXPECT_FALSE(byteLockWait(&lock));
    EXPECT_LT(byteLockMilliseconds() - start, byteLockPatienceMilliseconds / 2) << "not at once";
    EXPECT_EQ(lock.held, 1) << "still its own";
    EXPECT_EQ(lock.holder, byteLockThread());

    byteLockRelease(&lock);
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.holder, 0u);

    // Another thread's hold carries that thread's word.
    std::uintptr_t other = 0, seen = 0;
    SideThread side([&] {
        other = byteLockThread();
        if (byteLockWait(&lock)) {
            seen = lock.holder;
            byteLockRelease(&lock);
        }
    });
    side.join();
    EXPECT_NE(other, byteLockThread());
    EXPECT_EQ(seen, other);
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.holder, 0u);
}

// The two threads take the lock in turn, each spinning on the audio
// thread's one attempt while the other holds it; each looks at `holder` a
// few times while it holds the lock, then lets go.  A release that lets the
// byte go before it clears the word can clear the word of the thread that
// took the lock in between.
TEST(ByteLock, TwoThreadsTakingInTurnEachFindOnlyTheirOwnWordWhileHolding) {
    byteLock lock{};
    constexpr int rounds = 300000; // each; the two take turns, so both end
    std::atomic<std::uintptr_t> lastTaker{0};
    auto body = [&](int* wrong) {
        std::uintptr_t self = byteLockThread();
        for (int i = 0; i < rounds; ++i) {
            while (lastTaker.load() == self) {
            }
            while (!byteLockTry(&lock)) {
            }
            lastTaker.store(self);
            for (int look = 0; look < 64; ++look) {
                if (__atomic_load_n(&lock.holder, __ATOMIC_RELAXED) == self) continue;
                ++*wrong;
                break;
            }
            byteLockRelease(&lock);
        }
    };
    int wrongA = 0, wrongB = 0;
    {
        SideThread a([&] { body(&wrongA); });
        SideThread b([&] { body(&wrongB); });
    }
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(lock.holder, 0u);
}

} // namespace
