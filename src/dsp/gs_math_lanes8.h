// Eight single-precision lanes for x86-64 processors with AVX2: the lane
// types of gs_lanes.h twice as wide, and the primitives of gs_math_lanes.h
// on them, operation for operation, so that every lane equals the scalar
// function of that lane bit for bit.  Every function here is compiled for
// AVX2 alone (never FMA: no product is fused into a sum) and may run only
// where gs_cpu_has_avx2() says so; the module around it runs on any x86-64.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)

#include <cstdint>
#include <cstring>

#include "dsp/gs_math.h"

typedef float gs_f32x8 __attribute__((vector_size(32)));
typedef std::uint32_t gs_u32x8 __attribute__((vector_size(32)));
typedef std::int32_t gs_i32x8 __attribute__((vector_size(32)));

#define GS_AVX2 __attribute__((target("avx2"), always_inline))

GS_AVX2 inline gs_f32x8 gs_splat8(float x) { return gs_f32x8{x, x, x, x, x, x, x, x}; }

GS_AVX2 inline gs_f32x8 gs_load8(const float* p) {
    gs_f32x8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

GS_AVX2 inline void gs_store8(float* p, gs_f32x8 v) { std::memcpy(p, &v, sizeof v); }

GS_AVX2 inline gs_u32x8 gs_bits8(gs_f32x8 x) { return __builtin_bit_cast(gs_u32x8, x); }
GS_AVX2 inline gs_f32x8 gs_float8(gs_u32x8 b) { return __builtin_bit_cast(gs_f32x8, b); }

// Lane masks (all ones or all zeros) choose between two values, in one
// blend, which reads each mask's sign bit.
GS_AVX2 inline gs_f32x8 gs_select8(gs_u32x8 mask, gs_f32x8 a, gs_f32x8 b) {
    return __builtin_ia32_blendvps256(b, a, gs_float8(mask));
}
GS_AVX2 inline gs_u32x8 gs_select8u(gs_u32x8 mask, gs_u32x8 a, gs_u32x8 b) {
    return gs_bits8(gs_select8(mask, gs_float8(a), gs_float8(b)));
}

GS_AVX2 inline gs_u32x8 gs_less8(gs_f32x8 a, gs_f32x8 b) { return __builtin_bit_cast(gs_u32x8, a < b); }

GS_AVX2 inline gs_f32x8 gs_minf8(gs_f32x8 a, gs_f32x8 b) { return gs_select8(gs_less8(a, b), a, b); }

GS_AVX2 inline gs_f32x8 gs_recipf8(gs_f32x8 x) {
    gs_f32x8 r = gs_float8(0x7EF0E840u - gs_bits8(x));
    for (int i = 0; i < 2; i++) {
        gs_f32x8 xr = x * r;
        gs_f32x8 xrr = xr * r;
        gs_f32x8 twice = r + r;
        r = twice - xrr;
    }
    return r;
}

// gs_floorf4's conversion form of gs_floorf.
GS_AVX2 inline gs_f32x8 gs_floorf8(gs_f32x8 x) {
    gs_u32x8 bx = gs_bits8(x);
    gs_u32x8 below = gs_less8(gs_float8(bx & 0x7FFFFFFFu), gs_splat8(8388608.0f));
    gs_f32x8 whole = __builtin_convertvector(__builtin_convertvector(x, gs_i32x8), gs_f32x8);
    gs_u32x8 truncated = gs_bits8(whole) | (bx & 0x80000000u);
    gs_f32x8 t = gs_float8(gs_select8u(below, truncated, bx));
    gs_f32x8 d = x - t;
    // The blend reads the sign bit alone: that of d and x both negative.
    return gs_select8(gs_bits8(d) & bx, t - 1.0f, t);
}

GS_AVX2 inline gs_f32x8 gs_sin_turnsf8(gs_f32x8 p) {
    gs_f32x8 fl = gs_floorf8(p);
    gs_f32x8 f = p - fl;
    gs_f32x8 y = f + f;
    y = y + -1.0f;
    gs_f32x8 s = gs_float8(0xBF800000u ^ (gs_bits8(y) & 0x80000000u));
    gs_f32x8 a = gs_float8(gs_bits8(y) & 0x7FFFFFFFu);
    a = a + a;
    a = a + -1.0f;
    a = gs_float8(gs_bits8(a) & 0x7FFFFFFFu);
    gs_f32x8 u = a * -gs_half_pi;
    u = u + gs_half_pi;
    gs_f32x8 q = u * -0.11073982f;
    q = q + -0.05738534f;
    gs_f32x8 uu = u * u;
    q = q * uu;
    q = q + u;
    return q * s;
}

GS_AVX2 inline gs_f32x8 gs_cos_turnsf8(gs_f32x8 p) { return gs_sin_turnsf8(p + 0.25f); }

#endif
