// The enable port through lv2_descriptor, as a host's bypass switch uses
// it: off crossfades from the cabinet to the input and then is the input
// exactly, on fades back, and the filters run all the while, so that after
// the fade back the output is the cabinet's as if it had never been off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "host/signals.h"
#include "lv2/fade_measure.h"
#include "lv2/lv2_host.h"
#include "lv2/lv2_plugin.h"

namespace {

struct Switch {
    std::size_t sample;
    float enabled;
};

struct Rig {
    double sampleRate;
    std::size_t block;
    bool inPlace;
};

std::string nameOf(const Rig& r) {
    return std::to_string(static_cast<int>(r.sampleRate)) + "Block" + std::to_string(r.block) +
           (r.inPlace ? "InPlace" : "");
}

void PrintTo(const Rig& r, std::ostream* os) { *os << nameOf(r); }

// Blocks of at most `block`, also split where the switch moves, which the
// host sets on the port before that run.
std::vector<float> renderSwitched(const LV2_Descriptor* d, const Rig& s, const std::vector<float>& in,
                                  float startEnabled, const std::vector<Switch>& switches = {}) {
    Lv2Instance lv2(d, s.sampleRate, s.block);
    if (!lv2.handle) {
        ADD_FAILURE() << "instantiate failed";
        return {};
    }
    lv2.inPlace = s.inPlace;
    std::fill(std::begin(lv2.controls), std::end(lv2.controls), 50.0f);
    lv2.enabled = startEnabled;
    lv2.activate();
    std::vector<float> out;
    std::size_t next = 0;
    for (std::size_t start = 0; start < in.size();) {
        for (; next < switches.size() && switches[next].sample <= start; ++next)
            lv2.enabled = switches[next].enabled;
        std::size_t end = std::min(in.size(), start + s.block);
        if (next < switches.size()) end = std::min(end, switches[next].sample);
        std::vector<float> got = lv2.run(in.data() + start, end - start);
        out.insert(out.end(), got.begin(), got.end());
        start = end;
    }
    return out;
}

std::vector<float> sine(double frequency, double rate, std::size_t n) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return out;
}

bool sameSamples(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t to) {
    return std::equal(a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(to),
                      b.begin() + static_cast<long>(from));
}

class Lv2Bypass : public ::testing::TestWithParam<Rig> {
  protected:
    Lv2Module module;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
    }
    // 20 ms, rounded to whole samples.
    std::size_t fadeSteps() const { return static_cast<std::size_t>(GetParam().sampleRate * 0.02 + 0.5); }
};

TEST_P(Lv2Bypass, OffFadesToTheInputAndOnFadesBackToTheCabinetThatKeptRunning) {
    const Rig& s = GetParam();
    auto rate = static_cast<std::size_t>(s.sampleRate);
    std::size_t off = rate / 2, on = rate * 3 / 4;
    std::vector<float> in = sine(200, s.sampleRate, rate);
    std::vector<float> cabinet = renderSwitched(module.descriptor, s, in, 1);
    std::vector<float> out = renderSwitched(module.descriptor, s, in, 1, {{off, 0}, {on, 1}});
    ASSERT_EQ(out.size(), in.size());

    EXPECT_TRUE(sameSamples(out, cabinet, 0, off)) << "before the switch";
    std::optional<Fade> fadeOut = findFade(out, cabinet, in, 1, on);
    ASSERT_TRUE(fadeOut) << "the output never settles on the input";
    EXPECT_EQ(fadeOut->start, off);
    // From the cabinet's last sample to the input's first.
    EXPECT_EQ(fadeOut->length + 1, fadeSteps());
    EXPECT_LE(fadeOut->step, fadeOut->ownStep * smoothness);

    std::optional<Fade> fadeIn = findFade(out, in, cabinet, on, out.size());
    ASSERT_TRUE(fadeIn) << "the output never settles on the cabinet again";
    EXPECT_EQ(fadeIn->start, on);
    EXPECT_EQ(fadeIn->length + 1, fadeSteps());
    EXPECT_LE(fadeIn->step, fadeIn->ownStep * smoothness);

    // The measure tells a click: switching without a fade, here.
    float hard = std::fabs(in[off] - cabinet[off - 1]);
    EXPECT_GT(hard, 10 * fadeOut->ownStep);
    std::printf(
        "200 Hz sine at %g Hz, the largest step: off %.5f, on %.5f, the signals' own %.5f, a hard switch %.5f\n",
        s.sampleRate, fadeOut->step, fadeIn->step, fadeOut->ownStep, hard);
}

TEST_P(Lv2Bypass, ASwitchInMidFadeTurnsItRoundWhereItStands) {
    const Rig& s = GetParam();
    std::size_t off = 1000, on = off + fadeSteps() / 4;
    std::vector<float> in = sine(200, s.sampleRate, off + 2 * fadeSteps());
    std::vector<float> cabinet = renderSwitched(module.descriptor, s, in, 1);
    std::vector<float> out = renderSwitched(module.descriptor, s, in, 1, {{off, 0}, {on, 1}});
    std::optional<Fade> fade = findFade(out, cabinet, cabinet, 1, out.size());
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->start, off);
    // As far back as it went: the last mixed sample is one short of on + (on - off).
    EXPECT_EQ(fade->length, 2 * (on - off) - 1);
    float inputStep = 0;
    for (std::size_t i = fade->start; i <= fade->start + fade->length; ++i)
        inputStep = std::max(inputStep, std::fabs(in[i] - in[i - 1]));
    EXPECT_LE(fade->step, std::max(fade->ownStep, inputStep) * smoothness);
}

TEST_P(Lv2Bypass, OffFromTheActivationIsTheInputFromTheFirstSample) {
    const Rig& s = GetParam();
    std::vector<float> in = noise(3 * fadeSteps(), 17);
    std::vector<float> cabinet = renderSwitched(module.descriptor, s, in, 1);
    std::vector<float> out = renderSwitched(module.descriptor, s, in, 0, {{fadeSteps(), 1}});
    EXPECT_TRUE(sameSamples(out, in, 0, fadeSteps()));
    // The filters ran on the input while it was off.
    EXPECT_TRUE(sameSamples(out, cabinet, 2 * fadeSteps() - 1, out.size()));
}

INSTANTIATE_TEST_SUITE_P(Setups, Lv2Bypass,
                         ::testing::Values(Rig{48000, 256, false}, Rig{48000, 512, true}, Rig{44100, 1, false},
                                           Rig{96000, 4096, true}),
                         [](const ::testing::TestParamInfo<Rig>& info) { return nameOf(info.param); });

// A toggle: above 0 is on (a denormal too), NaN of either sign says
// nothing (the default, on, stays).
TEST(Lv2EnableValues, AboveZeroIsOnTheRestOffAndNaNKeepsTheValue) {
    Lv2Module module;
    std::string error;
    ASSERT_TRUE(module.open(lv2BundleDir(), &error)) << error;
    struct Case {
        float enabled;
        bool on;
    } cases[] = {{1, true},
                 {0.5f, true},
                 {1e-30f, true},
                 {HUGE_VALF, true},
                 // The smallest positive denormal, 1.4e-45, read while the run flushes denormals.
                 {std::numeric_limits<float>::denorm_min(), true},
                 {-std::numeric_limits<float>::denorm_min(), false},
                 {0, false},
                 {-0.0f, false},
                 {-1, false},
                 {-HUGE_VALF, false},
                 {std::nanf(""), true},
                 {-std::nanf(""), true}};
    Rig s{48000, 512, false};
    std::vector<float> in = noise(1024, 19);
    std::vector<float> cabinet = renderSwitched(module.descriptor, s, in, 1);
    for (const Case& c : cases) {
        std::vector<float> out = renderSwitched(module.descriptor, s, in, c.enabled);
        EXPECT_EQ(firstDifference(out, c.on ? cabinet : in), -1) << c.enabled;
    }
}

} // namespace
