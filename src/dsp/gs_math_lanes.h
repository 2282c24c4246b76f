// The lane operations that every lane width shares, written once: the
// memory and bit-pattern moves, the comparison, and the fast primitives of
// gs_math.h.  Each primitive runs the scalar function's operations in the
// same order, every lane one rounded IEEE operation, with the scalar
// branches turned into lane masks, so that every lane equals the scalar
// function of that lane bit for bit.
//
// Included once per lane width, inside the namespace of that width
// (gs_lanes4 in gs_lanes.h, gs_lanes8 in gs_lanes8.h), after it has
// declared `width`, the lane types `lf` (float), `lu` (mask) and `li`
// (index), and the few operations that differ between widths: splat,
// splat_u, splat_i, iota, select_u, select (between two values by an all
// ones or all zeros mask) and select_sign (by the mask's sign bit alone).
// No include guard for that reason, and no include: the namespace's header
// has made everything used here visible.  Every function is inlined into
// its caller, at every optimisation level, so that no lane vector is passed
// in a call; and bit patterns are moved with __builtin_bit_cast, which,
// unlike std::bit_cast (a function of the standard library), is no call
// that the eight lanes' AVX2 code would make into code compiled without
// it.

[[gnu::always_inline]] inline lf load(const float* p) {
    lf v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store(float* p, lf v) { std::memcpy(p, &v, sizeof v); }

// Bit patterns, both ways; the same as std::bit_cast lane by lane.
[[gnu::always_inline]] inline lu bits(lf x) { return __builtin_bit_cast(lu, x); }
[[gnu::always_inline]] inline lf floats(lu b) { return __builtin_bit_cast(lf, b); }

// a < b lane by lane (false where either is NaN).
[[gnu::always_inline]] inline lu less(lf a, lf b) { return __builtin_bit_cast(lu, a < b); }

// Lanes j .. j+width-1 that lie below `end`.
[[gnu::always_inline]] inline lu below(std::size_t j, std::size_t end) {
    li index = splat_i(static_cast<std::int32_t>(j)) + iota();
    return __builtin_bit_cast(lu, index < static_cast<std::int32_t>(end));
}

// gs_minf: a where a < b, else b.
[[gnu::always_inline]] inline lf min(lf a, lf b) { return select(less(a, b), a, b); }

// gs_recipf.
[[gnu::always_inline]] inline lf recip(lf x) {
    lf r = floats(0x7EF0E840u - bits(x));
    for (int i = 0; i < 2; i++) {
        lf xr = x * r;
        lf xrr = xr * r;
        lf twice = r + r;
        r = twice - xrr;
    }
    return r;
}

// gs_floorf without its per-lane shift, which SSE2 lacks: below 2^23 the
// masked truncation is the integer part toward zero with the sign of x
// (a signed zero below 1), which a conversion to an integer and back gives
// exactly once the sign bit of x is put back; from 2^23 on, and for
// infinities and NaN, the mask keeps x whole.  Then the same correction,
// where the sign bits of d and x are both set.
[[gnu::always_inline]] inline lf floor(lf x) {
    lu bx = bits(x);
    lu small = less(floats(bx & 0x7FFFFFFFu), splat(8388608.0f));
    lf whole = __builtin_convertvector(__builtin_convertvector(x, li), lf);
    lu truncated = bits(whole) | (bx & 0x80000000u);
    lf t = floats(select_u(small, truncated, bx));
    lf d = x - t;
    return select_sign(bits(d) & bx, t - 1.0f, t);
}

// gs_sin_turnsf.
[[gnu::always_inline]] inline lf sin_turns(lf p) {
    lf fl = floor(p);
    lf f = p - fl;
    lf y = f + f;
    y = y + -1.0f;
    // +1 where y has its sign bit set, else -1: the sign of -1.0 flipped.
    lf s = floats(0xBF800000u ^ (bits(y) & 0x80000000u));
    lf a = floats(bits(y) & 0x7FFFFFFFu);
    a = a + a;
    a = a + -1.0f;
    a = floats(bits(a) & 0x7FFFFFFFu);
    lf u = a * -gs_half_pi;
    u = u + gs_half_pi;
    lf q = u * -0.11073982f;
    q = q + -0.05738534f;
    lf uu = u * u;
    q = q * uu;
    q = q + u;
    return q * s;
}

// gs_cos_turnsf.
[[gnu::always_inline]] inline lf cos_turns(lf p) { return sin_turns(p + 0.25f); }

// gs_tanf.
[[gnu::always_inline]] inline lf tan(lf x) {
    lf p = x * gs_inv_two_pi;
    lf s = sin_turns(p);
    lf c = cos_turns(p);
    return recip(c) * s;
}
