#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dsp/bits.h"
#include "dsp/plugin_dsp.h"

namespace {

pluginDsp readyDsp() {
    pluginDsp dsp;
    pluginDspInit(&dsp);
    pluginDspSetSampleRate(&dsp, 48000.0f);
    pluginDspReset(&dsp);
    return dsp;
}

TEST(PluginDsp, PercentValuesGiveTheExactCabinetTargets) {
    const struct {
        float percent, cutoffLow, cutoffHigh, gainLow, gainHigh;
    } cases[] = {
        {0.0f, 50.0f, 2000.0f, 3.0f, 3.0f},     {25.0f, 68.75f, 2750.0f, 2.625f, 3.375f},
        {50.0f, 100.0f, 4000.0f, 2.25f, 3.75f}, {75.0f, 143.75f, 5750.0f, 1.875f, 4.125f},
        {100.0f, 200.0f, 8000.0f, 1.5f, 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << " %");
        pluginDsp dsp = readyDsp();
        for (std::size_t index = 0; index < 3; index++)
            pluginDspSetParameter(&dsp, index, c.percent);
        const gs_cab_coeffs& cab = dsp.cabCoeffs;
        EXPECT_EQ(cab.highpass_coeffs.cutoff, c.cutoffLow);
        EXPECT_EQ(cab.bump_low_coeffs.cutoff, c.cutoffLow);
        EXPECT_EQ(cab.lowpass_coeffs.cutoff, c.cutoffHigh);
        EXPECT_EQ(cab.bump_high_coeffs.cutoff, c.cutoffHigh);
        EXPECT_EQ(cab.gain_low_target, c.gainLow);
        EXPECT_EQ(cab.gain_high_target, c.gainHigh);
    }
}

// A multiplication by the float nearest 0.01, which differs from a division
// by 100 for many values (10 % among them).
TEST(PluginDsp, PercentIsScaledByMultiplyingByOneHundredth) {
    volatile float ten = 10.0f;
    EXPECT_NE(bits(ten * 0.01f), bits(ten / 100.0f));
    for (int i = 0; i <= 1000; i++) {
        float percent = static_cast<float>(i) * 0.1f;
        pluginDsp dsp = readyDsp();
        pluginDspSetParameter(&dsp, 2, percent);
        float e = percent * 0.01f;
        ASSERT_EQ(bits(dsp.cabCoeffs.gain_low_target), bits(3.0f - e * 1.5f)) << percent;
    }
}

TEST(PluginDsp, EachIndexDrivesItsOwnControl) {
    pluginDsp dsp = readyDsp();
    pluginDspSetParameter(&dsp, 0, 100.0f);
    EXPECT_EQ(dsp.cabCoeffs.highpass_coeffs.cutoff, 200.0f);
    EXPECT_EQ(dsp.cabCoeffs.lowpass_coeffs.cutoff, 4000.0f);
    EXPECT_EQ(dsp.cabCoeffs.gain_low_target, 2.25f);
    pluginDspSetParameter(&dsp, 1, 0.0f);
    EXPECT_EQ(dsp.cabCoeffs.lowpass_coeffs.cutoff, 2000.0f);
    EXPECT_EQ(dsp.cabCoeffs.highpass_coeffs.cutoff, 200.0f);
    EXPECT_EQ(dsp.cabCoeffs.gain_high_target, 3.75f);
}

TEST(PluginDsp, IndexBeyondTheThreeParametersChangesNothing) {
    for (std::size_t index : {std::size_t{3}, std::size_t{4}, SIZE_MAX}) {
        pluginDsp dsp = readyDsp();
        pluginDsp before = dsp;
        pluginDspSetParameter(&dsp, index, 100.0f);
        EXPECT_TRUE(sameBytes(dsp, before)) << index;
    }
}

TEST(PluginDsp, SecondResetChangesNothing) {
    pluginDsp dsp = readyDsp();
    pluginDspSetParameter(&dsp, 2, 80.0f);
    pluginDspReset(&dsp);
    pluginDsp once = dsp;
    pluginDspReset(&dsp);
    EXPECT_TRUE(sameBytes(dsp, once));
    EXPECT_EQ(dsp.cabCoeffs.gain_low.prev_out, dsp.cabCoeffs.gain_low_target);
}

TEST(PluginDsp, ProcessRunsTheCabinetFromFirstChannelToFirstChannel) {
    pluginDsp dsp = readyDsp();
    gs_cab_coeffs coeffs = dsp.cabCoeffs;
    gs_cab_state state = dsp.cabState;
    std::vector<float> x(64, 0.0f), y(64), expected(64);
    x[0] = 1.0f;
    const float* inputs[1] = {x.data()};
    float* outputs[1] = {y.data()};
    pluginDspProcess(&dsp, inputs, outputs, y.size());
    gs_cab_process(&coeffs, &state, x.data(), expected.data(), expected.size());
    for (std::size_t i = 0; i < y.size(); i++)
        ASSERT_EQ(bits(y[i]), bits(expected[i])) << i;
    EXPECT_NE(y[0], 0.0f);
}

TEST(PluginDsp, EmptyBlockWritesNoSample) {
    pluginDsp dsp = readyDsp();
    float in[1] = {1.0f}, out[1] = {-3.0f};
    const float* inputs[1] = {in};
    float* outputs[1] = {out};
    pluginDspProcess(&dsp, inputs, outputs, 0);
    EXPECT_EQ(out[0], -3.0f);
}

} // namespace
