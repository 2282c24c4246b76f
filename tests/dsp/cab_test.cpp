#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/bits.h"
#include "dsp/gs_cab.h"

namespace {

struct Cab {
    gs_cab_coeffs coeffs;
    gs_cab_state state;

    explicit Cab(float rate = 48000.0f) {
        gs_cab_init(&coeffs);
        gs_cab_set_sample_rate(&coeffs, rate);
        gs_cab_reset_coeffs(&coeffs);
        gs_cab_reset_state(&coeffs, &state);
    }
    void process(const float* x, float* y, std::size_t n) { gs_cab_process(&coeffs, &state, x, y, n); }
};

// A test signal that is not silent anywhere: a decaying chirp plus offset.
std::vector<float> signal(std::size_t n) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; i++) x[i] = 0.1f + 0.8f * std::sin(0.0001f * static_cast<float>(i * i));
    return x;
}

TEST(GsCab, InitSetsTheControlsAtOneHalf) {
    gs_cab_coeffs c;
    gs_cab_init(&c);
    EXPECT_EQ(c.highpass_coeffs.cutoff, 100.0f);
    EXPECT_EQ(c.bump_low_coeffs.cutoff, 100.0f);
    EXPECT_EQ(c.lowpass_coeffs.cutoff, 4000.0f);
    EXPECT_EQ(c.bump_high_coeffs.cutoff, 4000.0f);
    EXPECT_EQ(c.gain_low_target, 2.25f);
    EXPECT_EQ(c.gain_high_target, 3.75f);
    EXPECT_EQ(bits(c.gain_low_smoother.cutoff), 0x404BB7DDu); // 3.1830971: 50 ms
    EXPECT_EQ(c.gain_high_smoother.snap_thresh, 0.0f);
    EXPECT_NE(c.gain_low_smoother.changed_flags, 0u);
}

TEST(GsCab, ZerosInGiveZerosOut) {
    Cab cab;
    std::vector<float> x(512, 0.0f), y(512, 1.0f);
    cab.process(x.data(), y.data(), y.size());
    for (float v : y) ASSERT_EQ(bits(v), 0u);
}

TEST(GsCab, ResetPutsGainsAndCutoffsOnTheirTargets) {
    Cab cab;
    gs_cab_update_coeffs(&cab.coeffs);
    EXPECT_EQ(cab.coeffs.gain_low.prev_out, 2.25f);
    EXPECT_EQ(cab.coeffs.gain_high.prev_out, 3.75f);
    EXPECT_EQ(cab.coeffs.gain_low_smoother.changed_flags, 0u);
    EXPECT_EQ(bits(cab.coeffs.gain_low_smoother.coef), 0x3F7FE43Bu);
    for (const gs_svf_coeffs* f : {&cab.coeffs.highpass_coeffs, &cab.coeffs.bump_low_coeffs})
        EXPECT_EQ(f->cutoff_smoothed, 100.0f);
    for (const gs_svf_coeffs* f : {&cab.coeffs.lowpass_coeffs, &cab.coeffs.bump_high_coeffs})
        EXPECT_EQ(f->cutoff_smoothed, 4000.0f);
}

TEST(GsCab, FirstOutputOfAUnitImpulseFollowsTheNetworkFormula) {
    Cab cab;
    float x[1] = {1.0f}, y[1];
    cab.process(x, y, 1);
    const gs_svf_coeffs& high = cab.coeffs.lowpass_coeffs;
    const gs_svf_coeffs& low = cab.coeffs.highpass_coeffs;
    float gHigh = high.integ_gain, nHigh = high.hp_norm;
    float gLow = low.integ_gain, nLow = low.hp_norm;
    float h = gHigh * nHigh;
    h = gHigh * h;
    h = h * nLow;
    float bLow = h * nLow;
    bLow = gLow * bLow;
    float bHigh = h * nHigh;
    bHigh = gHigh * bHigh;
    float expected = 2.25f * bLow;
    expected = expected + 3.75f * bHigh;
    expected = expected + 0.45f * h;
    EXPECT_EQ(bits(y[0]), bits(expected));
    EXPECT_NEAR(y[0], 0.047327f, 1e-6f);
}

TEST(GsCab, ToneChangeGlidesInOverFiftyMilliseconds) {
    Cab cab;
    gs_cab_set_tone(&cab.coeffs, 1.0f);
    EXPECT_EQ(cab.coeffs.gain_low_target, 1.5f);
    EXPECT_EQ(cab.coeffs.gain_high_target, 4.5f);
    std::vector<float> x(2400, 0.0f), y(2400);
    cab.process(x.data(), y.data(), 1);
    EXPECT_LT((2.25f - cab.coeffs.gain_low.prev_out) / 0.75f, 0.001f);
    cab.process(x.data(), y.data(), 2399);
    // 1 - coef^2400, close to the continuous 1 - 1/e.
    double reached = 1.0 - std::pow(static_cast<double>(cab.coeffs.gain_low_smoother.coef), 2400.0);
    EXPECT_NEAR(reached, 0.632, 0.01);
    EXPECT_NEAR((2.25f - cab.coeffs.gain_low.prev_out) / 0.75f, reached, 1e-4);
    EXPECT_NEAR((cab.coeffs.gain_high.prev_out - 3.75f) / 0.75f, reached, 1e-4);
    // The two gains move as mirror images: they add up to 6 throughout.
    EXPECT_NEAR(cab.coeffs.gain_low.prev_out + cab.coeffs.gain_high.prev_out, 6.0f, 1e-5f);
}

TEST(GsCab, CutoffChangeGlidesInBothFiltersOfThatCutoff) {
    Cab cab;
    gs_cab_set_cutoff_low(&cab.coeffs, 1.0f);
    std::vector<float> x(1492, 0.0f), y(1492);
    cab.process(x.data(), y.data(), 1491);
    EXPECT_NE(cab.coeffs.highpass_coeffs.prewarp_smoothed, 200.0f);
    cab.process(x.data(), y.data(), 1);
    for (const gs_svf_coeffs* f : {&cab.coeffs.highpass_coeffs, &cab.coeffs.bump_low_coeffs}) {
        EXPECT_EQ(f->cutoff_smoothed, 200.0f);
        EXPECT_EQ(f->prewarp_smoothed, 200.0f);
    }
    EXPECT_EQ(cab.coeffs.lowpass_coeffs.cutoff_smoothed, 4000.0f);
}

TEST(GsCab, SettledUpdatesWriteNothing) {
    Cab cab;
    std::vector<float> x = signal(256), y(256);
    cab.process(x.data(), y.data(), y.size());
    gs_cab_coeffs before = cab.coeffs;
    gs_cab_update_coeffs_block(&cab.coeffs);
    for (int i = 0; i < 64; i++) gs_cab_update_coeffs(&cab.coeffs);
    EXPECT_TRUE(sameBytes(cab.coeffs, before));
}

TEST(GsCab, EmptyBlockRunsTheBlockUpdateAndTouchesNoSample) {
    Cab cab;
    std::vector<float> x = signal(100), y(100);
    cab.process(x.data(), y.data(), y.size());
    gs_one_pole_set_time_constant(&cab.coeffs.gain_low_smoother, 0.01f);
    gs_cab_state stateBefore = cab.state;
    float out[1] = {-7.0f};
    cab.process(x.data(), out, 0);
    EXPECT_EQ(cab.coeffs.gain_low_smoother.changed_flags, 0u);
    EXPECT_LT(cab.coeffs.gain_low_smoother.coef, 0.999f);
    EXPECT_TRUE(sameBytes(cab.state, stateBefore));
    EXPECT_EQ(out[0], -7.0f);
}

TEST(GsCab, InPlaceGivesTheSameOutputAsSeparateBuffers) {
    Cab separate, inPlace;
    std::vector<float> x = signal(4096), y(4096), buffer = x;
    for (std::size_t block = 0; block < 8; block++) {
        float e = static_cast<float>(block) / 7.0f;
        for (Cab* cab : {&separate, &inPlace}) {
            gs_cab_set_cutoff_low(&cab->coeffs, e);
            gs_cab_set_cutoff_high(&cab->coeffs, 1.0f - e);
            gs_cab_set_tone(&cab->coeffs, e);
        }
        std::size_t at = block * 512;
        separate.process(x.data() + at, y.data() + at, 512);
        inPlace.process(buffer.data() + at, buffer.data() + at, 512);
    }
    for (std::size_t i = 0; i < y.size(); i++) ASSERT_EQ(bits(buffer[i]), bits(y[i])) << i;
    EXPECT_GT(std::fabs(y[4000]), 1e-3f);
}

} // namespace
