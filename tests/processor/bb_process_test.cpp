// The audio callback: silence when a bus is off, the shapes of blocks a
// host may pass, and the floating-point mode around the call.
#include <xmmintrin.h>

#include <bit>
#include <cmath>

#include "host/param_changes.h"
#include "processor/bb_fixture.h"
#include "processor/reference_dsp.h"

namespace {

// Compares bit patterns, so -0.0f (0x80000000) counts as non-zero although it equals 0.0f. An
// empty vector gives true.
bool allZero(const std::vector<float>& v) {
    for (float x : v)
        if (std::bit_cast<uint32>(x) != 0) return false;
    return true;
}

TEST_F(BlackBoxProcessor, AnInactiveBusGivesSilenceAndTheIntakeStillRuns) {
    struct Case {
        bool in, out;
    };
    // Both buses on is left out because that case renders the signal. GoogleTest runs SetUp and
    // TearDown once around the whole body, so they are called by hand here to keep one case from
    // leaking into the next.
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        TearDown();
        SetUp();
        start(48000.0, c.in, c.out);
        HostParamChanges changes;
        changes.add(idTone, {{0, 0.8}});                // before the block
        // The block has two samples, so offset 9 lies past its end. The last point still wins: the
        // saved state holds 30, not 10.
        changes.add(idCutoffLow, {{0, 0.1}, {9, 0.3}}); // after it
        TestBlock block(2, {1, 2}, {1, 2});
        for (auto& channel : block.inputs)
            channel = {0.5f, -0.5f};
        ASSERT_EQ(process(block, changes.get()), kResultOk);
        for (const auto& channel : block.outputs)
            EXPECT_TRUE(allZero(channel)) << c.in << c.out;
        EXPECT_EQ(saveState(), stateBytes(30.0f, 50.0f, 80.0f)) << c.in << c.out;
    }
}

TEST_F(BlackBoxProcessor, BusActivationCountsOnlyAtTheNextSetActive) {
    start(48000.0, true, false);
    std::vector<float> signal = testSignal(64);
    // The processor is already active, so switching the output bus on has no effect yet: the next
    // render is still silent, and setActive(1) is what takes up the new bus state.
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
    EXPECT_TRUE(allZero(render(signal)));
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    ReferenceDsp reference(48000.0f);
    EXPECT_EQ(render(signal), reference.process(signal));

    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kInput, 0, 0), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 0), kResultOk);
    // The reference is the same object as above and keeps its filter history, so a match also
    // shows that setActive(0) did not clear the filters.
    EXPECT_EQ(render(signal), reference.process(signal)) << "setActive(false) keeps the last decision";
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    EXPECT_TRUE(allZero(render(signal)));
}

TEST_F(BlackBoxProcessor, ActivationClearsTheFiltersAtTheNewRate) {
    start(48000.0);
    std::vector<float> signal = testSignal(300);
    // Leaves history in the filters, so that a missing clear would show against the fresh
    // reference below.
    render(signal);
    ProcessSetup setup{kRealtime, kSample32, 4096, 44100.0};
    ASSERT_EQ(audio->lpVtbl->setupProcessing(audio, &setup), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    ReferenceDsp reference(44100.0f);
    EXPECT_EQ(render(signal), reference.process(signal));
}

TEST_F(BlackBoxProcessor, ZeroOrNegativeSampleCountsWriteNothingAndDoNotAdvance) {
    start();
    for (int32 frames : {0, -5}) {
        HostParamChanges changes;
        changes.add(idTone, {{0, 0.25}});
        TestBlock block(8, {1}, {1});
        // The buffers keep their eight samples and only the count changes, so the outputs must
        // still hold the 7.0f they had before the call.
        block.data.numSamples = frames;
        block.inputs[0] = testSignal(8);
        ASSERT_EQ(process(block, changes.get()), kResultOk);
        EXPECT_EQ(block.outputs[0], std::vector<float>(8, 7.0f)) << frames;
    }
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 25.0f));
    // The parameter change was taken (0.25 became 25 percent), but this reference has processed
    // nothing, so it matches only if the two calls left the filters where they started.
    ReferenceDsp reference(48000.0f);
    reference.set(2, 25.0f);
    std::vector<float> signal = testSignal(128);
    EXPECT_EQ(render(signal), reference.process(signal));
}

TEST_F(BlackBoxProcessor, InPlaceProcessingGivesTheSameOutput) {
    start();
    std::vector<float> signal = testSignal(256);
    ReferenceDsp reference(48000.0f);
    TestBlock block(signal);
    block.outputPointers[0] = block.inputPointers[0];
    ASSERT_EQ(process(block), kResultOk);
    EXPECT_EQ(block.inputs[0], reference.process(signal));
}

// Extra channels lie outside the mono arrangement: the first input channel
// feeds the first output channel, and nothing is written past the record.
TEST_F(BlackBoxProcessor, ExtraChannelsAndBusesUseOnlyTheFirstChannel) {
    start();
    std::vector<float> signal = testSignal(100);
    ReferenceDsp reference(48000.0f);
    // Both lists begin with 0, which must not hide the channels after it: the signal goes into
    // inputs[0] and the result is expected in outputs[0].
    TestBlock block(100, {0, 3, 2}, {0, 2, 4});
    block.inputs[0] = signal;
    for (std::size_t c = 1; c < block.inputs.size(); ++c)
        block.inputs[c] = testSignal(100, 7 + c);
    for (std::size_t c = 0; c < block.inputs.size(); ++c)
        block.inputPointers[c] = block.inputs[c].data();
    ASSERT_EQ(process(block), kResultOk);
    EXPECT_EQ(block.outputs[0], reference.process(signal));
    // The record is intact: the next ordinary block continues the same filter.
    std::vector<float> next = testSignal(64, 3);
    EXPECT_EQ(render(next), reference.process(next));
}

// With no input or no output channel there is no pointer to use: outputs
// that exist get silence and the filters do not advance.
TEST_F(BlackBoxProcessor, AMissingInputOrOutputChannelGivesSilenceAndDoesNotAdvance) {
    start();
    std::vector<float> signal = testSignal(64);
    ReferenceDsp reference(48000.0f);
    EXPECT_EQ(render(signal), reference.process(signal));
    struct Case {
        std::vector<int32> ins, outs;
    };
    for (const Case& c : {Case{{}, {1}}, Case{{0}, {1}}, Case{{1}, {}}, Case{{1}, {0}}, Case{{}, {}}}) {
        TestBlock block(32, c.ins, c.outs);
        ASSERT_EQ(process(block), kResultOk);
        for (const auto& channel : block.outputs)
            EXPECT_TRUE(allZero(channel));
    }
    // The reference never saw the 32-sample blocks above, so the outputs agree only if none of
    // those cases moved the filters.
    EXPECT_EQ(render(signal), reference.process(signal));
}

TEST_F(BlackBoxProcessor, DenormalInputRendersAsExactZeros) {
    start();
    // 1e-40f is below the smallest normal float, about 1.18e-38. The bitwise check also rejects a
    // tiny denormal left in the output.
    EXPECT_TRUE(allZero(render(std::vector<float>(256, 1e-40f))));
}

TEST_F(BlackBoxProcessor, FlushToZeroAndDenormalsAreZeroAreRestoredToTheirEntryValues) {
    start();
    std::vector<float> signal = testSignal(64);
    unsigned saved = _mm_getcsr();
    for (unsigned bits : {0x0000u, 0x8000u, 0x0040u, 0x8040u}) {
        // Clears both mode bits and the sticky flags, then sets the case's bits: from the usual
        // default 0x1F80, the case 0x8040 gives 0x9FC0.
        unsigned entry = (saved & ~0x8040u & ~0x3Fu) | bits;
        _mm_setcsr(entry);
        TestBlock block(signal);
        process(block);
        unsigned after = _mm_getcsr();
        // The test's own mode comes back before the expectation runs, so GoogleTest never works
        // under the altered one.
        _mm_setcsr(saved);
        // Bits 0-5 are the sticky exception flags the arithmetic may raise.
        EXPECT_EQ(after & ~0x3Fu, entry) << std::hex << "entry " << entry;
    }
}

} // namespace
