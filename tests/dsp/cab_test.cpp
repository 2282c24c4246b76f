/*
 * Checks the gs_cab cabinet filter through its C functions, mostly by reading the coefficient
 * record after a call instead of listening to the output. The tests share no state: each builds
 * its own records, usually through Cab, which leaves gains and cutoffs settled. A control setter
 * then moves a target, and the next process call carries the smoothed values towards it.
 * Comparisons through bits() demand identical floats, so a change in rounding or in the order of
 * operations inside the module can fail them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/bits.h"
#include "dsp/gs_cab.h"

namespace {

struct Cab {
    gs_cab_coeffs coeffs;
    gs_cab_state state;

    // The order matters: the sample rate goes in before the coefficients are reset, and the state
    // is reset from the finished coefficients. The fixed coefficient and the sample counts in the
    // tests below hold for the default 48000 Hz.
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
    // Values stay between -0.7 and 0.9. For the longest use, 4096 samples, i * i ends at 4095 *
    // 4095 = 16769025, below 2^24, so its conversion to float is exact.
    for (std::size_t i = 0; i < n; i++)
        x[i] = 0.1f + 0.8f * std::sin(0.0001f * static_cast<float>(i * i));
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
    // A smoother's cutoff is 1 / (2 pi * time constant): 1 / (2 pi * 0.05 s) = 3.1831 Hz.
    EXPECT_EQ(bits(c.gain_low_smoother.cutoff), 0x404BB7DDu); // 3.1830971: 50 ms
    EXPECT_EQ(c.gain_high_smoother.snap_thresh, 0.0f);
    // Init leaves the smoother marked as changed; its coefficient is worked out by a later update,
    // which clears the flags.
    EXPECT_NE(c.gain_low_smoother.changed_flags, 0u);
}

// The output starts at 1, so a sample left unwritten fails. Comparing bits also rejects -0.0,
// which a float comparison with zero would accept.
TEST(GsCab, ZerosInGiveZerosOut) {
    Cab cab;
    std::vector<float> x(512, 0.0f), y(512, 1.0f);
    cab.process(x.data(), y.data(), y.size());
    for (float v : y)
        ASSERT_EQ(bits(v), 0u);
}

TEST(GsCab, ResetPutsGainsAndCutoffsOnTheirTargets) {
    Cab cab;
    gs_cab_update_coeffs(&cab.coeffs);
    EXPECT_EQ(cab.coeffs.gain_low.prev_out, 2.25f);
    EXPECT_EQ(cab.coeffs.gain_high.prev_out, 3.75f);
    for (const gs_one_pole_coeffs* s : {&cab.coeffs.gain_low_smoother, &cab.coeffs.gain_high_smoother}) {
        EXPECT_EQ(s->changed_flags, 0u);
        EXPECT_EQ(bits(s->coef), 0x3F7FE43Bu); // 0.99957627
    }
    for (const gs_svf_coeffs* f : {&cab.coeffs.highpass_coeffs, &cab.coeffs.bump_low_coeffs})
        EXPECT_EQ(f->cutoff_smoothed, 100.0f);
    for (const gs_svf_coeffs* f : {&cab.coeffs.lowpass_coeffs, &cab.coeffs.bump_high_coeffs})
        EXPECT_EQ(f->cutoff_smoothed, 4000.0f);
}

// The first output for a unit impulse into a cabinet just reset, written out
// from the filters' own coefficients: h = (g_high (g_high n_high)) n_low,
// b_low = g_low (h n_low), b_high = g_high (h n_high).
float firstImpulseOutput(const gs_cab_coeffs& c, float gainLow, float gainHigh) {
    // Holds only while the cutoffs are settled, since the coefficients are read after the block
    // has run. Keep the grouping of the products: float multiplication rounds at each step, and
    // the callers compare the result bit for bit.
    float gHigh = c.lowpass_coeffs.integ_gain, nHigh = c.lowpass_coeffs.hp_norm;
    float gLow = c.highpass_coeffs.integ_gain, nLow = c.highpass_coeffs.hp_norm;
    float h = gHigh * nHigh;
    h = gHigh * h;
    h = h * nLow;
    float bLow = h * nLow;
    bLow = gLow * bLow;
    float bHigh = h * nHigh;
    bHigh = gHigh * bHigh;
    float y = gainLow * bLow;
    y = y + gainHigh * bHigh;
    return y + 0.45f * h;
}

TEST(GsCab, FirstOutputOfAUnitImpulseFollowsTheNetworkFormula) {
    Cab cab;
    float x[1] = {1.0f}, y[1];
    cab.process(x, y, 1);
    EXPECT_EQ(bits(y[0]), bits(firstImpulseOutput(cab.coeffs, 2.25f, 3.75f)));
    // The formula above takes its coefficients from the module itself; this fixed number also
    // catches an error in those.
    EXPECT_NEAR(y[0], 0.047327f, 1e-6f);
}

TEST(GsCab, ToneChangeGlidesInOverFiftyMilliseconds) {
    Cab cab;
    gs_cab_set_tone(&cab.coeffs, 1.0f);
    EXPECT_EQ(cab.coeffs.gain_low_target, 1.5f);
    EXPECT_EQ(cab.coeffs.gain_high_target, 4.5f);
    std::vector<float> x(2400, 0.0f), y(2400);
    x[0] = 1.0f;
    cab.process(x.data(), y.data(), 1);
    // The first sample already hears the gains one smoother step along.
    float coef = cab.coeffs.gain_low_smoother.coef;
    // One step keeps coef of the distance to the target: 0.75 * 0.99957627 + 1.5 = 2.249682, and
    // the high gain rises to 3.750318.
    float gainLow = (2.25f - 1.5f) * coef + 1.5f;
    float gainHigh = (3.75f - 4.5f) * coef + 4.5f;
    EXPECT_EQ(bits(cab.coeffs.gain_low.prev_out), bits(gainLow));
    EXPECT_EQ(bits(cab.coeffs.gain_high.prev_out), bits(gainHigh));
    EXPECT_EQ(bits(y[0]), bits(firstImpulseOutput(cab.coeffs, gainLow, gainHigh)));

    // With the first sample this makes 2400, which is 50 ms at 48000 Hz.
    cab.process(x.data() + 1, y.data() + 1, 2399);
    // 1 - coef^2400, close to the continuous 1 - 1/e.
    double reached = 1.0 - std::pow(static_cast<double>(coef), 2400.0);
    EXPECT_NEAR(reached, 0.632, 0.01);
    // Both gains travel 0.75 in all, so dividing by it gives the fraction covered, about 0.638
    // here.
    EXPECT_NEAR((2.25f - cab.coeffs.gain_low.prev_out) / 0.75f, reached, 1e-4);
    EXPECT_NEAR((cab.coeffs.gain_high.prev_out - 3.75f) / 0.75f, reached, 1e-4);
}

// Each case pushes one control from one half to 1, which doubles its cutoff. The member pointers
// name the two filters that must follow and the two that must stay where they were.
TEST(GsCab, CutoffChangeGlidesInBothFiltersOfThatCutoffAlone) {
    const struct {
        const char* what;
        void (*set)(gs_cab_coeffs*, float);
        float target;
        gs_svf_coeffs gs_cab_coeffs::*pair[2];
        gs_svf_coeffs gs_cab_coeffs::*others[2];
        float othersAt;
    } cases[] = {
        {"low",
         gs_cab_set_cutoff_low,
         200.0f,
         {&gs_cab_coeffs::highpass_coeffs, &gs_cab_coeffs::bump_low_coeffs},
         {&gs_cab_coeffs::lowpass_coeffs, &gs_cab_coeffs::bump_high_coeffs},
         4000.0f},
        {"high",
         gs_cab_set_cutoff_high,
         8000.0f,
         {&gs_cab_coeffs::lowpass_coeffs, &gs_cab_coeffs::bump_high_coeffs},
         {&gs_cab_coeffs::highpass_coeffs, &gs_cab_coeffs::bump_low_coeffs},
         100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Cab cab;
        c.set(&cab.coeffs, 1.0f);
        std::vector<float> x(4000, 0.0f), y(4000);
        cab.process(x.data(), y.data(), 1);
        for (auto field : c.pair) {
            const gs_svf_coeffs& f = cab.coeffs.*field;
            EXPECT_EQ(f.cutoff, c.target);
            // The glide starts at half the target, so after one sample it must have moved, but by
            // less than 2 percent: for the low cutoff, between 100 and 102.
            EXPECT_GT(f.cutoff_smoothed, c.target * 0.5f);
            EXPECT_LT(f.cutoff_smoothed, c.target * 0.51f);
        }
        cab.process(x.data(), y.data(), 3999);
        for (auto field : c.pair) {
            // Equality, not closeness: within 4000 samples the glide has to land on the target
            // itself.
            EXPECT_EQ((cab.coeffs.*field).cutoff_smoothed, c.target);
            EXPECT_EQ((cab.coeffs.*field).prewarp_smoothed, c.target);
        }
        for (auto field : c.others)
            EXPECT_EQ((cab.coeffs.*field).cutoff_smoothed, c.othersAt);
    }
}

TEST(GsCab, SettledUpdatesWriteNothing) {
    Cab cab;
    std::vector<float> x = signal(256), y(256);
    cab.process(x.data(), y.data(), y.size());
    gs_cab_coeffs before = cab.coeffs;
    gs_cab_update_coeffs_block(&cab.coeffs);
    for (int i = 0; i < 64; i++)
        gs_cab_update_coeffs(&cab.coeffs);
    // The comparison covers the whole record, so a smoothed value still creeping by its last bit
    // would show.
    EXPECT_TRUE(sameBytes(cab.coeffs, before));
}

TEST(GsCab, EmptyBlockRunsTheBlockUpdateAndTouchesNoSample) {
    Cab cab;
    std::vector<float> x = signal(100), y(100);
    cab.process(x.data(), y.data(), y.size());
    // Shortening 50 ms to 10 ms leaves an update pending. The empty block must carry it out: the
    // coefficient falls from about 0.9996 to about 0.998, hence the 0.999 limit below.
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
    // The cutoffs sweep in opposite directions while the tone rises. A block of 512 samples lasts
    // about 10.7 ms, so the 50 ms gain glides are still under way when the next targets arrive.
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
    for (std::size_t i = 0; i < y.size(); i++)
        ASSERT_EQ(bits(buffer[i]), bits(y[i])) << i;
    // Two silent renders would also match, so one late sample has to be clearly audible.
    EXPECT_GT(std::fabs(y[4000]), 1e-3f);
}

} // namespace
