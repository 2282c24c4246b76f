// The packed filter steps (gs_cab_packed.h) on the lane type V: one
// channel in four lanes, or two channels in eight lanes or in a pair of
// four.  Included once per lane width, inside the namespace of the lane
// code compiled for it (gs_cab_fast.h), so that the eight-lane steps are
// compiled for AVX2 alone; no include guard for that reason.

// The channels' packed memories: per channel {high-pass, low-pass, high
// bump, low bump}.
template <typename V> struct packed_filters { V H, B, L; };

template <typename V> inline packed_filters<V> packed_load(gs_cab_state* const* states) {
    using P = gs_cab_packed<V>;
    gs_f32x4 h[P::channels], b[P::channels], l[P::channels];
    for (std::size_t c = 0; c < P::channels; c++) {
        const gs_cab_state* s = states[c];
        h[c] = gs_f32x4{s->highpass_state.hp_prev, s->lowpass_state.hp_prev, s->bump_high_state.hp_prev,
                        s->bump_low_state.hp_prev};
        b[c] = gs_f32x4{s->highpass_state.bp_prev, s->lowpass_state.bp_prev, s->bump_high_state.bp_prev,
                        s->bump_low_state.bp_prev};
        l[c] = gs_f32x4{s->highpass_state.lp_prev, s->lowpass_state.lp_prev, s->bump_high_state.lp_prev,
                        s->bump_low_state.lp_prev};
    }
    return {P::join(h), P::join(b), P::join(l)};
}

// The lanes back into the memories, with the previous cutoffs that the
// last samples leave: `high_prev` in the low-pass and the high bump,
// `low_prev` in the high-pass and the low bump.
template <typename V>
inline void packed_store(const packed_filters<V>& f, gs_cab_state* const* states, float high_prev, float low_prev) {
    using P = gs_cab_packed<V>;
    for (std::size_t c = 0; c < P::channels; c++) {
        gs_f32x4 H = P::part(f.H, c), B = P::part(f.B, c), L = P::part(f.L, c);
        gs_cab_state* s = states[c];
        s->highpass_state = gs_svf_state{H[0], L[0], B[0], low_prev};
        s->lowpass_state = gs_svf_state{H[1], L[1], B[1], high_prev};
        s->bump_high_state = gs_svf_state{H[2], L[2], B[2], high_prev};
        s->bump_low_state = gs_svf_state{H[3], L[3], B[3], low_prev};
    }
}

// gs_svf_step's operations in every lane, on the previous sample's
// integrator gain kz, the coefficients and the inputs xs; the new values
// replace the memories in the lanes of `valid` (all of them unless
// `masked`).
template <typename V>
inline void packed_step(packed_filters<V>* f, V kz, V ig, V fs, V hn, V xs, gs_u32x4 valid, bool masked) {
    using P = gs_cab_packed<V>;
    V s2 = kz * f->B;
    s2 = s2 + f->L;
    V s1 = kz * f->H;
    s1 = s1 + f->B;
    V h = fs * s1;
    h = xs - h;
    h = h - s2;
    h = h * hn;
    V b = ig * h;
    b = b + s1;
    V l = ig * b;
    l = l + s2;
    if (masked) {
        f->H = P::select(valid, h, f->H);
        f->B = P::select(valid, b, f->B);
        f->L = P::select(valid, l, f->L);
    } else {
        f->H = h;
        f->B = b;
        f->L = l;
    }
}

// The lanes whose sample at step t lies among the first `count`: the
// high-pass's t-1, the low-pass's t, the bumps' t-2.
inline gs_u32x4 packed_valid(std::size_t t, std::size_t count) {
    auto has = [&](std::size_t back) { return t >= back && t - back < count ? 0xFFFFFFFFu : 0u; };
    return gs_u32x4{has(1), has(0), has(2), has(2)};
}

// process_settled (gs_cab_fast.h) for the channels of V at once: settled
// filters (filters_settled holds for every channel's memory, and the
// channels' previous cutoffs agree), the pairs' records alike.  Each
// channel's values are those of process_settled on it: every filter step
// in its lane with gs_svf_step's operations and the coefficients of its
// record (which a settled update leaves as they are), and each sample's
// output from the bumps' values and the gains of that sample, stepped
// before it as gains_step does.  Every sample's inputs are read before its
// outputs are written, two steps later.
template <typename V, typename InputMap>
[[gnu::flatten, gnu::noinline]] inline void process_settled_packed(gs_cab_coeffs* c, gs_cab_state* const* s,
                                                                   const float* const* x, float* const* y,
                                                                   std::size_t n, InputMap in) {
    using P = gs_cab_packed<V>;
    constexpr std::size_t channels = P::channels;
    const gs_svf_coeffs* rec[4] = {&c->highpass_coeffs, &c->lowpass_coeffs, &c->bump_high_coeffs, &c->bump_low_coeffs};
    const gs_svf_state* st[4] = {&s[0]->highpass_state, &s[0]->lowpass_state, &s[0]->bump_high_state,
                                 &s[0]->bump_low_state};
    gs_f32x4 prev, gph, ig4, fs4, hn4;
    for (int k = 0; k < 4; k++) {
        prev[k] = st[k]->cutoff_prev;
        gph[k] = rec[k]->gain_per_hz;
        ig4[k] = rec[k]->integ_gain;
        fs4[k] = rec[k]->feedback_sum;
        hn4[k] = rec[k]->hp_norm;
    }
    // The step's first product, the same at every settled sample.
    const V kz = P::wide(prev * gph), ig = P::wide(ig4), fs = P::wide(fs4), hn = P::wide(hn4);
    packed_filters<V> f = packed_load<V>(s);
    gs_cab_coeffs lc = *c;
    // The gains of the last four samples, by sample number.
    float gain_low[4], gain_high[4];
    auto at = [&](std::size_t t, bool masked) {
        if (t < n) {
            gs_cab_fast_detail::gains_step(&lc);
            gain_low[t & 3] = lc.gain_low.prev_out;
            gain_high[t & 3] = lc.gain_high.prev_out;
        }
        float xin[channels];
        for (std::size_t ch = 0; ch < channels; ch++)
            xin[ch] = t < n ? in(x[ch][t]) : 0.0f;
        V xs = P::inputs(f.L, f.H, xin);
        V h_before = f.H;
        packed_step(&f, kz, ig, fs, hn, xs, masked ? packed_valid(t, n) : gs_u32x4{}, masked);
        if (t < 2) return;
        std::size_t u = t - 2;
        for (std::size_t ch = 0; ch < channels; ch++)
            y[ch][u] = P::output(f.B, h_before, ch, gain_low[u & 3], gain_high[u & 3]);
    };
    at(0, true);
    at(1, true);
    for (std::size_t t = 2; t < n; t++)
        at(t, false);
    for (std::size_t t = n > 2 ? n : 2; t < n + 2; t++)
        at(t, true);
    packed_store(f, s, s[0]->lowpass_state.cutoff_prev, s[0]->highpass_state.cutoff_prev);
    c->gain_low = lc.gain_low;
    c->gain_high = lc.gain_high;
}
