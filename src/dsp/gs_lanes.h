// Four single-precision lanes in one portable source: the compiler's vector
// extensions, which GCC and Clang turn into SSE2 on x86-64 (Linux and
// Windows) and NEON on arm64.  Each lane operation is one IEEE operation,
// rounded as the scalar one is, so lanes reproduce scalar results bit for
// bit.  Only shifts by constants and no per-lane variable shifts, which
// SSE2 lacks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

typedef float gs_f32x4 __attribute__((vector_size(16)));
typedef std::uint32_t gs_u32x4 __attribute__((vector_size(16)));
typedef std::int32_t gs_i32x4 __attribute__((vector_size(16)));

inline constexpr int gs_lanes = 4;

inline gs_f32x4 gs_splat4(float x) { return gs_f32x4{x, x, x, x}; }
inline gs_u32x4 gs_splat4u(std::uint32_t x) { return gs_u32x4{x, x, x, x}; }
inline gs_i32x4 gs_splat4i(std::int32_t x) { return gs_i32x4{x, x, x, x}; }

inline gs_f32x4 gs_load4(const float* p) {
    gs_f32x4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void gs_store4(float* p, gs_f32x4 v) { std::memcpy(p, &v, sizeof v); }

// Bit patterns, both ways; the same as std::bit_cast lane by lane.
inline gs_u32x4 gs_bits4(gs_f32x4 x) { return std::bit_cast<gs_u32x4>(x); }
inline gs_f32x4 gs_float4(gs_u32x4 b) { return std::bit_cast<gs_f32x4>(b); }

// Lane masks (all ones or all zeros) choose between two values.
inline gs_u32x4 gs_select4u(gs_u32x4 mask, gs_u32x4 a, gs_u32x4 b) { return (mask & a) | (~mask & b); }
inline gs_f32x4 gs_select4(gs_u32x4 mask, gs_f32x4 a, gs_f32x4 b) {
    return gs_float4(gs_select4u(mask, gs_bits4(a), gs_bits4(b)));
}

// All ones in the lanes whose sign bit is set.
inline gs_u32x4 gs_sign_mask4(gs_u32x4 b) { return std::bit_cast<gs_u32x4>(std::bit_cast<gs_i32x4>(b) >> 31); }

// a < b lane by lane (false where either is NaN).
inline gs_u32x4 gs_less4(gs_f32x4 a, gs_f32x4 b) { return std::bit_cast<gs_u32x4>(a < b); }
