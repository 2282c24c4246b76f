// A glide over silence from a quiet filter memory (gs_cab_silence.h), in
// lanes of `width`: the settings' updates of a segment, the checks that
// keep the memory quiet, and the outputs, without the filters' steps.
//
// Included once per lane width, inside a namespace that declares `width`,
// the lane types `lf`, `lu` and `li` and the lane functions (and, from
// gs_cab_glide_pipeline.h, `below`); no include guard for that reason.  Its
// names are its own (quiet_glide_...).

// One filter's coefficients before each sample's step over the segment.
struct quiet_glide_track {
    alignas(32) float cutoff_smoothed[gs_cab_fast_detail::segment];
    alignas(32) float prewarp_smoothed[gs_cab_fast_detail::segment];
    alignas(32) float gain_per_hz[gs_cab_fast_detail::segment];
    alignas(32) float integ_gain[gs_cab_fast_detail::segment];
    alignas(32) float feedback_sum[gs_cab_fast_detail::segment];
    alignas(32) float hp_norm[gs_cab_fast_detail::segment];
};

// derive's values with Q settled for the lane group of samples j ..
// j+width-1 of one filter whose cutoff and prewarp glides are in `t`, in
// two passes that run a lane group apart, so that their chains are short.
// A value that moved at some sample is made by the same operations at
// every sample: where it stopped, its inputs have stopped too, so the
// carried value is the one made again.
//
// The first pass, where the prewarp moved in the segment: the tangent's
// sine and cosine and the prewarp point's reciprocal.
struct quiet_glide_turns {
    alignas(32) float sine[gs_cab_fast_detail::segment];
    alignas(32) float cosine[gs_cab_fast_detail::segment];
    alignas(32) float recip_f[gs_cab_fast_detail::segment];
};

inline void quiet_glide_tangent(const gs_svf_coeffs* c, const quiet_glide_track* t, quiet_glide_turns* u,
                                std::size_t j) {
    lf f = min(load(t->prewarp_smoothed + j), splat(c->prewarp_max));
    lf arg = splat(c->pi_over_rate) * f;
    lf turns = arg * gs_inv_two_pi;
    store(u->sine + j, sin_turns(turns));
    store(u->cosine + j, cos_turns(turns));
    store(u->recip_f + j, recip(f));
}

// The second: the coefficients (prewarp_moved: the prewarp moved in the
// segment, any_moved: it or the cutoff did), and the lanes below m where a
// value a quiet step reads is not finite: kz (from the previous sample's
// cutoff, the state's own prev at the first sample), g, fs and hp_norm.
inline lu quiet_glide_derive(const gs_svf_coeffs* c, quiet_glide_track* t, const quiet_glide_turns* u,
                             bool prewarp_moved, bool any_moved, std::size_t j, std::size_t m, float prev) {
    lf cs = load(t->cutoff_smoothed + j);
    lf gpz = splat(c->gain_per_hz);
    if (prewarp_moved) {
        lf tn = recip(load(u->cosine + j)) * load(u->sine + j);
        gpz = load(u->recip_f + j) * tn;
    }
    lf ig = splat(c->integ_gain), fs = splat(c->feedback_sum), norm = splat(c->hp_norm);
    if (any_moved) {
        ig = gpz * cs;
        fs = splat(c->damping) + ig;
        lf loop = fs * ig;
        loop = loop + 1.0f;
        norm = recip(loop);
    }
    store(t->gain_per_hz + j, gpz);
    store(t->integ_gain + j, ig);
    store(t->feedback_sum + j, fs);
    store(t->hp_norm + j, norm);
    // Lane i: the cutoff before sample j+i.
    lf before = j == 0 ? shift<1>(splat(prev), cs) : load(t->cutoff_smoothed + j - 1);
    // A value times zero is a zero where it is finite, else NaN; the sum of
    // zeros is a zero.
    lf zero = splat(0.0f);
    lf kz = before * gpz;
    lf any = kz * zero + ig * zero;
    any = any + fs * zero;
    any = any + norm * zero;
    return __builtin_bit_cast(lu, any != zero) & below(j, m);
}

// Whether any lane is set.
inline bool quiet_glide_any(lu v) {
    std::uint32_t a = 0;
    for (std::size_t k = 0; k < width; k++)
        a |= v[k];
    return a != 0;
}

// gs_cab_fast_detail::quiet_gliding in these lanes: up to a segment of
// samples from x[0] with Q settled; 0, and nothing changed, where Q moves
// or a value the steps read is not finite.
[[gnu::flatten]] inline std::size_t quiet_glide_run(gs_cab_coeffs* c, gs_cab_state* s, const float* x, float* y,
                                                    std::size_t n) {
    using namespace gs_cab_fast_detail;
    gs_svf_coeffs* high = &c->lowpass_coeffs;
    gs_svf_coeffs* low = &c->highpass_coeffs;
    if (high->q != high->q_smoothed || low->q != low->q_smoothed) return 0;
    std::size_t m = n < segment ? n : segment;
    quiet_glide_track th, tl;
    // smooth4's steps (as track takes them), a lane group of `width` ahead
    // of derive's, so that the passes of one group run beside the glide's
    // chain through the next; samples past m keep the last value.  While
    // every lane is live a group runs as the bare glide (smooth4's steps
    // while no lane stops, as in gs_cab_glide_pipeline.h), and again with
    // smooth4's steps where a lane would have stopped in it.
    float* const out[4] = {th.cutoff_smoothed, th.prewarp_smoothed, tl.cutoff_smoothed, tl.prewarp_smoothed};
    gs_f32x4 target{high->cutoff, gs_svf_prewarp_target(high), low->cutoff, gs_svf_prewarp_target(low)};
    gs_f32x4 coef{high->smoother.coef, high->smoother.coef, low->smoother.coef, low->smoother.coef};
    gs_f32x4 ssq{high->smoother.snap_thresh_sq, high->smoother.snap_thresh_sq, low->smoother.snap_thresh_sq,
                 low->smoother.snap_thresh_sq};
    gs_f32x4 band = target * ssq;
    band = band * target;
    gs_f32x4 g{high->cutoff_smoothed, high->prewarp_smoothed, low->cutoff_smoothed, low->prewarp_smoothed};
    gs_f32x4 held = g;
    gs_u32x4 live = gs_lanes4::splat_u(0xFFFFFFFFu);
    gs_i32x4 moved = gs_lanes4::splat_i(0);
    bool all_live = true;
    auto put = [&](std::size_t k, gs_f32x4 v) {
        out[0][k] = v[0];
        out[1][k] = v[1];
        out[2][k] = v[2];
        out[3][k] = v[3];
    };
    auto smooth_group = [&](std::size_t j) {
        std::size_t end = j + width < m ? j + width : m;
        if (all_live) {
            gs_f32x4 g0 = g;
            gs_u32x4 stops = gs_lanes4::splat_u(0);
            for (std::size_t k = j; k < end; k++) {
                gs_u32x4 still = std::bit_cast<gs_u32x4>(g == target);
                gs_f32x4 d = g - target;
                gs_f32x4 p = d * coef;
                gs_f32x4 v = p + target;
                gs_f32x4 e = v - target;
                stops |= still | std::bit_cast<gs_u32x4>(e * e <= band);
                g = v;
                put(k, v);
            }
            if ((stops[0] | stops[1] | stops[2] | stops[3]) == 0) {
                moved += static_cast<std::int32_t>(end - j);
                for (std::size_t k = end; k < j + width; k++)
                    put(k, g);
                return;
            }
            g = held = g0;
            all_live = false;
        }
        for (std::size_t k = j; k < end; k++)
            put(k, smooth4_step(&g, &held, &live, &moved, target, coef, band));
        for (std::size_t k = end; k < j + width; k++)
            put(k, gs_lanes4::select(live, g, held));
    };
    smooth_group(0);
    // Each glide is a prefix of the segment: it moved if it moved at once.
    bool pm_high = moved[1] > 0, am_high = moved[0] > 0 || pm_high;
    bool pm_low = moved[3] > 0, am_low = moved[2] > 0 || pm_low;
    // A lane group's smoothing, its first pass of derive's and its second
    // in three iterations: group k+1 smoothed, group k's first pass and
    // group k-1's second.
    quiet_glide_turns uh, ul;
    lu bad = __builtin_bit_cast(lu, splat_i(0));
    for (std::size_t j = 0; j < m + width; j += width) {
        if (j + width < m) smooth_group(j + width);
        if (j < m) {
            if (pm_high) quiet_glide_tangent(high, &th, &uh, j);
            if (pm_low) quiet_glide_tangent(low, &tl, &ul, j);
        }
        if (j > 0) {
            std::size_t k = j - width;
            bad = bad | quiet_glide_derive(high, &th, &uh, pm_high, am_high, k, m, s->lowpass_state.cutoff_prev) |
                  quiet_glide_derive(low, &tl, &ul, pm_low, am_low, k, m, s->highpass_state.cutoff_prev);
        }
    }
    // The pairs' other states at the first sample.
    float kz_high = s->bump_high_state.cutoff_prev * th.gain_per_hz[0];
    float kz_low = s->bump_low_state.cutoff_prev * tl.gain_per_hz[0];
    if (quiet_glide_any(bad) || !finite(kz_high) || !finite(kz_low)) return 0;

    float x_last = x[m - 1]; // before y is written: in place is allowed
    alignas(32) float gl[segment], gh[segment];
    bool gains_move = !gains_at_rest(c);
    if (gains_move) {
        float a = c->gain_low.prev_out, b = c->gain_high.prev_out;
        for (std::size_t j = 0; j < m; j++) {
            gl[j] = gs_one_pole_step(&c->gain_low_smoother, &a, c->gain_low_target);
            gh[j] = gs_one_pole_step(&c->gain_high_smoother, &b, c->gain_high_target);
        }
        c->gain_low.prev_out = a;
        c->gain_high.prev_out = b;
    }
    // quiet_out at each sample, a lane group at a time.
    lf zero = splat(0.0f), direct_gain = splat(gs_cab_highpass_gain);
    lf gain_low = splat(c->gain_low.prev_out), gain_high = splat(c->gain_high.prev_out);
    std::size_t groups = m - m % width;
    for (std::size_t j = 0; j < groups; j += width) {
        lf h = load(tl.feedback_sum + j) * zero;
        h = zero - h;
        h = h - zero;
        h = h * load(tl.hp_norm + j);
        lf v = (gains_move ? load(gl + j) : gain_low) * zero;
        lf vh = (gains_move ? load(gh + j) : gain_high) * zero;
        v = v + vh;
        lf direct = direct_gain * h;
        store(y + j, v + direct);
    }
    for (std::size_t j = groups; j < m; j++)
        y[j] = quiet_out(gains_move ? gl[j] : c->gain_low.prev_out, gains_move ? gh[j] : c->gain_high.prev_out,
                         tl.feedback_sum[j], tl.hp_norm[j]);

    // The records as the plain updates leave them.
    std::size_t last = m - 1;
    gs_f32x4 value = gs_lanes4::select(live, g, held);
    high->cutoff_smoothed = value[0];
    high->prewarp_smoothed = value[1];
    low->cutoff_smoothed = value[2];
    low->prewarp_smoothed = value[3];
    for (auto [rec, t] : {std::pair{high, &th}, std::pair{low, &tl}}) {
        rec->gain_per_hz = t->gain_per_hz[last];
        rec->integ_gain = t->integ_gain[last];
        rec->feedback_sum = t->feedback_sum[last];
        rec->hp_norm = t->hp_norm[last];
    }
    c->bump_high_coeffs = *high;
    c->bump_low_coeffs = *low;
    quiet_finish(s, x_last, th.feedback_sum[last], th.hp_norm[last], tl.feedback_sum[last], tl.hp_norm[last],
                 th.cutoff_smoothed[last], tl.cutoff_smoothed[last]);
    return m;
}
