// Four single-precision lanes in one portable source: the compiler's vector
// extensions, which GCC and Clang turn into SSE2 on x86-64 (Linux and
// Windows) and NEON on arm64.  Each lane operation is one IEEE operation,
// rounded as the scalar one is, so lanes reproduce scalar results bit for
// bit.  Only shifts by constants and no per-lane variable shifts, which
// SSE2 lacks.
//
// namespace gs_lanes4 holds what is particular to four lanes (the lane
// types, splats and the choice between two values), and the operations that
// every lane width shares, from gs_math_lanes.h, written once for all
// widths; gs_lanes8.h holds the same names for the eight lanes of AVX2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/gs_math.h"

typedef float gs_f32x4 __attribute__((vector_size(16)));
typedef std::uint32_t gs_u32x4 __attribute__((vector_size(16)));
typedef std::int32_t gs_i32x4 __attribute__((vector_size(16)));

namespace gs_lanes4 {
inline constexpr std::size_t width = 4;
using lf = gs_f32x4;
using lu = gs_u32x4;
using li = gs_i32x4;

[[gnu::always_inline]] inline lf splat(float x) { return lf{x, x, x, x}; }
[[gnu::always_inline]] inline lu splat_u(std::uint32_t x) { return lu{x, x, x, x}; }
[[gnu::always_inline]] inline li splat_i(std::int32_t x) { return li{x, x, x, x}; }
[[gnu::always_inline]] inline li iota() { return li{0, 1, 2, 3}; }

// Lane masks (all ones or all zeros) choose between two values, in and-or
// masks: (mask & a) | (~mask & b).
[[gnu::always_inline]] inline lu select_u(lu mask, lu a, lu b) { return (mask & a) | (~mask & b); }
[[gnu::always_inline]] inline lf select(lu mask, lf a, lf b) {
    return __builtin_bit_cast(lf, select_u(mask, __builtin_bit_cast(lu, a), __builtin_bit_cast(lu, b)));
}

// a where the sign bit of `sign` is set, else b: its sign bit spread over
// the lane by an arithmetic shift, then select.
[[gnu::always_inline]] inline lf select_sign(lu sign, lf a, lf b) {
    lu mask = __builtin_bit_cast(lu, __builtin_bit_cast(li, sign) >> 31);
    return select(mask, a, b);
}

#include "dsp/gs_math_lanes.h"
} // namespace gs_lanes4
