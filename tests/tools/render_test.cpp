// gs_render against a host of the test's own: the same input, settings,
// automation and block size must give the same samples, bit for bit.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "host/context.h"
#include "host/loader.h"
#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/param_ids.h"
#include "host/tool_files/tool_files.h"

namespace {

// `sample` counts from the start of the file, not of a block, and `percent` runs from 0 to 100;
// hostRender divides it by 100 to get the 0 to 1 the plug-in is given.
struct Change {
    int64 sample;
    ParamID id;
    double percent;
};

// The plain sequence of a host rendering a file: set up, activate; the
// changes at sample 0 in a call of no samples, then a fresh activation, so
// that the plug-in starts on them settled; then blocks of `block` samples,
// each split where a change falls so that every change is at offset 0 of
// its call.  `changes` are in time order.
std::vector<float> hostRender(const std::vector<float>& in, double rate, int block, std::vector<Change> changes) {
    LoadedModule module;
    std::string error;
    EXPECT_TRUE(loadBundle(bundleDirFromEnvironment(), &module, &error)) << error;
    // Without a factory nothing below can run. The empty result then fails the callers' comparison
    // instead of crashing the test program.
    if (!module.factory) return {};
    IComponent* component = createProcessor(module.factory);
    void* obj = nullptr;
    component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj);
    auto* processor = static_cast<IAudioProcessor*>(obj);
    HostContext context;
    component->lpVtbl->initialize(component, context.get());
    SpeakerArrangement inArr = kMono, outArr = kMono;
    processor->lpVtbl->setBusArrangements(processor, &inArr, 1, &outArr, 1);
    component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1);
    component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1);
    // `block` is the largest number of samples a later call may carry. The setup has to come
    // before setActive, since VST 3 takes it while the component is inactive.
    ProcessSetup setup{kOffline, kSample32, block, rate};
    processor->lpVtbl->setupProcessing(processor, &setup);
    component->lpVtbl->setActive(component, 1);

    // A cursor shared by the call at sample 0 and the block loop. It moves forward alone, and a
    // change is taken when its sample is equal to the one asked for, so a change out of time order
    // would hold up those behind it.
    std::size_t next = 0;
    auto changesAt = [&](int64 sample, HostParamChanges* params) {
        for (; next < changes.size() && changes[next].sample == sample; ++next)
            params->addPoint(changes[next].id, 0, changes[next].percent / 100.0);
    };
    HostParamChanges initial;
    changesAt(0, &initial);
    float none = 0;
    // With a length of 0 one float is buffer enough for both input and output; the call is there
    // to deliver the parameters.
    processMonoBlock(processor, kOffline, &none, &none, 0, initial.get());
    component->lpVtbl->setActive(component, 0);
    component->lpVtbl->setActive(component, 1);

    std::vector<float> out(in.size());
    // Chunks begin at multiples of `block` wherever the changes fall, so a split does not move the
    // later block boundaries. With blocks of 100 and a change at 24048, the chunk at 24000 becomes
    // calls of 48 and 52 samples, and the next one starts at 24100.
    for (std::size_t chunk = 0; chunk < in.size(); chunk += static_cast<std::size_t>(block)) {
        int64 end = static_cast<int64>(std::min(chunk + static_cast<std::size_t>(block), in.size()));
        for (int64 start = static_cast<int64>(chunk); start < end;) {
            HostParamChanges params;
            changesAt(start, &params);
            // The changes at `start` have just been taken, so with sorted changes the next one
            // lies further on. That makes `n` at least 1, and the loop moves on.
            int64 stop = next < changes.size() && changes[next].sample < end ? changes[next].sample : end;
            int32 n = static_cast<int32>(stop - start);
            processMonoBlock(processor, kOffline, in.data() + start, out.data() + start, n, params.get());
            start = stop;
        }
    }
    // The plug-in's objects go before the module is unloaded, because their code lives in it.
    closeProcessor(component, processor);
    unloadBundle(&module);
    return out;
}

// Three changes at sample 0, which hostRender delivers before its fresh activation. They stand for
// the tool's starting settings; 50 for each is what the tests take as its defaults.
std::vector<Change> starting(double low, double high, double tone) {
    return {{0, idCutoffLow, low}, {0, idCutoffHigh, high}, {0, idTone, tone}};
}

// `options` and `changes` say the same thing twice, once for the tool and once for the test's
// host. A case is sound when both are edited together, with times turned into samples at the
// case's own rate.
struct MatchCase {
    const char* name;
    int rate;
    int block;
    std::size_t length;
    std::vector<std::string> options; // for gs_render
    std::vector<Change> changes;      // the same, for the test's host
};

void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class RenderMatchesHost : public ::testing::TestWithParam<MatchCase> {};

// Both sides get the same noise, written as 32-bit float so that the file does not round it, and
// the same block size. The comparison has no tolerance.
TEST_P(RenderMatchesHost, BitForBit) {
    const MatchCase& c = GetParam();
    ScratchDir dir;
    std::vector<float> in = noise(c.length, 7);
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), in, 1, c.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {
        "--bundle", bundleDirFromEnvironment(), "--block", std::to_string(c.block), dir.file("in.wav"),
        "-o",       dir.file("out.wav")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramResult r = runRender(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    int rate = 0;
    std::vector<float> rendered = readFirstChannel(dir.file("out.wav"), &rate);
    EXPECT_EQ(rate, c.rate);
    std::vector<float> expected = hostRender(in, c.rate, c.block, c.changes);
    // Checked first, so that a missing or extra tail shows as a length and not as a differing
    // sample.
    ASSERT_EQ(rendered.size(), expected.size());
    EXPECT_EQ(firstDifference(rendered, expected), -1);
    // The settings must have been heard: the defaults sound different.
    if (!c.options.empty()) {
        // If both sides ignored the settings they would still agree, so the render must also
        // differ from one at the defaults. A case without options is at the defaults and is left
        // out.
        EXPECT_NE(firstDifference(rendered, hostRender(in, c.rate, c.block, starting(50, 50, 50))), -1);
    }
}

// `more` goes behind `base`. As `base` holds changes at sample 0, the result stays in the time
// order hostRender needs, provided `more` is sorted.
std::vector<Change> with(std::vector<Change> base, std::vector<Change> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Times are rounded to samples: 0.50101 s at 48 kHz is 24048.48, so 24048, and 0.01 s at 96 kHz is
// 960. In the last case 5000 samples make nine blocks of 512 and one of 392. "Cutoff_high" checks
// that capitals and underscores name the same parameter.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderMatchesHost,
    ::testing::Values(MatchCase{"SettingsAt44k1Block256",
                                44100,
                                256,
                                44100,
                                {"--cutoff-low", "30", "--cutoff-high", "72.5", "--tone", "10"},
                                starting(30, 72.5, 10)},
                      // 0.3 s and 0.50101 s fall inside blocks of 100, which are split there.
                      MatchCase{"AutomationInsideBlocks",
                                48000,
                                100,
                                48000,
                                {"--tone", "20", "--automate", "0.3:tone:90", "--automate", "0.50101:cutoff-low:0",
                                 "--automate", "0.7:Cutoff_high:100"},
                                with(starting(50, 50, 20),
                                     {{14400, idTone, 90}, {24048, idCutoffLow, 0}, {33600, idCutoffHigh, 100}})},
                      // A point at 0 s replaces the starting value of its parameter.
                      MatchCase{"AutomationAtZeroOverridesTheSetting",
                                48000,
                                64,
                                9600,
                                {"--tone", "20", "--automate", "0:tone:80"},
                                starting(50, 50, 80)},
                      MatchCase{"OneSampleBlocks",
                                96000,
                                1,
                                4000,
                                {"--cutoff-high", "0", "--automate", "0.01:cutoff-high:100"},
                                with(starting(50, 0, 50), {{960, idCutoffHigh, 100}})},
                      // The last block is short.
                      MatchCase{"DefaultsWithAShortLastBlock", 22050, 512, 5000, {}, starting(50, 50, 50)}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST(RenderInput, StereoRendersEachChannelThroughAnInstanceOfItsOwn) {
    ScratchDir dir;
    // The channels carry different noise, so that swapped, mixed or repeated channels would show.
    std::vector<float> left = noise(20000, 1), right = noise(20000, 2), both;
    for (std::size_t i = 0; i < left.size(); ++i)
        both.insert(both.end(), {left[i], right[i]});
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), both, 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ProgramResult r =
        runRender({"--bundle", bundleDirFromEnvironment(), dir.file("in.wav"), "-o", dir.file("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    SF_INFO info{};
    SNDFILE* f = sf_open(dir.file("out.wav").c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    std::vector<float> out(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, out.data(), info.frames);
    sf_close(f);
    ASSERT_EQ(info.channels, 2);
    std::vector<float> outLeft, outRight;
    // Takes the interleaved frames apart again; the bound leaves out a last sample without a
    // partner.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        outLeft.push_back(out[i]), outRight.push_back(out[i + 1]);
    // Each side must equal a mono render of that channel alone, made by a freshly loaded plug-in.
    // State shared between the channels would break this.
    EXPECT_EQ(firstDifference(outLeft, hostRender(left, 48000, 512, starting(50, 50, 50))), -1);
    EXPECT_EQ(firstDifference(outRight, hostRender(right, 48000, 512, starting(50, 50, 50))), -1);
}

TEST(RenderInput, SixteenBitFlacRendersItsDecodedSamples) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.flac"), noise(30000, 3), 1, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    // The reference is fed what the file decodes to, not the noise, because storing it in 16 bits
    // has already rounded the samples.
    std::vector<float> decoded = readFirstChannel(dir.file("in.flac"));
    ProgramResult r = runRender(
        {"--bundle", bundleDirFromEnvironment(), "--tone", "75", dir.file("in.flac"), "-o", dir.file("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(
        firstDifference(readFirstChannel(dir.file("out.wav")), hostRender(decoded, 44100, 512, starting(50, 50, 75))),
        -1);
}

TEST(RenderInput, AnAutomationFileMeansWhatTheSameAutomateOptionsMean) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(24000, 5), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    {
        // The braces around this stream close it, and so flush the file, before the tool is
        // started.
        std::ofstream moves(dir.file("moves.txt"));
        // A byte-order mark, as some editors write, and comments after the fields.
        moves << "\xEF\xBB\xBF# time parameter value\n\n0.1 tone 90  # up\n  0.2   \"Cutoff low\"  12.5#down\n"
              << "0.3 cutoff-high 0\n";
    }
    std::vector<std::string> common = {"--bundle", bundleDirFromEnvironment(), dir.file("in.wav")};
    // Runs the tool on the common input with `more` placed after the input's name, which also
    // shows that options may follow it. It uses EXPECT, since ASSERT cannot be used where a value
    // is returned.
    auto render = [&](std::vector<std::string> more, const char* out) {
        std::vector<std::string> args = common;
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"-o", dir.file(out)});
        ProgramResult r = runRender(args);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        return readFirstChannel(dir.file(out));
    };
    std::vector<float> fromFile = render({"--automation", dir.file("moves.txt")}, "file.wav");
    // The same three points as in the file, where a name with a space stands in quotes, a comment
    // may touch the value, and blank lines and leading spaces do not count. Both spellings of the
    // option are mixed here.
    std::vector<float> fromOptions = render(
        {"--automate=0.1:tone:90", "--automate", "0.2:cutoff-low:12.5", "--automate=0.3:cutoff-high:0"}, "options.wav");
    EXPECT_EQ(firstDifference(fromFile, fromOptions), -1);
    // Guards against both renders being equal because the automation was ignored in both.
    EXPECT_NE(firstDifference(fromFile, render({}, "plain.wav")), -1);
}

// "--" ends the options, so that a file whose name starts with "-" is the
// input; "--name=value" is "--name value".
TEST(RenderInput, AfterDoubleDashANameIsTheInputAndEqualsJoinsAValue) {
    ScratchDir dir;
    std::vector<float> in = noise(6000, 9);
    ASSERT_TRUE(writeAudio(dir.file("-in.wav"), in, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // The tool runs inside the scratch folder, so that the bare names "-in.wav" and "out.wav"
    // refer to files there; a full path would not start with a dash.
    ProgramResult r = runRender({"--bundle=" + std::string(bundleDirFromEnvironment()), "--tone=75", "--block=100",
                                 "--output=out.wav", "--", "-in.wav"},
                                dir.path);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(firstDifference(readFirstChannel(dir.file("out.wav")), hostRender(in, 48000, 100, starting(50, 50, 75))),
              -1);
}

TEST(RenderInput, WithoutAnInputTheDemoRiffIsRendered) {
    ScratchDir dir;
    ProgramResult r = runRender({"--bundle", bundleDirFromEnvironment(), "-o", dir.file("demo.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    int rate = 0;
    std::vector<float> demo = readFirstChannel(dir.file("demo.wav"), &rate);
    EXPECT_EQ(rate, 48000);
    // The demo may change in length, so the test sets a range, 144000 to 480000 samples, or 3 to
    // 10 seconds at 48 kHz.
    EXPECT_GE(demo.size(), 3u * 48000u);
    EXPECT_LE(demo.size(), 10u * 48000u);
    float peak = 0;
    for (float v : demo) {
        // This has to come before the peak is taken: std::max(peak, NaN) returns `peak`, so a NaN
        // would otherwise pass unseen.
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    // The lower bound rules out a silent render. The upper one allows float output to go above
    // full scale but not to run away.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 2.0f);
}

} // namespace
