// The steps of gs_svf_do_update_coeffs past the smoothing, on lanes, each
// sample's in a lane: the operations of the plain update in its order, one
// step a function, so that a caller can run a step over many lane groups
// in a pass (track's derive, gs_cab_glide.h) or between other work (the
// stages of gs_cab_glide_pipeline.h).  Each lane's value is the plain
// update's bit for bit, as the lane primitives' are the scalar ones'.
//
// Included once per lane width, inside a namespace in which the lane
// operations of that width are visible (gs_cab_glide4 in gs_cab_glide.h,
// gs_cab_glide8 in gs_cab_fast.h); no include guard for that reason.

// The limited prewarp point f = min(prewarp_smoothed, prewarp_max).
inline lf svf_prewarp_point(lf prewarp, float prewarp_max) { return min(prewarp, splat(prewarp_max)); }

// The tangent's argument pi f / rate, in turns as gs_tanf takes it.
inline lf svf_turns(float pi_over_rate, lf f) {
    lf arg = pi_over_rate * f;
    return arg * gs_inv_two_pi;
}

// gain_per_hz: 1/f (rf) times gs_tanf's quotient of the sine and the
// cosine of those turns.
inline lf svf_gain_per_hz(lf rf, lf sine, lf cosine) {
    lf tn = recip(cosine) * sine;
    return rf * tn;
}

// integ_gain: gain_per_hz * cutoff_smoothed where the prewarp moved
// (`tangent`), cutoff_smoothed * gain_per_hz where only the cutoff did;
// the products differ only in which NaN they pass on.
inline lf svf_integ_gain(lu tangent, lf gain_per_hz, lf cutoff) {
    lf with_tangent = gain_per_hz * cutoff;
    lf cutoff_only = cutoff * gain_per_hz;
    return select(tangent, with_tangent, cutoff_only);
}

// feedback_sum * integ_gain + 1, of which hp_norm is the reciprocal.
inline lf svf_loop(lf feedback_sum, lf integ_gain) {
    lf loop = feedback_sum * integ_gain;
    return loop + 1.0f;
}
