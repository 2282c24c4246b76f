// The fast primitives of gs_math.h on four lanes at once.  Each runs the
// scalar function's operations in the same order, every lane one rounded
// IEEE operation, with the scalar branches turned into lane masks, so that
// every lane equals the scalar function of that lane bit for bit.
#pragma once

#include "dsp/gs_lanes.h"
#include "dsp/gs_math.h"

inline gs_f32x4 gs_minf4(gs_f32x4 a, gs_f32x4 b) { return gs_select4(gs_less4(a, b), a, b); }

inline gs_f32x4 gs_recipf4(gs_f32x4 x) {
    gs_f32x4 r = gs_float4(gs_splat4u(0x7EF0E840u) - gs_bits4(x));
    for (int i = 0; i < 2; i++) {
        gs_f32x4 xr = x * r;
        gs_f32x4 xrr = xr * r;
        gs_f32x4 twice = r + r;
        r = twice - xrr;
    }
    return r;
}

// gs_floorf without its per-lane shift, which SSE2 lacks: below 2^23 the
// masked truncation is the integer part toward zero with the sign of x
// (a signed zero below 1), which a conversion to an integer and back gives
// exactly once the sign bit of x is put back; from 2^23 on, and for
// infinities and NaN, the mask keeps x whole.  Then the same correction.
inline gs_f32x4 gs_floorf4(gs_f32x4 x) {
    gs_u32x4 bx = gs_bits4(x);
    gs_u32x4 below = gs_less4(gs_float4(bx & 0x7FFFFFFFu), gs_splat4(8388608.0f));
    gs_f32x4 whole = __builtin_convertvector(__builtin_convertvector(x, gs_i32x4), gs_f32x4);
    gs_u32x4 truncated = gs_bits4(whole) | (bx & 0x80000000u);
    gs_f32x4 t = gs_float4(gs_select4u(below, truncated, bx));
    gs_f32x4 d = x - t;
    gs_u32x4 down = gs_sign_mask4(gs_bits4(d) & bx);
    return gs_select4(down, t - 1.0f, t);
}

inline gs_f32x4 gs_sin_turnsf4(gs_f32x4 p) {
    gs_f32x4 fl = gs_floorf4(p);
    gs_f32x4 f = p - fl;
    gs_f32x4 y = f + f;
    y = y + -1.0f;
    // +1 where y has its sign bit set, else -1: the sign of -1.0 flipped.
    gs_f32x4 s = gs_float4(gs_splat4u(0xBF800000u) ^ (gs_bits4(y) & 0x80000000u));
    gs_f32x4 a = gs_float4(gs_bits4(y) & 0x7FFFFFFFu);
    a = a + a;
    a = a + -1.0f;
    a = gs_float4(gs_bits4(a) & 0x7FFFFFFFu);
    gs_f32x4 u = a * -gs_half_pi;
    u = u + gs_half_pi;
    gs_f32x4 q = u * -0.11073982f;
    q = q + -0.05738534f;
    gs_f32x4 uu = u * u;
    q = q * uu;
    q = q + u;
    return q * s;
}

inline gs_f32x4 gs_cos_turnsf4(gs_f32x4 p) { return gs_sin_turnsf4(p + 0.25f); }

inline gs_f32x4 gs_tanf4(gs_f32x4 x) {
    gs_f32x4 p = x * gs_inv_two_pi;
    gs_f32x4 s = gs_sin_turnsf4(p);
    gs_f32x4 c = gs_cos_turnsf4(p);
    return gs_recipf4(c) * s;
}
