/*
 * Checks the state-variable filter at three levels: the coefficients derived from rate, cutoff, Q
 * and prewarp frequency, the per-sample step, and the glides that carry changed settings to their
 * targets. Setters only store targets; a coefficient reset jumps to them, while an update moves
 * one sample closer and recomputes what depends on the moving value. The tests therefore run
 * update before step for each sample, as the filter expects. Many expectations are exact bit
 * patterns, so even a change in rounding shows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/bits.h"
#include "dsp/gs_svf.h"

namespace {

// The reset comes after both setters and puts the smoothed values on their targets, so the filter
// returned has no glide pending. Q stays at its default of 0.5.
gs_svf_coeffs filterAt(float rate, float cutoff) {
    gs_svf_coeffs c;
    gs_svf_init(&c);
    gs_svf_set_cutoff(&c, cutoff);
    gs_svf_set_sample_rate(&c, rate);
    gs_svf_reset_coeffs(&c);
    return c;
}

// Updates until the cutoff, prewarp and Q glides have all ended; the number
// of updates that took.
int updatesUntilSettled(gs_svf_coeffs* c) {
    for (int n = 1; n < 100000; n++) {
        gs_svf_update_coeffs(c);
        // Exact equality is reachable because a glide snaps onto its target at the end instead of
        // approaching it for ever.
        if (c->cutoff_smoothed == c->cutoff && c->prewarp_smoothed == gs_svf_prewarp_target(c) && c->q_smoothed == c->q)
            return n;
    }
    // The cap was reached without settling; -1 can match no expected count.
    return -1;
}

TEST(GsSvf, SampleRateSetUpAt48k) {
    gs_svf_coeffs c = filterAt(48000.0f, 1000.0f);
    EXPECT_EQ(bits(c.pi_over_rate), 0x3889421Fu);
    // 0.499 * 48000, just under half the rate.
    EXPECT_EQ(c.prewarp_max, 23952.0f);
    EXPECT_EQ(bits(c.smoother.coef), 0x3F7EEF79u); // the 5 ms settings smoother
}

TEST(GsSvf, CoefficientsAt4000HzAfterReset) {
    gs_svf_coeffs c = filterAt(48000.0f, 4000.0f);
    // The patterns pin the approximations in use, not exact mathematics: the angle is pi / 12,
    // whose true tangent is 0.26794919.
    EXPECT_EQ(bits(gs_tanf(c.pi_over_rate * 4000.0f)), 0x3E88249Cu); // 0.26590431
    EXPECT_EQ(bits(c.gain_per_hz), 0x388B68ABu);
    // integ_gain is 4000 * gain_per_hz; damping is the approximate reciprocal of Q = 0.5;
    // feedback_sum is damping + integ_gain = 1.9999758 + 0.2659013; hp_norm is about 1 / (1 +
    // 2.265877 * 0.2659013) = 0.62402.
    EXPECT_EQ(bits(c.integ_gain), 0x3E882437u);   // 0.26590130
    EXPECT_EQ(bits(c.damping), 0x3FFFFF35u);      // 1.9999758, not 2.0
    EXPECT_EQ(bits(c.feedback_sum), 0x40110421u); // 2.2658770
    EXPECT_EQ(bits(c.hp_norm), 0x3F1FC017u);      // 0.62402481
    EXPECT_EQ(c.cutoff_smoothed, 4000.0f);
    EXPECT_EQ(c.q_smoothed, 0.5f);
    EXPECT_EQ(c.prewarp_smoothed, 4000.0f);
}

TEST(GsSvf, CoefficientsAt100HzAfterReset) {
    gs_svf_coeffs c = filterAt(48000.0f, 100.0f);
    EXPECT_EQ(bits(c.integ_gain), 0x3BD663C5u); // 0.0065426552
    EXPECT_EQ(bits(c.hp_norm), 0x3F7CAE46u);    // 0.98703420
}

TEST(GsSvf, UnitImpulseGivesTheNormalisedFirstOutputs) {
    for (float cutoff : {100.0f, 4000.0f}) {
        gs_svf_coeffs c = filterAt(48000.0f, cutoff);
        gs_svf_state s;
        gs_svf_reset_state(&c, &s);
        EXPECT_EQ(s.cutoff_prev, cutoff);
        gs_svf_update_coeffs(&c);
        float lp, bp, hp;
        gs_svf_step(&c, &s, 1.0f, &lp, &bp, &hp);
        // With empty memory the input reaches hp scaled by hp_norm, and each integrator then
        // multiplies by integ_gain. At 4000 Hz that gives about 0.62402, 0.16593 and 0.04412.
        float bpExpected = c.integ_gain * c.hp_norm;
        EXPECT_EQ(bits(hp), bits(c.hp_norm)) << cutoff;
        EXPECT_EQ(bits(bp), bits(bpExpected)) << cutoff;
        EXPECT_EQ(bits(lp), bits(c.integ_gain * bpExpected)) << cutoff;
    }
}

// During a glide the integrator states are rebuilt with the previous
// sample's gain, cutoff_prev * gain_per_hz, not with this sample's.
TEST(GsSvf, StepDuringAGlideRebuildsThePreviousIntegratorGain) {
    gs_svf_coeffs c = filterAt(48000.0f, 1000.0f);
    gs_svf_state s{0.25f, -0.5f, 0.125f, 0.0f};
    gs_svf_set_cutoff(&c, 2000.0f);
    // Taken before the update, so the state holds the cutoff of the previous sample while the
    // coefficients move on to the next.
    s.cutoff_prev = c.cutoff_smoothed;
    gs_svf_update_coeffs(&c);
    // If the two were equal, using the wrong gain would go unnoticed.
    ASSERT_NE(s.cutoff_prev, c.cutoff_smoothed);
    float kz = s.cutoff_prev * c.gain_per_hz;
    float s2 = kz * s.bp_prev + s.lp_prev;
    float s1 = kz * s.hp_prev + s.bp_prev;
    // The grouping matters: subtracting s2 first could change the last bit.
    float hpExpected = ((0.75f - c.feedback_sum * s1) - s2) * c.hp_norm;
    float bpExpected = c.integ_gain * hpExpected + s1;
    float lpExpected = c.integ_gain * bpExpected + s2;
    float lp, bp, hp;
    gs_svf_step(&c, &s, 0.75f, &lp, &bp, &hp);
    EXPECT_EQ(bits(hp), bits(hpExpected));
    EXPECT_EQ(bits(bp), bits(bpExpected));
    EXPECT_EQ(bits(lp), bits(lpExpected));
    EXPECT_EQ(bits(s.hp_prev), bits(hp));
    EXPECT_EQ(bits(s.lp_prev), bits(lp));
    EXPECT_EQ(bits(s.bp_prev), bits(bp));
    EXPECT_EQ(s.cutoff_prev, c.cutoff_smoothed);
}

TEST(GsSvf, ConstantInputSettlesOnTheLowPassOutput) {
    gs_svf_coeffs c = filterAt(48000.0f, 1000.0f);
    gs_svf_state s;
    gs_svf_reset_state(&c, &s);
    float lp = 0, bp = 0, hp = 0;
    // One second at 48 kHz, far longer than the filter needs to settle. A constant passes the
    // low-pass at unity gain and leaves nothing in the other two outputs.
    for (int i = 0; i < 48000; i++) {
        gs_svf_update_coeffs(&c);
        gs_svf_step(&c, &s, 0.8f, &lp, &bp, &hp);
    }
    EXPECT_NEAR(lp, 0.8f, 1e-5f);
    EXPECT_NEAR(bp, 0.0f, 1e-5f);
    EXPECT_NEAR(hp, 0.0f, 1e-5f);
}

// Derived fields overwritten with markers show any recomputation, even one
// that would write the same value.
TEST(GsSvf, SettledUpdateWritesNothing) {
    gs_svf_coeffs c = filterAt(48000.0f, 4000.0f);
    c.gain_per_hz = 1.0f;
    c.integ_gain = 2.0f;
    c.damping = 3.0f;
    c.feedback_sum = 4.0f;
    c.hp_norm = 5.0f;
    gs_svf_coeffs before = c;
    for (int i = 0; i < 10; i++)
        gs_svf_update_coeffs(&c);
    EXPECT_TRUE(sameBytes(c, before));
}

TEST(GsSvf, CutoffStepGlidesAndSnapsAfter1492Samples) {
    // The first update covers 1 - 0.99584 of the 100 Hz step, about 0.42 Hz, hence the bounds of
    // 100 and 101. After 1492 updates about 0.2 Hz would remain, and the snap closes it.
    gs_svf_coeffs c = filterAt(48000.0f, 100.0f);
    gs_svf_set_cutoff(&c, 200.0f);
    gs_svf_update_coeffs(&c);
    EXPECT_GT(c.cutoff_smoothed, 100.0f);
    EXPECT_LT(c.cutoff_smoothed, 101.0f);
    // The 1 counts the update already made above.
    EXPECT_EQ(1 + updatesUntilSettled(&c), 1492);
    EXPECT_EQ(c.cutoff_smoothed, 200.0f);
    EXPECT_EQ(c.prewarp_smoothed, 200.0f);
    EXPECT_EQ(bits(c.integ_gain), bits(filterAt(48000.0f, 200.0f).integ_gain));
}

TEST(GsSvf, QStepSnapsAfter1272SamplesAndTouchesNoTangent) {
    gs_svf_coeffs c = filterAt(48000.0f, 100.0f);
    float integGain = c.integ_gain;
    c.gain_per_hz = 1.0f; // marker: a tangent evaluation would overwrite it
    gs_svf_set_q(&c, 0.7f);
    EXPECT_EQ(updatesUntilSettled(&c), 1272);
    EXPECT_EQ(c.q_smoothed, 0.7f);
    EXPECT_EQ(bits(c.damping), bits(gs_recipf(0.7f)));
    EXPECT_EQ(c.gain_per_hz, 1.0f);
    EXPECT_EQ(bits(c.integ_gain), bits(integGain));
    // hp_norm has to follow Q although integ_gain stays put, because the damping enters it through
    // feedback_sum.
    float loop = c.feedback_sum * c.integ_gain;
    EXPECT_EQ(bits(c.hp_norm), bits(gs_recipf(loop + 1.0f)));
}

TEST(GsSvf, CutoffWithAFixedPrewarpPointMovesOnlyTheIntegratorGain) {
    gs_svf_coeffs c;
    gs_svf_init(&c);
    gs_svf_set_prewarp_at_cutoff(&c, false);
    gs_svf_set_cutoff(&c, 500.0f);
    gs_svf_set_sample_rate(&c, 48000.0f);
    gs_svf_reset_coeffs(&c);
    // The default prewarp frequency, untouched by the 500 Hz cutoff now that the two are separate.
    EXPECT_EQ(c.prewarp_smoothed, 1000.0f);
    c.gain_per_hz = 0.001f; // marker
    gs_svf_set_cutoff(&c, 800.0f);
    gs_svf_update_coeffs(&c);
    EXPECT_EQ(c.gain_per_hz, 0.001f);
    EXPECT_EQ(bits(c.integ_gain), bits(c.cutoff_smoothed * 0.001f));
    EXPECT_GT(c.cutoff_smoothed, 500.0f);
}

TEST(GsSvf, PrewarpFrequencyIsLimitedBelowNyquist) {
    gs_svf_coeffs limited, atLimit;
    // At 30000 Hz the angle would be 1.963, past the tangent's pole at pi / 2; at 23952 Hz it is
    // 1.568, just below. The limit applies only where the gain is computed, so prewarp_smoothed
    // still reads 30000.
    for (auto [c, freq] : {std::pair{&limited, 30000.0f}, std::pair{&atLimit, 23952.0f}}) {
        gs_svf_init(c);
        gs_svf_set_prewarp_at_cutoff(c, false);
        gs_svf_set_prewarp_freq(c, freq);
        gs_svf_set_cutoff(c, 1000.0f);
        gs_svf_set_sample_rate(c, 48000.0f);
        gs_svf_reset_coeffs(c);
    }
    EXPECT_EQ(limited.prewarp_smoothed, 30000.0f);
    EXPECT_EQ(bits(limited.gain_per_hz), bits(atLimit.gain_per_hz));
    EXPECT_TRUE(std::isfinite(limited.gain_per_hz));
}

} // namespace
