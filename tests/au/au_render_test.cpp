// The module's renders: the validator's frame counts and rates through both
// pull styles equal the VST 3 bundle's bit for bit, as do parameters set,
// scheduled and ramped; mono into stereo and stereo equal the mono render
// channel by channel; one frame over the maximum fails with silence; Reset
// starts again; bypass passes the input; the floating-point modes come back
// as they were.
#include <algorithm>

#include "au/au_host.h"
#include "au/vst3_reference.h"
#include "host/fp_control.h"
#include "host/signals.h"

namespace {

// A render is described by slices that carry parameter points, and the same slices drive both
// renderVst3 and the unit, so the two outputs can be compared sample for sample. prepare takes an
// instance to the initialised state, after which formats and the frame maximum are fixed, and
// renderAu then runs the slices through it, turning points into scheduled events. This array maps
// a point's row to a parameter ID, so its order has to match the rows and the order of Settings.
// The tests of errors, Reset and the floating-point modes call render directly and need no
// reference.
constexpr uint32 ids[] = {0x2F749FE2, 0x1075B514, 0x4C2D6AF2};
constexpr AudioUnitScope G = kAudioUnitScope_Global;

// An instance at `rate` with `maxFrames`, settled on `start` (set before
// Initialize), its input `channels` connected by `pull`.
void prepare(AuInstance& au, double rate, uint32 maxFrames, const Settings& start,
             const std::vector<std::vector<float>>& channels, uint32 outChannels, Pull pull) {
    // ASSERT leaves the function with a bare return, which is why this helper returns void and
    // fills the caller's instance. renderAu returns a vector and so has to use EXPECT.
    ASSERT_EQ(au.openStatus, noErr);
    // The maximum and the formats go first because the unit refuses to change them once Initialize
    // has succeeded.
    ASSERT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, maxFrames), noErr);
    ASSERT_EQ(au.setFormats(rate, static_cast<uint32>(channels.size()), outChannels), noErr);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(au.setParameter(ids[i], start[i]), noErr);
    // This is a copy, and the render callback reads from it. A test can therefore compare au.input
    // with its own signal afterwards to see whether the unit wrote into it.
    au.input = channels;
    ASSERT_EQ(au.connect(pull), noErr);
    ASSERT_EQ(au.initialize(), noErr);
}

// Slices rendered in turn; each slice's points scheduled as immediate
// events from the pre-render notification.  The output channels.
std::vector<std::vector<float>> renderAu(AuInstance& au, const std::vector<Slice>& slices, bool hostBuffers = true) {
    std::vector<std::vector<float>> out;
    for (const Slice& s : slices) {
        std::vector<AudioUnitParameterEvent> events;
        for (const Point& p : s.points) {
            AudioUnitParameterEvent e{G, 0, ids[p.row], kParameterEvent_Immediate, {}};
            e.eventValues.immediate.bufferOffset = p.offset;
            e.eventValues.immediate.value = p.percent;
            events.push_back(e);
        }
        // The lambda holds references to this iteration's events, so it is replaced for each slice
        // before render calls it.
        au.onPreRender = [&] { EXPECT_EQ(au.schedule(events), noErr); };
        std::vector<std::vector<float>> got;
        EXPECT_EQ(au.render(s.frames, &got, hostBuffers), noErr);
        // The first slice creates the channels here. Later slices have the same channel count, so
        // the resize leaves what was gathered so far alone.
        out.resize(got.size());
        for (std::size_t c = 0; c < got.size(); ++c)
            out[c].insert(out[c].end(), got[c].begin(), got[c].end());
    }
    // The last lambda still refers to an events vector that is gone, so it must not stay behind
    // for a later render on the same instance.
    au.onPreRender = nullptr;
    return out;
}

// Cuts total frames into slices without points, the last one holding the remainder: 3000 frames by
// 512 give five slices of 512 and one of 440. A frames of 0 would never advance the loop.
std::vector<Slice> evenSlices(std::size_t total, uint32 frames) {
    std::vector<Slice> slices;
    for (std::size_t at = 0; at < total; at += frames)
        slices.push_back({static_cast<uint32>(std::min<std::size_t>(frames, total - at)), {}});
    return slices;
}

// The slice length and sample rate of one comparison. A length may not exceed 4096, the maximum
// the test passes to prepare.
struct RenderCase {
    uint32 frames;
    double rate;
};

// The validator's render tests, plus a slice that is not a power of two.
constexpr RenderCase renderCases[] = {{512, 44100.0},   {64, 22050.0},   {137, 96000.0}, {4096, 48000.0},
                                      {4096, 192000.0}, {4096, 11025.0}, {1, 44100.0}};

TEST(AuRender, TheValidatorsSlicesAndRatesEqualTheVst3RenderThroughBothPulls) {
    const Settings start = {30.0f, 70.0f, 45.0f};
    for (const RenderCase& c : renderCases) {
        // Five slices per case, so state carried from one render to the next counts too. The case
        // of 1 frame is five renders of a single sample.
        std::vector<float> in = noise(c.frames * 5, 3);
        std::vector<Slice> slices = evenSlices(in.size(), c.frames);
        // One reference serves the four runs below, since neither the pull style nor the owner of
        // the output buffers may change a sample.
        std::vector<float> want = renderVst3(c.rate, start, in, slices);
        for (Pull pull : {Pull::callback, Pull::connection})
            for (bool hostBuffers : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.rate << " Hz, "
                                                << (pull == Pull::callback ? "callback" : "connection")
                                                << (hostBuffers ? ", host buffers" : ", the unit's buffers"));
                AuInstance au;
                prepare(au, c.rate, 4096, start, {in}, 1, pull);
                std::vector<std::vector<float>> got = renderAu(au, slices, hostBuffers);
                ASSERT_EQ(got.size(), 1u);
                // firstDifference gives -1 when the two signals are equal, otherwise the failure
                // message shows where they part.
                EXPECT_EQ(firstDifference(got[0], want), -1);
            }
    }
}

TEST(AuRender, AnInputThatAllocatesNothingRendersWhatTheCallbackLendsAndLeavesItAlone) {
    const Settings start = {30.0f, 70.0f, 45.0f};
    std::vector<float> in = noise(512 * 3, 37);
    std::vector<Slice> slices = evenSlices(in.size(), 512);
    std::vector<float> want = renderVst3(44100.0, start, in, slices);
    // With in-place processing on, a unit may reuse its input buffer for output. Here that buffer
    // belongs to the callback, so both settings have to give the same sound and leave the lent
    // samples alone.
    for (uint32 inPlace : {0u, 1u}) {
        AuInstance au;
        // This has to come before prepare, because the unit answers kAudioUnitErr_Initialized to
        // this property once it is initialised.
        ASSERT_EQ(au.setValue(kAudioUnitProperty_ShouldAllocateBuffer, kAudioUnitScope_Input, uint32{0}), noErr);
        ASSERT_EQ(au.setValue(kAudioUnitProperty_InPlaceProcessing, G, inPlace), noErr);
        prepare(au, 44100.0, 512, start, {in}, 1, Pull::callback);
        // No host buffers are offered, so the unit has to supply the output memory itself. That is
        // the case in which handing back the lent input would be tempting.
        std::vector<std::vector<float>> got = renderAu(au, slices, false);
        EXPECT_EQ(firstDifference(got[0], want), -1);
        EXPECT_EQ(firstDifference(au.input[0], in), -1) << "the lent input is not written";
    }
}

TEST(AuRender, MonoIntoStereoAndStereoEqualTheMonoRenderChannelByChannel) {
    const Settings start = {60.0f, 20.0f, 80.0f};
    std::vector<float> left = noise(3000, 5), right = noise(3000, 9);
    std::vector<Slice> slices = evenSlices(left.size(), 512);
    // In the second slice, row 2 goes to 10 at its first frame and row 0 to 90 at its frame 300,
    // which is frame 812 of the whole signal. Both channels have to take the changes at the same
    // place.
    slices[1].points = {{2, 0, 10.0f}, {0, 300, 90.0f}};
    // The stereo reference is two separate mono renders, so any leak from one channel into the
    // other shows up as a difference.
    std::vector<float> wantLeft = renderVst3(48000.0, start, left, slices);
    std::vector<float> wantRight = renderVst3(48000.0, start, right, slices);
    for (Pull pull : {Pull::callback, Pull::connection}) {
        AuInstance mono2;
        prepare(mono2, 48000.0, 512, start, {left}, 2, pull);
        std::vector<std::vector<float>> got = renderAu(mono2, slices);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(firstDifference(got[0], wantLeft), -1);
        // Both outputs are held against the left reference, because the single input feeds the two
        // of them.
        EXPECT_EQ(firstDifference(got[1], wantLeft), -1);
        AuInstance stereo;
        prepare(stereo, 48000.0, 512, start, {left, right}, 2, pull);
        // The connection run uses host buffers and the callback run the unit's own, which covers
        // both kinds of output memory without another loop.
        got = renderAu(stereo, slices, pull == Pull::connection);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(firstDifference(got[0], wantLeft), -1);
        EXPECT_EQ(firstDifference(got[1], wantRight), -1);
    }
}

TEST(AuRender, SetAndScheduledParametersReachTheSoundWhereTheVst3ProcessorTakesThem) {
    const Settings start = {50.0f, 50.0f, 50.0f};
    std::vector<float> in = noise(256 * 6, 11);
    std::vector<Slice> slices = evenSlices(in.size(), 256);
    slices[0].points = {{0, 0, 90.0f}};                                   // before the first block
    slices[1].points = {{1, 100, 10.0f}, {1, 200, 25.0f}, {2, 0, 75.0f}}; // the latest after 0, after the block
    // Offset 255 is the last frame of a 256-frame block. The points are also listed with the later
    // offset first, though for different parameters.
    slices[3].points = {{2, 255, 5.0f}, {0, 0, 20.0f}};
    std::vector<float> want = renderVst3(44100.0, start, in, slices);
    AuInstance au;
    prepare(au, 44100.0, 256, start, {in}, 1, Pull::callback);
    EXPECT_EQ(firstDifference(renderAu(au, slices)[0], want), -1);

    // SetParameter at offset 0 before a render is a point at offset 0.
    AuInstance set;
    prepare(set, 44100.0, 256, start, {in}, 1, Pull::callback);
    std::vector<float> got;
    std::vector<Slice> plain = evenSlices(in.size(), 256);
    // The reference gets its point in the third slice, frames 512 to 767, and the unit gets the
    // same change from a plain SetParameter just before its third render.
    plain[2].points = {{0, 0, 5.0f}};
    want = renderVst3(44100.0, start, in, plain);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i == 2) {
            ASSERT_EQ(set.setParameter(ids[0], 5.0f), noErr);
        }
        std::vector<std::vector<float>> block;
        ASSERT_EQ(set.render(256, &block), noErr);
        got.insert(got.end(), block[0].begin(), block[0].end());
    }
    EXPECT_EQ(firstDifference(got, want), -1);
}

// Both lists are indexed by block number, so a case needs four entries in each, one per 256-frame
// block of the test's input. An empty entry means nothing is sent in that block.
struct RampCase {
    const char* what;
    std::vector<std::vector<AudioUnitParameterEvent>> events; // per block of 256
    std::vector<std::vector<Point>> points;                   // what a VST 3 host sends for the same
};

// The start is counted from the current block and is negative for a ramp already under way.
// ramp(-100, 400, 0, 40) has done a quarter of its way at frame 0, which gives 10, and 355 of 400
// frames at frame 255, which gives 35.5.
AudioUnitParameterEvent ramp(int32 start, uint32 duration, float from, float to) {
    AudioUnitParameterEvent e{G, 0, ids[2], kParameterEvent_Ramped, {}};
    e.eventValues.ramp = {start, duration, from, to};
    return e;
}

// Uses the same parameter as ramp, so that the two kinds of event can compete for one offset.
AudioUnitParameterEvent immediate(uint32 offset, float value) {
    AudioUnitParameterEvent e{G, 0, ids[2], kParameterEvent_Immediate, {}};
    e.eventValues.immediate = {offset, value};
    return e;
}

// Tone ramps, with values exact in binary.
const RampCase rampCases[] = {
    {"0 to 64 over 512 frames from the second block, re-sent with its progress as a host does",
     {{}, {ramp(0, 512, 0, 64)}, {ramp(-256, 512, 0, 64)}, {ramp(-512, 512, 0, 64)}},
     {{}, {{2, 0, 0.0f}, {2, 255, 31.875f}}, {{2, 0, 32.0f}, {2, 255, 63.875f}}, {{2, 0, 64.0f}}}},
    {"0 to 75 over 300 frames sent once: it stays where the block's last frame left it",
     {{}, {ramp(0, 300, 0, 75)}, {}, {}},
     {{}, {{2, 0, 0.0f}, {2, 255, 63.75f}}, {}, {}}},
    {"a ramp that starts in the block and ends in it",
     {{ramp(64, 128, 20, 40)}, {}, {}, {}},
     {{{2, 192, 40.0f}}, {}, {}, {}}},
    {"a ramp that ended before the block", {{}, {ramp(-600, 100, 10, 90)}, {}, {}}, {{}, {{2, 0, 90.0f}}, {}, {}}},
    {"a ramp of no frames", {{}, {ramp(10, 0, 10, 30)}, {}, {}}, {{}, {{2, 10, 30.0f}}, {}, {}}},
    {"an immediate event after a ramp at the same offset wins it",
     {{}, {ramp(0, 100, 0, 50), immediate(100, 8.0f)}, {}, {}},
     {{}, {{2, 0, 0.0f}, {2, 100, 8.0f}}, {}, {}}},
    {"a ramp scheduled after an immediate event at offset 0 wins the block start",
     {{}, {immediate(0, 99.0f), ramp(-100, 400, 0, 40)}, {}, {}},
     {{}, {{2, 0, 10.0f}, {2, 255, 35.5f}}, {}, {}}},
};

// A ramp already running at frame 0 gives a point there, and another at the last frame it reaches
// in the block. One that starts later gives only the second: ramp(64, 128, 20, 40) becomes a
// single point of 40 at frame 192.
TEST(AuRender, ARampGivesItsValuesAtTheBlockStartAndAtItsLastFrameInTheBlock) {
    // Row 2 starts at 0, the value from which several of the ramps set out.
    const Settings start = {50.0f, 50.0f, 0.0f};
    std::vector<float> in = noise(256 * 4, 13);
    for (const RampCase& c : rampCases) {
        SCOPED_TRACE(c.what);
        std::vector<Slice> slices = evenSlices(in.size(), 256);
        for (std::size_t b = 0; b < slices.size(); ++b)
            slices[b].points = c.points[b];
        std::vector<float> want = renderVst3(44100.0, start, in, slices);
        AuInstance au;
        prepare(au, 44100.0, 256, start, {in}, 1, Pull::callback);
        std::vector<float> got;
        for (std::size_t b = 0; b < slices.size(); ++b) {
            // Scheduling from the pre-render notification ties the events to the block about to be
            // rendered, so offsets count from that block's first frame.
            au.onPreRender = [&] { EXPECT_EQ(au.schedule(c.events[b]), noErr); };
            std::vector<std::vector<float>> out;
            ASSERT_EQ(au.render(256, &out), noErr);
            got.insert(got.end(), out[0].begin(), out[0].end());
        }
        au.onPreRender = nullptr;
        EXPECT_EQ(firstDifference(got, want), -1);
    }
}

TEST(AuRender, BadScheduledEventsAreRefusedWholeAndChangeNothing) {
    AuInstance au;
    // This event is valid and stands first in the list, so a unit that applied events while still
    // checking them would already have moved the parameter to 10 when it met the bad one.
    AudioUnitParameterEvent good{G, 0, ids[0], kParameterEvent_Immediate, {}};
    good.eventValues.immediate = {0, 10.0f};
    // For a ramp the bad value is the start value and the end stays valid. A type that is neither
    // ramped nor immediate falls into the second branch.
    auto withValue = [&](uint32 id, AudioUnitScope scope, AudioUnitElement element, uint32 type, float value) {
        AudioUnitParameterEvent e{scope, element, id, type, {}};
        if (type == kParameterEvent_Ramped)
            e.eventValues.ramp = {0, 16, value, 20.0f};
        else
            e.eventValues.immediate = {0, value};
        return e;
    };
    const struct {
        AudioUnitParameterEvent bad;
        OSStatus status;
    } cases[] = {
        {withValue(12345, G, 0, kParameterEvent_Immediate, 1.0f), kAudioUnitErr_InvalidParameter},
        {withValue(ids[0], 9, 0, kParameterEvent_Immediate, 1.0f), kAudioUnitErr_InvalidScope},
        {withValue(ids[0], G, 4, kParameterEvent_Immediate, 1.0f), kAudioUnitErr_InvalidElement},
        {withValue(ids[0], G, 0, kParameterEvent_Immediate, std::numeric_limits<float>::quiet_NaN()),
         kAudioUnitErr_InvalidParameterValue},
        {withValue(ids[0], G, 0, kParameterEvent_Ramped, std::numeric_limits<float>::infinity()),
         kAudioUnitErr_InvalidParameterValue},
        {withValue(ids[0], G, 0, 3, 1.0f), kAudio_ParamError},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(au.schedule({good, c.bad}), c.status);
        float v = 0;
        au.getParameter(ids[0], &v);
        // 50 is the parameter's default, as nothing else has been set on this instance.
        EXPECT_EQ(v, 50.0f);
    }
    auto schedule = au.method<AudioUnitScheduleParametersProc>(kAudioUnitScheduleParametersSelect);
    // A null list is refused only when the count says there is something in it. With a count of 0
    // it is a valid empty call.
    EXPECT_EQ(schedule(au.plugin, nullptr, 1), kAudio_ParamError);
    EXPECT_EQ(schedule(au.plugin, nullptr, 0), noErr);
}

TEST(AuRender, RendersThatCannotRunFailWithTheirCodeAndSilence) {
    std::vector<float> in = noise(2048, 17);
    AuInstance au;
    std::vector<std::vector<float>> out;
    // The instance is open but not initialised here. The failure is also kept for LastRenderError,
    // which the next lines read and thereby clear before the next group of failures.
    EXPECT_EQ(au.render(64, &out), kAudioUnitErr_Uninitialized);
    OSStatus last = 0;
    EXPECT_EQ(au.getValue(kAudioUnitProperty_LastRenderError, G, &last), noErr);
    EXPECT_EQ(last, kAudioUnitErr_Uninitialized);
    prepare(au, 44100.0, 512, {50, 50, 50}, {in}, 1, Pull::callback);
    // One frame over the maximum of 512 is enough to be refused, and the render of exactly 512
    // below succeeds, so the limit itself is included and a refused call does no lasting harm.
    EXPECT_EQ(au.render(513, &out), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(out[0], std::vector<float>(513, 0.0f)) << "silence in the host's buffer";
    EXPECT_EQ(au.render(514, &out), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(au.getValue(kAudioUnitProperty_LastRenderError, G, &last), noErr);
    EXPECT_EQ(last, kAudioUnitErr_TooManyFramesToProcess) << "the first since the last read";
    EXPECT_EQ(au.getValue(kAudioUnitProperty_LastRenderError, G, &last), noErr);
    EXPECT_EQ(last, noErr) << "cleared when read";
    EXPECT_EQ(au.render(512, &out), noErr);

    au.callbackStatus = -1234;
    EXPECT_EQ(au.render(64, &out), -1234) << "the input's error is the render's";
    // The status is put back first, so that the next failure can come only from the NULL pointer
    // the callback leaves.
    au.callbackStatus = noErr;
    au.callbackLeavesNull = true;
    EXPECT_EQ(au.render(64, &out), kAudioUnitErr_InvalidPropertyValue);
    au.callbackLeavesNull = false;

    // Arguments: bus, buffer count, buffer size, no time stamp.
    auto render = au.method<AudioUnitRenderProc>(kAudioUnitRenderSelect);
    std::vector<float> buffer(64);
    // A valid list for 64 mono frames. The calls below go through the raw render method, because
    // AuInstance::render builds its own arguments and could not pass these.
    AudioBufferList list{1, {{1, 64 * 4, buffer.data()}}};
    AudioTimeStamp ts{};
    EXPECT_EQ(render(au.plugin, nullptr, &ts, 1, 64, &list), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(render(au.plugin, nullptr, nullptr, 0, 64, &list), kAudio_ParamError);
    EXPECT_EQ(render(au.plugin, nullptr, &ts, 0, 64, nullptr), kAudio_ParamError);
    // 252 bytes hold 63 float samples, one short of the 64 frames asked for.
    list.mBuffers[0].mDataByteSize = 63 * 4;
    EXPECT_EQ(render(au.plugin, nullptr, &ts, 0, 64, &list), kAudio_ParamError);
    list.mNumberBuffers = 2;
    EXPECT_EQ(render(au.plugin, nullptr, &ts, 0, 64, &list), kAudio_ParamError);
    // A null callback takes the input away again, and the unit accepts this while initialised. The
    // next render then has nothing to pull from.
    AURenderCallbackStruct none{nullptr, nullptr};
    ASSERT_EQ(au.setValue(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, none), noErr);
    EXPECT_EQ(au.render(64, &out), kAudioUnitErr_NoConnection);
}

TEST(AuRender, ResetStartsAgainFromClearedMemoryWithTheSameValues) {
    const Settings start = {40.0f, 60.0f, 20.0f};
    std::vector<float> in = noise(1024, 19);
    AuInstance au;
    prepare(au, 48000.0, 512, start, {in, in}, 2, Pull::callback);
    std::vector<std::vector<float>> first, again;
    ASSERT_EQ(au.render(512, &first), noErr);
    ASSERT_EQ(au.reset(), noErr);
    // Reset concerns the unit only, so the host's input is rewound by hand. Both renders then get
    // the same 512 frames, and equal output means nothing of the first render was left in the
    // unit.
    au.inputPosition = 0;
    ASSERT_EQ(au.render(512, &again), noErr);
    EXPECT_EQ(firstDifference(first[0], again[0]), -1);
    EXPECT_EQ(firstDifference(first[1], again[1]), -1);
    EXPECT_EQ(au.method<AudioUnitResetProc>(kAudioUnitResetSelect)(au.plugin, 12, 0), kAudioUnitErr_InvalidScope);
}

TEST(AuRender, BypassedFromTheStartPassesTheInputAsItIs) {
    std::vector<float> in = noise(1024, 23);
    for (Pull pull : {Pull::callback, Pull::connection}) {
        AuInstance au;
        // Bypass is on before Initialize, so the very first frame already has to be the plain
        // input.
        ASSERT_EQ(au.setValue(kAudioUnitProperty_BypassEffect, G, uint32{1}), noErr);
        prepare(au, 44100.0, 512, {0, 100, 100}, {in, in}, 2, pull);
        std::vector<Slice> slices = evenSlices(in.size(), 512);
        std::vector<std::vector<float>> got = renderAu(au, slices);
        EXPECT_EQ(firstDifference(got[0], in), -1);
        EXPECT_EQ(firstDifference(got[1], in), -1);
    }
}

TEST(AuRender, TheFloatingPointModesComeBackAsTheyWere) {
    std::vector<float> in = noise(512, 29);
    AuInstance au;
    prepare(au, 44100.0, 512, {50, 50, 50}, {in}, 1, Pull::callback);
    FpControl saved = fpControlRead();
    for (FpControl entry : fpEntryCases) {
        std::vector<std::vector<float>> out;
        // Only the entry bits are replaced and the thread's other control bits stay as saved.
        fpControlWrite((saved & ~fpEntryBits) | entry);
        // Read back after the write, so the comparison uses what the processor really holds and
        // not what was asked for.
        FpControl before = fpControlRead();
        // The input is a single block long, so it is rewound for each entry case.
        au.inputPosition = 0;
        au.render(512, &out);
        FpControl after = fpControlRead();
        // The thread's own modes return before the comparison, so the test framework does not run
        // under the altered ones.
        fpControlWrite(saved);
        // Status bits record what arithmetic has happened and may change in any render, so they
        // are left out on both sides.
        EXPECT_EQ(after & ~fpStatusBits, before & ~fpStatusBits);
    }
}

} // namespace
