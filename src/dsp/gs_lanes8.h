// Eight single-precision lanes for x86-64 processors with AVX2: the lane
// types of gs_lanes.h twice as wide, what is particular to eight lanes, and
// the operations of gs_math_lanes.h on them, so that every lane equals the
// scalar function of that lane bit for bit.  Every function here is
// compiled for AVX2 alone (never FMA: no product is fused into a sum) and
// may run only where gs_cpu_has_avx2() says so; the module around it runs
// on any x86-64.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/gs_math.h"

typedef float gs_f32x8 __attribute__((vector_size(32)));
typedef std::uint32_t gs_u32x8 __attribute__((vector_size(32)));
typedef std::int32_t gs_i32x8 __attribute__((vector_size(32)));

// Every function defined between GS_AVX2_BEGIN and GS_AVX2_END is compiled
// for AVX2 alone: the eight lanes here, and their pipeline (gs_cab_fast.h).
#if defined(__clang__)
#define GS_AVX2_BEGIN _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define GS_AVX2_END _Pragma("clang attribute pop")
#else
#define GS_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define GS_AVX2_END _Pragma("GCC pop_options")
#endif

GS_AVX2_BEGIN
namespace gs_lanes8 {
inline constexpr std::size_t width = 8;
using lf = gs_f32x8;
using lu = gs_u32x8;
using li = gs_i32x8;

[[gnu::always_inline]] inline lf splat(float x) { return lf{x, x, x, x, x, x, x, x}; }
[[gnu::always_inline]] inline lu splat_u(std::uint32_t x) { return lu{x, x, x, x, x, x, x, x}; }
[[gnu::always_inline]] inline li splat_i(std::int32_t x) { return li{x, x, x, x, x, x, x, x}; }
[[gnu::always_inline]] inline li iota() { return li{0, 1, 2, 3, 4, 5, 6, 7}; }

// a where the sign bit of `sign` is set, else b, in one blend, which reads
// each lane's sign bit alone; on lane masks (all ones or all zeros) it
// chooses as the and-or masks of four lanes do.
[[gnu::always_inline]] inline lf select_sign(lu sign, lf a, lf b) {
    return __builtin_ia32_blendvps256(b, a, __builtin_bit_cast(lf, sign));
}
[[gnu::always_inline]] inline lf select(lu mask, lf a, lf b) { return select_sign(mask, a, b); }
[[gnu::always_inline]] inline lu select_u(lu mask, lu a, lu b) {
    return __builtin_bit_cast(lu, select_sign(mask, __builtin_bit_cast(lf, a), __builtin_bit_cast(lf, b)));
}

#include "dsp/gs_math_lanes.h"
} // namespace gs_lanes8
GS_AVX2_END

#endif
