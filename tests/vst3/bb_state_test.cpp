// The 12-byte state: its bytes, what is refused, and how stream failures
// are answered.
#include <bit>
#include <limits>

#include "host/bb_fixture.h"
#include "host/param_changes.h"
#include "host/reference_dsp.h"
#include "host/scripted_stream.h"
#include "host/state_cases.h"

namespace {

using Bytes = std::vector<uint8_t>;

class ProcessorState : public BlackBoxProcessor {
  protected:
    void SetUp() override {
        BlackBoxProcessor::SetUp();
        if (!HasFatalFailure()) start();
    }
};

TEST_F(ProcessorState, AfterInitializeItIsFiftyThreeTimes) {
    EXPECT_EQ(saveState(), (Bytes{0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x48, 0x42}));
}

TEST_F(ProcessorState, LoadedValuesAreClampedAndSavedBackBeforeAnyProcess) {
    ASSERT_EQ(loadState(stateBytes(1000000.0f, -5.0f, 42.5f)), kResultOk);
    EXPECT_EQ(saveState(), (Bytes{0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x42}));

    float inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(loadState(stateBytes(inf, -inf, 100.0f)), kResultOk);
    EXPECT_EQ(saveState(), stateBytes(100.0f, 0.0f, 100.0f));
}

// The states every format meets (host/state_cases.h): the processor takes
// exactly 12 bytes, or refuses the state whole and changes nothing.
TEST_F(ProcessorState, EachSharedStateCaseIsTakenOrRefusedWhole) {
    const Bytes before = stateBytes(stateCaseBefore[0], stateCaseBefore[1], stateCaseBefore[2]);
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(loadState(before), kResultOk);
        ScriptedStream stream(c);
        const bool taken = c.outcome == StateOutcome::taken;
        EXPECT_EQ(component->lpVtbl->setState(component, stream.get()), taken ? kResultOk : kResultFalse);
        EXPECT_EQ(saveState(), taken ? stateBytes(c.values[0], c.values[1], c.values[2]) : before);
        EXPECT_LE(stream.reach, 13);
        EXPECT_EQ(stream.writes, 0);
    }
}

TEST_F(ProcessorState, NullStreamIsRefusedByBoth) {
    EXPECT_EQ(component->lpVtbl->getState(component, nullptr), kResultFalse);
    EXPECT_EQ(component->lpVtbl->setState(component, nullptr), kResultFalse);
}

TEST_F(ProcessorState, ShortWriteIsAFailure) {
    MemoryStream stream;
    stream.writeLimit = 8;
    EXPECT_EQ(component->lpVtbl->getState(component, stream.get()), kResultFalse);
    EXPECT_EQ(stream.bytes.size(), 8u);
    EXPECT_EQ(stream.writes, 1);
}

TEST_F(ProcessorState, WritesOnceFromTheStreamsPosition) {
    MemoryStream stream(Bytes{0xEE, 0xEE});
    stream.pos = 2;
    ASSERT_EQ(component->lpVtbl->getState(component, stream.get()), kResultOk);
    Bytes expected{0xEE, 0xEE};
    for (uint8_t b : stateBytes(50.0f, 50.0f, 50.0f))
        expected.push_back(b);
    EXPECT_EQ(stream.bytes, expected);
    EXPECT_EQ(stream.writes, 1);
}

TEST_F(ProcessorState, StreamFailuresWhileLoadingAreRefusedAndChangeNothing) {
    struct Case {
        const char* what;
        bool seekEnd, seekSet, tell;
        int32 readLimit;
        int reads; // reads the failure allows before the refusal
    };
    for (Case c :
         {Case{"seek to end fails", true, false, false, -1, 0}, Case{"seek to start fails", false, true, false, -1, 0},
          Case{"tell fails", false, false, true, -1, 0}}) {
        MemoryStream stream(stateBytes(1.0f, 2.0f, 3.0f));
        stream.failSeekEnd = c.seekEnd;
        stream.failSeekSet = c.seekSet;
        stream.failTell = c.tell;
        stream.readLimit = c.readLimit;
        EXPECT_EQ(component->lpVtbl->setState(component, stream.get()), kResultFalse) << c.what;
        EXPECT_EQ(stream.reads, c.reads) << c.what;
        EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f)) << c.what;
    }
}

TEST_F(ProcessorState, TwelveBytesInOneReadAreAccepted) {
    MemoryStream stream(stateBytes(1.0f, 2.0f, 3.0f));
    stream.pos = 7; // loading reads the whole stream, wherever it stood
    ASSERT_EQ(component->lpVtbl->setState(component, stream.get()), kResultOk);
    EXPECT_EQ(stream.reads, 1);
    EXPECT_EQ(saveState(), stateBytes(1.0f, 2.0f, 3.0f));
}

// A stream that delivers the 12 bytes in short reads is read on to the
// twelfth; one that ends before it is refused.
TEST_F(ProcessorState, ShortReadsAreFollowedToTheTwelfthByte) {
    for (int32 limit : {5, 1, 11}) {
        MemoryStream stream(stateBytes(1.0f, 2.0f, float(limit)));
        stream.readLimit = limit;
        ASSERT_EQ(component->lpVtbl->setState(component, stream.get()), kResultOk) << limit;
        EXPECT_EQ(stream.reads, (12 + limit - 1) / limit) << limit;
        EXPECT_EQ(saveState(), stateBytes(1.0f, 2.0f, float(limit))) << limit;
    }
    ScriptedStream ends(stateBytes(7.0f, 8.0f, 9.0f));
    ends.caps = {5, 0};
    EXPECT_EQ(component->lpVtbl->setState(component, ends.get()), kResultFalse);
    EXPECT_EQ(saveState(), stateBytes(1.0f, 2.0f, 11.0f));
}

// However long the stream says it is, nothing beyond the 13th byte is asked
// for: a stream that says 1 GiB, or holds 16 bytes, is refused at once.
TEST_F(ProcessorState, ALongStreamIsRefusedWithoutReadingBeyondThirteenBytes) {
    Bytes sixteen = stateBytes(1.0f, 2.0f, 3.0f);
    sixteen.resize(16, 0);
    for (int64 told : {int64{16}, int64{1} << 30, int64{1} << 32}) {
        ScriptedStream stream(sixteen, told);
        EXPECT_EQ(component->lpVtbl->setState(component, stream.get()), kResultFalse) << told;
        EXPECT_LE(stream.reach, 13) << told;
        EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f)) << told;
    }
}

// A loaded state reaches the sound at the start of the next block.
TEST_F(ProcessorState, LoadedValuesDriveTheNextBlock) {
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(512);
    EXPECT_EQ(render(signal), reference.process(signal));

    ASSERT_EQ(loadState(stateBytes(10.0f, 20.0f, 30.0f)), kResultOk);
    reference.set(0, 10.0f);
    reference.set(1, 20.0f);
    reference.set(2, 30.0f);
    EXPECT_EQ(render(signal), reference.process(signal));
    EXPECT_EQ(saveState(), stateBytes(10.0f, 20.0f, 30.0f));
}

// A saved project starts where it was saved: a state loaded before the
// activation, the first or a later one, is where the first block starts,
// bit for bit the render of a processor settled on those values; one loaded
// while active glides in from the values before it.
TEST_F(BlackBoxProcessor, AStateLoadedBeforeActivationIsWhereTheFirstBlockStarts) {
    const std::vector<float> signal = testSignal(4096, 9);
    struct Case {
        const char* what;
        bool activeBefore;
    };
    for (Case c : {Case{"before the first activation", false}, Case{"between two activations", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
        ASSERT_EQ(initialize(), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
        ASSERT_EQ(audio->lpVtbl->setupProcessing(audio, &setup), kResultOk);
        ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1), kResultOk);
        ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1), kResultOk);
        if (c.activeBefore) {
            ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
            render(testSignal(512, 4));
            ASSERT_EQ(component->lpVtbl->setActive(component, 0), kResultOk);
        }
        ASSERT_EQ(loadState(stateBytes(20.0f, 80.0f, 70.0f)), kResultOk);
        ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
        std::vector<float> out = render(signal);
        std::vector<float> settled = ReferenceDsp(48000.0f, 20.0f, 80.0f, 70.0f).process(signal);
        ASSERT_EQ(out.size(), settled.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32>(out[i]), std::bit_cast<uint32>(settled[i])) << i;
        EXPECT_EQ(saveState(), stateBytes(20.0f, 80.0f, 70.0f));
    }

    // Loaded while active: the glide from the values before it, as ever.
    ASSERT_EQ(loadState(stateBytes(60.0f, 10.0f, 30.0f)), kResultOk);
    ReferenceDsp reference(48000.0f, 20.0f, 80.0f, 70.0f);
    reference.process(signal);
    reference.set(0, 60.0f);
    reference.set(1, 10.0f);
    reference.set(2, 30.0f);
    EXPECT_EQ(render(signal), reference.process(signal));
}

// A host reopening a project may activate first and restore after: a state
// loaded after setActive(true), then the saved values again as changes at
// offset 0 of the first block.  Until a block has run audio since the
// activation, such a state and what comes with it are where the sound
// starts, bit for bit the render of a processor settled on them;
// parameter-only blocks and blocks without channels run no audio.  Changes
// in the first block without a state glide from the activation's values,
// as in every format, and after the first block with audio a change glides.
TEST_F(BlackBoxProcessor, AStateLoadedAfterActivationBeforeAnyAudioIsWhereTheSoundStarts) {
    enum class Before { nothing, flush, noChannels, audio };
    struct Case {
        const char* what;
        bool state;   // the saved values loaded after setActive(true)
        bool changes; // the saved values at offset 0 of the first block with audio
        Before before;
        bool settled;
    };
    const Case cases[] = {
        {"state, then the same values at offset 0", true, true, Before::nothing, true},
        {"state only", true, false, Before::nothing, true},
        {"state, a parameter-only block, then the values", true, true, Before::flush, true},
        {"state, a block without channels, then the values", true, true, Before::noChannels, true},
        {"the values at offset 0 without a state glide", false, true, Before::nothing, false},
        {"after a block with audio the state glides", true, true, Before::audio, false},
    };
    const float saved[3] = {25.0f, 75.0f, 62.5f};
    const std::vector<float> warm = testSignal(256, 4), first = testSignal(2048, 9), second = testSignal(512, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(component->lpVtbl->terminate(component), kResultOk);
        start();
        if (HasFatalFailure()) return;

        ReferenceDsp reference(48000.0f, saved[0], saved[1], saved[2]);
        if (!c.settled) {
            reference = ReferenceDsp(48000.0f);
            if (c.before == Before::audio) reference.process(warm);
            for (std::size_t row = 0; row < 3; ++row)
                reference.set(row, saved[row]);
        }
        if (c.before == Before::audio) render(warm);
        if (c.state) {
            ASSERT_EQ(loadState(stateBytes(saved[0], saved[1], saved[2])), kResultOk);
        }
        if (c.before == Before::flush) {
            TestBlock flush(0, {1}, {1});
            ASSERT_EQ(process(flush), kResultOk);
        }
        if (c.before == Before::noChannels) {
            TestBlock empty(256, {0}, {0});
            ASSERT_EQ(process(empty), kResultOk);
        }

        HostParamChanges changes;
        if (c.changes) {
            for (std::size_t row = 0; row < 3; ++row)
                changes.add(parameterIds[row], {{0, saved[row] / 100.0}});
        }
        std::vector<float> out = render(first, changes.get());
        std::vector<float> expected = reference.process(first);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32>(out[i]), std::bit_cast<uint32>(expected[i])) << i;

        HostParamChanges later;
        later.add(idTone, {{0, 0.9}});
        reference.set(2, 90.0f);
        EXPECT_EQ(render(second, later.get()), reference.process(second)) << "the second block glides";
        EXPECT_EQ(saveState(), stateBytes(saved[0], saved[1], 90.0f));
    }
}

// Before initialize the record already holds the defaults and a free lock.
TEST_F(BlackBoxProcessor, StateCallsBeforeInitializeUseTheDefaults) {
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f));
    EXPECT_EQ(loadState(stateBytes(10.0f, 20.0f, 30.0f)), kResultOk);
    EXPECT_EQ(saveState(), stateBytes(10.0f, 20.0f, 30.0f));
    ASSERT_EQ(initialize(), kResultOk);
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f)) << "initialize sets every value to its default";
}

} // namespace
