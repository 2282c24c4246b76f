// gs_render with files of more than one channel: each channel through a
// plug-in instance of its own, one channel picked, or all summed to one;
// every channel out equals the mono render of what went into it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

// Negative, so it can't collide with an input channel's index, which counts from 0.
constexpr int mixed = -1; // a source: the sum of every channel

// The options count channels from 1 as the command line does, the sources from 0: "--channel 2"
// pairs with source 1. The length of `sources` is also the number of channels the output must
// have.
struct ChannelCase {
    const char* name;
    int channels;                     // in the input
    std::vector<std::string> options; // besides the settings
    std::vector<int> sources;         // what each output channel renders: an input channel, or `mixed`
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class RenderChannels : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(RenderChannels, EachChannelOutIsTheMonoRenderOfWhatWentIn) {
    const ChannelCase& c = GetParam();
    ScratchDir dir;
    const std::size_t frames = 9000;
    std::vector<std::vector<float>> lanes;
    // Each lane passes noise() a different second argument, 11, 12 and so on. Were the lanes
    // alike, a swapped or wrongly picked channel would still compare equal.
    for (int k = 0; k < c.channels; ++k)
        lanes.push_back(noise(frames, 11 + k));
    std::vector<float> interleaved;
    // Frame by frame, one sample of each lane in turn: channel k of frame i lands at i * channels
    // + k, so in stereo channel 1 of frame 3 is sample 7.
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& lane : lanes)
            interleaved.push_back(lane[i]);
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), interleaved, c.channels, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));

    // Automation and a tail, so that every instance must take the same
    // points at the same samples.
    std::vector<std::string> settings = {"--bundle",   bundleDirFromEnvironment(),
                                         "--tone",     "30",
                                         "--automate", "0.05:cutoff-high:90",
                                         "--block",    "128",
                                         "--tail",     "0.01"};
    // A copy, because the mono renders below start from the same `settings` without this case's
    // channel options.
    std::vector<std::string> args = settings;
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {dir.file("in.wav"), "-o", dir.file("out.wav")});
    ProgramResult r = runRender(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The automation point at 0.05 s is frame 2400 of 9000, so it draws no warning about points
    // past the end. It falls 96 samples into a block of 128, not on a block's edge.
    EXPECT_EQ(r.stderrText, "");
    std::vector<std::vector<float>> out = readChannels(dir.file("out.wav"));
    // Must stop the test on a mismatch: the loop below indexes `sources` by output channel.
    ASSERT_EQ(out.size(), c.sources.size());

    for (std::size_t k = 0; k < out.size(); ++k) {
        SCOPED_TRACE("output channel " + std::to_string(k));
        // Starts as zeros because the mixed case adds each lane onto it. The sum is not divided by
        // the number of lanes, so "--mix" is held to a plain sum; the float format below stores it
        // even where it goes beyond 1.0.
        std::vector<float> alone(frames, 0.0f);
        for (std::size_t i = 0; i < frames; ++i)
            if (c.sources[k] == mixed)
                for (const auto& lane : lanes)
                    alone[i] += lane[i];
            else
                alone[i] = lanes[static_cast<std::size_t>(c.sources[k])][i];
        std::string mono = dir.file("alone" + std::to_string(k) + ".wav");
        ASSERT_TRUE(writeAudio(mono, alone, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        std::vector<std::string> monoArgs = settings;
        // The case's own options stay out: this file already holds the picked channel or the sum.
        monoArgs.insert(monoArgs.end(), {mono, "-o", mono + "-cab.wav"});
        ProgramResult m = runRender(monoArgs);
        ASSERT_EQ(m.exitCode, 0) << m.stderrText;
        std::vector<float> expected = readFirstChannel(mono + "-cab.wav");
        // The tail of 0.01 s at 48000 Hz adds 480 frames, 9480 in all.
        ASSERT_EQ(expected.size(), frames + 480);
        EXPECT_EQ(firstDifference(out[k], expected), -1);
        // Two silent renders would also be equal, so the output must carry some signal.
        EXPECT_GT(*std::max_element(out[k].begin(), out[k].end()), 0.01f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderChannels,
                         ::testing::Values(ChannelCase{"Mono", 1, {}, {0}},
                                           ChannelCase{"StereoGivesStereo", 2, {}, {0, 1}},
                                           ChannelCase{"SixChannelsGiveSix", 6, {}, {0, 1, 2, 3, 4, 5}},
                                           ChannelCase{"SecondChannelAlone", 2, {"--channel", "2"}, {1}},
                                           ChannelCase{"ThirdOfFourAlone", 4, {"--channel=3"}, {2}},
                                           ChannelCase{"TheOnlyChannelOfAMonoFile", 1, {"--channel", "1"}, {0}},
                                           ChannelCase{"StereoMixed", 2, {"--mix"}, {mixed}},
                                           ChannelCase{"ThreeChannelsMixed", 3, {"--mix"}, {mixed}},
                                           ChannelCase{"MonoMixedIsMono", 1, {"--mix"}, {mixed}}),
                         [](const ::testing::TestParamInfo<ChannelCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the suite and made of letters and digits only.
                             return std::string(info.param.name);
                         });

// `says` is a part of the expected message, not the whole line.
struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    const char* says;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RenderChannelRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RenderChannelRefusals, WithOneLineANonZeroExitAndNoOutput) {
    ScratchDir dir;
    // Two channels, so that "--channel 3" is the first number beyond the file.
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(2000, 4), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment()};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    args.insert(args.end(), {dir.file("in.wav"), "-o", dir.file("out.wav")});
    ProgramResult r = runRender(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(GetParam().says), std::string::npos) << r.stderrText;
    // The input being the sole entry shows that neither the output nor a temporary file was left
    // behind.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderChannelRefusals,
    ::testing::Values(RefusalCase{"ChannelBeyondTheFile", {"--channel", "3"}, "has 2 channels, no channel 3"},
                      RefusalCase{"ChannelZero", {"--channel", "0"}, "--channel wants a channel number"},
                      RefusalCase{"ChannelFractional", {"--channel", "1.5"}, "--channel wants a channel number"},
                      RefusalCase{"ChannelNotANumber", {"--channel", "left"}, "--channel wants a channel number"},
                      RefusalCase{"MixWithAValue", {"--mix=yes"}, "takes no value"},
                      RefusalCase{"MixAndChannel", {"--mix", "--channel", "1"}, "exclude each other"},
                      RefusalCase{"TailNegative", {"--tail", "-0.5"}, "--tail wants seconds"},
                      RefusalCase{"TailBeyondAMinute", {"--tail", "61"}, "--tail wants seconds"},
                      RefusalCase{"TailNotANumber", {"--tail", "long"}, "--tail wants seconds"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

} // namespace
