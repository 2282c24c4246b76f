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

// What a case's timed blocks take in: sound, or zeros after the filters
// have rung out (a second of silence after sound, before the timing), or
// zeros from a cleared memory (nothing has sounded since activation).
enum class BenchInput { sound, rungOut, cleared };

// The samples of silence before the timing of a rungOut case: the filters
// are at rest well within a second.
inline constexpr std::size_t benchRingOut = 48000;

// A case timed per call, not per sample: the ratio table reads this counter.
inline void reportCalls(benchmark::State& state) { state.counters["calls"] = 1.0; }

inline void reportSamples(benchmark::State& state, std::size_t n) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
    state.counters["samples"] = static_cast<double>(n);
}
