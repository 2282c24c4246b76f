// The stereo LV2 plug-in against two mono ones, a channel each, given the
// same control values, switch and activations before the same runs: each
// channel of the stereo render is the mono render of that channel bit for
// bit.  The runs have odd sizes (and none); the channels differ: silence on
// one side while the other sounds and glides, samples that are not finite
// or that overflow the filters on one side only.  The presets and the
// description apply to both plug-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "host/expected_identity.h"
#include "host/signals.h"
#include "host/stereo_inputs.h"
#include "lv2/lv2_host.h"

namespace {

using Lcg = StereoLcg;

// What the host sets before one run, then the run.
struct Step {
    uint32_t frames = 0;
    std::vector<std::pair<std::size_t, float>> controls;     // parameterInfo row, percent
    float enabled = std::numeric_limits<float>::quiet_NaN(); // set when not NaN
    bool reactivate = false;                                 // deactivate and activate before the run
};

struct Script {
    double sampleRate;
    float start[parameterCount];
    std::vector<Step> steps;
    std::vector<float> left, right;
};

Script blocksOf(double rate, std::size_t count, uint32_t seed) {
    Script s{rate, {30.0f, 72.5f, 10.0f}, {}, {}, {}};
    stereoBlocksOf(&s, count, seed, noise);
    return s;
}

Script settled() { return blocksOf(44100.0, 24, 1); }

// Values out of range too, and NaN, which the plug-in passes over.
Script automation() {
    Script s = blocksOf(48000.0, 60, 2);
    Lcg lcg{31};
    for (Step& step : s.steps)
        for (std::size_t row = 0; row < parameterCount; ++row)
            if (lcg.below(3) != 0)
                step.controls.push_back({row, lcg.below(40) == 0
                                                  ? std::numeric_limits<float>::quiet_NaN()
                                                  : static_cast<float>(lcg.below(1201)) / 10.0f - 10.0f});
    return s;
}

// The host's bypass through the enable port, off and on again inside the
// fade and after it, with the cutoffs moving.
Script bypass() {
    Script s = automation();
    const float switches[] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1e-40f, 0.0f, 1.0f};
    for (std::size_t b = 3, i = 0; b < s.steps.size(); b += 5, ++i)
        s.steps[b].enabled = switches[i % std::size(switches)];
    return s;
}

Script silenceOnOneSide() {
    Script s = blocksOf(48000.0, 80, 4);
    silenceOnEachSideInTurn(&s.left, &s.right);
    for (std::size_t b = 0; b < s.steps.size(); b += 9)
        s.steps[b].controls = {{0, static_cast<float>(b % 100)}, {1, static_cast<float>(100 - b % 100)}};
    return s;
}

Script troubleOnOneSide() {
    Script s = automation();
    ::troubleOnOneSide(&s.right);
    return s;
}

Script reactivations() {
    Script s = bypass();
    for (std::size_t b = 11; b < s.steps.size(); b += 13)
        s.steps[b].reactivate = true;
    return s;
}

struct StereoCase {
    const char* name;
    std::function<Script()> script;
    bool inPlace;
};

void PrintTo(const StereoCase& c, std::ostream* os) { *os << c.name; }

// The script through an instance: the stereo one (both channels) or a mono
// one of channel `mono`.
std::vector<std::vector<float>> play(const LV2_Descriptor* d, const Script& s, bool inPlace, int mono = -1) {
    std::size_t longest = 0;
    for (const Step& step : s.steps)
        longest = std::max<std::size_t>(longest, step.frames);
    Lv2Instance lv2(d, s.sampleRate, longest, mono < 0 ? lv2StereoLayout : lv2MonoLayout);
    std::vector<std::vector<float>> out(mono < 0 ? 2 : 1);
    if (!lv2.handle) {
        ADD_FAILURE() << "instantiate failed";
        return out;
    }
    lv2.inPlace = inPlace;
    std::copy(std::begin(s.start), std::end(s.start), lv2.controls);
    lv2.activate();
    std::size_t at = 0;
    for (const Step& step : s.steps) {
        for (auto [row, value] : step.controls)
            lv2.controls[row] = value;
        if (!std::isnan(step.enabled)) lv2.enabled = step.enabled;
        if (step.reactivate) {
            lv2.deactivate();
            lv2.activate();
        }
        std::vector<std::vector<float>> got;
        if (mono < 0)
            got = lv2.runStereo(s.left.data() + at, s.right.data() + at, step.frames);
        else
            got = {lv2.run((mono == 0 ? s.left : s.right).data() + at, step.frames)};
        at += step.frames;
        for (std::size_t c = 0; c < got.size(); ++c)
            out[c].insert(out[c].end(), got[c].begin(), got[c].end());
    }
    lv2.deactivate();
    return out;
}

class Lv2Stereo : public ::testing::TestWithParam<StereoCase> {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
        stereo = module.entry(1);
        ASSERT_NE(stereo, nullptr);
        ASSERT_STREQ(stereo->URI, expectedLv2StereoUri);
    }
    Lv2Module module;
    const LV2_Descriptor* stereo = nullptr;
};

TEST_P(Lv2Stereo, EachChannelIsTheMonoRenderOfIt) {
    const StereoCase& c = GetParam();
    Script s = c.script();
    std::vector<std::vector<float>> both = play(stereo, s, c.inPlace);
    std::vector<float> left = play(module.descriptor, s, c.inPlace, 0)[0];
    std::vector<float> right = play(module.descriptor, s, c.inPlace, 1)[0];
    ASSERT_EQ(both[0].size(), s.left.size());
    EXPECT_EQ(firstDifference(both[0], left), -1) << "left";
    EXPECT_EQ(firstDifference(both[1], right), -1) << "right";
    EXPECT_NE(firstDifference(both[0], both[1]), -1) << "the channels are not each their own";
}

INSTANTIATE_TEST_SUITE_P(Cases, Lv2Stereo,
                         ::testing::Values(StereoCase{"Settled", settled, false},
                                           StereoCase{"Automation", automation, false},
                                           StereoCase{"AutomationInPlace", automation, true},
                                           StereoCase{"Bypass", bypass, false},
                                           StereoCase{"BypassInPlace", bypass, true},
                                           StereoCase{"SilenceOnOneSide", silenceOnOneSide, false},
                                           StereoCase{"TroubleOnOneSide", troubleOnOneSide, true},
                                           StereoCase{"Reactivations", reactivations, false}),
                         [](const ::testing::TestParamInfo<StereoCase>& info) { return std::string(info.param.name); });

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each preset, in the manifest and in its file, applies to both plug-ins,
// under the URI it had before the stereo plug-in came; the stereo plug-in
// has the controls the presets set, under the same symbols.
TEST(Lv2StereoDescription, ThePresetsApplyToBothAndSetControlsOfBoth) {
    std::string dir = lv2BundleDir();
    std::string both = std::string("lv2:appliesTo <") + expectedLv2Uri + "> , <" + expectedLv2StereoUri + ">";
    for (const char* file : {"manifest.ttl", "presets.ttl"}) {
        SCOPED_TRACE(file);
        std::string text = fileText(dir + "/" + file);
        std::size_t presets = 0, applying = 0;
        for (std::size_t at = text.find("a pset:Preset"); at != std::string::npos;
             at = text.find("a pset:Preset", at + 1)) {
            ++presets;
            std::size_t end = text.find(" .\n", at);
            if (text.substr(at, end - at).find(both) != std::string::npos) ++applying;
        }
        EXPECT_EQ(presets, 5u);
        EXPECT_EQ(applying, presets);
        EXPECT_NE(text.find(std::string("<") + expectedLv2Uri + "#tight_closed_back>"), std::string::npos);
    }
    std::string stereoText = fileText(dir + "/gs_example_fx_cab_stereo.ttl");
    ASSERT_FALSE(stereoText.empty());
    for (const char* symbol : {"in_l", "in_r", "out_l", "out_r", "cutoff_low", "cutoff_high", "tone", "enabled"})
        EXPECT_NE(stereoText.find(std::string("lv2:symbol \"") + symbol + "\""), std::string::npos) << symbol;
    EXPECT_NE(stereoText.find(std::string("doap:name \"") + expectedStereoName + "\""), std::string::npos);
}

} // namespace
