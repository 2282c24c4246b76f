// The filters' coefficient updates while gliding, many samples at a time:
// the settings' smoothing steps run ahead (each setting's glide is a prefix
// of the block: on its target it stays there), then the tangents and
// reciprocals of those samples, independent of each other, in lanes: a
// segment at a time for the filters one by one (track), a lane group at a
// time for the pipeline of gs_cab_glide_pipeline.h (glide_run).  Each value
// is made by gs_svf_update_coeffs's operations in its order, lane by lane,
// so the records and the values before each step are those of the plain
// per-sample updates.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "dsp/gs_cab.h"
#include "dsp/gs_lanes.h"
#include "dsp/gs_svf.h"

// The lane steps of the coefficient updates on four lanes, for track here
// and for the pipeline on four lanes, which gs_cab_fast.h adds to this
// namespace (and makes on eight lanes in gs_cab_glide8).
namespace gs_cab_glide4 {
using namespace gs_lanes4;
#include "dsp/gs_svf_lanes.h"
} // namespace gs_cab_glide4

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

inline constexpr std::size_t lanes = gs_lanes4::width;

inline std::size_t padded(std::size_t n) { return (n + lanes - 1) / lanes * lanes; }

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

// The glide of gs_one_pole_step_snap_rel on smooth4's lanes, from `g`: the
// lanes that stay (g == target: the plain decision value != target is its
// complement, NaN included), the next value y = (g - target) * coef +
// target, and the lanes where that snaps to the target ((y - target)^2 <=
// band, band = target * snap_thresh_sq * target).
struct glide_lanes {
    gs_u32x4 stays;
    gs_f32x4 y;
    gs_u32x4 snaps;
};

inline glide_lanes glide_step(gs_f32x4 g, gs_f32x4 target, gs_f32x4 coef, gs_f32x4 band) {
    gs_u32x4 stays = std::bit_cast<gs_u32x4>(g == target);
    gs_f32x4 d = g - target;
    gs_f32x4 p = d * coef;
    gs_f32x4 y = p + target;
    gs_f32x4 e = y - target;
    gs_u32x4 snaps = std::bit_cast<gs_u32x4>(e * e <= band);
    return {stays, y, snaps};
}

// One sample of smooth4's lanes: the glide `g` advanced, the lanes that stop
// at this sample held (`live` cleared, `held` their value), `moved` counted;
// the value each lane has after the sample.
inline gs_f32x4 smooth4_step(gs_f32x4* g, gs_f32x4* held, gs_u32x4* live, gs_i32x4* moved, gs_f32x4 target,
                             gs_f32x4 coef, gs_f32x4 band) {
    using gs_lanes4::select;
    glide_lanes next = glide_step(*g, target, coef, band);
    gs_u32x4 go = *live & ~next.stays;
    gs_u32x4 still = *live & next.stays, snapped = go & next.snaps;
    *moved -= std::bit_cast<gs_i32x4>(go);
    *held = select(still, *g, *held);
    *held = select(snapped, target, *held);
    *live = *live & ~(still | snapped);
    *g = next.y;
    return select(*live, next.y, *held);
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
    gs_u32x4 live = gs_lanes4::splat_u(0xFFFFFFFFu);
    gs_i32x4 n = gs_lanes4::splat_i(0);
    for (std::size_t j = 0; j < count; j++) {
        gs_f32x4 v = smooth4_step(&g, &held, &live, &n, target, coef, band);
        out[0][j] = v[0];
        out[1][j] = v[1];
        out[2][j] = v[2];
        out[3][j] = v[3];
    }
    *value = gs_lanes4::select(live, g, held);
    for (std::size_t j = count; j < padded(count); j++)
        for (std::size_t k = 0; k < lanes; k++)
            out[k][j] = (*value)[k];
    *moved = n;
}

// Keeps a computed value where the lane moved, else the value carried from
// before; fills the carry up to the padded length.
inline void carry(float* values, std::size_t moved, std::size_t count, float before) {
    float last = moved ? values[moved - 1] : before;
    for (std::size_t j = moved; j < padded(count); j++)
        values[j] = last;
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
    using namespace gs_cab_glide4;
    alignas(16) float f[segment], turns[segment], sine[segment], cosine[segment];
    for (std::size_t j = 0; j < np; j += lanes) {
        lf fj = svf_prewarp_point(load(t->prewarp_smoothed + j), c->prewarp_max);
        store(f + j, fj);
        store(turns + j, svf_turns(c->pi_over_rate, fj));
    }
    for (std::size_t j = 0; j < np; j += lanes)
        store(sine + j, sin_turns(load(turns + j)));
    for (std::size_t j = 0; j < np; j += lanes)
        store(cosine + j, cos_turns(load(turns + j)));
    for (std::size_t j = 0; j < np; j += lanes)
        store(t->gain_per_hz + j, svf_gain_per_hz(recip(load(f + j)), load(sine + j), load(cosine + j)));
    carry(t->gain_per_hz, np, count, c->gain_per_hz);
    for (std::size_t j = 0; j < ncp; j += lanes) {
        lu tangent = below(j, np);
        store(t->integ_gain + j, svf_integ_gain(tangent, load(t->gain_per_hz + j), load(t->cutoff_smoothed + j)));
    }
    carry(t->integ_gain, ncp, count, c->integ_gain);
    if (q_moves) {
        for (std::size_t j = 0; j < nq; j += lanes)
            store(damping + j, recip(load(q + j)));
        carry(damping, nq, count, c->damping);
    }
    for (std::size_t j = 0; j < nany; j += lanes) {
        lf ig = load(t->integ_gain + j);
        lf fs = (q_moves ? load(damping + j) : splat(c->damping)) + ig;
        store(t->feedback_sum + j, fs);
        store(t->hp_norm + j, recip(svf_loop(fs, ig)));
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

// The run of gs_cab_glide_pipeline.h: the samples of a gliding run in lane
// groups of `group`, their values kept in rings of `ring` samples.  The
// smoothing steps run `lead` samples ahead of the filters, and the passes
// of a group run while the filters are on the group before it, so that a
// sample's values are ready a group before its filter steps need them and
// the ring still holds the `lag` samples before the filters' oldest.
inline constexpr std::size_t group = 8;
inline constexpr std::size_t lead = 2 * group;
inline constexpr std::size_t ring = 4 * group;
inline constexpr std::size_t lag = 3;
static_assert(lag + group + lead <= ring, "the ring holds what the filters still read and what runs ahead");

// The place of run sample k - back in the rings (k - back from -lag on).
inline std::size_t slot(std::size_t k, std::size_t back = 0) { return (k + ring - back) & (ring - 1); }

// One filter's coefficients after each sample's update: what
// gs_svf_update_coeffs leaves in its record.
struct ring_track {
    alignas(32) float gain_per_hz[ring];
    alignas(32) float integ_gain[ring];
    alignas(32) float feedback_sum[ring];
    alignas(32) float hp_norm[ring];
};

// What the packed filter step of sample u reads, in the lanes of its four
// filters (the high-pass, the low-pass, the high bump, the low bump: each
// on its own sample, u-1, u, u-2 and u-2): the states' previous cutoffs,
// the four coefficients, and the bump gains (lanes 0 and 1, the low and
// the high one, of sample u-2).
struct packed_track {
    gs_f32x4 cutoff_prev[ring];
    gs_f32x4 gain_per_hz[ring];
    gs_f32x4 integ_gain[ring];
    gs_f32x4 feedback_sum[ring];
    gs_f32x4 hp_norm[ring];
    gs_f32x4 gains[ring];
};

// A gliding run: the coefficients of the high cutoff's filters (the
// low-pass and the high bump) and of the low cutoff's (the high-pass and
// the low bump), the same packed for the filter steps, the smoothed
// settings after each sample, and the smoothing state.  smooth4's lanes: 0
// and 1 the high filter's cutoff and prewarp, 2 and 3 the low filter's; the
// two bump gains' glides (gs_one_pole_step, no snapping) in lanes 0 and 1
// of their own, lanes 2 and 3 idle at zero.
//
// While every setting glides, the smoothing steps of a whole group run as
// the bare glide (run_sample_glide), which is what smooth4's step does as
// long as no setting stops; the group's start is kept, and if a setting
// would have stopped in it, the group runs again with smooth4's steps
// (run_settle_group), which then take every group after it.  Groups are
// smoothed whole, past the run's end too, where their values are never
// read.
struct glide_run {
    packed_track packed;
    ring_track high, low;
    gs_f32x4 smoothed_values[ring];
    gs_f32x4 g, held, target, coef, band;
    gs_u32x4 live;
    gs_i32x4 moved; // samples that moved each lane so far: a prefix of the run
    gs_f32x4 gains, gain_target, gain_coef;
    std::size_t smoothed; // samples smoothed so far, whole groups
    // The group last smoothed as the bare glide: its first sample, the
    // glide's values there, and the lanes that would have stopped in it.
    bool glide_pending;
    std::size_t glide_from;
    gs_f32x4 glide_g, glide_gains;
    gs_u32x4 glide_stops;
};

// The run's start: the smoothing lanes as track sets them up, and the
// samples before the run as the states and records hold them (the states'
// previous cutoffs agree within each pair).
inline void run_start(glide_run* r, const gs_cab_coeffs* c, const gs_cab_state* s) {
    const gs_svf_coeffs* high = &c->lowpass_coeffs;
    const gs_svf_coeffs* low = &c->highpass_coeffs;
    r->g = gs_f32x4{high->cutoff_smoothed, high->prewarp_smoothed, low->cutoff_smoothed, low->prewarp_smoothed};
    r->held = r->g;
    r->target = gs_f32x4{high->cutoff, gs_svf_prewarp_target(high), low->cutoff, gs_svf_prewarp_target(low)};
    r->coef = gs_f32x4{high->smoother.coef, high->smoother.coef, low->smoother.coef, low->smoother.coef};
    gs_f32x4 ssq{high->smoother.snap_thresh_sq, high->smoother.snap_thresh_sq, low->smoother.snap_thresh_sq,
                 low->smoother.snap_thresh_sq};
    r->band = r->target * ssq;
    r->band = r->band * r->target;
    r->live = gs_lanes4::splat_u(0xFFFFFFFFu);
    r->moved = gs_lanes4::splat_i(0);
    r->gains = gs_f32x4{c->gain_low.prev_out, c->gain_high.prev_out, 0.0f, 0.0f};
    r->gain_target = gs_f32x4{c->gain_low_target, c->gain_high_target, 0.0f, 0.0f};
    r->gain_coef = gs_f32x4{c->gain_low_smoother.coef, c->gain_high_smoother.coef, 0.0f, 0.0f};
    r->smoothed = 0;
    r->glide_pending = false;
    const gs_svf_coeffs* rec[2] = {high, low};
    ring_track* t[2] = {&r->high, &r->low};
    float prev_high = s->lowpass_state.cutoff_prev, prev_low = s->highpass_state.cutoff_prev;
    for (std::size_t k = 1; k <= lag; k++) {
        std::size_t at = slot(0, k);
        // Only the cutoffs are read before the run: the previous ones.
        r->smoothed_values[at] = gs_f32x4{prev_high, 0.0f, prev_low, 0.0f};
        for (std::size_t f = 0; f < 2; f++) {
            t[f]->gain_per_hz[at] = rec[f]->gain_per_hz;
            t[f]->integ_gain[at] = rec[f]->integ_gain;
            t[f]->feedback_sum[at] = rec[f]->feedback_sum;
            t[f]->hp_norm[at] = rec[f]->hp_norm;
        }
    }
    // The gains of the two samples before the run, for the bumps' first
    // two steps.
    for (std::size_t k = 0; k < 2; k++)
        r->packed.gains[k] = r->gains;
}

// The gains' step for sample k, kept for the filter step two samples on,
// where the bumps take sample k.
inline void run_gains(glide_run* r, gs_f32x4* gains, std::size_t k) {
    gs_f32x4 gd = *gains - r->gain_target;
    gs_f32x4 gp = gd * r->gain_coef;
    gs_f32x4 gn = gp + r->gain_target;
    *gains = gn;
    r->packed.gains[slot(k + 2)] = gn;
}

// One sample k of the gains' steps and smooth4's, on the glide's values
// wherever the caller keeps them.
inline void run_sample(glide_run* r, gs_f32x4* gains, gs_f32x4* g, gs_f32x4* held, gs_u32x4* live, gs_i32x4* moved,
                       std::size_t k) {
    run_gains(r, gains, k);
    r->smoothed_values[slot(k)] = smooth4_step(g, held, live, moved, r->target, r->coef, r->band);
}

// One sample k of the gains' steps and the bare glide of smooth4's lanes
// (its operations while every lane is live and moves), with the lanes that
// would stop here added to `stops`: unmoved (on their target) or snapped.
inline void run_sample_glide(glide_run* r, gs_f32x4* gains, gs_f32x4* g, gs_u32x4* stops, std::size_t k) {
    run_gains(r, gains, k);
    glide_lanes next = glide_step(*g, r->target, r->coef, r->band);
    *stops = *stops | next.stays | next.snaps;
    *g = next.y;
    r->smoothed_values[slot(k)] = next.y;
}

// smooth4's steps up to sample `end`, in registers.
inline void run_smooth_to(glide_run* r, std::size_t end) {
    gs_f32x4 gains = r->gains, g = r->g, held = r->held;
    gs_u32x4 live = r->live;
    gs_i32x4 moved = r->moved;
    for (std::size_t k = r->smoothed; k < end; k++)
        run_sample(r, &gains, &g, &held, &live, &moved, k);
    r->gains = gains;
    r->g = g;
    r->held = held;
    r->live = live;
    r->moved = moved;
    if (end > r->smoothed) r->smoothed = end;
}

// Whether the next group may be smoothed as the bare glide: every lane
// still live.
inline bool run_all_live(const glide_run* r) {
    return (r->live[0] & r->live[1] & r->live[2] & r->live[3]) == 0xFFFFFFFFu;
}

// Marks the group from r->smoothed on as about to be smoothed as the bare
// glide, from the values `g` and `gains`.
inline void run_glide_begin(glide_run* r, gs_f32x4 g, gs_f32x4 gains) {
    r->glide_pending = true;
    r->glide_from = r->smoothed;
    r->glide_g = g;
    r->glide_gains = gains;
}

inline void run_glide_end(glide_run* r, gs_f32x4 g, gs_f32x4 gains, gs_u32x4 stops) {
    r->g = g;
    r->gains = gains;
    r->glide_stops = stops;
    r->smoothed += group;
}

// The next group's smoothing steps at once: the bare glide where every
// lane is live, else smooth4's.
inline void run_smooth_group(glide_run* r) {
    if (!run_all_live(r)) {
        run_smooth_to(r, r->smoothed + group);
        return;
    }
    gs_f32x4 g = r->g, gains = r->gains;
    gs_u32x4 stops{};
    run_glide_begin(r, g, gains);
    for (std::size_t i = 0; i < group; i++)
        run_sample_glide(r, &gains, &g, &stops, r->smoothed + i);
    run_glide_end(r, g, gains, stops);
}

// The group smoothed last as the bare glide, made what smooth4's steps
// make: its moves counted where no lane stopped, else run again with them.
inline void run_settle_group(glide_run* r) {
    if (!r->glide_pending) return;
    r->glide_pending = false;
    gs_u32x4 s = r->glide_stops;
    if ((s[0] | s[1] | s[2] | s[3]) == 0) {
        r->moved += static_cast<std::int32_t>(group);
        return;
    }
    std::size_t end = r->smoothed;
    r->smoothed = r->glide_from;
    r->g = r->glide_g;
    r->held = r->glide_g;
    r->gains = r->glide_gains;
    run_smooth_to(r, end);
}

// Whether every smoothed setting had stopped before sample k: the records
// after sample k-1 are then settled and the states hold their cutoffs.
inline bool run_settled_before(const glide_run* r, std::size_t k) {
    gs_i32x4 after = r->moved > static_cast<std::int32_t>(k);
    return (after[0] | after[1] | after[2] | after[3]) == 0;
}

// The records as the plain updates leave them after sample k, the last of
// the run: its values in the rings, the gains' among them.
inline void run_finish(const glide_run* r, gs_cab_coeffs* c, std::size_t k) {
    std::size_t at = slot(k);
    gs_f32x4 v = r->smoothed_values[at];
    c->lowpass_coeffs.cutoff_smoothed = v[0];
    c->lowpass_coeffs.prewarp_smoothed = v[1];
    c->highpass_coeffs.cutoff_smoothed = v[2];
    c->highpass_coeffs.prewarp_smoothed = v[3];
    for (auto [rec, t] : {std::pair{&c->lowpass_coeffs, &r->high}, std::pair{&c->highpass_coeffs, &r->low}}) {
        rec->gain_per_hz = t->gain_per_hz[at];
        rec->integ_gain = t->integ_gain[at];
        rec->feedback_sum = t->feedback_sum[at];
        rec->hp_norm = t->hp_norm[at];
    }
    gs_f32x4 gains = r->packed.gains[slot(k + 2)];
    c->gain_low.prev_out = gains[0];
    c->gain_high.prev_out = gains[1];
}

} // namespace gs_cab_fast_detail
