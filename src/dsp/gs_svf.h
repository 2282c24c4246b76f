// Trapezoidal (topology-preserving) state-variable filter: low-pass,
// band-pass and high-pass from one input sample, with cutoff, Q and prewarp
// frequency smoothed every sample and coefficients recomputed only for what
// moved.
#pragma once

#include "dsp/gs_math.h"
#include "dsp/gs_one_pole.h"

struct gs_svf_coeffs {
    gs_one_pole_coeffs smoother; // shared by the three smoothed settings
    float cutoff_smoothed;
    float q_smoothed;
    float prewarp_smoothed;
    float pi_over_rate;
    float prewarp_max;  // 0.499 * rate keeps the tangent's argument below pi/2
    float gain_per_hz;  // tan(pi f / rate) / f at the limited prewarp point f
    float integ_gain;   // g
    float damping;      // 1 / Q
    float feedback_sum; // 1 / Q + g
    float hp_norm;      // 1 / (g (g + 1 / Q) + 1)
    float cutoff;
    float q;
    float prewarp_at_cutoff; // 1: the prewarp point follows the cutoff; 0: prewarp_freq
    float prewarp_freq;
};

struct gs_svf_state {
    float hp_prev;
    float lp_prev;
    float bp_prev;
    float cutoff_prev;
};

inline void gs_svf_init(gs_svf_coeffs* coeffs) {
    *coeffs = gs_svf_coeffs{};
    gs_one_pole_init(&coeffs->smoother);
    gs_one_pole_set_time_constant(&coeffs->smoother, 0.005f);
    gs_one_pole_set_snap_thresh(&coeffs->smoother, 0.001f);
    coeffs->q = 0.5f;
    coeffs->prewarp_at_cutoff = 1.0f;
    coeffs->prewarp_freq = 1000.0f;
}

// The one division: set-up only.
inline void gs_svf_set_sample_rate(gs_svf_coeffs* coeffs, float sample_rate) {
    gs_one_pole_set_sample_rate(&coeffs->smoother, sample_rate);
    gs_one_pole_reset_coeffs(&coeffs->smoother);
    coeffs->pi_over_rate = 3.1415927f / sample_rate;
    coeffs->prewarp_max = sample_rate * 0.499f;
}

inline void gs_svf_set_cutoff(gs_svf_coeffs* coeffs, float hz) { coeffs->cutoff = hz; }
inline void gs_svf_set_q(gs_svf_coeffs* coeffs, float value) { coeffs->q = value; }
inline void gs_svf_set_prewarp_at_cutoff(gs_svf_coeffs* coeffs, bool on) {
    coeffs->prewarp_at_cutoff = on ? 1.0f : 0.0f;
}
inline void gs_svf_set_prewarp_freq(gs_svf_coeffs* coeffs, float hz) { coeffs->prewarp_freq = hz; }

// Target of the prewarp smoothing, from the cutoff setting rather than the
// smoothed cutoff: (cutoff - prewarp_freq) * prewarp_at_cutoff + prewarp_freq.
inline float gs_svf_prewarp_target(const gs_svf_coeffs* coeffs) {
    float d = coeffs->cutoff - coeffs->prewarp_freq;
    float p = d * coeffs->prewarp_at_cutoff;
    return p + coeffs->prewarp_freq;
}

inline void gs_svf_do_update_coeffs(gs_svf_coeffs* coeffs, bool force) {
    float w = gs_svf_prewarp_target(coeffs);
    // != is also true for NaN, so a NaN setting keeps being worked on.
    bool cutoff_moved = force || coeffs->cutoff != coeffs->cutoff_smoothed;
    bool prewarp_moved = force || w != coeffs->prewarp_smoothed;
    bool q_moved = force || coeffs->q != coeffs->q_smoothed;
    // Settled: write nothing, so that a steady filter costs three comparisons.
    if (!cutoff_moved && !prewarp_moved && !q_moved) return;

    const gs_one_pole_coeffs* smoother = &coeffs->smoother;
    if (cutoff_moved) gs_one_pole_step_snap_rel(smoother, &coeffs->cutoff_smoothed, coeffs->cutoff);
    if (prewarp_moved) {
        gs_one_pole_step_snap_rel(smoother, &coeffs->prewarp_smoothed, w);
        float f = gs_minf(coeffs->prewarp_smoothed, coeffs->prewarp_max);
        float arg = coeffs->pi_over_rate * f;
        float tn = gs_tanf(arg);
        float rf = gs_recipf(f);
        coeffs->gain_per_hz = rf * tn;
        coeffs->integ_gain = coeffs->gain_per_hz * coeffs->cutoff_smoothed;
    } else if (cutoff_moved) {
        coeffs->integ_gain = coeffs->cutoff_smoothed * coeffs->gain_per_hz;
    }
    if (q_moved) {
        gs_one_pole_step_snap_abs(smoother, &coeffs->q_smoothed, coeffs->q);
        coeffs->damping = gs_recipf(coeffs->q_smoothed);
    }
    coeffs->feedback_sum = coeffs->damping + coeffs->integ_gain;
    float loop = coeffs->feedback_sum * coeffs->integ_gain;
    loop = loop + 1.0f;
    coeffs->hp_norm = gs_recipf(loop);
}

// Smoothed values jump to their settings; every coefficient is recomputed.
inline void gs_svf_reset_coeffs(gs_svf_coeffs* coeffs) {
    coeffs->cutoff_smoothed = coeffs->cutoff;
    coeffs->q_smoothed = coeffs->q;
    coeffs->prewarp_smoothed = gs_svf_prewarp_target(coeffs);
    gs_svf_do_update_coeffs(coeffs, true);
}

inline void gs_svf_reset_state(const gs_svf_coeffs* coeffs, gs_svf_state* state) {
    state->hp_prev = 0.0f;
    state->lp_prev = 0.0f;
    state->bp_prev = 0.0f;
    state->cutoff_prev = coeffs->cutoff_smoothed;
}

inline void gs_svf_update_coeffs(gs_svf_coeffs* coeffs) { gs_svf_do_update_coeffs(coeffs, false); }

inline void gs_svf_step(const gs_svf_coeffs* coeffs, gs_svf_state* state, float x, float* lp, float* bp, float* hp) {
    // The previous sample's integrator gain, rebuilt from its smoothed cutoff.
    float kz = state->cutoff_prev * coeffs->gain_per_hz;
    float s2 = kz * state->bp_prev;
    s2 = s2 + state->lp_prev;
    float s1 = kz * state->hp_prev;
    s1 = s1 + state->bp_prev;
    float h = coeffs->feedback_sum * s1;
    h = x - h;
    h = h - s2;
    h = h * coeffs->hp_norm;
    float b = coeffs->integ_gain * h;
    b = b + s1;
    float l = coeffs->integ_gain * b;
    l = l + s2;
    state->hp_prev = h;
    state->lp_prev = l;
    state->bp_prev = b;
    state->cutoff_prev = coeffs->cutoff_smoothed;
    *lp = l;
    *bp = b;
    *hp = h;
}
