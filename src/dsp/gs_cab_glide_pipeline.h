// The cabinet's gliding runs, lane group by lane group, with the
// coefficient updates made while the filters run: the smoothing steps, one
// a sample, two groups ahead of the filters, and the passes of each group
// in stages between the filter steps of the group before, all inside the
// filter loop, whose loop-carried chain leaves most issue slots idle.  The
// filters run packed in four lanes (process_gliding), on values the passes
// store packed, so that their states leave registers to spare and each
// step reads one vector a coefficient.  The passes run on `width` lanes:
// eight with AVX2, four elsewhere.
//
// process_gliding equals gs_cab_process_fast's loop of gliding segments
// (track, then the filter steps on its values, while filters_settled is
// false) for the blocks in which Q stays where it is.  The bits are the
// same because every value is made by track's operations in its order,
// lane by lane: run_sample is smooth4's step (and run_sample_glide its
// glide_step while no lane stops), and pass_group derive's passes without
// Q's, on the same lane steps (gs_svf_lanes.h).  Where derive carries a value past the samples that moved a
// setting, pass_group computes it again from the same inputs (a setting
// keeps its value once it has stopped), which gives the same bits; where a
// setting did not move at all, it keeps the record's value, as derive's
// carry does.  The bump gains' steps (gains_step's glides, lane by lane, in
// sample order) run with the smoothing, and each filter step reads the
// gains its sample would have had: the filter loop then carries only the
// filters' states.  The run stops at the first group whose samples all
// come after every smoothed setting has stopped: filters_settled then
// holds, as it would after the plain updates of the samples before.
//
// Included once per lane width, inside a namespace in which the lane
// operations of that width (gs_lanes.h, gs_lanes8.h), the coefficient
// updates' lane steps (gs_svf_lanes.h) and the pipeline's shuffles
// (gs_cab_fast.h) are visible; no include guard for that reason.  Its names
// are its own (pass_group), never those of gs_cab_glide.h, which
// argument-dependent lookup would otherwise prefer for its four lanes.

// derive's values for the lane group of run samples k .. k+group-1 of one
// filter, in four stages (a to d), each a short stretch of dependent
// operations, so that the filter loop can run its steps between them: a
// long chain at the head of the processor's window would hold up the
// filter steps behind it.  The filter's cutoff and prewarp have moved `nc`
// and `np` samples so far (the smoothing is past the group); its record
// holds the values from before the run.  The tangent's product with the
// cutoff is made in derive's order: gain_per_hz * cutoff where the prewarp
// moved (or, once both have stopped, where it moved last), cutoff *
// gain_per_hz where only the cutoff did.
struct pass_group {
    static constexpr std::size_t halves = gs_cab_fast_detail::group / width;
    const gs_svf_coeffs* c;
    gs_cab_fast_detail::ring_track* t;
    std::size_t k, at;
    lu prewarp_moved, any_moved, tangent_last;
    std::int32_t np;
    bool moves_through; // the prewarp moves at every sample of the group: no choices to make
    lf cut[halves], f[halves], turns[halves], sine[halves], cosine[halves], rf[halves];
    lf g[halves], ig[halves], fs[halves], loop[halves], hn[halves];

    void start(const gs_svf_coeffs* rec, gs_cab_fast_detail::ring_track* track, std::size_t first, std::int32_t nc,
               std::int32_t npw) {
        c = rec;
        t = track;
        k = first;
        at = gs_cab_fast_detail::slot(first);
        np = npw;
        prewarp_moved = __builtin_bit_cast(lu, splat_i(np > 0 ? -1 : 0));
        any_moved = __builtin_bit_cast(lu, splat_i(np > 0 || nc > 0 ? -1 : 0));
        tangent_last = __builtin_bit_cast(lu, splat_i(np >= nc ? -1 : 0));
        moves_through = static_cast<std::size_t>(np) >= first + gs_cab_fast_detail::group;
    }
    // The group's cutoffs and prewarp points, a vector for each half.
    void stage_a(const lf* cutoff, const lf* prewarp) {
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            cut[h] = cutoff[h];
            f[h] = svf_prewarp_point(prewarp[h], c->prewarp_max);
            turns[h] = svf_turns(c->pi_over_rate, f[h]);
            rf[h] = recip(f[h]);
        }
    }
    void stage_b() {
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            sine[h] = sin_turns(turns[h]);
            cosine[h] = cos_turns(turns[h]);
        }
    }
    void stage_c() {
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            lf gain_per_hz = svf_gain_per_hz(rf[h], sine[h], cosine[h]);
            lf sum;
            if (moves_through) {
                g[h] = gain_per_hz;
                ig[h] = g[h] * cut[h];
                sum = splat(c->damping) + ig[h];
                fs[h] = sum;
            } else {
                g[h] = select(prewarp_moved, gain_per_hz, splat(c->gain_per_hz));
                lu tangent = below(k + h * width, static_cast<std::size_t>(np)) | tangent_last;
                ig[h] = select(any_moved, svf_integ_gain(tangent, g[h], cut[h]), splat(c->integ_gain));
                sum = splat(c->damping) + ig[h];
                fs[h] = select(any_moved, sum, splat(c->feedback_sum));
            }
            loop[h] = svf_loop(sum, ig[h]);
            store(t->gain_per_hz + at + h * width, g[h]);
            store(t->integ_gain + at + h * width, ig[h]);
            store(t->feedback_sum + at + h * width, fs[h]);
        }
    }
    void stage_d() {
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            hn[h] = moves_through ? recip(loop[h]) : select(any_moved, recip(loop[h]), splat(c->hp_norm));
            store(t->hp_norm + at + h * width, hn[h]);
        }
    }
};

// Both filters' passes for the group from run sample k on, their stages
// run by the caller, and the packed values for the group's filter steps:
// for sample u, lanes {low[u-1], high[u], high[u-2], low[u-2]} of each
// coefficient, and the cutoffs one sample before those.  The samples
// before the group come from the group before (`last`, from the records
// and the states before the run's first).
struct pass_both {
    static constexpr std::size_t halves = pass_group::halves;
    pass_group high, low;
    gs_cab_fast_detail::glide_run* r;
    std::size_t at;
    // The last half of the group before: cutoff, gain_per_hz, integ_gain,
    // feedback_sum, hp_norm, of the high filter and of the low one.
    lf last_high[5], last_low[5];

    void begin(const gs_cab_coeffs* c, const gs_cab_state* s) {
        const gs_svf_coeffs* hi = &c->lowpass_coeffs;
        const gs_svf_coeffs* lo = &c->highpass_coeffs;
        float high_rec[5] = {s->lowpass_state.cutoff_prev, hi->gain_per_hz, hi->integ_gain, hi->feedback_sum,
                             hi->hp_norm};
        float low_rec[5] = {s->highpass_state.cutoff_prev, lo->gain_per_hz, lo->integ_gain, lo->feedback_sum,
                            lo->hp_norm};
        for (int q = 0; q < 5; q++) {
            last_high[q] = splat(high_rec[q]);
            last_low[q] = splat(low_rec[q]);
        }
    }
    void start(const gs_cab_coeffs* c, gs_cab_fast_detail::glide_run* run, std::size_t k) {
        r = run;
        gs_i32x4 m = r->moved;
        high.start(&c->lowpass_coeffs, &r->high, k, m[0], m[1]);
        low.start(&c->highpass_coeffs, &r->low, k, m[2], m[3]);
        at = gs_cab_fast_detail::slot(k);
    }
    // One quantity packed: lanes {low[u-1-back], high[u-back],
    // high[u-2-back], low[u-2-back]} for each sample u of the group.
    template <int back> void pack(int q, const lf* hi, const lf* lo, gs_f32x4* out) {
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            lf ph = h == 0 ? last_high[q] : hi[h - 1];
            lf pl = h == 0 ? last_low[q] : lo[h - 1];
            interleave(shift<1 + back>(pl, lo[h]), shift<back>(ph, hi[h]), shift<2 + back>(ph, hi[h]),
                       shift<2 + back>(pl, lo[h]), out + at + h * width);
        }
        last_high[q] = hi[halves - 1];
        last_low[q] = lo[halves - 1];
    }
    // The smoothed settings' four lanes turned into one vector each over
    // the group's samples, four samples at a time.
    void stage_a() {
        constexpr std::size_t quarters = width / 4;
        lf lanes[4][halves];
        const gs_f32x4* values = r->smoothed_values + at;
#pragma GCC unroll 4
        for (std::size_t h = 0; h < halves; h++) {
            gs_f32x4 parts[4][quarters];
#pragma GCC unroll 4
            for (std::size_t q = 0; q < quarters; q++) {
                const gs_f32x4* v = values + h * width + q * 4;
                gs_f32x4 t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
                gs_f32x4 t1 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
                gs_f32x4 t2 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
                gs_f32x4 t3 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
                parts[0][q] = __builtin_shufflevector(t0, t1, 0, 1, 4, 5);
                parts[1][q] = __builtin_shufflevector(t0, t1, 2, 3, 6, 7);
                parts[2][q] = __builtin_shufflevector(t2, t3, 0, 1, 4, 5);
                parts[3][q] = __builtin_shufflevector(t2, t3, 2, 3, 6, 7);
            }
#pragma GCC unroll 4
            for (int lane = 0; lane < 4; lane++)
                lanes[lane][h] = from_quarters(parts[lane]);
        }
        high.stage_a(lanes[0], lanes[1]);
        low.stage_a(lanes[2], lanes[3]);
        pack<1>(0, high.cut, low.cut, r->packed.cutoff_prev);
    }
    void stage_b() {
        high.stage_b();
        low.stage_b();
    }
    void stage_c() {
        high.stage_c();
        low.stage_c();
        pack<0>(1, high.g, low.g, r->packed.gain_per_hz);
        pack<0>(2, high.ig, low.ig, r->packed.integ_gain);
        pack<0>(3, high.fs, low.fs, r->packed.feedback_sum);
    }
    void stage_d() {
        high.stage_d();
        low.stage_d();
        pack<0>(4, high.hn, low.hn, r->packed.hp_norm);
    }
    void run(const gs_cab_coeffs* c, gs_cab_fast_detail::glide_run* run, std::size_t k) {
        start(c, run, k);
        stage_a();
        stage_b();
        stage_c();
        stage_d();
    }
};

// A gliding run from the block's start for as long as the filters glide;
// returns how many samples ran (at least one lane group, all of `n` at
// most).  The channels of V (gs_cab_packed.h) at once, each with its
// memory s[c], input x[c] and output y[c], on the one record c.
//
// The four filters of each channel run packed in four lanes, each on its
// own sample (gs_cab_packed.h); the states take three registers instead of
// twelve.  The first two steps of the run and two more after its last
// sample keep the lanes that have no sample yet or any more as they are.
// The states' previous cutoffs come from the smoothed settings (one sample
// behind each lane's), so the run's first needs the pairs' states to agree,
// as they do once a filter pair has run together, and the channels' to
// agree with each other.
template <typename V, typename InputMap>
[[gnu::flatten]] inline std::size_t process_gliding_packed(gs_cab_coeffs* c, gs_cab_state* const* s,
                                                           const float* const* x, float* const* y, std::size_t n,
                                                           InputMap in) {
    using namespace gs_cab_fast_detail;
    using P = gs_cab_packed<V>;
    constexpr std::size_t channels = P::channels;
    glide_run r;
    run_start(&r, c, s[0]);
    pass_both pass;
    pass.begin(c, s[0]);
    run_smooth_group(&r);
    run_settle_group(&r);
    pass.run(c, &r, 0);
    if (group < n) run_smooth_group(&r);

    packed_filters<V> f = packed_load<V>(s);
    // One packed step on its packed values `prev` (the previous cutoffs),
    // `gph`, `ig`, `fs`, `hn` and `gains`, on the channels' inputs `xin`;
    // writes the output of the bumps' sample u of each channel, where `out`.
    // Lanes outside `valid` keep their states.
    auto step = [&](gs_f32x4 prev, gs_f32x4 gph, gs_f32x4 ig, gs_f32x4 fs, gs_f32x4 hn, gs_f32x4 gains,
                    const float* xin, gs_u32x4 valid, bool masked, bool out, std::size_t u) {
        V xs = P::inputs(f.L, f.H, xin);
        V h_before = f.H;
        gs_f32x4 kz = prev * gph;
        packed_step(&f, P::wide(kz), P::wide(ig), P::wide(fs), P::wide(hn), xs, valid, masked);
        if (!out) return;
        for (std::size_t ch = 0; ch < channels; ch++)
            y[ch][u] = P::output(f.B, h_before, ch, gains[0], gains[1]);
    };
    const packed_track& pt = r.packed;
    auto packed_step_at = [&](std::size_t at, std::size_t t, std::size_t u, gs_u32x4 valid, bool masked) {
        float xin[channels];
        for (std::size_t ch = 0; ch < channels; ch++)
            xin[ch] = in(x[ch][t]);
        step(pt.cutoff_prev[at], pt.gain_per_hz[at], pt.integ_gain[at], pt.feedback_sum[at], pt.hp_norm[at],
             pt.gains[at], xin, valid, masked, t >= 2, u);
    };

    std::size_t done = n;
    for (std::size_t u0 = 0; u0 < n; u0 += group) {
        run_settle_group(&r);
        if (u0 > 0 && run_settled_before(&r, u0)) {
            done = u0;
            break;
        }
        bool ahead = u0 + group < n;
        bool smooth = r.smoothed < n;
        bool glide = smooth && run_all_live(&r);
        // Once a setting has stopped, the rest of the run's smoothing takes
        // smooth4's steps, a whole group before its filter steps.
        if (smooth && !glide) run_smooth_to(&r, r.smoothed + group);
        std::size_t base = slot(u0);
        if (u0 + group <= n) {
            // A whole group of filter steps, and beside them the next
            // group's passes in stages and the smoothing of the group after
            // it: the bare glide, in registers.
            if (ahead) pass.start(c, &r, u0 + group);
            gs_f32x4 g = r.g, gains = r.gains;
            gs_u32x4 stops{};
            if (glide) run_glide_begin(&r, g, gains);
            std::size_t from = r.smoothed;
            bool first = u0 == 0;
            auto both = [&](std::size_t i) {
                std::size_t t = u0 + i;
                if (first && i < 2)
                    packed_step_at(base + i, t, t - 2, packed_valid(t, n), true);
                else
                    packed_step_at(base + i, t, t - 2, gs_u32x4{}, false);
                if (glide) run_sample_glide(&r, &gains, &g, &stops, from + i);
            };
            static_assert(group == 8);
            both(0);
            if (ahead) pass.stage_a();
            both(1);
            if (ahead) pass.stage_b();
            both(2);
            both(3);
            if (ahead) pass.stage_c();
            both(4);
            both(5);
            if (ahead) pass.stage_d();
            both(6);
            both(7);
            if (glide) run_glide_end(&r, g, gains, stops);
            continue;
        }
        // The last group, short: its passes and smoothing done before.
        for (std::size_t u = u0; u < n; u++) {
            if (u < 2)
                packed_step_at(base + u - u0, u, u - 2, packed_valid(u, n), true);
            else
                packed_step_at(base + u - u0, u, u - 2, gs_u32x4{}, false);
        }
    }
    // The two steps after the last sample, their lanes from the records of
    // the samples clamped to it.
    std::ptrdiff_t last = static_cast<std::ptrdiff_t>(done) - 1;
    for (std::size_t k = 0; k < 2; k++) {
        std::size_t tt = done + k;
        std::ptrdiff_t su = static_cast<std::ptrdiff_t>(tt);
        std::ptrdiff_t ua = su < last ? su : last, ub = su - 1 < last ? su - 1 : last, uc = su - 2;
        auto at = [](std::ptrdiff_t u, std::size_t back) {
            return slot(static_cast<std::size_t>(u + static_cast<std::ptrdiff_t>(lag)), back + lag);
        };
        const gs_f32x4* v = r.smoothed_values;
        gs_f32x4 prev{v[at(ub, 1)][2], v[at(ua, 1)][0], v[at(uc, 1)][0], v[at(uc, 1)][2]};
        auto lanes = [&](const float* high, const float* low) {
            return gs_f32x4{low[at(ub, 0)], high[at(ua, 0)], high[at(uc, 0)], low[at(uc, 0)]};
        };
        const float zeros[channels] = {};
        step(prev, lanes(r.high.gain_per_hz, r.low.gain_per_hz), lanes(r.high.integ_gain, r.low.integ_gain),
             lanes(r.high.feedback_sum, r.low.feedback_sum), lanes(r.high.hp_norm, r.low.hp_norm),
             r.packed.gains[slot(tt)], zeros, packed_valid(tt, done), true, tt >= 2, tt - 2);
    }
    gs_f32x4 v = r.smoothed_values[slot(done - 1)];
    packed_store(f, s, v[0], v[2]);
    run_finish(&r, c, done - 1);
    c->bump_high_coeffs = c->lowpass_coeffs;
    c->bump_low_coeffs = c->highpass_coeffs;
    return done;
}

// process_gliding_packed for one channel.
template <typename InputMap>
inline std::size_t process_gliding(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y, std::size_t n,
                                   InputMap in) {
    gs_cab_state* const states[1] = {s};
    const float* const inputs[1] = {x};
    float* const outputs[1] = {y};
    return process_gliding_packed<gs_f32x4>(c, states, inputs, outputs, n, in);
}
