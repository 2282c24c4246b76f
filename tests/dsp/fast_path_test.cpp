// The fast schedule against the plain per-sample operations, sample for
// sample and record for record, as bit patterns: random automation scripts
// at every rate and many block sizes, glides that snap inside a lane group,
// long settled stretches, resets and rate changes, flush-to-zero on and off,
// and on x86-64 the gliding pipeline on four lanes and on eight (the latter
// where the processor has AVX2).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/bits.h"
#include "dsp/fp_mode.h"
#include "dsp/plugin_dsp.h"

namespace {

struct Lcg {
    std::uint32_t state;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    std::uint32_t below(std::uint32_t n) { return (next() >> 8) % n; }
};

// Two instances driven alike, one through the fast path, one through the
// plain reference; every output and the whole records must agree.
struct Pair {
    pluginDsp fast, plain;
    Lcg signal{99};

    explicit Pair(float rate) {
        for (pluginDsp* d : {&fast, &plain}) {
            pluginDspInit(d);
            for (std::size_t row = 0; row < 3; row++)
                pluginDspSetParameter(d, row, 50.0f);
            pluginDspSetSampleRate(d, rate);
            pluginDspReset(d);
        }
    }
    void set(std::size_t row, float percent) {
        pluginDspSetParameter(&fast, row, percent);
        pluginDspSetParameter(&plain, row, percent);
    }
    void rate(float r) {
        for (pluginDsp* d : {&fast, &plain}) {
            pluginDspSetSampleRate(d, r);
            pluginDspReset(d);
        }
    }
    void reset() {
        pluginDspReset(&fast);
        pluginDspReset(&plain);
    }
    // One block of noise (an occasional loud or tiny stretch among it),
    // in place for the fast path half the time.
    void process(std::size_t n) {
        std::vector<float> x(n);
        float scale = signal.below(8) == 0 ? 0x1p-120f : (signal.below(8) == 0 ? 1000.0f : 1.0f);
        for (float& v : x)
            v = static_cast<float>(static_cast<std::int32_t>(signal.next() >> 8) - 0x800000) * 0x1p-24f * scale;
        std::vector<float> yf(n), yp(n);
        const float* in[1] = {x.data()};
        float* outPlain[1] = {yp.data()};
        pluginDspProcessPlain(&plain, in, outPlain, n);
        bool inPlace = signal.below(2) == 0;
        if (inPlace) yf = x;
        const float* inFast[1] = {inPlace ? yf.data() : x.data()};
        float* outFast[1] = {yf.data()};
        pluginDspProcess(&fast, inFast, outFast, n);
        for (std::size_t i = 0; i < n; i++)
            ASSERT_EQ(bits(yf[i]), bits(yp[i])) << "sample " << i << " of " << n;
        ASSERT_TRUE(sameBytes(fast, plain)) << "records after a block of " << n;
    }
};

// A percent value: the extremes, a repeat of the last one, or anything.
float randomPercent(Lcg& r, float last) {
    switch (r.below(6)) {
    case 0:
        return 0.0f;
    case 1:
        return 100.0f;
    case 2:
        return last;
    default:
        return static_cast<float>(r.below(10001)) * 0.01f;
    }
}

// Host blocks from the listed sizes and random ones up to 8192, each split
// at a few random offsets where some of the three controls change; now and
// then a reset or a new rate between blocks.
void randomScript(float rate, std::uint32_t seed, int blocks) {
    constexpr std::size_t sizes[] = {0, 1, 2, 3, 7, 31, 32, 33, 64, 511, 4096};
    constexpr float rates[] = {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f};
    Pair pair(rate);
    Lcg r{seed};
    float last[3] = {50.0f, 50.0f, 50.0f};
    for (int b = 0; b < blocks; b++) {
        std::size_t n = r.below(4) == 0 ? r.below(8193) : sizes[r.below(std::size(sizes))];
        std::size_t changes = r.below(4), done = 0;
        for (std::size_t c = 0; c <= changes; c++) {
            std::size_t until = c == changes ? n : done + r.below(static_cast<std::uint32_t>(n - done + 1));
            ASSERT_NO_FATAL_FAILURE(pair.process(until - done));
            done = until;
            for (std::size_t row = 0; row < 3; row++) {
                if (r.below(2)) continue;
                last[row] = randomPercent(r, last[row]);
                pair.set(row, last[row]);
            }
        }
        if (r.below(16) == 0) pair.reset();
        if (r.below(24) == 0) pair.rate(rates[r.below(std::size(rates))]);
    }
}

// Flush-to-zero on or off, and the lane width of the gliding pipeline.
struct PathCase {
    bool flushToZero;
    bool eightLanes;
};

class FlushToZero : public testing::TestWithParam<PathCase> {
  protected:
    fpModeSaved saved{};
#if defined(__x86_64__) || defined(_M_X64)
    bool usedAvx2 = gs_cab_use_avx2();
#endif
    void SetUp() override {
        if (GetParam().flushToZero) saved = fpModeEnterFlushToZero();
#if defined(__x86_64__) || defined(_M_X64)
        if (GetParam().eightLanes && !gs_cpu_has_avx2()) GTEST_SKIP() << "this processor has no AVX2";
        gs_cab_set_avx2(GetParam().eightLanes);
#else
        if (GetParam().eightLanes) GTEST_SKIP() << "eight lanes are an x86-64 path";
#endif
    }
    void TearDown() override {
#if defined(__x86_64__) || defined(_M_X64)
        gs_cab_set_avx2(usedAvx2);
#endif
        if (GetParam().flushToZero) fpModeLeave(saved);
    }
};

std::string pathName(const testing::TestParamInfo<PathCase>& p) {
    return std::string(p.param.flushToZero ? "FtzOn" : "FtzOff") + (p.param.eightLanes ? "Lanes8" : "Lanes4");
}

TEST_P(FlushToZero, RandomAutomationGivesThePlainBitsAtEveryRate) {
    const struct {
        float rate;
        std::uint32_t seed;
    } cases[] = {{22050.0f, 1}, {44100.0f, 2}, {48000.0f, 3}, {96000.0f, 4}, {192000.0f, 5}, {48000.0f, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, seed " << c.seed);
        ASSERT_NO_FATAL_FAILURE(randomScript(c.rate, c.seed + (GetParam().flushToZero ? 100 : 0), 60));
    }
}

// A cutoff glide that snaps k samples after its change; the block that
// takes the snap starts 0 to 3 samples after the change, so that the snap
// falls in each position of a lane group.
TEST_P(FlushToZero, GlideSnappingInsideALaneGroupGivesThePlainBits) {
    for (std::size_t row : {std::size_t{0}, std::size_t{1}}) {
        for (std::size_t lead = 0; lead < 4; lead++) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", block starts " << lead << " after the change");
            Pair pair(48000.0f);
            pair.set(row, 90.0f);
            ASSERT_NO_FATAL_FAILURE(pair.process(lead));
            ASSERT_NO_FATAL_FAILURE(pair.process(3000));
            const gs_svf_coeffs& f =
                row == 0 ? pair.fast.cabCoeffs.highpass_coeffs : pair.fast.cabCoeffs.lowpass_coeffs;
            EXPECT_EQ(f.cutoff_smoothed, f.cutoff) << "the glide has not ended inside the block";
        }
    }
}

// Long settled blocks, then a change, then blocks of every kind again.
TEST_P(FlushToZero, SettledStretchThenAChangeGivesThePlainBits) {
    const struct {
        std::size_t row;
        float percent;
    } changes[] = {{0, 0.0f}, {1, 100.0f}, {2, 100.0f}, {2, 50.0f}, {1, 37.5f}};
    Pair pair(44100.0f);
    for (const auto& c : changes) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " to " << c.percent);
        for (int b = 0; b < 3; b++)
            ASSERT_NO_FATAL_FAILURE(pair.process(4096));
        pair.set(c.row, c.percent);
        for (std::size_t n : {1, 2, 3, 7, 31, 32, 33, 64, 511, 4096})
            ASSERT_NO_FATAL_FAILURE(pair.process(n));
    }
}

// Settled on one pair of cutoffs, then a glide to another, in blocks of
// 4096 until it has ended.  In each of these glides one lane of the
// smoothing stops alone inside a lane group that ran as the bare glide (the
// low filter's prewarp, whose target rounds apart from its cutoff's, or
// the low cutoff): that group must run again with the stopping steps.
// Rare in random glides, so pinned here.
TEST_P(FlushToZero, GlideWithOneLaneStoppingAloneGivesThePlainBits) {
    const struct {
        const char* name;
        float rate, fromLow, fromHigh, toLow, toHigh;
    } cases[] = {
        {"low prewarp stops alone, 192 kHz", 192000.0f, 12.0f, 24.0f, 15.5f, 83.5f},
        {"low prewarp stops alone, 48 kHz", 48000.0f, 3.0f, 4.5f, 20.0f, 43.5f},
        {"low cutoff stops alone, 192 kHz", 192000.0f, 53.5f, 41.0f, 54.5f, 57.5f},
        {"low cutoff stops alone, 48 kHz", 48000.0f, 67.0f, 95.5f, 92.0f, 38.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(c.rate);
        pair.set(0, c.fromLow);
        pair.set(1, c.fromHigh);
        pair.reset();
        pair.set(0, c.toLow);
        pair.set(1, c.toHigh);
        for (int b = 0; b < 6; b++)
            ASSERT_NO_FATAL_FAILURE(pair.process(4096));
        const gs_cab_coeffs& k = pair.fast.cabCoeffs;
        EXPECT_TRUE(k.highpass_coeffs.cutoff_smoothed == k.highpass_coeffs.cutoff &&
                    k.lowpass_coeffs.cutoff_smoothed == k.lowpass_coeffs.cutoff)
            << "the glide has not ended";
    }
}

// The cabinet's records driven past its setters, to every branch of the
// filters' update: a Q glide, a fixed prewarp point, and settings that make
// a pair's records differ (the plain loop then runs).
TEST_P(FlushToZero, FiltersDrivenDirectlyGiveThePlainBits) {
    using Change = void (*)(gs_cab_coeffs*);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"Q of both pairs",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f :
                  {&c->lowpass_coeffs, &c->bump_high_coeffs, &c->highpass_coeffs, &c->bump_low_coeffs})
                 gs_svf_set_q(f, 0.7f);
         }},
        {"Q and cutoff of one pair",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f : {&c->highpass_coeffs, &c->bump_low_coeffs}) {
                 gs_svf_set_q(f, 0.3f);
                 gs_svf_set_cutoff(f, 180.0f);
             }
         }},
        {"fixed prewarp point, cutoff moving",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f : {&c->lowpass_coeffs, &c->bump_high_coeffs}) {
                 gs_svf_set_prewarp_at_cutoff(f, false);
                 gs_svf_set_cutoff(f, 7000.0f);
             }
         }},
        {"prewarp frequency moving alone",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f : {&c->highpass_coeffs, &c->bump_low_coeffs}) {
                 gs_svf_set_prewarp_at_cutoff(f, false);
                 gs_svf_set_prewarp_freq(f, 300.0f);
             }
         }},
        {"one filter of a pair", [](gs_cab_coeffs* c) { gs_svf_set_cutoff(&c->bump_low_coeffs, 150.0f); }},
        // The settled pair keeps the coefficients of the old rate, which a
        // coefficient made again at the new one would not equal.
        {"a new rate without a reset, one pair gliding",
         [](gs_cab_coeffs* c) {
             gs_cab_set_sample_rate(c, 96000.0f);
             gs_cab_set_cutoff_low(c, 0.9f);
         }},
        {"Q of one filter", [](gs_cab_coeffs* c) { gs_svf_set_q(&c->bump_high_coeffs, 0.9f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gs_cab_coeffs fast, plain;
        gs_cab_state fastState, plainState;
        gs_cab_init(&plain);
        gs_cab_set_sample_rate(&plain, 48000.0f);
        gs_cab_reset_coeffs(&plain);
        gs_cab_reset_state(&plain, &plainState);
        c.change(&plain);
        fast = plain;
        fastState = plainState;
        Lcg r{5};
        for (std::size_t n : {1, 7, 64, 100, 513, 2000, 4096}) {
            std::vector<float> x(n), yf(n), yp(n);
            for (float& v : x)
                v = static_cast<float>(static_cast<std::int32_t>(r.next() >> 8) - 0x800000) * 0x1p-24f;
            gs_cab_process(&plain, &plainState, x.data(), yp.data(), n);
            gs_cab_process_fast(&fast, &fastState, x.data(), yf.data(), n);
            for (std::size_t i = 0; i < n; i++)
                ASSERT_EQ(bits(yf[i]), bits(yp[i])) << "sample " << i << " of " << n;
            ASSERT_TRUE(sameBytes(fast, plain) && sameBytes(fastState, plainState)) << "records after " << n;
        }
    }
}

// The packed filter loop takes each pair's previous cutoff from one track:
// a pair whose records agree but whose states' previous cutoffs do not
// (a state written from outside) glides through the per-filter steps.
TEST_P(FlushToZero, PairStatesWithDifferentPreviousCutoffsGiveThePlainBits) {
    const struct {
        const char* name;
        gs_svf_state gs_cab_state::*member;
    } cases[] = {
        {"high bump", &gs_cab_state::bump_high_state},
        {"low bump", &gs_cab_state::bump_low_state},
        {"low-pass", &gs_cab_state::lowpass_state},
        {"high-pass", &gs_cab_state::highpass_state},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gs_cab_coeffs fast, plain;
        gs_cab_state fastState, plainState;
        gs_cab_init(&plain);
        gs_cab_set_sample_rate(&plain, 48000.0f);
        gs_cab_reset_coeffs(&plain);
        gs_cab_reset_state(&plain, &plainState);
        fast = plain;
        fastState = plainState;
        Lcg r{7};
        for (std::size_t n : {64, 1, 100, 513}) {
            if (n == 1) {
                // Filled states by now, so that the previous cutoff counts.
                (plainState.*c.member).cutoff_prev *= 1.25f;
                (fastState.*c.member).cutoff_prev *= 1.25f;
                for (gs_cab_coeffs* k : {&plain, &fast}) {
                    gs_cab_set_cutoff_low(k, 0.0f);
                    gs_cab_set_cutoff_high(k, 1.0f);
                }
            }
            std::vector<float> x(n), yf(n), yp(n);
            for (float& v : x)
                v = static_cast<float>(static_cast<std::int32_t>(r.next() >> 8) - 0x800000) * 0x1p-24f;
            gs_cab_process(&plain, &plainState, x.data(), yp.data(), n);
            gs_cab_process_fast(&fast, &fastState, x.data(), yf.data(), n);
            for (std::size_t i = 0; i < n; i++)
                ASSERT_EQ(bits(yf[i]), bits(yp[i])) << "sample " << i << " of " << n;
            ASSERT_TRUE(sameBytes(fast, plain) && sameBytes(fastState, plainState)) << "records after " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fast, FlushToZero,
                         testing::Values(PathCase{false, false}, PathCase{true, false}, PathCase{false, true},
                                         PathCase{true, true}),
                         pathName);

} // namespace
