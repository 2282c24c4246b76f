// What every benchmark case shares: the rate, the input noise and the
// per-sample counter the ratio table reads.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr float benchRate = 48000.0f;

// Uniform noise in [-0.5, 0.5) from an integer generator.
inline std::vector<float> benchNoise(std::size_t n, std::uint32_t seed = 12345) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
    }
    return x;
}

inline void reportSamples(benchmark::State& state, std::size_t n) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["samples"] = static_cast<double>(n);
}
