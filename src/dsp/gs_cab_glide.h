// The filters' coefficient updates while gliding, a segment of samples at
// a time: the settings' smoothing steps run ahead (each setting's glide is
// a prefix of the block: on its target it stays there), then the tangents
// and reciprocals of those samples, independent of each other, in lanes.
// Each value is made by gs_svf_update_coeffs's operations in its order,
// lane by lane, so the records and the values before each step are those
// of the plain per-sample updates.
#pragma once

#include <cstddef>
#include <utility>

#include "dsp/gs_math_lanes.h"
#include "dsp/gs_svf.h"

namespace gs_cab_fast_detail {

inline constexpr std::size_t segment = 64;

// One filter's coefficients before each sample's step over a segment: what
// gs_svf_update_coeffs leaves in its record.
struct svf_track {
    alignas(16) float cutoff_smoothed[segment];
    alignas(16) float prewarp_smoothed[segment];
    alignas(16) float gain_per_hz[segment];
    alignas(16) float integ_gain[segment];
    alignas(16) float feedback_sum[segment];
    alignas(16) float hp_norm[segment];
};

inline std::size_t padded(std::size_t n) { return (n + gs_lanes - 1) / gs_lanes * gs_lanes; }

// Lanes j .. j+3 that lie below `end`.
inline gs_u32x4 lanes_below(std::size_t j, std::size_t end) {
    gs_i32x4 index = gs_splat4i(static_cast<std::int32_t>(j)) + gs_i32x4{0, 1, 2, 3};
    return std::bit_cast<gs_u32x4>(index < static_cast<std::int32_t>(end));
}

// `count` samples of one smoothed setting under the plain decision and
// step; out[j] is its value after sample j, up to the padded length.
// Returns how many samples moved it.
template <bool relative>
inline std::size_t smooth(const gs_one_pole_coeffs* sm, float* value, float target, float* out, std::size_t count) {
    float v = *value;
    std::size_t j = 0;
    for (; j < count && v != target; j++) {
        if (relative)
            gs_one_pole_step_snap_rel(sm, &v, target);
        else
            gs_one_pole_step_snap_abs(sm, &v, target);
        out[j] = v;
    }
    std::size_t moved = j;
    for (; j < padded(count); j++)
        out[j] = v;
    *value = v;
    return moved;
}

// One sample of smooth4's lanes: the glide `g` advanced, the lanes that stop
// at this sample held (`live` cleared, `held` their value), `moved` counted;
// the value each lane has after the sample.
inline gs_f32x4 smooth4_step(gs_f32x4* g, gs_f32x4* held, gs_u32x4* live, gs_i32x4* moved, gs_f32x4 target,
                             gs_f32x4 coef, gs_f32x4 band) {
    gs_u32x4 m = std::bit_cast<gs_u32x4>(*g != target);
    gs_f32x4 d = *g - target;
    gs_f32x4 p = d * coef;
    gs_f32x4 y = p + target;
    gs_f32x4 e = y - target;
    gs_u32x4 snap = std::bit_cast<gs_u32x4>(e * e <= band);
    gs_u32x4 go = *live & m;
    gs_u32x4 still = *live & ~m, snapped = go & snap;
    *moved -= std::bit_cast<gs_i32x4>(go);
    *held = gs_select4(still, *g, *held);
    *held = gs_select4(snapped, target, *held);
    *live = *live & ~(still | snapped);
    *g = y;
    return gs_select4(*live, y, *held);
}

// Four settings smoothed side by side by gs_one_pole_step_snap_rel, one
// lane each, under the plain decision (value != target).  The glide
// (prev - x) * coef + x runs on unconditionally, which keeps the comparisons
// off its chain; a lane stops where the plain step would, unmoved (it keeps
// its value) or snapped (it takes its target), and holds that value from
// then on, as the plain steps do within a block.  out[k][j] holds lane k's
// value after sample j, up to the padded length; `moved` counts the samples
// that moved each lane.
inline void smooth4(gs_f32x4* value, gs_f32x4 target, gs_f32x4 coef, gs_f32x4 snap_thresh_sq, float* const out[4],
                    std::size_t count, gs_i32x4* moved) {
    gs_f32x4 band = target * snap_thresh_sq;
    band = band * target;
    gs_f32x4 g = *value, held = g;
    gs_u32x4 live = gs_splat4u(0xFFFFFFFFu);
    gs_i32x4 n = gs_splat4i(0);
    for (std::size_t j = 0; j < count; j++) {
        gs_f32x4 v = smooth4_step(&g, &held, &live, &n, target, coef, band);
        out[0][j] = v[0];
        out[1][j] = v[1];
        out[2][j] = v[2];
        out[3][j] = v[3];
    }
    *value = gs_select4(live, g, held);
    for (std::size_t j = count; j < padded(count); j++)
        for (int k = 0; k < gs_lanes; k++)
            out[k][j] = (*value)[k];
    *moved = n;
}

// Keeps a computed value where the lane moved, else the value carried from
// before; fills the carry up to `end`.
inline void carry_to(float* values, std::size_t moved, std::size_t end, float before) {
    float last = moved ? values[moved - 1] : before;
    for (std::size_t j = moved; j < end; j++)
        values[j] = last;
}

// carry_to up to the padded length.
inline void carry(float* values, std::size_t moved, std::size_t count, float before) {
    carry_to(values, moved, padded(count), before);
}

// The rest of gs_svf_update_coeffs for `count` samples of one filter whose
// cutoff and prewarp glides are in `t` (nc and np samples moved): its
// record ends as the plain updates leave it and `t` holds the values before
// each step.
inline void derive(gs_svf_coeffs* c, svf_track* t, std::size_t nc, std::size_t np, std::size_t count) {
    // Q rarely moves (never in the cabinet): then damping stays as it is
    // and its arrays are left out.
    alignas(16) float q[segment], damping[segment];
    bool q_moves = c->q != c->q_smoothed;
    std::size_t nq = q_moves ? smooth<false>(&c->smoother, &c->q_smoothed, c->q, q, count) : 0;
    std::size_t ncp = nc > np ? nc : np;
    std::size_t nany = ncp > nq ? ncp : nq;

    // gs_tanf's steps in passes of their own: short chains in each pass let
    // the processor run many lane groups at once.
    alignas(16) float f[segment], turns[segment], sine[segment], cosine[segment];
    for (std::size_t j = 0; j < np; j += gs_lanes) {
        gs_f32x4 lf = gs_minf4(gs_load4(t->prewarp_smoothed + j), gs_splat4(c->prewarp_max));
        gs_f32x4 arg = c->pi_over_rate * lf;
        gs_store4(f + j, lf);
        gs_store4(turns + j, arg * gs_inv_two_pi);
    }
    for (std::size_t j = 0; j < np; j += gs_lanes)
        gs_store4(sine + j, gs_sin_turnsf4(gs_load4(turns + j)));
    for (std::size_t j = 0; j < np; j += gs_lanes)
        gs_store4(cosine + j, gs_cos_turnsf4(gs_load4(turns + j)));
    for (std::size_t j = 0; j < np; j += gs_lanes) {
        gs_f32x4 tn = gs_recipf4(gs_load4(cosine + j)) * gs_load4(sine + j);
        gs_f32x4 rf = gs_recipf4(gs_load4(f + j));
        gs_store4(t->gain_per_hz + j, rf * tn);
    }
    carry(t->gain_per_hz, np, count, c->gain_per_hz);
    for (std::size_t j = 0; j < ncp; j += gs_lanes) {
        gs_f32x4 g = gs_load4(t->gain_per_hz + j), cs = gs_load4(t->cutoff_smoothed + j);
        gs_f32x4 with_tangent = g * cs;
        gs_f32x4 cutoff_only = cs * g;
        gs_store4(t->integ_gain + j, gs_select4(lanes_below(j, np), with_tangent, cutoff_only));
    }
    carry(t->integ_gain, ncp, count, c->integ_gain);
    if (q_moves) {
        for (std::size_t j = 0; j < nq; j += gs_lanes)
            gs_store4(damping + j, gs_recipf4(gs_load4(q + j)));
        carry(damping, nq, count, c->damping);
    }
    for (std::size_t j = 0; j < nany; j += gs_lanes) {
        gs_f32x4 ig = gs_load4(t->integ_gain + j);
        gs_f32x4 fs = (q_moves ? gs_load4(damping + j) : gs_splat4(c->damping)) + ig;
        gs_f32x4 loop = fs * ig;
        loop = loop + 1.0f;
        gs_store4(t->feedback_sum + j, fs);
        gs_store4(t->hp_norm + j, gs_recipf4(loop));
    }
    carry(t->feedback_sum, nany, count, c->feedback_sum);
    carry(t->hp_norm, nany, count, c->hp_norm);
    if (count == 0) return;
    c->gain_per_hz = t->gain_per_hz[count - 1];
    c->integ_gain = t->integ_gain[count - 1];
    if (q_moves) c->damping = damping[count - 1];
    c->feedback_sum = t->feedback_sum[count - 1];
    c->hp_norm = t->hp_norm[count - 1];
}

// gs_svf_update_coeffs of the two filters `high` and `low` for `count`
// samples: lanes 0 and 1 are the high filter's cutoff and prewarp, lanes 2
// and 3 the low filter's.
[[gnu::flatten]] inline void track(gs_svf_coeffs* high, gs_svf_coeffs* low, svf_track* th, svf_track* tl,
                                   std::size_t count) {
    float* const out[4] = {th->cutoff_smoothed, th->prewarp_smoothed, tl->cutoff_smoothed, tl->prewarp_smoothed};
    gs_f32x4 value{high->cutoff_smoothed, high->prewarp_smoothed, low->cutoff_smoothed, low->prewarp_smoothed};
    gs_f32x4 target{high->cutoff, gs_svf_prewarp_target(high), low->cutoff, gs_svf_prewarp_target(low)};
    gs_f32x4 coef{high->smoother.coef, high->smoother.coef, low->smoother.coef, low->smoother.coef};
    gs_f32x4 ssq{high->smoother.snap_thresh_sq, high->smoother.snap_thresh_sq, low->smoother.snap_thresh_sq,
                 low->smoother.snap_thresh_sq};
    gs_i32x4 moved;
    smooth4(&value, target, coef, ssq, out, count, &moved);
    high->cutoff_smoothed = value[0];
    high->prewarp_smoothed = value[1];
    low->cutoff_smoothed = value[2];
    low->prewarp_smoothed = value[3];
    derive(high, th, static_cast<std::size_t>(moved[0]), static_cast<std::size_t>(moved[1]), count);
    derive(low, tl, static_cast<std::size_t>(moved[2]), static_cast<std::size_t>(moved[3]), count);
}

// svf_track for the pipeline of gs_cab_glide_pipeline.h, each array with
// `lag` samples before the segment's first: the last ones of the segment
// before, for filter steps that run behind the others.
inline constexpr std::size_t lag = 4;
struct lag_track {
    alignas(16) float cutoff_smoothed[lag + segment];
    alignas(16) float prewarp_smoothed[lag + segment];
    alignas(16) float gain_per_hz[lag + segment];
    alignas(16) float integ_gain[lag + segment];
    alignas(16) float feedback_sum[lag + segment];
    alignas(16) float hp_norm[lag + segment];
};

// The same updates group by group, for the pipeline of gs_cab_glide_pipeline.h:
// a segment's four smoothed settings (smooth4's lanes and steps, its state
// kept between groups) and where its results go.
struct glide_ahead {
    gs_svf_coeffs* high;
    gs_svf_coeffs* low;
    lag_track* th;
    lag_track* tl;
    std::size_t count;
    gs_f32x4 g, held, target, coef, band;
    gs_u32x4 live;
    gs_i32x4 moved;
    // The two bump gains' glides (gs_one_pole_step, no snapping) in lanes 0
    // and 1, lanes 2 and 3 idle at zero: kept from segment to segment, and
    // their value after each sample goes to gain_low and gain_high.
    gs_f32x4 gains, gain_target, gain_coef;
    float* gain_low;
    float* gain_high;
    float* out[4]; // the smoothed settings' arrays, lane by lane
};

// track's set-up: lanes 0 and 1 the high filter's cutoff and prewarp, lanes
// 2 and 3 the low filter's.
inline void ahead_start(glide_ahead* a, gs_svf_coeffs* high, gs_svf_coeffs* low, lag_track* th, lag_track* tl,
                        std::size_t count) {
    a->high = high;
    a->low = low;
    a->th = th;
    a->tl = tl;
    a->count = count;
    a->g = gs_f32x4{high->cutoff_smoothed, high->prewarp_smoothed, low->cutoff_smoothed, low->prewarp_smoothed};
    a->held = a->g;
    a->target = gs_f32x4{high->cutoff, gs_svf_prewarp_target(high), low->cutoff, gs_svf_prewarp_target(low)};
    a->coef = gs_f32x4{high->smoother.coef, high->smoother.coef, low->smoother.coef, low->smoother.coef};
    gs_f32x4 ssq{high->smoother.snap_thresh_sq, high->smoother.snap_thresh_sq, low->smoother.snap_thresh_sq,
                 low->smoother.snap_thresh_sq};
    a->band = a->target * ssq;
    a->band = a->band * a->target;
    a->live = gs_splat4u(0xFFFFFFFFu);
    a->moved = gs_splat4i(0);
    a->out[0] = th->cutoff_smoothed + lag;
    a->out[1] = th->prewarp_smoothed + lag;
    a->out[2] = tl->cutoff_smoothed + lag;
    a->out[3] = tl->prewarp_smoothed + lag;
}

// One sample k (below the count) of the gains' steps and smooth4's, on the
// glide's values wherever the caller keeps them: in registers for a run of
// samples, in the record for a sample beside the filter loop.
inline void ahead_sample(glide_ahead* a, gs_f32x4* gains, gs_f32x4* g, gs_f32x4* held, gs_u32x4* live, gs_f32x4 target,
                         std::size_t k) {
    gs_f32x4 gd = *gains - a->gain_target;
    gs_f32x4 gp = gd * a->gain_coef;
    gs_f32x4 gn = gp + a->gain_target;
    *gains = gn;
    a->gain_low[k] = gn[0];
    a->gain_high[k] = gn[1];
    gs_f32x4 v = smooth4_step(g, held, live, &a->moved, target, a->coef, a->band);
    a->out[0][k] = v[0];
    a->out[1][k] = v[1];
    a->out[2][k] = v[2];
    a->out[3][k] = v[3];
}

// smooth4's steps for samples j .. j+w-1 (those below the count); past the
// count, its fill with the final values.  Beside them, on a chain of their
// own, the gains' steps for the same samples.
inline void ahead_smooth(glide_ahead* a, std::size_t j, std::size_t w) {
    std::size_t end = j + w < a->count ? j + w : a->count;
    gs_f32x4 g = a->g, held = a->held, target = a->target;
    gs_u32x4 live = a->live;
    gs_f32x4 gains = a->gains;
    for (std::size_t k = j; k < end; k++)
        ahead_sample(a, &gains, &g, &held, &live, target, k);
    a->g = g;
    a->held = held;
    a->live = live;
    a->gains = gains;
    if (j + w > a->count) {
        gs_f32x4 v = gs_select4(live, g, held);
        for (std::size_t k = j > a->count ? j : a->count; k < j + w; k++)
            for (int lane = 0; lane < gs_lanes; lane++)
                a->out[lane][k] = v[lane];
    }
}

// ahead_smooth for the one sample k, below the count.
inline void ahead_step(glide_ahead* a, std::size_t k) {
    ahead_sample(a, &a->gains, &a->g, &a->held, &a->live, a->target, k);
}

// The segment's records as the plain updates leave them: track's and
// derive's last writes.
inline void ahead_finish(glide_ahead* a) {
    gs_f32x4 v = gs_select4(a->live, a->g, a->held);
    a->high->cutoff_smoothed = v[0];
    a->high->prewarp_smoothed = v[1];
    a->low->cutoff_smoothed = v[2];
    a->low->prewarp_smoothed = v[3];
    std::size_t last = lag + a->count - 1;
    for (auto [c, t] : {std::pair{a->high, a->th}, std::pair{a->low, a->tl}}) {
        c->gain_per_hz = t->gain_per_hz[last];
        c->integ_gain = t->integ_gain[last];
        c->feedback_sum = t->feedback_sum[last];
        c->hp_norm = t->hp_norm[last];
    }
}

} // namespace gs_cab_fast_detail
