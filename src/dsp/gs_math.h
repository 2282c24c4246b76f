// Fast single-precision primitives for coefficient updates that run every
// sample: no division, no library call, no table.  Each is a fixed sequence
// of rounded operations, so the results are reproducible bit for bit.
#pragma once

#include <bit>
#include <cstdint>

inline constexpr float gs_half_pi = 1.5707964f;     // 0x3FC90FDB
inline constexpr float gs_inv_two_pi = 0.15915494f; // 0x3E22F983
static_assert(std::bit_cast<std::uint32_t>(gs_half_pi) == 0x3FC90FDBu);
static_assert(std::bit_cast<std::uint32_t>(gs_inv_two_pi) == 0x3E22F983u);

inline bool gs_sign_bit(float x) { return (std::bit_cast<std::uint32_t>(x) >> 31) != 0; }

inline float gs_absf(float x) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & 0x7FFFFFFFu); }

inline float gs_minf(float a, float b) { return a < b ? a : b; }

// Reciprocal: a first guess from the exponent bits, refined by two
// Newton-Raphson steps r <- 2r - x*r*r.
inline float gs_recipf(float x) {
    float r = std::bit_cast<float>(0x7EF0E840u - std::bit_cast<std::uint32_t>(x));
    for (int i = 0; i < 2; i++) {
        float xr = x * r;
        float xrr = xr * r;
        float twice = r + r;
        r = twice - xrr;
    }
    return r;
}

// Floor: truncate toward zero by masking the fraction bits, then step down
// by one where truncation moved a negative number up.
inline float gs_floorf(float x) {
    std::uint32_t bx = std::bit_cast<std::uint32_t>(x);
    int e = static_cast<int>((bx >> 23) & 0xFFu);
    int n = 150 - e;
    if (n > 23) n = 23;
    if (n < 0) n = 0;
    std::uint32_t m = e < 127 ? 0x80000000u : 0xFFFFFFFFu;
    m = (m >> n) << n;
    float t = std::bit_cast<float>(bx & m);
    float d = x - t;
    if (gs_sign_bit(d) && gs_sign_bit(x)) t = t - 1.0f;
    return t;
}

// Sine of an angle in turns: reduce to one period, fold onto a quarter wave,
// then the cubic u - 0.05738534 u^2 - 0.11073982 u^3, which matches value and
// slope of the sine at both ends of the quarter wave.
inline float gs_sin_turnsf(float p) {
    float fl = gs_floorf(p);
    float f = p - fl;
    float y = f + f;
    y = y + -1.0f;
    float s = gs_sign_bit(y) ? 1.0f : -1.0f;
    float a = gs_absf(y);
    a = a + a;
    a = a + -1.0f;
    a = gs_absf(a);
    float u = a * -gs_half_pi;
    u = u + gs_half_pi;
    float q = u * -0.11073982f; // 0xBDE2CB8F
    q = q + -0.05738534f;       // 0xBD6B0CE4
    float uu = u * u;
    q = q * uu;
    q = q + u;
    return q * s;
}

inline float gs_cos_turnsf(float p) { return gs_sin_turnsf(p + 0.25f); }

// Tangent of an angle in radians, as sine over cosine of the angle in turns.
inline float gs_tanf(float x) {
    float p = x * gs_inv_two_pi;
    float s = gs_sin_turnsf(p);
    float c = gs_cos_turnsf(p);
    return gs_recipf(c) * s;
}
