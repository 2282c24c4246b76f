// Test signals and their comparison, for the tests that render through more
// than one host: a deterministic noise, and where two renders part.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

// A deterministic noise signal in -0.5..0.5.
inline std::vector<float> noise(std::size_t n, unsigned seed) {
    std::vector<float> out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

// Index of the first sample whose bits differ (0 if the lengths differ), or -1.
inline long firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}
