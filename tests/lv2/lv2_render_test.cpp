// The LV2 plug-in against gs_render (which plays the VST 3 bundle) on the
// same file: driven by a host of the test's own with the same settings,
// the same automation samples and the same blocks, and run by lv2apply,
// which renders one sample per run.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>

#include "host/expected_identity.h"
#include "host/loader.h"
#include "host/tool_files/tool_files.h"
#include "lv2/hosts.h"

namespace {

enum : std::size_t { low = 0, high = 1, tone = 2 };

struct RenderToolCase {
    const char* name;
    RenderCase lv2; // rate, blocks, start and changes for the test's host
    std::size_t length;
    std::vector<std::string> options; // the same for gs_render
};

void PrintTo(const RenderToolCase& c, std::ostream* os) { *os << c.name; }

class Lv2MatchesRenderTool : public ::testing::TestWithParam<RenderToolCase> {};

std::vector<float> renderTool(const ScratchDir& dir, const std::vector<float>& in, int rate, std::size_t block,
                              const std::vector<std::string>& options) {
    EXPECT_TRUE(writeAudio(dir.file("in.wav"), in, 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = {
        "--bundle", bundleDirFromEnvironment(), "--block", std::to_string(block), dir.file("in.wav"),
        "-o",       dir.file("render.wav")};
    args.insert(args.end(), options.begin(), options.end());
    ProgramResult r = runRender(args);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return readFirstChannel(dir.file("render.wav"));
}

TEST_P(Lv2MatchesRenderTool, BitForBit) {
    const RenderToolCase& c = GetParam();
    Lv2Module module;
    std::string error;
    ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
    ScratchDir dir;
    std::vector<float> in = noise(c.length, 11);
    std::vector<float> rendered = renderTool(dir, in, static_cast<int>(c.lv2.sampleRate), c.lv2.block, c.options);
    std::vector<float> lv2 = renderLv2(module.descriptor, c.lv2, in);
    ASSERT_EQ(rendered.size(), in.size());
    EXPECT_EQ(firstDifference(lv2, rendered), -1);
    // The settings are heard: the defaults sound different.
    RenderCase defaults{c.lv2.sampleRate, c.lv2.block, {50, 50, 50}, {}};
    EXPECT_NE(firstDifference(lv2, renderLv2(module.descriptor, defaults, in)), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lv2MatchesRenderTool,
    ::testing::Values(RenderToolCase{"SettingsAt44k1Block256",
                                     {44100, 256, {30, 72.5, 10}, {}},
                                     44100,
                                     {"--cutoff-low", "30", "--cutoff-high", "72.5", "--tone", "10"}},
                      // 0.3 s and 0.50101 s fall inside blocks of 100: both hosts split
                      // the block there.
                      RenderToolCase{
                          "AutomationInsideBlocks",
                          {48000, 100, {50, 50, 20}, {change(14400, tone, 90), change(24048, low, 0)}},
                          48000,
                          {"--tone", "20", "--automate", "0.3:tone:90", "--automate", "0.50101:cutoff-low:0"}},
                      RenderToolCase{"AutomationInTheLastBlockAt96k",
                                     {96000, 4096, {50, 0, 50}, {change(9000, high, 100)}},
                                     10000,
                                     {"--cutoff-high", "0", "--automate", "0.09375:cutoff-high:100"}}),
    [](const ::testing::TestParamInfo<RenderToolCase>& info) { return std::string(info.param.name); });

#ifdef GS_LV2APPLY
// lv2apply passes the values to the ports as they stand: out of range ones
// are the plug-in's to clamp, as gs_render's percentages are in range.
TEST(Lv2apply, RendersAsTheRenderToolInOneSampleBlocks) {
    struct Case {
        std::vector<std::string> controls, options;
    } cases[] = {
        {{"-c", "cutoff_low", "30", "-c", "cutoff_high", "72.5", "-c", "tone", "10"},
         {"--cutoff-low", "30", "--cutoff-high", "72.5", "--tone", "10"}},
        {{"-c", "cutoff_low", "-5", "-c", "tone", "150"}, {"--cutoff-low", "0", "--tone", "100"}},
    };
    // LV2_PATH names only the built bundle's folder.
    std::string bundle = lv2BundleDir();
    setenv("LV2_PATH", bundle.substr(0, bundle.find_last_of('/')).c_str(), 1);
    for (const Case& c : cases) {
        ScratchDir dir;
        std::vector<float> in = noise(12000, 13);
        std::vector<float> rendered = renderTool(dir, in, 48000, 1, c.options);
        std::vector<std::string> args = {"-i", dir.file("in.wav"), "-o", dir.file("lv2apply.wav")};
        args.insert(args.end(), c.controls.begin(), c.controls.end());
        args.push_back(expectedLv2Uri);
        ProgramResult r = runProgram(GS_LV2APPLY, args, "");
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        std::vector<float> applied = readFirstChannel(dir.file("lv2apply.wav"));
        ASSERT_EQ(applied.size(), in.size());
        EXPECT_EQ(firstDifference(applied, rendered), -1) << c.options[1];
    }
}
#endif

} // namespace
