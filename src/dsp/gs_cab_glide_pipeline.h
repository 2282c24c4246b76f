// The cabinet's gliding blocks, segment after segment, with the coefficient
// updates of segment k+1 made while the filters run segment k: its
// smoothing steps, one a sample, inside the filter loop, whose
// loop-carried chain leaves most issue slots idle, and its passes right
// after.  The filters run packed in four lanes (process_gliding), so that
// their states leave registers to spare.  The passes run on `width` lanes:
// eight with AVX2, four elsewhere.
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

// carry up to the segment's length in whole lane groups.
inline void carry_lanes(float* values, std::size_t moved, std::size_t count, float before) {
    gs_cab_fast_detail::carry_to(values, moved, (count + width - 1) / width * width, before);
}

// derive's passes for one filter whose cutoff and prewarp moved nc and np
// of the segment's `count` samples; Q does not move.  Each pass has short
// chains, so that the processor runs many lane groups of it at once.
inline void derive_segment(const gs_svf_coeffs* c, gs_cab_fast_detail::lag_track* lt, std::size_t nc, std::size_t np,
                           std::size_t count) {
    using gs_cab_fast_detail::lag;
    using gs_cab_fast_detail::segment;
    float* cs = lt->cutoff_smoothed + lag;
    float* pw = lt->prewarp_smoothed + lag;
    float* gph = lt->gain_per_hz + lag;
    float* ig = lt->integ_gain + lag;
    float* fsum = lt->feedback_sum + lag;
    float* hn = lt->hp_norm + lag;
    alignas(16) float f[segment], turns[segment], sine[segment], cosine[segment];
    for (std::size_t j = 0; j < np; j += width) {
        lf lfv = min(load(pw + j), splat(c->prewarp_max));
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
        store(gph + j, rf * tn);
    }
    carry_lanes(gph, np, count, c->gain_per_hz);
    std::size_t ncp = nc > np ? nc : np;
    for (std::size_t j = 0; j < ncp; j += width) {
        lf g = load(gph + j), cut = load(cs + j);
        lf with_tangent = g * cut;
        lf cutoff_only = cut * g;
        store(ig + j, select(below(j, np), with_tangent, cutoff_only));
    }
    carry_lanes(ig, ncp, count, c->integ_gain);
    for (std::size_t j = 0; j < ncp; j += width) {
        lf g = load(ig + j);
        lf fs = splat(c->damping) + g;
        lf loop = fs * g;
        loop = loop + 1.0f;
        store(fsum + j, fs);
        store(hn + j, recip(loop));
    }
    carry_lanes(fsum, ncp, count, c->feedback_sum);
    carry_lanes(hn, ncp, count, c->hp_norm);
}

// A segment's smoothing steps for samples `from` on, with the fill up to
// whole lane groups.
inline void smooth_segment(gs_cab_fast_detail::glide_ahead* a, std::size_t from) {
    std::size_t end = (a->count + width - 1) / width * width;
    if (from < end) gs_cab_fast_detail::ahead_smooth(a, from, end - from);
}

// A segment's passes for both filters, after its smoothing steps.
inline void derive_both(gs_cab_fast_detail::glide_ahead* a) {
    std::size_t n[4];
    for (int lane = 0; lane < 4; lane++)
        n[lane] = static_cast<std::size_t>(a->moved[lane]);
    derive_segment(a->high, a->th, n[0], n[1], a->count);
    derive_segment(a->low, a->tl, n[2], n[3], a->count);
    gs_cab_fast_detail::ahead_finish(a);
}

// A whole segment: its smoothing steps, then both filters' passes.
inline void prepare_segment(gs_cab_fast_detail::glide_ahead* a) {
    smooth_segment(a, 0);
    derive_both(a);
}

// The gains' values before each sample's filter steps: what gains_step
// leaves in the records, with `lag` samples before the segment as in
// lag_track.
struct gain_track {
    float low[gs_cab_fast_detail::lag + gs_cab_fast_detail::segment];
    float high[gs_cab_fast_detail::lag + gs_cab_fast_detail::segment];
};

inline void prepare(gs_cab_fast_detail::glide_ahead* a, gs_cab_coeffs* c, gs_cab_fast_detail::lag_track* tracks,
                    gain_track* gains, std::size_t count) {
    gs_cab_fast_detail::ahead_start(a, &c->lowpass_coeffs, &c->highpass_coeffs, &tracks[0], &tracks[1], count);
    a->gain_low = gains->low + gs_cab_fast_detail::lag;
    a->gain_high = gains->high + gs_cab_fast_detail::lag;
}

// The last `lag` samples of a whole segment before the next one's first.
inline void hand_on(const gs_cab_fast_detail::lag_track* from, gs_cab_fast_detail::lag_track* to,
                    const gain_track* gains_from, gain_track* gains_to) {
    using gs_cab_fast_detail::lag;
    using gs_cab_fast_detail::segment;
    for (std::size_t f = 0; f < 2; f++) {
        std::memcpy(to[f].cutoff_smoothed, from[f].cutoff_smoothed + segment, lag * sizeof(float));
        std::memcpy(to[f].gain_per_hz, from[f].gain_per_hz + segment, lag * sizeof(float));
        std::memcpy(to[f].integ_gain, from[f].integ_gain + segment, lag * sizeof(float));
        std::memcpy(to[f].feedback_sum, from[f].feedback_sum + segment, lag * sizeof(float));
        std::memcpy(to[f].hp_norm, from[f].hp_norm + segment, lag * sizeof(float));
    }
    std::memcpy(gains_to->low, gains_from->low + segment, lag * sizeof(float));
    std::memcpy(gains_to->high, gains_from->high + segment, lag * sizeof(float));
}

// Before the block's first segment: the states' previous cutoffs and the
// records' values, for the samples before the block.
inline void hand_on_start(const gs_cab_coeffs* c, const gs_cab_state* s, gs_cab_fast_detail::lag_track* to,
                          gain_track* gains_to) {
    using gs_cab_fast_detail::lag;
    const gs_svf_coeffs* rec[2] = {&c->lowpass_coeffs, &c->highpass_coeffs};
    float prev[2] = {s->lowpass_state.cutoff_prev, s->highpass_state.cutoff_prev};
    for (std::size_t f = 0; f < 2; f++)
        for (std::size_t k = 0; k < lag; k++) {
            to[f].cutoff_smoothed[k] = prev[f];
            to[f].gain_per_hz[k] = rec[f]->gain_per_hz;
            to[f].integ_gain[k] = rec[f]->integ_gain;
            to[f].feedback_sum[k] = rec[f]->feedback_sum;
            to[f].hp_norm[k] = rec[f]->hp_norm;
        }
    for (std::size_t k = 0; k < lag; k++) {
        gains_to->low[k] = c->gain_low.prev_out;
        gains_to->high[k] = c->gain_high.prev_out;
    }
}

// One value for each of the four filters in the packed loop: lanes 0 to 3
// the high-pass at sample b, the low-pass at sample a, the high bump and
// the low bump at sample c (indices into the segment, from -lag on).
inline gs_f32x4 packed(const float* high, const float* low, std::ptrdiff_t a, std::ptrdiff_t b, std::ptrdiff_t c) {
    using gs_cab_fast_detail::lag;
    return gs_f32x4{low[lag + b], high[lag + a], high[lag + c], low[lag + c]};
}

// Gliding segments from the block's start for as long as the filters glide;
// returns how many samples ran (at least one segment, all of `n` at most).
//
// The four filters run packed in four lanes, each on its own sample: the
// low-pass on sample t, the high-pass behind it on t-1 (its input, the
// low-pass's output, was made in the step before), both bumps on t-2 (their
// input the high-pass's).  Each lane does gs_svf_step's operations in its
// order, so its values are the scalar step's; the states take three
// registers instead of twelve.  The first two steps of the block and two
// more after its last sample keep the lanes that have no sample yet or any
// more as they are.  The states' previous cutoffs come from the tracks
// (one sample behind each lane's), so the block's first needs the pairs'
// states to agree, as they do once a filter pair has run together.
template <typename InputMap>
[[gnu::flatten]] inline std::size_t process_gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y,
                                                    std::size_t n, InputMap in) {
    using namespace gs_cab_fast_detail;
    lag_track tracks[2][2]; // [segment parity][high, low]
    gain_track gains[2];
    glide_ahead a;
    // Kept in memory: the smoothing state then takes no registers from the
    // filter loop, which runs the next segment's smoothing steps beside it.
    __asm__ volatile("" : : "r"(&a) : "memory");
    a.gains = gs_f32x4{c->gain_low.prev_out, c->gain_high.prev_out, 0.0f, 0.0f};
    a.gain_target = gs_f32x4{c->gain_low_target, c->gain_high_target, 0.0f, 0.0f};
    a.gain_coef = gs_f32x4{c->gain_low_smoother.coef, c->gain_high_smoother.coef, 0.0f, 0.0f};
    std::size_t m = n < segment ? n : segment;
    hand_on_start(c, s, tracks[0], &gains[0]);
    prepare(&a, c, tracks[0], &gains[0], m);
    prepare_segment(&a);

    gs_f32x4 H{s->highpass_state.hp_prev, s->lowpass_state.hp_prev, s->bump_high_state.hp_prev,
               s->bump_low_state.hp_prev};
    gs_f32x4 B{s->highpass_state.bp_prev, s->lowpass_state.bp_prev, s->bump_high_state.bp_prev,
               s->bump_low_state.bp_prev};
    gs_f32x4 L{s->highpass_state.lp_prev, s->lowpass_state.lp_prev, s->bump_high_state.lp_prev,
               s->bump_low_state.lp_prev};
    // One packed step: the low-pass on segment sample u, the high-pass on
    // u-1, the bumps on u-2 (the indices given, clamped at the block's end);
    // returns the output of the bumps' sample.  Lanes outside `valid` keep
    // their states.
    auto step = [&](const lag_track* t, const gain_track& g, std::ptrdiff_t ua, std::ptrdiff_t ub, std::ptrdiff_t uc,
                    float xin, gs_u32x4 valid, bool masked) {
        const lag_track& hi = t[0];
        const lag_track& lo = t[1];
        gs_f32x4 prev = packed(hi.cutoff_smoothed, lo.cutoff_smoothed, ua - 1, ub - 1, uc - 1);
        gs_f32x4 gph = packed(hi.gain_per_hz, lo.gain_per_hz, ua, ub, uc);
        gs_f32x4 ig = packed(hi.integ_gain, lo.integ_gain, ua, ub, uc);
        gs_f32x4 fs = packed(hi.feedback_sum, lo.feedback_sum, ua, ub, uc);
        gs_f32x4 hn = packed(hi.hp_norm, lo.hp_norm, ua, ub, uc);
        float high_pass = H[0];
        // {L[1], xin, H[0], H[0]} in two shuffles, the fewest on the
        // chain from the low-pass's output to the high-pass's input.
        gs_f32x4 xs = __builtin_shufflevector(L, H, 1, 1, 4, 4);
        xs[1] = xin;
        gs_f32x4 kz = prev * gph;
        gs_f32x4 s2 = kz * B;
        s2 = s2 + L;
        gs_f32x4 s1 = kz * H;
        s1 = s1 + B;
        gs_f32x4 h = fs * s1;
        h = xs - h;
        h = h - s2;
        h = h * hn;
        gs_f32x4 b = ig * h;
        b = b + s1;
        gs_f32x4 l = ig * b;
        l = l + s2;
        if (masked) {
            H = gs_select4(valid, h, H);
            B = gs_select4(valid, b, B);
            L = gs_select4(valid, l, L);
        } else {
            H = h;
            B = b;
            L = l;
        }
        float out = g.low[lag + uc] * b[3];
        float out_high = g.high[lag + uc] * b[2];
        out = out + out_high;
        float direct = gs_cab_highpass_gain * high_pass;
        return out + direct;
    };
    // The lanes whose sample at step t lies among the first `count`.
    auto lanes_valid = [](std::size_t t, std::size_t count) {
        auto has = [&](std::size_t back) { return t >= back && t - back < count ? 0xFFFFFFFFu : 0u; };
        return gs_u32x4{has(1), has(0), has(2), has(2)};
    };

    std::size_t done = 0;
    const lag_track* last_track = tracks[0];
    for (int parity = 0;; parity ^= 1) {
        std::size_t rest = n - done - m;
        bool ahead = rest > 0 && !(settled(&c->lowpass_coeffs) && settled(&c->highpass_coeffs));
        std::size_t next = ahead ? (rest < segment ? rest : segment) : 0;
        if (ahead) prepare(&a, c, tracks[parity ^ 1], &gains[parity ^ 1], next);
        const lag_track* t = tracks[parity];
        const gain_track& g = gains[parity];
        std::size_t u = 0;
        if (done == 0) {
            for (; u < 2 && u < m; u++) {
                std::ptrdiff_t su = static_cast<std::ptrdiff_t>(u);
                step(t, g, su, su - 1, su - 2, in(x[u]), lanes_valid(u, m), true);
            }
        }
        const float* xs = x + done;
        auto run = [&](std::size_t end) {
            for (; u < end; u++) {
                std::ptrdiff_t su = static_cast<std::ptrdiff_t>(u);
                y[done + u - 2] = step(t, g, su, su - 1, su - 2, in(xs[u]), gs_u32x4{}, false);
            }
        };
        if (ahead) {
            // The next segment's smoothing steps beside the filters' (next
            // <= m: only the block's last segment is shorter), then its
            // passes.
            if (u > 0) ahead_smooth(&a, 0, u);
            for (; u < next; u++) {
                std::ptrdiff_t su = static_cast<std::ptrdiff_t>(u);
                y[done + u - 2] = step(t, g, su, su - 1, su - 2, in(xs[u]), gs_u32x4{}, false);
                ahead_step(&a, u);
            }
            run(m);
            smooth_segment(&a, next);
            derive_both(&a);
            hand_on(t, tracks[parity ^ 1], &g, &gains[parity ^ 1]);
        } else {
            run(m);
        }
        last_track = t;
        done += m;
        if (!ahead) {
            // The two steps after the last sample, clamped to it.
            std::ptrdiff_t end = static_cast<std::ptrdiff_t>(m) - 1;
            for (std::size_t k = 0; k < 2; k++) {
                std::size_t tt = done + k;
                std::ptrdiff_t su = static_cast<std::ptrdiff_t>(m + k);
                std::ptrdiff_t ua = su < end ? su : end, ub = su - 1 < end ? su - 1 : end;
                float o = step(t, g, ua, ub, su - 2, 0.0f, lanes_valid(tt, done), true);
                if (tt >= 2) y[tt - 2] = o;
            }
            break;
        }
        m = next;
    }
    // m: the last segment's length.
    std::size_t lastc = lag + m - 1;
    float high_prev = last_track[0].cutoff_smoothed[lastc], low_prev = last_track[1].cutoff_smoothed[lastc];
    s->highpass_state = gs_svf_state{H[0], L[0], B[0], low_prev};
    s->lowpass_state = gs_svf_state{H[1], L[1], B[1], high_prev};
    s->bump_high_state = gs_svf_state{H[2], L[2], B[2], high_prev};
    s->bump_low_state = gs_svf_state{H[3], L[3], B[3], low_prev};
    c->gain_low.prev_out = a.gains[0];
    c->gain_high.prev_out = a.gains[1];
    c->bump_high_coeffs = c->lowpass_coeffs;
    c->bump_low_coeffs = c->highpass_coeffs;
    return done;
}
