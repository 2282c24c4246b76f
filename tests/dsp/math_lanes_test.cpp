// The lane primitives equal the scalar ones lane by lane, bit for bit: the
// edge values of each, every exponent with random fractions and signs, and
// random bit patterns, NaN and infinities among them; with flush-to-zero
// and denormals-are-zero off and on; on four lanes, and on x86-64 on the
// eight lanes of AVX2 where the processor has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dsp/bits.h"
#include "dsp/ftz_param.h"
#include "dsp/gs_cpu.h"
#include "dsp/gs_math_lanes.h"
#include "dsp/gs_math_lanes8.h"

namespace {

std::vector<std::uint32_t> patterns() {
    std::vector<std::uint32_t> p = {0x00000000u, 0x80000000u, 0x3F800000u, 0xBF800000u, 0x3F000000u, 0xBF000000u,
                                    0x3FC00000u, 0xBFC00000u, 0x4B000000u, 0xCB000000u, 0x4AFFFFFFu, 0xCAFFFFFFu,
                                    0x4B000001u, 0x3F7FFFFFu, 0xBF7FFFFFu, 0x00000001u, 0x807FFFFFu, 0x00800000u,
                                    0x7F7FFFFFu, 0xFF7FFFFFu, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00000u,
                                    0x7F800001u, 0x3E800000u, 0x3E99999Au, 0x3E000000u, 0x3FC90FDBu, 0x3FC90FDAu};
    std::uint32_t seed = 2024;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (std::uint32_t e = 0; e < 256; e++)
        for (int k = 0; k < 64; k++)
            p.push_back((next() & 0x807FFFFFu) | (e << 23));
    for (int k = 0; k < 20000; k++)
        p.push_back(next());
    while (p.size() % 8)
        p.push_back(0x3F800000u);
    return p;
}

using Scalar = float (*)(float);
using Lanes = gs_f32x4 (*)(gs_f32x4);

bool subnormal(std::uint32_t b) { return (b & 0x7F800000u) == 0 && (b & 0x007FFFFFu) != 0; }
bool nan(std::uint32_t b) { return (b & 0x7F800000u) == 0x7F800000u && (b & 0x007FFFFFu) != 0; }

// The result's bits; of a NaN without its sign, which a compiler may set by
// flipping the sign bit for a multiplication by -1 (Clang does in the
// scalar sine).  The payload must still agree.
std::uint32_t resultBits(float x) { return nan(bits(x)) ? bits(x) & 0x7FFFFFFFu : bits(x); }

void expectLanesEqualScalar(Scalar scalar, Lanes lanes, bool skipSubnormals) {
    std::vector<std::uint32_t> p = patterns();
    for (std::size_t i = 0; i < p.size(); i += gs_lanes) {
        gs_f32x4 x{fromBits(p[i]), fromBits(p[i + 1]), fromBits(p[i + 2]), fromBits(p[i + 3])};
        gs_f32x4 r = lanes(x);
        for (int k = 0; k < gs_lanes; k++) {
            if (skipSubnormals && subnormal(p[i + k])) continue;
            ASSERT_EQ(resultBits(r[k]), resultBits(scalar(fromBits(p[i + k])))) << std::hex << "input 0x" << p[i + k];
        }
    }
}

float minWithHalfPi(float a) { return gs_minf(a, gs_half_pi); }
gs_f32x4 minWithHalfPi4(gs_f32x4 a) { return gs_minf4(a, gs_splat4(gs_half_pi)); }
float minOfHalfPi(float b) { return gs_minf(gs_half_pi, b); }
gs_f32x4 minOfHalfPi4(gs_f32x4 b) { return gs_minf4(gs_splat4(gs_half_pi), b); }

// The eight-lane primitives, each on eight floats in memory.
using Lanes8 = void (*)(const float*, float*);
#if defined(__x86_64__) || defined(_M_X64)
#define GS_LANES8(name, expr)                                                                                          \
    __attribute__((target("avx2"))) void name(const float* in, float* out) {                                           \
        gs_f32x8 x = gs_load8(in);                                                                                     \
        gs_store8(out, expr);                                                                                          \
    }
GS_LANES8(recip8, gs_recipf8(x))
GS_LANES8(floor8, gs_floorf8(x))
GS_LANES8(sin8, gs_sin_turnsf8(x))
GS_LANES8(cos8, gs_cos_turnsf8(x))
GS_LANES8(minWithHalfPi8, gs_minf8(x, gs_splat8(gs_half_pi)))
GS_LANES8(minOfHalfPi8, gs_minf8(gs_splat8(gs_half_pi), x))
#undef GS_LANES8
#define GS_EIGHT(name) name
#else
#define GS_EIGHT(name) nullptr
#endif

void expectLanes8EqualScalar(Scalar scalar, Lanes8 lanes, bool skipSubnormals) {
    std::vector<std::uint32_t> p = patterns();
    for (std::size_t i = 0; i < p.size(); i += 8) {
        float x[8], r[8];
        for (int k = 0; k < 8; k++)
            x[k] = fromBits(p[i + k]);
        lanes(x, r);
        for (int k = 0; k < 8; k++) {
            if (skipSubnormals && subnormal(p[i + k])) continue;
            ASSERT_EQ(resultBits(r[k]), resultBits(scalar(x[k]))) << std::hex << "input 0x" << p[i + k];
        }
    }
}

// The minimum hands back one of its operands: a subnormal one under
// denormals-are-zero comes back as it was or as zero depending on the
// instruction the compiler picks for the scalar (a branch or a minss), so
// those inputs are left out there.  The filters never pass it one.
const struct {
    const char* name;
    Scalar scalar;
    Lanes lanes;
    Lanes8 lanes8; // null where there is no eight-lane form
    bool operandBack;
} primitives[] = {
    {"recip", gs_recipf, gs_recipf4, GS_EIGHT(recip8), false},
    {"floor", gs_floorf, gs_floorf4, GS_EIGHT(floor8), false},
    {"sin", gs_sin_turnsf, gs_sin_turnsf4, GS_EIGHT(sin8), false},
    {"cos", gs_cos_turnsf, gs_cos_turnsf4, GS_EIGHT(cos8), false},
    {"tan", gs_tanf, gs_tanf4, nullptr, false},
    {"min(x, pi/2)", minWithHalfPi, minWithHalfPi4, GS_EIGHT(minWithHalfPi8), true},
    {"min(pi/2, x)", minOfHalfPi, minOfHalfPi4, GS_EIGHT(minOfHalfPi8), true},
};
#undef GS_EIGHT

using LanePrimitives = FlushToZeroParam;

TEST_P(LanePrimitives, EqualTheScalarPrimitivesBitForBit) {
    for (const auto& c : primitives) {
        SCOPED_TRACE(c.name);
        expectLanesEqualScalar(c.scalar, c.lanes, c.operandBack && GetParam());
    }
}

TEST_P(LanePrimitives, EightLanesEqualTheScalarPrimitivesBitForBit) {
#if defined(__x86_64__) || defined(_M_X64)
    if (!gs_cpu_has_avx2()) GTEST_SKIP() << "this processor has no AVX2";
#else
    GTEST_SKIP() << "eight lanes are an x86-64 path";
#endif
    for (const auto& c : primitives) {
        if (!c.lanes8) continue;
        SCOPED_TRACE(c.name);
        expectLanes8EqualScalar(c.scalar, c.lanes8, c.operandBack && GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Ftz, LanePrimitives, testing::Bool(), flushToZeroName);

} // namespace
