// The lock between the audio thread and the state calls, seen from inside:
// what lands where while a state call holds it, and who wins afterwards.
#include <atomic>
#include <limits>

#include "host/side_thread.h"
#include "vst3/wb_fixture.h"

namespace {

using Values = std::vector<float>;

TEST(PluginAllocate, GivesARecordReadyForStateCalls) {
    plugin* p = pluginAllocate();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->vtblIComponent, &pluginVtblIComponent);
    EXPECT_EQ(p->vtblIAudioProcessor, &pluginVtblIAudioProcessor);
    EXPECT_EQ(p->vtblIProcessContextRequirements, &pluginVtblIProcessContextRequirements);
    EXPECT_EQ(p->refCount, 1);
    EXPECT_EQ(p->hostContext, nullptr);
    for (std::size_t i = 0; i < parameterCount; ++i) {
        EXPECT_EQ(p->paramValues[i], 50.0f);
        EXPECT_EQ(p->paramValuesSync[i], 50.0f);
    }
    EXPECT_EQ(p->syncLock.held, 0);
    EXPECT_EQ(p->synced, 1);
    EXPECT_EQ(p->stateChanged, 0);
    EXPECT_EQ(p->takenUnlocked, 0);
    EXPECT_EQ(p->processingEnabled, 0);
    auto* component = reinterpret_cast<IComponent*>(p);
    EXPECT_EQ(component->lpVtbl->release(component), 0u);
}

// As getState does: hold the lock and leave `synced` at 0.
void holdAsAStateCall(plugin* p) {
    ASSERT_TRUE(exchangeLockTry(p));
    p->synced = 0;
}

TEST_F(WhiteBoxProcessor, ChangesWhileTheLockIsBusyReachTheDspAtTheNextLockedCall) {
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(128);
    holdAsAStateCall(p);
    processBlockWithPoint(signal, idCutoffLow, 0.8);
    reference.process(signal);
    EXPECT_EQ(held(), (Values{80.0f, 50.0f, 50.0f}));
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 50.0f}));
    EXPECT_TRUE(dspMatches(reference)) << "the DSP keeps the old value";
    EXPECT_EQ(p->syncLock.held, 1) << "the audio thread never releases a lock it did not take";

    exchangeLockRelease(p);
    processBlock(signal);
    reference.set(0, 80.0f);
    reference.process(signal);
    EXPECT_EQ(shared(), (Values{80.0f, 50.0f, 50.0f}));
    EXPECT_TRUE(dspMatches(reference));
    EXPECT_EQ(p->synced, 1);
    EXPECT_EQ(p->syncLock.held, 0);
}

// getState leaves `synced` at 0 so that what the audio thread recorded while
// the lock was busy reaches the DSP at its next locked call.
TEST_F(WhiteBoxProcessor, SavingTheStateMarksItForReconciliation) {
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(64);
    ASSERT_TRUE(exchangeLockTry(p));
    processBlockWithPoint(signal, idTone, 0.7);
    reference.process(signal);
    exchangeLockRelease(p);

    MemoryStream stream;
    ASSERT_EQ(component()->lpVtbl->getState(component(), stream.get()), kResultOk);
    EXPECT_EQ(stream.bytes, stateBytes(50.0f, 50.0f, 50.0f));
    EXPECT_EQ(p->synced, 0);
    processBlock(signal);
    reference.set(2, 70.0f);
    reference.process(signal);
    EXPECT_TRUE(dspMatches(reference));
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 70.0f}));
}

TEST_F(WhiteBoxProcessor, ALoadedStateWinsOverChangesMadeWhileTheLockWasBusy) {
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(64);
    holdAsAStateCall(p);
    processBlockWithPoint(signal, idTone, 0.9);
    reference.process(signal);
    exchangeLockRelease(p);

    ASSERT_EQ(loadState(10.0f, 20.0f, 30.0f), kResultOk);
    EXPECT_EQ(p->stateChanged, 1);
    EXPECT_EQ(held(), (Values{50.0f, 50.0f, 90.0f}));
    processBlock(signal);
    reference.set(0, 10.0f);
    reference.set(1, 20.0f);
    reference.set(2, 30.0f);
    reference.process(signal);
    EXPECT_EQ(held(), (Values{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(shared(), (Values{10.0f, 20.0f, 30.0f}));
    EXPECT_TRUE(dspMatches(reference));
    EXPECT_EQ(p->stateChanged, 0);
}

TEST_F(WhiteBoxProcessor, WithoutChangesTheIntakeStillReconcilesAndReleases) {
    holdAsAStateCall(p);
    processBlockWithPoint(testSignal(8), idTone, 0.25);
    exchangeLockRelease(p);

    TestBlock block(0, {1}, {1});
    processParams(p, &block.data, 1);
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 25.0f}));
    EXPECT_EQ(p->synced, 1);
    EXPECT_EQ(p->syncLock.held, 0);
}

// The comparison is with the value the audio thread holds: a point equal
// to it is no change, even when the DSP has not been given that value yet.
// The value taken while the lock was busy (held without a state call's
// mark) reaches the DSP once, when the next intake gets the lock.
TEST_F(WhiteBoxProcessor, APointEqualToTheHeldValueCostsNoUpdate) {
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(64);
    ASSERT_TRUE(exchangeLockTry(p)); // held without a state call's mark
    HostParamChanges changes;
    changes.add(idTone, {{0, 0.8}});
    processBlock(signal, changes.get());
    reference.process(signal);
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 50.0f}));
    EXPECT_TRUE(dspMatches(reference)) << "the DSP keeps the old value while the lock is busy";
    exchangeLockRelease(p);

    processBlock(signal, changes.get());
    reference.set(2, 80.0f);
    reference.process(signal);
    EXPECT_EQ(held(), (Values{50.0f, 50.0f, 80.0f}));
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 80.0f}));
    EXPECT_TRUE(dspMatches(reference)) << "80 handed on once, at the intake that got the lock";
}

// Nothing of the record moves for a point the intake must not use.
TEST_F(WhiteBoxProcessor, UnusablePointsLeaveTheWholeRecordAsItWas) {
    struct Case {
        const char* what;
        ParamID id;
        HostParamPoint point;
    };
    double nan = std::numeric_limits<double>::quiet_NaN();
    for (Case c : {Case{"unknown identifier", 0x01020304, {0, 0.9}}, Case{"identifier 0", 0, {0, 0.9}},
                   Case{"not a number", idTone, {0, nan}}, Case{"the held value", idTone, {0, 0.5}},
                   Case{"after offset 0", idTone, {3, 0.9}}}) {
        std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(p),
                                          reinterpret_cast<unsigned char*>(p) + sizeof(plugin));
        HostParamChanges changes;
        changes.add(c.id, {c.point});
        TestBlock block(0, {1}, {1});
        block.data.inputParameterChanges = changes.get();
        processParams(p, &block.data, 1);
        EXPECT_EQ(std::memcmp(before.data(), p, sizeof(plugin)), 0) << c.what;
    }
}

// Activation takes what waits for the audio thread into the DSP before its
// reset: here changes recorded while a state call held the lock.  The next
// block is that of a processor settled on them.
TEST_F(WhiteBoxProcessor, ActivationTakesWhatWaitsBeforeItsReset) {
    std::vector<float> signal = testSignal(256);
    holdAsAStateCall(p);
    processBlockWithPoint(signal, idCutoffLow, 0.8);
    exchangeLockRelease(p);
    ASSERT_EQ(component()->lpVtbl->setActive(component(), 1), kResultOk);
    EXPECT_EQ(shared(), (Values{80.0f, 50.0f, 50.0f}));
    EXPECT_EQ(p->synced, 1);
    EXPECT_EQ(p->syncLock.held, 0);
    TestBlock block(signal);
    audio()->lpVtbl->process(audio(), &block.data);
    EXPECT_EQ(block.outputs[0], ReferenceDsp(48000.0f, 80.0f, 50.0f, 50.0f).process(signal));
}

// A state loaded while inactive is where the activation starts, also when
// another thread holds the lock as setActive(true) comes: the activation
// waits for it (well within its patience) and starts settled on the state.
TEST_F(WhiteBoxProcessor, ActivationWaitsForALockHeldElsewhereAndStartsOnTheLoadedState) {
    ASSERT_EQ(component()->lpVtbl->setActive(component(), 0), kResultOk);
    ASSERT_EQ(loadState(20.0f, 30.0f, 40.0f), kResultOk);
    std::atomic<int> phase{0}; // 1: the side thread holds the lock
    SideThread holder([&] {
        if (!exchangeLockTry(p)) return;
        phase = 1;
        std::uint64_t start = byteLockMilliseconds();
        while (byteLockMilliseconds() - start < 100)
            yieldThread();
        exchangeLockRelease(p);
    });
    while (phase != 1)
        yieldThread();
    ASSERT_EQ(component()->lpVtbl->setActive(component(), 1), kResultOk);
    holder.join();
    EXPECT_EQ(held(), (Values{20.0f, 30.0f, 40.0f})) << "adopted before the reset";
    EXPECT_EQ(p->stateChanged, 0);
    std::vector<float> signal = testSignal(256);
    TestBlock block(signal);
    audio()->lpVtbl->process(audio(), &block.data);
    EXPECT_EQ(block.outputs[0], ReferenceDsp(48000.0f, 20.0f, 30.0f, 40.0f).process(signal));
}

// The thread that holds the lock (as the audio thread does while its host
// calls back into the plug-in) gets a refusal at once from both state calls,
// and the lock stays its own.
TEST_F(WhiteBoxProcessor, AStateCallOnTheThreadThatHoldsTheLockFailsAtOnce) {
    ASSERT_TRUE(exchangeLockTry(p));
    EXPECT_EQ(loadState(1.0f, 2.0f, 3.0f), kResultFalse);
    MemoryStream stream;
    EXPECT_EQ(component()->lpVtbl->getState(component(), stream.get()), kResultFalse);
    EXPECT_EQ(stream.writes, 0);
    EXPECT_EQ(p->syncLock.held, 1);
    exchangeLockRelease(p);
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 50.0f}));
    EXPECT_EQ(p->stateChanged, 0);
    EXPECT_EQ(loadState(1.0f, 2.0f, 3.0f), kResultOk) << "free again, the lock is taken as ever";
}

// Refusals that come before the lock return even while the lock is held.
TEST_F(WhiteBoxProcessor, StateRefusedBeforeTheLockDoesNotWaitForIt) {
    ASSERT_TRUE(exchangeLockTry(p));
    float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(loadState(1.0f, 2.0f, nan), kResultFalse);
    MemoryStream eleven(std::vector<uint8_t>(11, 0));
    EXPECT_EQ(component()->lpVtbl->setState(component(), eleven.get()), kResultFalse);
    EXPECT_EQ(component()->lpVtbl->getState(component(), nullptr), kResultFalse);
    exchangeLockRelease(p);
    EXPECT_EQ(shared(), (Values{50.0f, 50.0f, 50.0f}));
}

} // namespace
