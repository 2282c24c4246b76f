// Bit patterns of floats, for expected values that are fixed bit for bit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }
inline float fromBits(std::uint32_t b) { return std::bit_cast<float>(b); }

// Whole-record comparison, for "this call wrote nothing".
template <typename Record> bool sameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}
