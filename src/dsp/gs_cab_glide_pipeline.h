// The cabinet's gliding blocks, segment after segment, with the coefficient
// updates of segment k+1 made just before the filters run segment k: the
// filters' loop-carried chain then has no wait at a segment's start, and
// the processor overlaps the passes' tail with the chain's head.  The
// passes run on `width` lanes: eight with AVX2, four elsewhere.
//
// process_gliding equals gs_cab_process_fast's loop of gliding segments
// (track, then the filter steps on its values, while filters_settled is
// false) for the blocks in which Q stays where it is.  The bits are the
// same because every value is made by track's operations in its order,
// lane by lane: ahead_smooth is smooth4's step, derive_segment derive's
// passes without Q's, and carry_lanes carry's fill, up to whole groups of
// `width`.  The bump gains' steps (gains_step's glides, lane by lane, in
// sample order) run ahead with the smoothing, and each filter step reads
// the gains its sample would have had: the filter loop then carries only
// the filters' states.  The next segment is prepared only where it would
// glide: the records after the current segment's updates are settled
// exactly when filters_settled would say so after its steps (the states'
// previous cutoff is then the record's, stored by the same step).
//
// Included once per lane width, inside a namespace that declares `width`,
// the lane types `lf` (float), `lu` (mask) and `li` (index) and the lane
// functions used below; no include guard for that reason.  Its names are
// its own (derive_segment, carry_lanes), never those of gs_cab_glide.h,
// which argument-dependent lookup would otherwise prefer for its four lanes.

// Lanes j .. j+width-1 that lie below `end`.
inline lu below(std::size_t j, std::size_t end) {
    li index = splat_i(static_cast<std::int32_t>(j)) + iota();
    return __builtin_bit_cast(lu, index < static_cast<std::int32_t>(end));
}

// Values from `moved` on take the last moved one (or `before`), up to the
// segment's length in whole lane groups: carry's fill.
inline void carry_lanes(float* values, std::size_t moved, std::size_t count, float before) {
    gs_cab_fast_detail::fill(values, moved, 0, (count + width - 1) / width * width,
                             moved ? values[moved - 1] : before);
}

// derive's passes for one filter whose cutoff and prewarp moved nc and np
// of the segment's `count` samples; Q does not move.  Each pass has short
// chains, so that the processor runs many lane groups of it at once.
inline void derive_segment(const gs_svf_coeffs* c, gs_cab_fast_detail::svf_track* t, std::size_t nc, std::size_t np,
                   std::size_t count) {
    using gs_cab_fast_detail::segment;
    alignas(16) float f[segment], turns[segment], sine[segment], cosine[segment];
    for (std::size_t j = 0; j < np; j += width) {
        lf lfv = min(load(t->prewarp_smoothed + j), splat(c->prewarp_max));
        lf arg = c->pi_over_rate * lfv;
        store(f + j, lfv);
        store(turns + j, arg * gs_inv_two_pi);
    }
    for (std::size_t j = 0; j < np; j += width)
        store(sine + j, sin_turns(load(turns + j)));
    for (std::size_t j = 0; j < np; j += width)
        store(cosine + j, cos_turns(load(turns + j)));
    for (std::size_t j = 0; j < np; j += width) {
        lf tn = recip(load(cosine + j)) * load(sine + j);
        lf rf = recip(load(f + j));
        store(t->gain_per_hz + j, rf * tn);
    }
    carry_lanes(t->gain_per_hz, np, count, c->gain_per_hz);
    std::size_t ncp = nc > np ? nc : np;
    for (std::size_t j = 0; j < ncp; j += width) {
        lf g = load(t->gain_per_hz + j), cs = load(t->cutoff_smoothed + j);
        lf with_tangent = g * cs;
        lf cutoff_only = cs * g;
        store(t->integ_gain + j, select(below(j, np), with_tangent, cutoff_only));
    }
    carry_lanes(t->integ_gain, ncp, count, c->integ_gain);
    for (std::size_t j = 0; j < ncp; j += width) {
        lf ig = load(t->integ_gain + j);
        lf fs = splat(c->damping) + ig;
        lf loop = fs * ig;
        loop = loop + 1.0f;
        store(t->feedback_sum + j, fs);
        store(t->hp_norm + j, recip(loop));
    }
    carry_lanes(t->feedback_sum, ncp, count, c->feedback_sum);
    carry_lanes(t->hp_norm, ncp, count, c->hp_norm);
}

// A whole segment: its smoothing steps, then both filters' passes.
inline void prepare_segment(gs_cab_fast_detail::glide_ahead* a) {
    for (std::size_t j = 0; j < a->count; j += width)
        gs_cab_fast_detail::ahead_smooth(a, j, width);
    std::size_t n[4];
    for (int lane = 0; lane < 4; lane++)
        n[lane] = static_cast<std::size_t>(a->moved[lane]);
    derive_segment(a->high, a->th, n[0], n[1], a->count);
    derive_segment(a->low, a->tl, n[2], n[3], a->count);
    gs_cab_fast_detail::ahead_finish(a);
}

// The gains' values before each sample's filter steps: what gains_step
// leaves in the records.
struct gain_track {
    float low[gs_cab_fast_detail::segment];
    float high[gs_cab_fast_detail::segment];
};

inline void prepare(gs_cab_fast_detail::glide_ahead* a, gs_cab_coeffs* c, gs_cab_fast_detail::svf_track* tracks,
                    gain_track* gains, std::size_t count) {
    gs_cab_fast_detail::ahead_start(a, &c->lowpass_coeffs, &c->highpass_coeffs, &tracks[0], &tracks[1], count);
    a->gain_low = gains->low;
    a->gain_high = gains->high;
}

// Gliding segments from the block's start for as long as the filters glide;
// returns how many samples ran (at least one segment, all of `n` at most).
template <typename InputMap>
[[gnu::flatten]] inline std::size_t process_gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y,
                                                    std::size_t n, InputMap in) {
    using namespace gs_cab_fast_detail;
    svf_track tracks[2][2]; // [segment parity][high, low]
    gain_track gains[2];
    glide_ahead a;
    a.gains = gs_f32x4{c->gain_low.prev_out, c->gain_high.prev_out, 0.0f, 0.0f};
    a.gain_target = gs_f32x4{c->gain_low_target, c->gain_high_target, 0.0f, 0.0f};
    a.gain_coef = gs_f32x4{c->gain_low_smoother.coef, c->gain_high_smoother.coef, 0.0f, 0.0f};
    std::size_t m = n < segment ? n : segment;
    prepare(&a, c, tracks[0], &gains[0], m);
    prepare_segment(&a);
    gs_cab_coeffs lc = *c;
    gs_cab_state ls = *s;
    std::size_t done = 0;
    for (int parity = 0;; parity ^= 1) {
        std::size_t rest = n - done - m;
        bool ahead = rest > 0 && !(settled(&c->lowpass_coeffs) && settled(&c->highpass_coeffs));
        std::size_t next = ahead ? (rest < segment ? rest : segment) : 0;
        if (ahead) prepare(&a, c, tracks[parity ^ 1], &gains[parity ^ 1], next);
        const svf_track& high = tracks[parity][0];
        const svf_track& low = tracks[parity][1];
        const gain_track& gain = gains[parity];
        const float* xs = x + done;
        float* ys = y + done;
        if (ahead) prepare_segment(&a);
        // One sample after another, the first peeled off: no branch and no
        // lane groups in the chain's loop, which would make the compiler
        // pack the filter states into vectors at every group's end and
        // unpack them at the next one's start, on the chain.
        auto sample = [&](std::size_t i) {
            take(&lc.lowpass_coeffs, high, i);
            take(&lc.bump_high_coeffs, high, i);
            take(&lc.highpass_coeffs, low, i);
            take(&lc.bump_low_coeffs, low, i);
            lc.gain_low.prev_out = gain.low[i];
            lc.gain_high.prev_out = gain.high[i];
            ys[i] = gs_cab_step(&lc, &ls, in(xs[i]));
        };
        sample(0);
        for (std::size_t i = 1; i < m; i++) {
            ls.lowpass_state.cutoff_prev = high.cutoff_smoothed[i - 1];
            ls.bump_high_state.cutoff_prev = high.cutoff_smoothed[i - 1];
            ls.highpass_state.cutoff_prev = low.cutoff_smoothed[i - 1];
            ls.bump_low_state.cutoff_prev = low.cutoff_smoothed[i - 1];
            sample(i);
        }
        done += m;
        if (!ahead) break;
        m = next;
    }
    c->gain_low.prev_out = a.gains[0];
    c->gain_high.prev_out = a.gains[1];
    *s = ls;
    c->bump_high_coeffs = c->lowpass_coeffs;
    c->bump_low_coeffs = c->highpass_coeffs;
    return done;
}
