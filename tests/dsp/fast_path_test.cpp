// The fast schedule against the plain per-sample operations, sample for
// sample and record for record, as bit patterns: random automation scripts
// at every rate and many block sizes, glides that snap inside a lane group,
// long settled stretches, resets and rate changes, silence (a cleared or a
// frozen filter memory, zeros of both signs in it and in the input),
// flush-to-zero on and off, and on x86-64 the gliding pipeline on four
// lanes and on eight (the latter where the processor has AVX2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dsp/bits.h"
#include "dsp/fp_mode.h"
#include "dsp/ftz_param.h"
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
        ASSERT_NO_FATAL_FAILURE(run(x));
    }
    // One block of the given samples; `flags`, where given, gets what the
    // fast path said of it (its outputs constant: then they must be), and
    // `output` the block's output.
    void run(const std::vector<float>& x, unsigned* flags = nullptr, std::vector<float>* output = nullptr) {
        std::size_t n = x.size();
        std::vector<float> yf(n), yp(n);
        const float* in[1] = {x.data()};
        float* outPlain[1] = {yp.data()};
        pluginDspProcessPlain(&plain, in, outPlain, n);
        bool inPlace = signal.below(2) == 0;
        if (inPlace) yf = x;
        const float* inFast[1] = {inPlace ? yf.data() : x.data()};
        float* outFast[1] = {yf.data()};
        unsigned said = pluginDspProcess(&fast, inFast, outFast, n);
        bool same = said & gs_cab_out_constant;
        for (std::size_t i = 0; i < n; i++)
            ASSERT_EQ(bits(yf[i]), bits(yp[i])) << "sample " << i << " of " << n;
        // The rest the fast path keeps is its own.
        ASSERT_TRUE(sameBytes(fast.cabCoeffs, plain.cabCoeffs) && sameBytes(fast.cabState, plain.cabState))
            << "records after a block of " << n;
        for (std::size_t i = 0; same && i < n; i++)
            ASSERT_EQ(bits(yf[i]), bits(yf[0])) << "a constant block's sample " << i;
        if (flags) *flags = said;
        if (output) *output = yp;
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

class FlushToZero : public FlushToZeroAndLanes {};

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

// A script of silence and sound: stretches of samples, and settings that
// change between two of them.
enum class Kind { noise, zero, negativeZero, mixedZeros, one, tiny, tinyMixed, nan, setting };

struct Step {
    Kind kind;
    std::size_t count = 0; // samples; for a setting, its row
    float percent = 0.0f;
};

// The script in host blocks of `block` samples, cut where a setting
// changes; how many blocks the fast path called constant.
void silenceScript(float rate, const std::vector<Step>& steps, std::size_t block, int* constantBlocks) {
    Pair pair(rate);
    Lcg r{31};
    std::vector<float> x;
    auto flush = [&]() {
        for (std::size_t done = 0; done < x.size();) {
            std::size_t n = std::min(block, x.size() - done);
            unsigned flags = 0;
            ASSERT_NO_FATAL_FAILURE(pair.run(std::vector<float>(x.begin() + done, x.begin() + done + n), &flags));
            *constantBlocks += (flags & gs_cab_out_constant) != 0;
            done += n;
        }
        x.clear();
    };
    for (const Step& st : steps) {
        if (st.kind == Kind::setting) {
            ASSERT_NO_FATAL_FAILURE(flush());
            pair.set(st.count, st.percent);
            continue;
        }
        for (std::size_t i = 0; i < st.count; i++) {
            float noise = static_cast<float>(static_cast<std::int32_t>(r.next() >> 8) - 0x800000) * 0x1p-24f;
            switch (st.kind) {
            case Kind::noise:
                x.push_back(noise);
                break;
            case Kind::zero:
                x.push_back(0.0f);
                break;
            case Kind::negativeZero:
                x.push_back(-0.0f);
                break;
            case Kind::mixedZeros:
                x.push_back(r.below(2) ? -0.0f : 0.0f);
                break;
            case Kind::one:
                x.push_back(1.0f);
                break;
            case Kind::tiny:
                x.push_back(1e-40f);
                break;
            case Kind::tinyMixed:
                x.push_back(r.below(2) ? -0x1p-140f : 0x1p-127f);
                break;
            case Kind::nan:
                x.push_back(NAN);
                break;
            case Kind::setting:
                break;
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(flush());
}

// Silence long enough for the filters to ring out (with flush-to-zero),
// in host blocks of many sizes: silence that starts and ends inside a
// block, single samples and subnormal input inside it, zeros of both
// signs, non-finite samples, and glides of each control that run through
// it and past its end.
TEST_P(FlushToZero, SilencePatternsGiveThePlainBits) {
    constexpr std::size_t ringOut = 40000;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"rings out, then sound again",
         {{Kind::noise, 3000}, {Kind::zero, ringOut}, {Kind::noise, 3000}, {Kind::zero, 64}}},
        {"silence starting and ending inside blocks",
         {{Kind::noise, 1001},
          {Kind::zero, ringOut + 3},
          {Kind::noise, 777},
          {Kind::zero, ringOut + 1},
          {Kind::noise, 5}}},
        {"a single sample inside the silence",
         {{Kind::noise, 2000}, {Kind::zero, ringOut}, {Kind::one, 1}, {Kind::zero, ringOut}, {Kind::one, 1}}},
        {"zeros of both signs",
         {{Kind::noise, 2000},
          {Kind::negativeZero, ringOut},
          {Kind::mixedZeros, ringOut},
          {Kind::zero, 100},
          {Kind::negativeZero, 1},
          {Kind::zero, 100},
          {Kind::noise, 100}}},
        {"subnormal input inside the silence",
         {{Kind::noise, 2000},
          {Kind::zero, ringOut},
          {Kind::tiny, 1},
          {Kind::zero, 1000},
          {Kind::tinyMixed, 300},
          {Kind::zero, ringOut},
          {Kind::tiny, 5000},
          {Kind::noise, 10}}},
        {"not-a-number inside the silence",
         {{Kind::noise, 2000}, {Kind::zero, ringOut}, {Kind::nan, 1}, {Kind::zero, ringOut}, {Kind::noise, 10}}},
        {"a low cutoff glide across the silence",
         {{Kind::noise, 2000},
          {Kind::zero, ringOut},
          {Kind::setting, 0, 90.0f},
          {Kind::zero, 700},
          {Kind::noise, 2000},
          {Kind::zero, ringOut},
          {Kind::setting, 0, 10.0f},
          {Kind::zero, 3000},
          {Kind::noise, 100}}},
        {"both cutoffs and the tone gliding, the sound back mid-glide",
         {{Kind::noise, 500},
          {Kind::zero, ringOut},
          {Kind::setting, 1, 0.0f},
          {Kind::setting, 0, 100.0f},
          {Kind::setting, 2, 0.0f},
          {Kind::zero, 300},
          {Kind::noise, 3000},
          {Kind::zero, ringOut},
          {Kind::setting, 2, 100.0f},
          {Kind::zero, ringOut},
          {Kind::noise, 100}}},
        {"a glide that starts as the sound stops",
         {{Kind::noise, 4096}, {Kind::setting, 1, 77.0f}, {Kind::zero, ringOut}, {Kind::noise, 100}}},
        // From a cleared memory: the glides below run over silence without
        // the filters' steps.
        {"cleared: both cutoffs and the tone gliding, ending inside the silence",
         {{Kind::zero, 100},
          {Kind::setting, 0, 100.0f},
          {Kind::setting, 1, 0.0f},
          {Kind::setting, 2, 90.0f},
          {Kind::zero, 9000},
          {Kind::setting, 0, 0.0f},
          {Kind::zero, 1001},
          {Kind::setting, 1, 100.0f},
          {Kind::zero, 5000}}},
        {"cleared: a glide over negative and mixed zeros",
         {{Kind::negativeZero, 50},
          {Kind::setting, 1, 100.0f},
          {Kind::negativeZero, 3000},
          {Kind::setting, 0, 30.0f},
          {Kind::setting, 2, 0.0f},
          {Kind::mixedZeros, 3000},
          {Kind::setting, 1, 5.0f},
          {Kind::zero, 7},
          {Kind::negativeZero, 1}}},
        {"cleared: sound starting inside a block mid-glide",
         {{Kind::zero, 64},
          {Kind::setting, 0, 85.0f},
          {Kind::setting, 2, 20.0f},
          {Kind::zero, 517},
          {Kind::one, 1},
          {Kind::noise, 300},
          {Kind::zero, 100}}},
        {"cleared: extreme settings beyond the controls' range",
         {{Kind::zero, 64},
          {Kind::setting, 1, -60.0f},
          {Kind::setting, 0, 1e6f},
          {Kind::zero, 3000},
          {Kind::setting, 2, -1e30f},
          {Kind::zero, 3000}}},
        {"cleared: an infinite cutoff",
         {{Kind::zero, 64}, {Kind::setting, 1, INFINITY}, {Kind::zero, 2000}, {Kind::noise, 50}}},
        {"cleared: a cutoff that is not a number",
         {{Kind::zero, 64}, {Kind::setting, 0, NAN}, {Kind::zero, 2000}, {Kind::noise, 50}, {Kind::zero, 300}}},
        {"cleared: a tone that is not a number",
         {{Kind::zero, 64}, {Kind::setting, 2, NAN}, {Kind::setting, 0, 10.0f}, {Kind::zero, 2000}}},
    };
    for (std::size_t block : {1, 3, 32, 64, 257, 4096}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << block);
            int constantBlocks = 0;
            ASSERT_NO_FATAL_FAILURE(silenceScript(48000.0f, c.steps, block, &constantBlocks));
            // With flush-to-zero the filters ring out to zeros, and then
            // silent blocks take the silent path.
            if (GetParam().flushToZero) {
                EXPECT_GT(constantBlocks, 0) << "no block took the silent path";
            }
        }
    }
}

// A silent block at rest keeps what it proved, and the next silent block
// repeats it only on the very records it was kept for: each change here,
// between two silent blocks at rest, makes the next block differ from what
// the kept rest says (its output or the records it leaves), so that a kept
// rest used after it would give other bits than the plain loop.  From a
// cleared memory and (with flush-to-zero) from one that has rung out.
TEST_P(FlushToZero, AKeptRestIsRepeatedOnlyOnTheRecordsItWasKeptFor) {
    using Change = void (*)(pluginDsp*);
    const struct {
        const char* name;
        Change change;
        bool cleared, rungOut;
        bool negativeZeros = false;
    } cases[] = {
        {"a cutoff", [](pluginDsp* d) { pluginDspSetParameter(d, 0, 80.0f); }, true, true},
        {"the tone", [](pluginDsp* d) { pluginDspSetParameter(d, 2, 10.0f); }, true, true},
        {"gains at rest on negative values",
         [](pluginDsp* d) {
             d->cabCoeffs.gain_low.prev_out = d->cabCoeffs.gain_low_target = -2.0f;
             d->cabCoeffs.gain_high.prev_out = d->cabCoeffs.gain_high_target = -1.0f;
         },
         false, true},
        {"a gain that is not a number",
         [](pluginDsp* d) { d->cabCoeffs.gain_high.prev_out = d->cabCoeffs.gain_high_target = NAN; }, true, true},
        {"the high-pass norm's sign",
         [](pluginDsp* d) {
             for (gs_svf_coeffs* f : {&d->cabCoeffs.highpass_coeffs, &d->cabCoeffs.bump_low_coeffs})
                 f->hp_norm = -f->hp_norm;
         },
         true, true},
        {"a memory word",
         [](pluginDsp* d) {
             float& v = d->cabState.lowpass_state.bp_prev;
             v = v == 0.0f ? 0x1p-100f : v * 4.0f;
         },
         true, true},
        {"a reset", [](pluginDsp* d) { pluginDspReset(d); }, false, true},
        {"a new rate and a reset",
         [](pluginDsp* d) {
             pluginDspSetSampleRate(d, 96000.0f);
             pluginDspReset(d);
         },
         false, true},
        {"zeros of the other sign", nullptr, true, false, true},
    };
    for (bool rungOut : {false, true}) {
        if (rungOut && !GetParam().flushToZero) continue; // without it the memory need not come to rest
        for (const auto& c : cases) {
            if (!(rungOut ? c.rungOut : c.cleared)) continue;
            SCOPED_TRACE(testing::Message() << (rungOut ? "rung out: " : "cleared: ") << c.name);
            Pair pair(48000.0f);
            std::vector<float> zeros(64), out;
            unsigned flags = 0;
            if (rungOut) {
                std::vector<float> loud(4096);
                Lcg r{17};
                for (float& v : loud)
                    v = static_cast<float>(static_cast<std::int32_t>(r.next() >> 8) - 0x800000) * 0x1p-23f;
                ASSERT_NO_FATAL_FAILURE(pair.run(loud));
                for (int b = 0; b < 1000 && flags != (gs_cab_out_constant | gs_cab_out_at_rest); b++)
                    ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
                ASSERT_TRUE(!gs_cab_fast_detail::state_quiet(&pair.fast.cabState)) << "the memory is not frozen";
            }
            // Twice: the second block repeats the first's rest.
            for (int b = 0; b < 2; b++) {
                ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags, &out));
                ASSERT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest);
            }
            gs_cab_rest kept = pair.fast.cabRest;
            ASSERT_NE(kept.kinds, 0u) << "no rest kept";
            if (c.change) {
                c.change(&pair.fast);
                c.change(&pair.plain);
            }
            pluginDsp before = pair.plain;
            std::vector<float> x(64, c.negativeZeros ? -0.0f : 0.0f);
            ASSERT_NO_FATAL_FAILURE(pair.run(x, &flags, &out));
            bool differs =
                !sameBytes(before.cabCoeffs, pair.plain.cabCoeffs) || !sameBytes(before.cabState, pair.plain.cabState);
            for (float v : out)
                differs = differs || bits(v) != kept.out;
            EXPECT_TRUE(differs) << "the kept rest would give this block's bits: the case tells nothing";
        }
    }
}

// Every filter memory made of zeros of both signs (quiet or not), every
// sign of the input's zeros, and coefficients whose signs or values steer
// the zeros' signs (negative gains, a negative high-pass norm or feedback
// sum) or are not finite: the cabinet's records driven directly, settled
// and gliding, against the plain loop.
TEST_P(FlushToZero, ZerosOfEverySignInTheMemoryGiveThePlainBits) {
    using Change = void (*)(gs_cab_coeffs*);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"as set", [](gs_cab_coeffs*) {}},
        {"negative gains",
         [](gs_cab_coeffs* c) {
             c->gain_low.prev_out = c->gain_low_target = -2.0f;
             c->gain_high.prev_out = c->gain_high_target = -3.0f;
         }},
        {"negative gains still gliding",
         [](gs_cab_coeffs* c) {
             c->gain_low.prev_out = -2.0f;
             c->gain_high.prev_out = -3.0f;
         }},
        {"negative high-pass norms",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f :
                  {&c->highpass_coeffs, &c->bump_low_coeffs, &c->lowpass_coeffs, &c->bump_high_coeffs})
                 f->hp_norm = -f->hp_norm;
             c->gain_low.prev_out = c->gain_low_target = -2.0f;
             c->gain_high.prev_out = c->gain_high_target = -3.0f;
         }},
        {"negative feedback sums",
         [](gs_cab_coeffs* c) {
             for (gs_svf_coeffs* f :
                  {&c->highpass_coeffs, &c->bump_low_coeffs, &c->lowpass_coeffs, &c->bump_high_coeffs})
                 f->feedback_sum = -f->feedback_sum;
         }},
        {"an infinite gain per hertz",
         [](gs_cab_coeffs* c) { c->lowpass_coeffs.gain_per_hz = c->bump_high_coeffs.gain_per_hz = INFINITY; }},
        {"a gain that is not a number", [](gs_cab_coeffs* c) { c->gain_high.prev_out = c->gain_high_target = NAN; }},
        {"the low cutoff gliding", [](gs_cab_coeffs* c) { gs_cab_set_cutoff_low(c, 0.9f); }},
        {"the high cutoff gliding to an infinite gain",
         [](gs_cab_coeffs* c) {
             gs_cab_set_cutoff_high(c, 1.0f);
             c->lowpass_coeffs.pi_over_rate = c->bump_high_coeffs.pi_over_rate = 1e30f;
         }},
    };
    const struct {
        const char* name;
        float x[5];
    } inputs[] = {{"+0", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                  {"-0", {-0.0f, -0.0f, -0.0f, -0.0f, -0.0f}},
                  {"+0 then -0", {0.0f, -0.0f, 0.0f, 0.0f, -0.0f}},
                  {"-0 then +0", {-0.0f, 0.0f, -0.0f, -0.0f, 0.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gs_cab_coeffs base;
        gs_cab_state baseState;
        gs_cab_init(&base);
        gs_cab_set_sample_rate(&base, 48000.0f);
        gs_cab_reset_coeffs(&base);
        gs_cab_reset_state(&base, &baseState);
        c.change(&base);
        for (std::uint32_t signs = 0; signs < 4096; signs++) {
            gs_svf_state* filters[] = {&baseState.lowpass_state, &baseState.highpass_state, &baseState.bump_low_state,
                                       &baseState.bump_high_state};
            for (int f = 0; f < 4; f++) {
                filters[f]->hp_prev = signs >> (3 * f) & 1 ? -0.0f : 0.0f;
                filters[f]->lp_prev = signs >> (3 * f + 1) & 1 ? -0.0f : 0.0f;
                filters[f]->bp_prev = signs >> (3 * f + 2) & 1 ? -0.0f : 0.0f;
            }
            for (const auto& in : inputs) {
                for (std::size_t n : {1, 2, 5}) {
                    gs_cab_coeffs fast = base, plain = base;
                    gs_cab_state fastState = baseState, plainState = baseState;
                    float yf[5], yp[5];
                    // Twice: the second block starts from what the first left.
                    for (int b = 0; b < 2; b++) {
                        gs_cab_process(&plain, &plainState, in.x, yp, n);
                        gs_cab_process_fast(&fast, &fastState, in.x, yf, n);
                        for (std::size_t i = 0; i < n; i++)
                            ASSERT_EQ(bits(yf[i]), bits(yp[i])) << "memory signs " << signs << ", input " << in.name
                                                                << ", sample " << i << " of " << n << ", block " << b;
                        ASSERT_TRUE(sameBytes(fast, plain) && sameBytes(fastState, plainState))
                            << "memory signs " << signs << ", input " << in.name << ", " << n << " samples, block "
                            << b;
                    }
                }
            }
        }
    }
}

// At 44.1, 48 and 96 kHz and at the extreme settings, with flush-to-zero:
// after loud noise the memory comes to rest within a second of silence;
// from then on a silent block is constant and at rest, and stays so; a
// setting's change ends the rest (the filters run on the frozen memory)
// until the memory is frozen again.  A cleared memory is at rest at once,
// and again once a glide on silence is over.
TEST_P(FlushToZero, SilenceComesToRestWithinASecond) {
    if (!GetParam().flushToZero) GTEST_SKIP() << "without flush-to-zero the memory need not come to rest";
    const float settings[][3] = {{0, 0, 0}, {100, 100, 100}, {50, 50, 50}, {0, 100, 100}, {100, 0, 0}};
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        for (const auto& set : settings) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << set[0] << " " << set[1] << " " << set[2]);
            Pair pair(rate);
            for (std::size_t row = 0; row < 3; row++)
                pair.set(row, set[row]);
            pair.reset();
            std::vector<float> zeros(64);
            unsigned flags = 0;
            ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
            EXPECT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest) << "a cleared memory";
            pair.set(1, set[1] == 0 ? 100.0f : 0.0f);
            pair.set(2, set[2] == 0 ? 100.0f : 0.0f);
            int glideBlocks = 0;
            do {
                ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
            } while (++glideBlocks < 4000 && flags != (gs_cab_out_constant | gs_cab_out_at_rest));
            EXPECT_GT(glideBlocks, 1) << "no glide";
            EXPECT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest) << "the glide has not ended";
            std::vector<float> loud(4096);
            Lcg r{3};
            for (float& v : loud)
                v = static_cast<float>(static_cast<std::int32_t>(r.next() >> 8) - 0x800000) * 0x1p-23f;
            ASSERT_NO_FATAL_FAILURE(pair.run(loud, &flags));
            EXPECT_EQ(flags, 0u);
            std::size_t silent = 0;
            while (flags != (gs_cab_out_constant | gs_cab_out_at_rest) && silent < static_cast<std::size_t>(rate)) {
                ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
                silent += zeros.size();
            }
            ASSERT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest) << "not at rest after a second of silence";
            for (int b = 0; b < 3; b++) {
                ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
                EXPECT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest);
            }
            pair.set(0, set[0] == 0 ? 100.0f : 0.0f);
            ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
            EXPECT_EQ(flags & gs_cab_out_at_rest, 0u) << "at rest with a glide to run";
            for (int b = 0; b < 4000 && flags != (gs_cab_out_constant | gs_cab_out_at_rest); b++)
                ASSERT_NO_FATAL_FAILURE(pair.run(zeros, &flags));
            EXPECT_EQ(flags, gs_cab_out_constant | gs_cab_out_at_rest) << "not at rest again after the glide";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fast, FlushToZero,
                         testing::Values(PathCase{false, false}, PathCase{true, false}, PathCase{false, true},
                                         PathCase{true, true}),
                         pathName);

} // namespace
