// The lane primitives equal the scalar ones lane by lane, bit for bit: the
// edge values of each, every exponent with random fractions and signs, and
// random bit patterns, NaN and infinities among them; with flush-to-zero
// and denormals-are-zero off and on; at each lane width, the one form of
// gs_math_lanes.h on four lanes, and on x86-64 on the eight lanes of AVX2
// where the processor has it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/bits.h"
#include "dsp/fp_mode.h"
#include "dsp/gs_cpu.h"
#include "dsp/gs_lanes.h"
#include "dsp/gs_lanes8.h"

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

// The primitives, each with its scalar function.  The minimum hands back
// one of its operands: a subnormal one under denormals-are-zero comes back
// as it was or as zero depending on the instruction the compiler picks for
// the scalar (a branch or a minss), so those inputs are left out there.
// The filters never pass it one.
enum class Op { recip, floor, sin, cos, tan, minWithHalfPi, minOfHalfPi };

float minWithHalfPi(float a) { return gs_minf(a, gs_half_pi); }
float minOfHalfPi(float b) { return gs_minf(gs_half_pi, b); }

const struct {
    const char* name;
    Op op;
    float (*scalar)(float);
    bool operandBack;
} primitives[] = {
    {"recip", Op::recip, gs_recipf, false},
    {"floor", Op::floor, gs_floorf, false},
    {"sin", Op::sin, gs_sin_turnsf, false},
    {"cos", Op::cos, gs_cos_turnsf, false},
    {"tan", Op::tan, gs_tanf, false},
    {"min(x, pi/2)", Op::minWithHalfPi, minWithHalfPi, true},
    {"min(pi/2, x)", Op::minOfHalfPi, minOfHalfPi, true},
};

// One lane group of `op` from in to out, on the lanes of the namespace
// `lanes`: written once, compiled for each width in its own namespace (the
// eight lanes' for AVX2 alone, as the module compiles them).
#define GS_APPLY_LANES(lanes)                                                                                          \
    void apply(Op op, const float* in, float* out) {                                                                   \
        lanes::lf x = lanes::load(in), r{};                                                                            \
        switch (op) {                                                                                                  \
        case Op::recip:                                                                                                \
            r = lanes::recip(x);                                                                                       \
            break;                                                                                                     \
        case Op::floor:                                                                                                \
            r = lanes::floor(x);                                                                                       \
            break;                                                                                                     \
        case Op::sin:                                                                                                  \
            r = lanes::sin_turns(x);                                                                                   \
            break;                                                                                                     \
        case Op::cos:                                                                                                  \
            r = lanes::cos_turns(x);                                                                                   \
            break;                                                                                                     \
        case Op::tan:                                                                                                  \
            r = lanes::tan(x);                                                                                         \
            break;                                                                                                     \
        case Op::minWithHalfPi:                                                                                        \
            r = lanes::min(x, lanes::splat(gs_half_pi));                                                               \
            break;                                                                                                     \
        case Op::minOfHalfPi:                                                                                          \
            r = lanes::min(lanes::splat(gs_half_pi), x);                                                               \
            break;                                                                                                     \
        }                                                                                                              \
        lanes::store(out, r);                                                                                          \
    }

namespace four {
GS_APPLY_LANES(gs_lanes4)
} // namespace four

struct Lanes4 {
    static constexpr std::size_t width = 4;
    static constexpr auto apply = four::apply;
    static const char* unavailable() { return nullptr; }
};

#if defined(__x86_64__) || defined(_M_X64)
GS_AVX2_BEGIN
namespace eight {
GS_APPLY_LANES(gs_lanes8)
} // namespace eight
GS_AVX2_END

struct Lanes8 {
    static constexpr std::size_t width = 8;
    static constexpr auto apply = eight::apply;
    static const char* unavailable() { return gs_cpu_has_avx2() ? nullptr : "this processor has no AVX2"; }
};
#else
struct Lanes8 {
    static constexpr std::size_t width = 8;
    static constexpr void (*apply)(Op, const float*, float*) = nullptr;
    static const char* unavailable() { return "eight lanes are an x86-64 path"; }
};
#endif
#undef GS_APPLY_LANES

bool subnormal(std::uint32_t b) { return (b & 0x7F800000u) == 0 && (b & 0x007FFFFFu) != 0; }
bool nan(std::uint32_t b) { return (b & 0x7F800000u) == 0x7F800000u && (b & 0x007FFFFFu) != 0; }

// The result's bits; of a NaN without its sign, which a compiler may set by
// flipping the sign bit for a multiplication by -1 (Clang does in the
// scalar sine).  The payload must still agree.
std::uint32_t resultBits(float x) { return nan(bits(x)) ? bits(x) & 0x7FFFFFFFu : bits(x); }

template <typename Width> void expectLanesEqualScalar(Op op, float (*scalar)(float), bool skipSubnormals) {
    std::vector<std::uint32_t> p = patterns();
    for (std::size_t i = 0; i < p.size(); i += Width::width) {
        float x[Width::width], r[Width::width];
        for (std::size_t k = 0; k < Width::width; k++)
            x[k] = fromBits(p[i + k]);
        Width::apply(op, x, r);
        for (std::size_t k = 0; k < Width::width; k++) {
            if (skipSubnormals && subnormal(p[i + k])) continue;
            ASSERT_EQ(resultBits(r[k]), resultBits(scalar(x[k]))) << std::hex << "input 0x" << p[i + k];
        }
    }
}

template <typename Width> class LanePrimitives : public testing::Test {};

struct WidthName {
    template <typename Width> static std::string GetName(int) { return "Lanes" + std::to_string(Width::width); }
};

using Widths = testing::Types<Lanes4, Lanes8>;
TYPED_TEST_SUITE(LanePrimitives, Widths, WidthName);

TYPED_TEST(LanePrimitives, EqualTheScalarPrimitivesBitForBit) {
    if (const char* why = TypeParam::unavailable()) GTEST_SKIP() << why;
    for (bool flushToZero : {false, true}) {
        SCOPED_TRACE(flushToZero ? "flush-to-zero on" : "flush-to-zero off");
        fpModeSaved saved{};
        if (flushToZero) saved = fpModeEnterFlushToZero();
        for (const auto& c : primitives) {
            SCOPED_TRACE(c.name);
            expectLanesEqualScalar<TypeParam>(c.op, c.scalar, c.operandBack && flushToZero);
            if (testing::Test::HasFatalFailure()) break;
        }
        if (flushToZero) fpModeLeave(saved);
        if (testing::Test::HasFatalFailure()) return;
    }
}

} // namespace
