// The stereo DSP against two mono plain references: each channel's output,
// memory and the settings record, bit for bit, with both channels' filters
// side by side (on four lanes and, where the processor has AVX2, on eight),
// for random automation and blocks, inputs of every kind on each channel
// (sound, zeros of both signs, an impulse, subnormal and non-finite
// samples), in place, and an output that is the other channel's input.
#include <gtest/gtest.h>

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
    float noise() { return static_cast<float>(static_cast<std::int32_t>(next() >> 8) - 0x800000) * 0x1p-24f; }
};

enum class Buffers { apart, inPlace, rightReadsLeftOutput };

struct Stereo {
    pluginDsp left, right, plainLeft, plainRight;

    explicit Stereo(float rate) {
        for (pluginDsp* d : {&left, &plainLeft}) {
            pluginDspInit(d);
            pluginDspSetSampleRate(d, rate);
            pluginDspReset(d);
        }
        right = left;
        plainRight = plainLeft;
    }
    void set(std::size_t row, float percent) {
        pluginDspSetParameter(&left, row, percent);
        pluginDspSetParameter(&plainLeft, row, percent);
    }
    void reset() {
        for (pluginDsp* d : {&left, &plainLeft})
            pluginDspReset(d);
        right = left;
        plainRight = plainLeft;
    }
    // One block: the references each on their own copy of the input, the
    // right one on the left one's settings.
    void run(const std::vector<float>& x0, const std::vector<float>& x1, Buffers buffers) {
        std::size_t n = x0.size();
        std::vector<float> p0(n), p1(n);
        plainRight.cabCoeffs = plainLeft.cabCoeffs;
        const float* pin0[1] = {x0.data()};
        const float* pin1[1] = {x1.data()};
        float* pout0[1] = {p0.data()};
        float* pout1[1] = {p1.data()};
        pluginDspProcessPlain(&plainLeft, pin0, pout0, n);
        pluginDspProcessPlain(&plainRight, pin1, pout1, n);

        std::vector<float> a = x0, b = x1, y0(n), y1(n);
        const float* inputs[2] = {x0.data(), x1.data()};
        float* outputs[2] = {y0.data(), y1.data()};
        if (buffers == Buffers::inPlace) {
            inputs[0] = outputs[0] = a.data();
            inputs[1] = outputs[1] = b.data();
        } else if (buffers == Buffers::rightReadsLeftOutput) {
            inputs[1] = outputs[0] = b.data();
        }
        unsigned said[2];
        pluginDspProcessPair(&left, &right, inputs, outputs, n, said);
        for (std::size_t i = 0; i < n; i++) {
            ASSERT_EQ(bits(outputs[0][i]), bits(p0[i])) << "left sample " << i << " of " << n;
            ASSERT_EQ(bits(outputs[1][i]), bits(p1[i])) << "right sample " << i << " of " << n;
        }
        ASSERT_TRUE(sameBytes(left.cabCoeffs, plainLeft.cabCoeffs) && sameBytes(left.cabState, plainLeft.cabState))
            << "left records after a block of " << n;
        ASSERT_TRUE(sameBytes(right.cabState, plainRight.cabState)) << "right memory after a block of " << n;
    }
};

// A block for one channel: noise, zeros (of one sign or both), an impulse
// in silence, a loud or a subnormal stretch, or noise with a NaN and an
// infinity in it.
std::vector<float> channelBlock(Lcg& r, std::size_t n) {
    std::vector<float> x(n);
    switch (r.below(8)) {
    case 0:
        break;
    case 1:
        for (float& v : x)
            v = r.below(2) ? -0.0f : 0.0f;
        break;
    case 2:
        if (n) x[r.below(static_cast<std::uint32_t>(n))] = 0.5f;
        break;
    case 3:
        for (float& v : x)
            v = r.noise() * 0x1p-120f;
        break;
    case 4:
        for (float& v : x)
            v = r.noise();
        if (n) x[r.below(static_cast<std::uint32_t>(n))] = std::bit_cast<float>(0x7FC00000u);
        if (n) x[r.below(static_cast<std::uint32_t>(n))] = -std::bit_cast<float>(0x7F800000u);
        break;
    case 5:
        for (float& v : x)
            v = r.noise() * 1000.0f;
        break;
    default:
        for (float& v : x)
            v = r.noise();
    }
    return x;
}

class StereoDsp : public FlushToZeroAndLanes {};

TEST_P(StereoDsp, RandomAutomationAndInputsGiveEachChannelsPlainBits) {
    constexpr std::size_t sizes[] = {0, 1, 2, 3, 7, 8, 9, 31, 32, 33, 64, 511, 4096};
    constexpr Buffers buffers[] = {Buffers::apart, Buffers::inPlace, Buffers::rightReadsLeftOutput};
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        Stereo s(rate);
        Lcg r{static_cast<std::uint32_t>(rate) + (GetParam().flushToZero ? 1u : 0u)};
        for (int b = 0; b < 80; b++) {
            std::size_t n = r.below(4) == 0 ? r.below(5000) : sizes[r.below(std::size(sizes))];
            std::vector<float> x0 = channelBlock(r, n), x1 = r.below(4) == 0 ? x0 : channelBlock(r, n);
            ASSERT_NO_FATAL_FAILURE(s.run(x0, x1, buffers[r.below(std::size(buffers))])) << "block " << b;
            for (std::size_t row = 0; row < 3; row++)
                if (r.below(3) == 0) s.set(row, r.below(3) == 0 ? 100.0f * r.below(2) : r.below(10001) * 0.01f);
            if (r.below(20) == 0) s.reset();
        }
    }
}

// Long settled and gliding stretches, in blocks of each size, ending on a
// glide that stops inside a lane group and on long silence on one side.
TEST_P(StereoDsp, GlidesAndSettledStretchesGiveEachChannelsPlainBits) {
    Stereo s(48000.0f);
    Lcg r{3};
    for (std::size_t n : {4096, 1, 2, 3, 5, 8, 13, 64, 100, 513, 4096}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << n);
        s.set(0, n & 1 ? 0.0f : 100.0f);
        s.set(1, n & 2 ? 0.0f : 100.0f);
        s.set(2, static_cast<float>(n % 101));
        for (std::size_t done = 0; done < 12000; done += n ? n : 1) {
            std::vector<float> x0(n), x1(n);
            for (std::size_t i = 0; i < n; i++) {
                x0[i] = r.noise();
                x1[i] = done > 6000 ? 0.0f : r.noise();
            }
            ASSERT_NO_FATAL_FAILURE(s.run(x0, x1, Buffers::apart));
        }
    }
}

// The two memories' previous cutoffs apart (a right channel that did not
// advance while the left one glided): each channel still gets its own
// plain bits.
TEST_P(StereoDsp, ChannelsWhosePreviousCutoffsDifferGiveEachChannelsPlainBits) {
    Stereo s(48000.0f);
    Lcg r{11};
    std::vector<float> x0(64), x1(64);
    for (std::size_t i = 0; i < 64; i++) {
        x0[i] = r.noise();
        x1[i] = r.noise();
    }
    ASSERT_NO_FATAL_FAILURE(s.run(x0, x1, Buffers::apart));
    s.set(1, 0.0f);
    ASSERT_NO_FATAL_FAILURE(s.run(x0, x1, Buffers::apart));
    s.right.cabState.lowpass_state.cutoff_prev *= 1.5f;
    s.plainRight.cabState.lowpass_state.cutoff_prev *= 1.5f;
    for (std::size_t n : {64, 7, 512, 4096})
        ASSERT_NO_FATAL_FAILURE(s.run(std::vector<float>(n, 0.25f), std::vector<float>(n, -0.125f), Buffers::apart));
}

INSTANTIATE_TEST_SUITE_P(Pair, StereoDsp,
                         testing::Values(PathCase{true, false}, PathCase{true, true}, PathCase{false, false},
                                         PathCase{false, true}),
                         pathName);

} // namespace
