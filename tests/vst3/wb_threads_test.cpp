// The audio thread and the state calls on one processor at the same time:
// nobody waits forever, and every saved state is one that was loaded or one
// the audio thread reconciled.
#include <atomic>
#include <chrono>
#include <thread>

#include "vst3/wb_fixture.h"

namespace {

// Tone from the host takes 1..40; loaded states are (60+k, 70+k, 80+k).
bool savedStateIsPossible(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != 12) return false;
    float v[3];
    std::memcpy(v, bytes.data(), sizeof v);
    bool defaults = v[0] == 50.0f && v[1] == 50.0f;
    bool loaded = v[0] >= 60.0f && v[0] <= 69.0f && v[1] == v[0] + 10.0f;
    bool toneFromHost = v[2] >= 1.0f && v[2] <= 40.0f;
    bool toneFromState = loaded && v[2] == v[0] + 20.0f;
    return (defaults || loaded) && (v[2] == 50.0f || toneFromHost || toneFromState);
}

TEST_F(WhiteBoxProcessor, ProcessAndStateCallsRunTogetherWithoutDeadlockOrTornStates) {
    constexpr int blocks = 2000, stateCalls = 20000;
    std::atomic<bool> go{false}, stateDone{false};
    // The audio thread keeps processing for as long as the state calls run.
    std::thread audioThread([this, &go, &stateDone] {
        std::vector<float> signal = testSignal(32);
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < blocks || !stateDone; ++i) {
            processBlockWithPoint(signal, idTone, (1 + i % 40) / 100.0);
        }
    });
    // Loads on a thread of their own, so that a save can meet a load too.
    std::thread loadThread([this, &go] {
        while (!go)
            std::this_thread::yield();
        for (int j = 0; j < stateCalls / 2; ++j) {
            float k = static_cast<float>(j % 10);
            EXPECT_EQ(loadState(60.0f + k, 70.0f + k, 80.0f + k), kResultOk);
        }
    });
    go = true;
    int impossible = 0;
    for (int j = 0; j < stateCalls / 2; ++j) {
        MemoryStream stream;
        EXPECT_EQ(component()->lpVtbl->getState(component(), stream.get()), kResultOk);
        if (!savedStateIsPossible(stream.bytes)) ++impossible;
    }
    loadThread.join();
    stateDone = true;
    audioThread.join();
    EXPECT_EQ(impossible, 0);

    // One more block reconciles: what is saved is what the audio thread holds.
    processBlock(testSignal(8));
    EXPECT_EQ(held(), shared());
    EXPECT_EQ(p->syncLock.held, 0);
    EXPECT_EQ(p->synced, 1);
}

TEST_F(WhiteBoxProcessor, AStateCallWaitsForTheLockAndThenProceeds) {
    ASSERT_TRUE(exchangeLockTry(p));
    std::atomic<bool> done{false};
    std::thread loader([this, &done] {
        EXPECT_EQ(loadState(1.0f, 2.0f, 3.0f), kResultOk);
        done = true;
    });
    // The loader cannot finish while the lock is held; give it time to try,
    // well within its patience (a count of yields can outlast that on a
    // loaded machine, where each one may give away a whole time slice).
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_FALSE(done);
    exchangeLockRelease(p);
    loader.join();
    MemoryStream stream;
    ASSERT_EQ(component()->lpVtbl->getState(component(), stream.get()), kResultOk);
    EXPECT_EQ(stream.bytes, stateBytes(1.0f, 2.0f, 3.0f));
}

} // namespace
