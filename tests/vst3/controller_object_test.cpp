// The edit controller through the bundle, as a host drives it: lifecycle,
// parameter descriptions, values and conversions, state takeover, handler
// references, and the refusals.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/handler.h"
#include "host/scripted_stream.h"
#include "host/state_cases.h"
#include "host/stream.h"
#include "vst3/bundle_fixture.h"

namespace {

using ControllerObject = BundleTest;

// The interfaces are plain tables of functions, so the controller is passed again as the first
// argument. An unknown id also answers 0.0, so a 0.0 from here does not show that the row exists.
ParamValue normalized(IEditController* c, ParamID id) { return c->lpVtbl->getParamNormalized(c, id); }

// The fixture hands over a controller on which initialize has not been called yet. The first loop
// shows that the defaults are there from creation, the second that initialize leaves them at 0.5.
TEST_F(ControllerObject, StartsWithDefaultsAndListsThreeParameters) {
    for (ParamID id : parameterIds)
        EXPECT_EQ(normalized(ctl, id), 0.5) << "before initialize, id " << id;
    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->getParameterCount(ctl), 3);
    for (ParamID id : parameterIds)
        EXPECT_EQ(normalized(ctl, id), 0.5) << "id " << id;
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(context.addRefs, 0) << "the host context is borrowed, not counted";
    EXPECT_EQ(context.releases, 0);
}

// Holds just what differs from row to row. The units, step count, default, unit and flags are the
// same for the three rows and stand in the test itself.
struct InfoRow {
    int32 index;
    ParamID id;
    const char16_t* title;
};

constexpr InfoRow infoRows[] = {
    {0, idCutoffLow, u"Cutoff low"},
    {1, idCutoffHigh, u"Cutoff high"},
    {2, idTone, u"Tone"},
};

// Each record is filled with 0xAB before the call, so a field the controller forgets to write
// shows up as a wrong value instead of passing as a lucky zero.
TEST_F(ControllerObject, ParameterInfoCopiesTheWholeRow) {
    for (const InfoRow& row : infoRows) {
        SCOPED_TRACE(row.index);
        ParameterInfo info;
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(ctl->lpVtbl->getParameterInfo(ctl, row.index, &info), kResultOk);
        // The texts with the zeros after them, unit by unit over all 128.
        String128 title{}, units{};
        // The length leaves out the closing zero, so the copy relies on `title` having been zeroed
        // above for its terminator and for the units behind it.
        std::char_traits<char16_t>::copy(title, row.title, std::char_traits<char16_t>::length(row.title));
        units[0] = u'%';
        EXPECT_EQ(info.id, row.id);
        // Comparing all 128 units, not just the string, also catches 0xAB bytes left behind the
        // terminator. A host that stores or compares whole records would see those.
        EXPECT_EQ(std::memcmp(info.title, title, sizeof title), 0);
        EXPECT_EQ(std::memcmp(info.shortTitle, title, sizeof title), 0);
        EXPECT_EQ(std::memcmp(info.units, units, sizeof units), 0);
        EXPECT_EQ(info.stepCount, 0);
        EXPECT_EQ(info.defaultNormalizedValue, 0.5);
        EXPECT_EQ(info.unitId, 0);
        // Equality, not a bit test: any further flag set beside kCanAutomate fails here.
        EXPECT_EQ(info.flags, kCanAutomate);
    }
}

TEST_F(ControllerObject, ParameterInfoOutsideTheRowsLeavesTheRecordUntouched) {
    // 3 is the first index past the last row. The negative ones matter because int32 is signed: a
    // check for `index >= 3` alone would let -1 through and read in front of the rows.
    for (int32 index : {3, -1, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()}) {
        ParameterInfo info;
        std::memset(&info, 0xAB, sizeof info);
        unsigned char before[sizeof info];
        // The snapshot is taken byte by byte, padding included, so even a partly filled or zeroed
        // record is noticed after the refusal.
        std::memcpy(before, &info, sizeof info);
        EXPECT_EQ(ctl->lpVtbl->getParameterInfo(ctl, index, &info), kResultFalse) << index;
        EXPECT_EQ(std::memcmp(before, &info, sizeof info), 0) << index;
    }
}

// Storing limits a value to 0 to 1, so 1.7 becomes 1.0 and -0.25 becomes 0.0. The conversions only
// multiply or divide by 100 and keep what lies outside: 1.7 gives 170, 250 gives 2.5 and -20 gives
// -0.2.
TEST_F(ControllerObject, SetParamNormalizedClampsButConversionsDoNot) {
    EXPECT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idCutoffHigh, 1.7), kResultOk);
    EXPECT_EQ(normalized(ctl, idCutoffHigh), 1.0);
    EXPECT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idCutoffHigh, -0.25), kResultOk);
    EXPECT_EQ(normalized(ctl, idCutoffHigh), 0.0);
    EXPECT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idTone, 0.25), kResultOk);
    EXPECT_EQ(normalized(ctl, idTone), 0.25);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.5) << "other rows keep their values";
    EXPECT_EQ(ctl->lpVtbl->normalizedParamToPlain(ctl, idCutoffHigh, 1.7), 170.0);
    EXPECT_EQ(ctl->lpVtbl->plainParamToNormalized(ctl, idCutoffHigh, 250.0), 2.5);
    EXPECT_EQ(ctl->lpVtbl->normalizedParamToPlain(ctl, idTone, 0.5), 50.0);
    EXPECT_EQ(ctl->lpVtbl->plainParamToNormalized(ctl, idCutoffLow, -20.0), -0.2);
}

// Not a number, of either sign and payload, is refused and keeps the value;
// the infinities are values and clamp.
TEST_F(ControllerObject, SetParamNormalizedRefusesNotANumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // `after` is what the row must hold once `value` has been offered: the earlier 0.3 when it is
    // refused, or the nearer end of the range when an infinity is clamped. Every comparison with a
    // NaN is false, so clamping by comparisons alone would not stop one.
    struct Case {
        double value;
        tresult result;
        double after;
    };
    for (Case c : {Case{nan, kResultFalse, 0.3}, Case{-nan, kResultFalse, 0.3},
                   Case{std::numeric_limits<double>::signaling_NaN(), kResultFalse, 0.3}, Case{inf, kResultOk, 1.0},
                   Case{-inf, kResultOk, 0.0}}) {
        SCOPED_TRACE(c.value);
        for (ParamID id : parameterIds) {
            // Each row starts again from 0.3, because the infinity cases leave 1.0 or 0.0 behind.
            // As 0.3 is not the default either, a refusal that reset the row to 0.5 would be seen.
            ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, id, 0.3), kResultOk);
            EXPECT_EQ(ctl->lpVtbl->setParamNormalized(ctl, id, c.value), c.result);
            EXPECT_EQ(normalized(ctl, id), c.after);
            String128 text{};
            // The text is made from the stored value, which is 0.3, 1.0 or 0.0 here. None of these
            // is negative, so a leading minus sign could only come from the placeholder text.
            ASSERT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, id, normalized(ctl, id), text), kResultOk);
            EXPECT_NE(text[0], u'-') << "no \"--.--\"";
        }
    }
}

TEST_F(ControllerObject, UnknownIdentifierIsRefusedOrGivesZeroAndTouchesNoRow) {
    // A value other than the default, so that both a write to this row and a reset of it would
    // show at the end.
    ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idTone, 0.8), kResultOk);
    // ParamID 2 is the row index of Tone but not its identifier. It must be refused like the
    // others, which shows that identifiers are looked up and not used as indexes.
    for (ParamID id : {idUnknown, ParamID{0}, ParamID{0xFFFFFFFF}, ParamID{2}}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ctl->lpVtbl->setParamNormalized(ctl, id, 0.1), kResultFalse);
        // For a known row 0.3 would give 30 and, on the next line, 30 would give 0.3, so the zeros
        // can only mean that no row was found.
        EXPECT_EQ(ctl->lpVtbl->normalizedParamToPlain(ctl, id, 0.3), 0.0);
        EXPECT_EQ(ctl->lpVtbl->plainParamToNormalized(ctl, id, 30.0), 0.0);
        EXPECT_EQ(ctl->lpVtbl->getParamNormalized(ctl, id), 0.0);
    }
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.5);
    EXPECT_EQ(normalized(ctl, idCutoffHigh), 0.5);
    EXPECT_EQ(normalized(ctl, idTone), 0.8);
}

// Follows one value, 0.2, through the lifecycle. Only an initialize that is accepted puts the
// defaults back; a refused one and terminate both leave the value alone, so a host can still read
// it after terminate.
TEST_F(ControllerObject, SecondInitializeIsRefusedUntilTerminate) {
    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idCutoffLow, 0.2), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultFalse);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.2) << "a refused initialize keeps the values";
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.2) << "terminate keeps the values";
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.5) << "initialize resets to the defaults";
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
}

// A null context is accepted and resets the values, 0.9 back to 0.5, but does not count as being
// initialised. That is why the second null call and the one with a real context still succeed.
TEST_F(ControllerObject, InitializeWithoutContextSetsDefaultsButStaysUninitialised) {
    ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idTone, 0.9), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, nullptr), kResultOk);
    EXPECT_EQ(normalized(ctl, idTone), 0.5);
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, nullptr), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    // After the call with a real context the controller counts as initialised, and from then on a
    // null context is refused as well, until terminate.
    EXPECT_EQ(ctl->lpVtbl->initialize(ctl, nullptr), kResultFalse);
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
}

// Appends `extra` bytes of 0x7F behind the state. The vector is taken by value, so the caller's
// bytes stay as they are, and resize fills only the new places.
std::vector<uint8_t> withTail(std::vector<uint8_t> bytes, std::size_t extra) {
    bytes.resize(bytes.size() + extra, 0x7F);
    return bytes;
}

// The states every format meets (host/state_cases.h): the controller takes
// the adjusted values of the first 12 bytes, or refuses the state whole.
TEST_F(ControllerObject, SetComponentStateTakesEachSharedStateCaseOrRefusesAll) {
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.what);
        double before[3];
        for (int i = 0; i < 3; ++i) {
            // The shared cases give their values in plain units from 0 to 100, while the
            // controller stores them from 0 to 1, hence the division here and in the expected
            // values below.
            before[i] = static_cast<double>(stateCaseBefore[i]) / 100.0;
            // One controller serves all the cases, so the rows are set anew for each. Otherwise
            // the result of the previous case would be the starting point of the next.
            ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, parameterIds[i], before[i]), kResultOk);
        }
        ScriptedStream stream(c);
        const bool taken = c.outcome != StateOutcome::refused; // a longer state: its first 12 bytes
        EXPECT_EQ(ctl->lpVtbl->setComponentState(ctl, stream.get()), taken ? kResultOk : kResultFalse);
        // All three rows are checked after a refusal too: a controller that stored each float as
        // it read it would leave the first rows changed when a later one is bad.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(normalized(ctl, parameterIds[i]), taken ? static_cast<double>(c.values[i]) / 100.0 : before[i])
                << "row " << i;
        // The state itself is 12 bytes; one more may be read, but nothing behind it.
        EXPECT_LE(stream.reach, 13);
        EXPECT_EQ(stream.writes, 0);
    }
}

// 42.5 / 100 and 30 / 100 in doubles: the values are widened from the state's
// floats and unmapped, nothing rounds them further.
TEST_F(ControllerObject, SetComponentStateValuesAreExactWidenedFloats) {
    // 42.5 is exact as a float, so it gives 0.425. The float 0.1f is slightly more than 0.1, so
    // its row is compared with the widened float divided by 100; comparing with 0.001 would fail.
    MemoryStream stream(stateBytes(42.5f, 0.1f, 80.0f));
    ASSERT_EQ(ctl->lpVtbl->setComponentState(ctl, stream.get()), kResultOk);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.425);
    EXPECT_EQ(normalized(ctl, idCutoffHigh), static_cast<double>(0.1f) / 100.0);
    EXPECT_EQ(normalized(ctl, idTone), 0.8);
}

TEST_F(ControllerObject, SetComponentStateRefusesStreamFailures) {
    ASSERT_EQ(ctl->lpVtbl->setParamNormalized(ctl, idTone, 0.7), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->setComponentState(ctl, nullptr), kResultFalse);
    MemoryStream seekEnd(stateBytes(1, 2, 3));
    seekEnd.failSeekEnd = true;
    EXPECT_EQ(ctl->lpVtbl->setComponentState(ctl, seekEnd.get()), kResultFalse);
    // The failed seek must be noticed before anything is read.
    EXPECT_EQ(seekEnd.reads, 0);
    MemoryStream tell(stateBytes(1, 2, 3));
    tell.failTell = true;
    EXPECT_EQ(ctl->lpVtbl->setComponentState(ctl, tell.get()), kResultFalse);
    ScriptedStream ends(stateBytes(1, 2, 3));
    // The first read yields 5 bytes and the second none, so only 5 of the 12 arrive. Exactly two
    // reads show that an empty read ends the attempt instead of being repeated for ever.
    ends.caps = {5, 0};
    EXPECT_EQ(ctl->lpVtbl->setComponentState(ctl, ends.get()), kResultFalse);
    EXPECT_EQ(ends.reads, 2);
    EXPECT_EQ(normalized(ctl, idTone), 0.7);
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.5);
}

// Short reads are followed to the twelfth byte; a stream that says it is
// 4 GiB long is taken from its first 12 bytes without reading beyond the 13th.
TEST_F(ControllerObject, SetComponentStateFollowsShortReadsAndReadsNoMoreThanThirteenBytes) {
    MemoryStream shortReads(stateBytes(10, 20, 30));
    // With at most 5 bytes a read, the 12 bytes arrive as 5, 5 and 2, which makes the three reads
    // expected below.
    shortReads.readLimit = 5;
    ASSERT_EQ(ctl->lpVtbl->setComponentState(ctl, shortReads.get()), kResultOk);
    EXPECT_EQ(shortReads.reads, 3);
    EXPECT_EQ(normalized(ctl, idTone), 0.3);

    std::vector<uint8_t> sixteen = withTail(stateBytes(40, 60, 80), 4);
    // The stream holds 16 bytes but reports each of these lengths. 1 << 32 has zeros in its low 32
    // bits, so a length cut down to 32 bits would look like an empty stream and be refused.
    for (int64 told : {int64{16}, int64{1} << 30, int64{1} << 32}) {
        ScriptedStream stream(sixteen, told);
        ASSERT_EQ(ctl->lpVtbl->setComponentState(ctl, stream.get()), kResultOk) << told;
        EXPECT_LE(stream.reach, 13) << told;
        const double expected[3] = {0.4, 0.6, 0.8};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(normalized(ctl, parameterIds[i]), expected[i]) << told;
    }
}

TEST_F(ControllerObject, OwnStateIsNotImplementedAndLeavesTheStreamAlone) {
    MemoryStream stream(stateBytes(1, 2, 3));
    EXPECT_EQ(ctl->lpVtbl->setState(ctl, stream.get()), kNotImplemented);
    EXPECT_EQ(ctl->lpVtbl->getState(ctl, stream.get()), kNotImplemented);
    // The counters never go below zero, so a sum of zero means that each of them is zero: the
    // stream is not even repositioned.
    EXPECT_EQ(stream.reads + stream.writes + stream.seeks, 0);
    EXPECT_EQ(stream.bytes, stateBytes(1, 2, 3));
    EXPECT_EQ(normalized(ctl, idCutoffLow), 0.5);
}

// Counts both sides of the reference: setting a handler takes one, and replacing it by another or
// by null gives that one back.
TEST_F(ControllerObject, ComponentHandlerHoldsOneReferenceUntilReplaced) {
    TestHandler first, second;
    EXPECT_EQ(ctl->lpVtbl->setComponentHandler(ctl, first.get()), kResultOk);
    // If this call took a second reference, the single release on replacement would leave the
    // first handler held for good.
    EXPECT_EQ(ctl->lpVtbl->setComponentHandler(ctl, first.get()), kResultOk);
    EXPECT_EQ(first.addRefs, 1) << "the same handler again takes no second reference";
    EXPECT_EQ(first.releases, 0);
    EXPECT_EQ(ctl->lpVtbl->setComponentHandler(ctl, second.get()), kResultOk);
    EXPECT_EQ(first.held(), 0);
    EXPECT_EQ(second.held(), 1);
    EXPECT_EQ(ctl->lpVtbl->setComponentHandler(ctl, nullptr), kResultOk);
    // Setting null when no handler is held must do nothing. A second release of the old handler
    // would show in the counts below.
    EXPECT_EQ(ctl->lpVtbl->setComponentHandler(ctl, nullptr), kResultOk);
    EXPECT_EQ(second.addRefs, 1);
    EXPECT_EQ(second.releases, 1);
    EXPECT_EQ(first.releases, 1);
    for (const TestHandler* h : {&first, &second}) {
        EXPECT_EQ(h->edits, 0) << "the controller reports no edits";
        EXPECT_EQ(h->restarts, 0);
        EXPECT_EQ(h->queries, 0);
    }
}

// terminate gives the handler back, whether or not the host set a null one
// first; the last release then has nothing more to give back.
TEST_F(ControllerObject, TerminateGivesTheHandlerBackAndTheLastReleaseNothingMore) {
    // `handler` is set twice in this test, once before a terminate and once after it, which makes
    // the two addRefs and two releases at the end. `replaced` is set once and gives one of each.
    TestHandler handler, replaced;
    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    ASSERT_EQ(ctl->lpVtbl->setComponentHandler(ctl, replaced.get()), kResultOk);
    ASSERT_EQ(ctl->lpVtbl->setComponentHandler(ctl, handler.get()), kResultOk);
    EXPECT_EQ(replaced.held(), 0) << "the replaced handler is given back at once";
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(handler.held(), 0);
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(handler.releases, 1) << "a second terminate has nothing to give back";

    // A handler set after terminate is held again until the next terminate.
    ASSERT_EQ(ctl->lpVtbl->setComponentHandler(ctl, handler.get()), kResultOk);
    EXPECT_EQ(handler.held(), 1);
    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
    EXPECT_EQ(ctl->lpVtbl->release(ctl), 0u);
    // The release returned 0, so the object is gone. The pointer is cleared before the fixture's
    // TearDown runs, so that it does not name a dead controller.
    ctl = nullptr;
    EXPECT_EQ(handler.addRefs, 2);
    EXPECT_EQ(handler.releases, 2);
    EXPECT_EQ(replaced.addRefs, 1);
    EXPECT_EQ(replaced.releases, 1);
    EXPECT_EQ(handler.edits + handler.restarts + handler.queries, 0);
}

TEST_F(ControllerObject, HasNoViewAndNoMidiMapping) {
    // "editor" is the name under which VST 3 hosts ask for the main view. The others, and null
    // below, show that the answer does not depend on the name.
    for (const char* name : {"editor", "", "Editor", "view"})
        EXPECT_EQ(ctl->lpVtbl->createView(ctl, name), nullptr) << name;
    EXPECT_EQ(ctl->lpVtbl->createView(ctl, nullptr), nullptr);

    void* obj = nullptr;
    ASSERT_EQ(ctl->lpVtbl->queryInterface(ctl, Steinberg_Vst_IMidiMapping_iid.bytes, &obj), kResultOk);
    auto* midi = static_cast<IMidiMapping*>(obj);
    // The IMidiMapping pointer is the second table pointer of the same object, one pointer size
    // after the controller's own. The query also raised the shared count from 1 to 2.
    EXPECT_EQ(reinterpret_cast<void**>(midi), reinterpret_cast<void**>(ctl) + 1);
    for (CtrlNumber cc : {CtrlNumber{0}, CtrlNumber{7}, CtrlNumber{127}, CtrlNumber{-1}}) {
        // A recognisable value, so that a refusal which still writes an id, even a zero, is
        // noticed.
        ParamID id = 0xDEADBEEF;
        EXPECT_EQ(midi->lpVtbl->getMidiControllerAssignment(midi, 0, 0, cc, &id), kInvalidArgument) << cc;
        EXPECT_EQ(id, 0xDEADBEEFu) << "the id is not written";
    }
    void* back = nullptr;
    ASSERT_EQ(midi->lpVtbl->queryInterface(midi, Steinberg_Vst_IEditController_iid.bytes, &back), kResultOk);
    EXPECT_EQ(back, static_cast<void*>(ctl));
    // The query back raised the count to 3. Releasing through one interface and then the other
    // brings it to 2 and to 1, so both work on one count, and the last reference stays with the
    // fixture.
    EXPECT_EQ(midi->lpVtbl->release(midi), 2u);
    EXPECT_EQ(ctl->lpVtbl->release(ctl), 1u);
}

} // namespace
