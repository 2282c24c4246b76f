// What the flush-to-zero mode of one block does to single-precision
// arithmetic, through the module's own helper.  x86-64 and arm64 agree
// except in one narrow band: a product whose exact value lies just below
// the smallest normal float but rounds up to it.  x86 decides tininess after
// rounding and keeps the smallest normal; arm64 decides before rounding and
// flushes to zero.  A difference of 2^-126 (about -758 dB) in one sample.
#include <gtest/gtest.h>

#include "dsp/bits.h"
#include "dsp/fp_mode.h"
#include "host/fp_control.h"

namespace {

#if defined(__aarch64__)
constexpr bool tininessBeforeRounding = true;
#else
constexpr bool tininessBeforeRounding = false;
#endif

struct ProductCase {
    const char* what;
    std::uint32_t a, b;
    std::uint32_t gradual;            // without the mode
    std::uint32_t flushed;            // with it, on both platforms
    std::uint32_t flushedBeforeRound; // with it, where tininess is decided before rounding
};

const ProductCase productCases[] = {
    {"smallest normal stays", 0x00800000, 0x3F800000, 0x00800000, 0x00800000, 0x00800000},
    {"result below normal range", 0x00800000, 0x3F000000, 0x00400000, 0x00000000, 0x00000000},
    {"sign of a flushed result kept", 0x80800000, 0x3F000000, 0x80400000, 0x80000000, 0x80000000},
    {"denormal operand read as zero", 0x00000001, 0x3F800000, 0x00000001, 0x00000000, 0x00000000},
    // (1 - 2^-23) * 2^-126 * (1 + 2^-23) = 2^-126 * (1 - 2^-46): rounds up to 2^-126.
    {"just below normal, rounds to it", 0x3F7FFFFE, 0x00800001, 0x00800000, 0x00800000, 0x00000000},
};

std::uint32_t product(std::uint32_t a, std::uint32_t b) {
    volatile float x = fromBits(a), y = fromBits(b);
    float p = x * y;
    return bits(p);
}

TEST(FpMode, FlushesProductsAsThisPlatformDecidesTininess) {
    FpControl saved = fpControlRead();
    fpControlWrite(saved & ~fpFlushBits);
    for (const ProductCase& c : productCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(product(c.a, c.b), c.gradual) << std::hex << product(c.a, c.b);
        fpModeSaved entry = fpModeEnterFlushToZero();
        std::uint32_t flushed = product(c.a, c.b);
        fpModeLeave(entry);
        EXPECT_EQ(flushed, tininessBeforeRounding ? c.flushedBeforeRound : c.flushed) << std::hex << flushed;
    }
    fpControlWrite(saved);
}

// From every entry value of the flush bits: on inside the block, as they
// were afterwards; a bit that the block itself changes (here the rounding
// mode on x86-64, default-NaN on arm64) stays as the block left it.
TEST(FpMode, EntersFromEveryStartAndRestoresOnlyTheFlushBits) {
#if defined(__aarch64__)
    constexpr FpControl changedInside = FpControl{1} << 25;
#else
    constexpr FpControl changedInside = 0x6000; // rounding: toward zero
#endif
    FpControl saved = fpControlRead();
    for (FpControl start : fpEntryCases) {
        for (bool change : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << "start " << start << (change ? ", changed inside" : ""));
            fpControlWrite((saved & ~fpEntryBits & ~changedInside) | start);
            FpControl before = fpControlRead() & ~fpStatusBits;
            fpModeSaved entry = fpModeEnterFlushToZero();
            FpControl inside = fpControlRead() & ~fpStatusBits;
            EXPECT_EQ(inside, before | fpFlushBits);
            if (change) fpControlWrite(fpControlRead() ^ changedInside);
            fpModeLeave(entry);
            FpControl after = fpControlRead() & ~fpStatusBits;
            EXPECT_EQ(after, change ? before ^ changedInside : before);
        }
    }
    fpControlWrite(saved);
}

} // namespace
