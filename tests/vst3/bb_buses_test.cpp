// The fixed face of the processor: buses, arrangements, sample sizes,
// latency and tail, and its lifecycle.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "host/bb_fixture.h"
#include "host/reference_dsp.h"

namespace {

// Copies up to the terminating zero, so that comparisons look at the characters and not at the
// pointers.
std::u16string text(const char16* s) { return std::u16string(s); }

TEST_F(BlackBoxProcessor, BusCountIsOneForEachAudioDirectionOnly) {
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 count;
    };
    // Directions 2 and -1 and media type 7 lie outside the named values; they must count as having
    // no buses rather than fall through to the audio case.
    for (Case c : {Case{kAudio, kInput, 1}, Case{kAudio, kOutput, 1}, Case{kEvent, kInput, 0}, Case{kEvent, kOutput, 0},
                   Case{kAudio, 2, 0}, Case{kAudio, -1, 0}, Case{7, kInput, 0}})
        EXPECT_EQ(component->lpVtbl->getBusCount(component, c.type, c.dir), c.count) << c.type << "/" << c.dir;
}

TEST_F(BlackBoxProcessor, BusInfoDescribesOneMonoMainBusEachWay) {
    struct Case {
        BusDirection dir;
        const char16* name;
    };
    for (Case c : {Case{kInput, u"Input"}, Case{kOutput, u"Output"}}) {
        BusInfo info;
        // Filled with a non-zero pattern so that a field the processor forgets to write shows up
        // as a wrong value instead of passing as zero.
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_EQ(component->lpVtbl->getBusInfo(component, kAudio, c.dir, 0, &info), kResultOk);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, c.dir);
        EXPECT_EQ(info.channelCount, 1);
        EXPECT_EQ(text(info.name), text(c.name));
        // The name must be zero from its terminator to the end of the 128 units: for "Input" that
        // is units 5 to 127. Otherwise the fill pattern would show through.
        for (std::size_t i = text(c.name).size(); i < 128; ++i)
            ASSERT_EQ(info.name[i], 0) << "name unit " << i;
        EXPECT_EQ(info.busType, kMain);
        EXPECT_EQ(info.flags, static_cast<uint32>(kDefaultActive));
    }
}

TEST_F(BlackBoxProcessor, BusInfoRefusesOtherBusesAndLeavesTheRecord) {
    struct Case {
        MediaType type;
        BusDirection dir;
        int32 index;
    };
    // One case for each way to miss: an index past the end, a negative index, a media type without
    // buses and an unknown direction.
    for (Case c : {Case{kAudio, kOutput, 1}, Case{kAudio, kInput, -1}, Case{kEvent, kInput, 0}, Case{kAudio, 2, 0}}) {
        BusInfo info, before;
        std::memset(&info, 0x5A, sizeof info);
        // A copy of the patterned record, so that the byte comparison below catches even a partial
        // write made before the refusal.
        before = info;
        EXPECT_EQ(component->lpVtbl->getBusInfo(component, c.type, c.dir, c.index, &info), kInvalidArgument);
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
        // activateBus has to accept and refuse the same buses as getBusInfo, with the same code.
        EXPECT_EQ(component->lpVtbl->activateBus(component, c.type, c.dir, c.index, 1), kInvalidArgument);
    }
}

TEST_F(BlackBoxProcessor, ArrangementsAcceptOnlyOneMonoInAndOut) {
    SpeakerArrangement mono = kMono, stereo = 3, twoMono[2] = {kMono, kMono};
    struct Case {
        SpeakerArrangement* ins;
        int32 numIns;
        SpeakerArrangement* outs;
        int32 numOuts;
        tresult result;
    };
    // A well-formed request that does not fit gets kResultFalse, and that includes zero inputs. A
    // negative count is a malformed call and gets kInvalidArgument instead.
    for (Case c : {Case{&mono, 1, &mono, 1, kResultTrue}, Case{&mono, 1, &stereo, 1, kResultFalse},
                   Case{twoMono, 2, &mono, 1, kResultFalse}, Case{&mono, 1, twoMono, 2, kResultFalse},
                   Case{&mono, 0, &mono, 1, kResultFalse}, Case{&mono, -1, &mono, 1, kInvalidArgument},
                   Case{&mono, 1, &mono, -1, kInvalidArgument}})
        EXPECT_EQ(audio->lpVtbl->setBusArrangements(audio, c.ins, c.numIns, c.outs, c.numOuts), c.result)
            << c.numIns << " in, " << c.numOuts << " out";
}

TEST_F(BlackBoxProcessor, BusArrangementIsMonoForBusZeroOfEitherDirection) {
    for (BusDirection dir : {kInput, kOutput}) {
        SpeakerArrangement arrangement = 0;
        ASSERT_EQ(audio->lpVtbl->getBusArrangement(audio, dir, 0, &arrangement), kResultOk);
        // The literal pins the value that hosts see, so the check does not depend on the kMono
        // constant.
        EXPECT_EQ(arrangement, SpeakerArrangement{0x80000});
    }
    // An arbitrary value that must survive both refused calls: an index past the one bus, and an
    // unknown direction.
    SpeakerArrangement untouched = 12345;
    EXPECT_EQ(audio->lpVtbl->getBusArrangement(audio, kOutput, 1, &untouched), kInvalidArgument);
    EXPECT_EQ(audio->lpVtbl->getBusArrangement(audio, 2, 0, &untouched), kInvalidArgument);
    EXPECT_EQ(untouched, 12345u);
}

TEST_F(BlackBoxProcessor, OnlyThirtyTwoBitSamplesAndNoLatencyTailOrContext) {
    EXPECT_EQ(audio->lpVtbl->canProcessSampleSize(audio, kSample32), kResultOk);
    EXPECT_EQ(audio->lpVtbl->canProcessSampleSize(audio, kSample64), kNotImplemented);
    EXPECT_EQ(audio->lpVtbl->canProcessSampleSize(audio, 2), kNotImplemented);
    EXPECT_EQ(audio->lpVtbl->getLatencySamples(audio), 0u);
    EXPECT_EQ(audio->lpVtbl->getTailSamples(audio), 0u);

    void* obj = nullptr;
    // A successful queryInterface hands over a reference, which is why the test releases the
    // interface at the end.
    ASSERT_EQ(component->lpVtbl->queryInterface(component, Steinberg_Vst_IProcessContextRequirements_iid.bytes, &obj),
              kResultOk);
    auto* requirements = static_cast<IProcessContextRequirements*>(obj);
    // Zero means that the processor asks the host for no transport or tempo data.
    EXPECT_EQ(requirements->lpVtbl->getProcessContextRequirements(requirements), 0u);
    requirements->lpVtbl->release(requirements);
}

TEST_F(BlackBoxProcessor, DeclinedOperationsAreNotImplemented) {
    RoutingInfo in{}, out{};
    EXPECT_EQ(component->lpVtbl->setIoMode(component, 0), kNotImplemented);
    EXPECT_EQ(component->lpVtbl->getRoutingInfo(component, &in, &out), kNotImplemented);
    EXPECT_EQ(audio->lpVtbl->setProcessing(audio, 1), kNotImplemented);
}

TEST_F(BlackBoxProcessor, ControllerClassIdIsTheControllersAndNullIsRefused) {
    char8 cid[16] = {};
    ASSERT_EQ(component->lpVtbl->getControllerClassId(component, cid), kResultOk);
    Uid controllerCid{};
    ASSERT_TRUE(findClassId(module.factory, controllerCategory, &controllerCid));
    EXPECT_TRUE(uidEquals(cid, controllerCid));
    // A null destination gives kResultFalse here, not the kInvalidArgument used for bad bus
    // indices.
    EXPECT_EQ(component->lpVtbl->getControllerClassId(component, nullptr), kResultFalse);
}

// A rate below 1 Hz (the tiniest made every sample of the activation NaN)
// or beyond the largest float is refused, and the rate set up before stays.
// Every other rate is taken, rounded to single precision.
TEST_F(BlackBoxProcessor, SetupProcessingRefusesRatesThatCannotWorkAndKeepsTheLastOne) {
    using limits = std::numeric_limits<double>;
    // tooLarge is still finite as a double but overflows a float, so a test for infinity on the
    // double alone would let it through.
    constexpr double inf = limits::infinity(), nan = limits::quiet_NaN(), tooLarge = double(FLT_MAX) * 2.0;
    const std::vector<double> refused = {0.0,
                                         -0.0,
                                         -44100.0,
                                         -inf,
                                         inf,
                                         nan,
                                         -nan,
                                         tooLarge,
                                         limits::max(),
                                         1e39,
                                         1e-50,
                                         limits::denorm_min(),
                                         1e-45,
                                         1e-40,
                                         1e-20,
                                         4e-13,
                                         1e-3,
                                         0.5,
                                         std::nextafter(1.0, 0.0)};
    // The ends of the accepted range, 1.0 and FLT_MAX, are both included. 48000.0000001 has no
    // exact float and must render just like 48000.
    const std::vector<double> taken = {8000.0, 22050.0, 48000.0000001, 96000.0, 384000.0, 1.0, 1e7, double(FLT_MAX)};
    std::vector<float> signal = testSignal(256);
    // The expected result selects the list, so refused and accepted rates run through the same
    // steps.
    for (tresult result : {kInvalidArgument, kResultOk})
        for (double rate : result == kResultOk ? taken : refused) {
            SCOPED_TRACE(rate);
            // Each rate starts from a fresh life of the component, so no rate is left over from
            // the round before. In the first round nothing has been initialized yet, and terminate
            // must succeed there too.
            ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
            // Sets up the known rate that a refused set-up has to leave in force.
            start(44100.0);
            ProcessSetup setup{kRealtime, kSample32, 4096, rate};
            EXPECT_EQ(audio->lpVtbl->setupProcessing(audio, &setup), result);
            ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
            // The rendered sound reveals which rate was kept. After a refusal it must match 44100
            // Hz, otherwise the requested rate rounded to float. The largest double below 1.0
            // would round to 1.0f, so its refusal has to be decided before rounding.
            float rendered = result == kResultOk ? static_cast<float>(rate) : 44100.0f;
            EXPECT_EQ(render(signal), ReferenceDsp(rendered).process(signal));
        }
}

// Only 32-bit samples are processed: a set-up for any other size is refused
// and the set-up before it (its rate) stays.
TEST_F(BlackBoxProcessor, SetupProcessingRefusesOtherSampleSizesAndKeepsTheLastSetUp) {
    start(44100.0);
    for (int32 size : {int32{kSample64}, int32{2}, int32{-1}}) {
        SCOPED_TRACE(size);
        // The rate differs from the 44100 Hz set up before, so a refused set-up that still stored
        // its rate would change the sound rendered below.
        ProcessSetup setup{kRealtime, size, 4096, 96000.0};
        EXPECT_EQ(audio->lpVtbl->setupProcessing(audio, &setup), kResultFalse);
    }
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
    std::vector<float> signal = testSignal(256);
    EXPECT_EQ(render(signal), ReferenceDsp(44100.0f).process(signal));
}

TEST_F(BlackBoxProcessor, InitializeTwiceIsRefusedAndTerminateAllowsItAgainWithDefaults) {
    ASSERT_EQ(initialize(), kResultOk);
    EXPECT_EQ(initialize(), kResultFalse);
    // Values other than the defaults are loaded before the next refused initialize; with 50, 50,
    // 50 in place, a wrongful reset could not be seen.
    ASSERT_EQ(loadState(stateBytes(10.0f, 20.0f, 30.0f)), kResultOk);
    EXPECT_EQ(initialize(), kResultFalse);
    EXPECT_EQ(saveState(), stateBytes(10.0f, 20.0f, 30.0f)) << "a refused initialize changes nothing";

    // The load at the end of each round gives the next one something to clear: round 1 must find
    // 50, 50, 50 although round 0 left 70, 80, 90.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
        ASSERT_EQ(initialize(), kResultOk);
        EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f)) << "round " << round;
        ASSERT_EQ(loadState(stateBytes(70.0f, 80.0f, 90.0f)), kResultOk);
    }
    EXPECT_EQ(context.calls(), 0) << "the host context is neither counted nor called";
}

} // namespace
