// The audio callback: silence when a bus is off, the shapes of blocks a
// host may pass, and the floating-point mode around the call.
#include <bit>
#include <cmath>

#include "host/bb_fixture.h"
#include "host/fp_control.h"
#include "host/param_changes.h"
#include "host/reference_dsp.h"

namespace {

bool allZero(const std::vector<float>& v) {
    for (float x : v)
        if (std::bit_cast<uint32>(x) != 0) return false;
    return true;
}

TEST_F(BlackBoxProcessor, AnInactiveBusGivesSilenceAndTheIntakeStillRuns) {
    struct Case {
        bool in, out;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        TearDown();
        SetUp();
        start(48000.0, c.in, c.out);
        HostParamChanges changes;
        changes.add(idTone, {{0, 0.8}});                // before the block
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

// A NaN or an infinity from upstream sounds as a 0 in its place, and a
// filter memory overflowed by enormous input is cleared before the next
// block: the plug-in does not go silent (or NaN) for good.
TEST_F(BlackBoxProcessor, NonFiniteOrEnormousInputDoesNotStopTheSound) {
    start(48000.0);
    ReferenceDsp reference(48000.0f);
    const uint32 specials[] = {0x7FC00000u, 0xFF800000u, 0x7F800000u, 0x7F800001u};
    for (uint32 special : specials) {
        std::vector<float> x = testSignal(64, special), silenced = x;
        x[5] = std::bit_cast<float>(special);
        silenced[5] = 0.0f;
        std::vector<float> y = render(x), want = reference.process(silenced);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32>(y[i]), std::bit_cast<uint32>(want[i])) << std::hex << special << " " << i;
    }
    std::vector<float> huge(32, 3.0e38f);
    render(huge);
    reference.process(huge);
    std::vector<float> x = testSignal(64, 3);
    std::vector<float> y = render(x), want = reference.process(x);
    for (std::size_t i = 0; i < y.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y[i])) << i;
        ASSERT_EQ(std::bit_cast<uint32>(y[i]), std::bit_cast<uint32>(want[i])) << i;
    }
}

TEST_F(BlackBoxProcessor, BusActivationCountsOnlyAtTheNextSetActive) {
    start(48000.0, true, false);
    std::vector<float> signal = testSignal(64);
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
    EXPECT_TRUE(allZero(render(signal)));
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    ReferenceDsp reference(48000.0f);
    EXPECT_EQ(render(signal), reference.process(signal));

    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kInput, 0, 0), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 0), kResultOk);
    EXPECT_EQ(render(signal), reference.process(signal)) << "setActive(false) keeps the last decision";
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    EXPECT_TRUE(allZero(render(signal)));
}

TEST_F(BlackBoxProcessor, ActivationClearsTheFiltersAtTheNewRate) {
    start(48000.0);
    std::vector<float> signal = testSignal(300);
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
        block.data.numSamples = frames;
        block.inputs[0] = testSignal(8);
        ASSERT_EQ(process(block, changes.get()), kResultOk);
        EXPECT_EQ(block.outputs[0], std::vector<float>(8, 7.0f)) << frames;
    }
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 25.0f));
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
    EXPECT_EQ(render(signal), reference.process(signal));
}

// What a host may hand for a bus, active or not: a buffer, a null entry in
// the channel array, or no channel array at all.
enum class Channels { buffer, nullEntry, nullArray };

const char* name(Channels how) {
    return how == Channels::buffer ? "a buffer" : how == Channels::nullEntry ? "a null entry" : "no channel array";
}

void shape(AudioBusBuffers& bus, std::vector<float*>& pointers, Channels how) {
    if (how == Channels::nullEntry) pointers[0] = nullptr;
    if (how == Channels::nullArray) bus.channelBuffers32 = nullptr;
}

// Null pointers are no channel: nothing is written or read through them,
// what output there is gets silence unless both sides have a buffer, and the
// filters advance only for a block that was filtered.
TEST_F(BlackBoxProcessor, NullChannelPointersOnEitherBusAreNoChannel) {
    constexpr Channels shapes[] = {Channels::buffer, Channels::nullEntry, Channels::nullArray};
    std::vector<float> signal = testSignal(48), next = testSignal(32, 5);
    for (bool inOn : {true, false})
        for (bool outOn : {true, false})
            for (Channels in : shapes)
                for (Channels out : shapes) {
                    SCOPED_TRACE(::testing::Message() << "input " << (inOn ? "on, " : "off, ") << name(in)
                                                      << "; output " << (outOn ? "on, " : "off, ") << name(out));
                    ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
                    start(48000.0, inOn, outOn);
                    bool enabled = inOn && outOn;
                    bool filtered = enabled && in == Channels::buffer && out == Channels::buffer;
                    ReferenceDsp reference(48000.0f);
                    TestBlock block(signal);
                    shape(block.inputBuses[0], block.inputPointers, in);
                    shape(block.outputBuses[0], block.outputPointers, out);
                    ASSERT_EQ(process(block), kResultOk);
                    EXPECT_EQ(block.inputs[0], signal);
                    if (filtered)
                        EXPECT_EQ(block.outputs[0], reference.process(signal));
                    else if (out == Channels::buffer)
                        EXPECT_TRUE(allZero(block.outputs[0]));
                    else
                        EXPECT_EQ(block.outputs[0], std::vector<float>(signal.size(), 7.0f));
                    std::vector<float> after = render(next);
                    if (enabled)
                        EXPECT_EQ(after, reference.process(next));
                    else
                        EXPECT_TRUE(allZero(after));
                }
}

// A null pointer is passed over when the channels are gathered: the first
// channel with a buffer, on whichever bus, is the one that is filtered.
TEST_F(BlackBoxProcessor, GatheringPassesOverNullChannelsToTheFirstBuffer) {
    start();
    std::vector<float> signal = testSignal(64);
    TestBlock block(64, {1, 2}, {1, 2});
    block.inputs[2] = signal;
    block.inputPointers[0] = nullptr;
    block.inputBuses[1].channelBuffers32[0] = nullptr;
    block.outputBuses[0].channelBuffers32 = nullptr;
    ASSERT_EQ(process(block), kResultOk);
    EXPECT_EQ(block.outputs[1], ReferenceDsp(48000.0f).process(signal));
}

// A bus count without its array is no bus, as a null channel pointer is no
// channel: nothing is read or written through the null array, the output
// that exists gets silence, the filters do not advance, and the intake runs.
TEST_F(BlackBoxProcessor, NullBusArraysAreNoBuses) {
    std::vector<float> signal = testSignal(64);
    for (bool enabled : {true, false})
        for (bool inputsNull : {true, false})
            for (bool outputsNull : {true, false}) {
                if (!inputsNull && !outputsNull) continue;
                SCOPED_TRACE(::testing::Message()
                             << (enabled ? "enabled" : "disabled") << ", inputs " << (inputsNull ? "null" : "given")
                             << ", outputs " << (outputsNull ? "null" : "given"));
                ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
                start(48000.0, true, enabled);
                HostParamChanges changes;
                changes.add(idTone, {{0, 0.8}});
                TestBlock block(signal);
                if (inputsNull) block.data.inputs = nullptr;
                if (outputsNull) block.data.outputs = nullptr;
                ASSERT_EQ(block.data.numInputs, 1);
                ASSERT_EQ(block.data.numOutputs, 1);
                ASSERT_EQ(process(block, changes.get()), kResultOk);
                EXPECT_EQ(block.inputs[0], signal);
                if (outputsNull)
                    EXPECT_EQ(block.outputs[0], std::vector<float>(signal.size(), 7.0f));
                else
                    EXPECT_TRUE(allZero(block.outputs[0]));
                EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 80.0f)) << "the intake ran";
                ReferenceDsp reference(48000.0f);
                reference.set(2, 80.0f);
                std::vector<float> after = render(signal);
                if (enabled)
                    EXPECT_EQ(after, reference.process(signal)) << "the filters did not advance";
                else
                    EXPECT_TRUE(allZero(after));
            }
}

// A block of 64-bit samples is not processed: every output channel holds
// 64-bit zeros (not floats written into doubles), nothing beyond the block
// is touched, the call answers kResultFalse, and the parameters and the
// filters stay as they were.  A size that is neither is refused untouched.
TEST_F(BlackBoxProcessor, SixtyFourBitBlocksGetSixtyFourBitSilenceAndARefusal) {
    start();
    constexpr int32 frames = 40, room = 48;
    std::vector<float> signal = testSignal(64);
    for (int32 size : {int32{kSample64}, int32{2}, int32{-1}}) {
        SCOPED_TRACE(size);
        std::vector<double> in(room, 0.25), out0(room, 7.0), out1(room, 7.0), out2(room, 7.0);
        double* inputs[1] = {in.data()};
        double* outputs[3] = {out0.data(), nullptr, out1.data()};
        double* more[1] = {out2.data()};
        AudioBusBuffers inBus{}, outBuses[2]{};
        inBus.numChannels = 1;
        inBus.channelBuffers64 = inputs;
        outBuses[0].numChannels = 3;
        outBuses[0].channelBuffers64 = outputs;
        outBuses[1].numChannels = 1;
        outBuses[1].channelBuffers64 = more;
        ProcessData data{};
        data.symbolicSampleSize = size;
        data.numSamples = frames;
        data.numInputs = 1;
        data.inputs = &inBus;
        data.numOutputs = 2;
        data.outputs = outBuses;
        HostParamChanges changes;
        changes.add(idTone, {{0, 0.1}});
        data.inputParameterChanges = changes.get();
        EXPECT_EQ(audio->lpVtbl->process(audio, &data), kResultFalse);
        EXPECT_EQ(in, std::vector<double>(room, 0.25));
        for (const std::vector<double>* out : {&out0, &out1, &out2})
            for (int32 i = 0; i < room; ++i)
                ASSERT_EQ(std::bit_cast<uint64>((*out)[i]),
                          i < frames && size == kSample64 ? 0u : std::bit_cast<uint64>(7.0))
                    << i;
    }
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f));
    EXPECT_EQ(render(signal), ReferenceDsp(48000.0f).process(signal)) << "the filters did not advance";
}

TEST_F(BlackBoxProcessor, DenormalInputRendersAsExactZeros) {
    start();
    EXPECT_TRUE(allZero(render(std::vector<float>(256, 1e-40f))));
}

// Parameter changes that only note the control register each time the
// intake asks for their count: once inside process before the block, once
// after it.
struct ControlSpy {
    IParameterChanges iface;
    std::vector<FpControl> seen;

    static ControlSpy* of(IParameterChanges* self) { return reinterpret_cast<ControlSpy*>(self); }
    static constexpr IParameterChangesVtbl vtbl = {
        .queryInterface = [](IParameterChanges*, const char8*, void** obj) -> tresult {
            *obj = nullptr;
            return kNoInterface;
        },
        .addRef = [](IParameterChanges*) -> uint32 { return 1; },
        .release = [](IParameterChanges*) -> uint32 { return 1; },
        .getParameterCount = [](IParameterChanges* self) -> int32 {
            of(self)->seen.push_back(fpControlRead());
            return 0;
        },
        .getParameterData = [](IParameterChanges*, int32) -> IParamValueQueue* { return nullptr; },
        .addParameterData = [](IParameterChanges*, const ParamID*, int32*) -> IParamValueQueue* { return nullptr; },
    };
    ControlSpy() : iface{&vtbl} {}
};

// During the call the flush bits are set, the rest of the register is the
// caller's; after it the whole register is the caller's again.
TEST_F(BlackBoxProcessor, FlushToZeroIsOnDuringTheCallAndTheEntryValueComesBack) {
    start();
    std::vector<float> signal = testSignal(64);
    FpControl saved = fpControlRead();
    for (FpControl bits : fpEntryCases) {
        FpControl entry = (saved & ~fpEntryBits & ~fpStatusBits) | bits;
        ControlSpy spy;
        fpControlWrite(entry);
        TestBlock block(signal);
        process(block, &spy.iface);
        FpControl after = fpControlRead();
        fpControlWrite(saved);
        SCOPED_TRACE(testing::Message() << std::hex << "entry " << entry);
        ASSERT_EQ(spy.seen.size(), 2u);
        for (FpControl during : spy.seen)
            EXPECT_EQ(during & ~fpStatusBits, (entry | fpFlushBits) & ~fpStatusBits);
        EXPECT_EQ(after & ~fpStatusBits, entry);
    }
}

} // namespace
