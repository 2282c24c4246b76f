// What the stereo plug-ins' tests feed their two channels, in every format:
// blocks of odd sizes (and none) over two different signals, silence on one
// side while the other sounds, and samples no filter can take on one side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

struct StereoLcg {
    std::uint32_t state;
    std::uint32_t next() { return state = state * 1664525u + 1013904223u; }
    std::uint32_t below(std::uint32_t n) { return (next() >> 8) % n; }
};

inline constexpr std::uint32_t stereoOddSizes[] = {1, 17, 513, 0, 3, 255, 1000, 64, 7, 4095};

// `count` steps of odd sizes on `script` (a format's script: steps with a
// `frames` field, and the inputs `left` and `right`), whose two inputs are
// `signal`'s for two seeds, as long as the steps together.
template <typename Script, typename Signal>
void stereoBlocksOf(Script* script, std::size_t count, std::uint32_t seed, Signal signal) {
    std::size_t n = 0;
    for (std::size_t b = 0; b < count; ++b) {
        script->steps.emplace_back();
        script->steps.back().frames = stereoOddSizes[(b + seed) % std::size(stereoOddSizes)];
        n += script->steps.back().frames;
    }
    script->left = signal(n, seed);
    script->right = signal(n, seed + 100);
}

// The left side silent for the first half, long enough for its filters to
// ring out, while the right one sounds; then the other way round.
inline void silenceOnEachSideInTurn(std::vector<float>* left, std::vector<float>* right) {
    std::size_t half = left->size() / 2;
    std::fill(left->begin(), left->begin() + static_cast<std::ptrdiff_t>(half), 0.0f);
    std::fill(right->begin() + static_cast<std::ptrdiff_t>(half), right->end(), 0.0f);
}

// NaN, infinities, values that overflow the filters' memory and a
// subnormal, every 997 samples of one side.
inline void troubleOnOneSide(std::vector<float>* side) {
    float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, 1e-40f};
    for (std::size_t i = 0; i < side->size(); i += 997)
        (*side)[i] = bad[(i / 997) % std::size(bad)];
}
