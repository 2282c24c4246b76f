// When gs_render's settings and automation points are heard: the settings
// from the first sample, settled, and each point from exactly its sample,
// whatever the block size.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

// Writes the input and renders it under names built from `name`, so two renders in one folder need
// different names to keep from overwriting each other.
std::vector<float> render(const ScratchDir& dir, const std::vector<float>& in, std::vector<std::string> options,
                          const std::string& name) {
    EXPECT_TRUE(writeAudio(dir.file(name + ".wav"), in, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment(), dir.file(name + ".wav"), "-o",
                                     dir.file(name + "-out.wav")};
    args.insert(args.end(), options.begin(), options.end());
    ProgramResult r = runRender(args);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return readFirstChannel(dir.file(name + "-out.wav"));
}

// `sample` has to be below `length`, because the test reads the output at that index. When `time`
// is given, `sample` is where that time should land.
struct PointCase {
    const char* name;
    int block;
    std::size_t length;
    long sample; // where the point falls, at 48 kHz
    const char* parameter;
    const char* time = nullptr; // as written in the option; by default sample / 48000
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class RenderPoint : public ::testing::TestWithParam<PointCase> {};

// One render has the point and one does not, with the same input and block size. They must agree
// up to the sample before the point and differ on the sample itself, so a point heard early fails
// the first check and one heard late the second.
TEST_P(RenderPoint, IsHeardFromExactlyItsSample) {
    const PointCase& c = GetParam();
    ScratchDir dir;
    std::vector<float> in = noise(c.length, 3);
    char point[64];
    if (c.time)
        std::snprintf(point, sizeof point, "%s:%s:100", c.time, c.parameter);
    else
        std::snprintf(point, sizeof point, "%.17g:%s:100", c.sample / 48000.0, c.parameter);
    std::vector<float> moved = render(dir, in, {"--block", std::to_string(c.block), "--automate", point}, "moved");
    std::vector<float> still = render(dir, in, {"--block", std::to_string(c.block)}, "still");
    ASSERT_EQ(moved.size(), c.length);
    EXPECT_EQ(firstDifference(std::vector<float>(moved.begin(), moved.begin() + c.sample),
                              std::vector<float>(still.begin(), still.begin() + c.sample)),
              -1);
    EXPECT_NE(moved[static_cast<std::size_t>(c.sample)], still[static_cast<std::size_t>(c.sample)]);
}

// In 70000 samples the first block of 65536 holds sample 48000, and sample 66000 is at offset 464
// of the 4464 left over. With blocks of 512, sample 1024 starts the third block and 1500 lies 476
// samples into it.
INSTANTIATE_TEST_SUITE_P(Cases, RenderPoint,
                         ::testing::Values(PointCase{"InsideTheFirstOfTheLongestBlocks", 65536, 70000, 48000, "tone"},
                                           PointCase{"InTheShortLastBlock", 65536, 70000, 66000, "tone"},
                                           PointCase{"OnTheLastSample", 4096, 10000, 9999, "cutoff-high"},
                                           PointCase{"OnABlockBoundary", 512, 10000, 1024, "cutoff-low"},
                                           PointCase{"MidBlock", 512, 10000, 1500, "cutoff-high"},
                                           PointCase{"OnTheSecondSampleOfOneSampleBlocks", 1, 300, 1, "tone"},
                                           // 499.68 samples: the nearest sample, not the one before.
                                           PointCase{"AtAFractionOfASampleAboveOneHalf", 512, 2000, 500, "tone",
                                                     "0.01041"}),
                         [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

struct SettledCase {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const SettledCase& c, std::ostream* os) { *os << c.name; }

class RenderSettled : public ::testing::TestWithParam<SettledCase> {};

// A glide from the defaults would still be under way at the start of the
// first file and long over after the second one's second of silence.
TEST_P(RenderSettled, HoldFromTheFirstSample) {
    ScratchDir dir;
    std::vector<float> in = noise(12000, 8);
    // One second of silence goes in front of the same noise, giving a glide time to end before the
    // noise begins.
    std::vector<float> late(48000, 0.0f);
    late.insert(late.end(), in.begin(), in.end());
    std::vector<float> now = render(dir, in, GetParam().options, "now");
    std::vector<float> after = render(dir, late, GetParam().options, "late");
    ASSERT_EQ(after.size(), late.size());
    // The output after the silence must equal the output of the noise alone, bit for bit. At the
    // default block of 512 the noise starts 384 samples into a block in the late file, so its
    // place in the block must not matter either.
    EXPECT_EQ(firstDifference(now, std::vector<float>(after.begin() + 48000, after.end())), -1);
}

// Values far from the middle make a glide from the defaults long enough to hear. The last case
// sets its value by a point at 0 s, which must be as settled as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderSettled,
    ::testing::Values(SettledCase{"ToneAtTheTop", {"--tone", "100"}},
                      SettledCase{"AllThreeAtTheirEnds",
                                  {"--cutoff-low", "0", "--cutoff-high", "100", "--tone", "0", "--block", "1000"}},
                      SettledCase{"AnAutomationPointAtZero", {"--automate", "0:cutoff-high:5", "--block", "64"}}),
    [](const ::testing::TestParamInfo<SettledCase>& info) { return std::string(info.param.name); });

} // namespace
