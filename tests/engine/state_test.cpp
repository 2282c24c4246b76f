// The state's 12 bytes, the same in every format: three little-endian
// binary32 values in row order, and a NaN refused wherever it stands.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "engine/state.h"

namespace {

// 50.0f is 0x42480000, so its group ends in 0x48, 0x42; -0.0f is the sign bit alone, and 1.0e-45f
// rounds to the smallest denormal, whose image is 1. Swapped bytes, a lost sign or a flushed
// denormal would each show here.
TEST(StateCodec, WritesLittleEndianImagesInRowOrder) {
    const float values[parameterCount] = {50.0f, -0.0f, 1.0e-45f};
    uint8 bytes[stateSize] = {};
    stateEncode(values, bytes);
    const uint8 want[stateSize] = {0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00};
    for (int i = 0; i < stateSize; ++i)
        EXPECT_EQ(bytes[i], want[i]) << i;
}

TEST(StateCodec, DecodesEveryNumberBackToItsBits) {
    const float cases[] = {0.0f,
                           -0.0f,
                           50.0f,
                           100.0f,
                           -5.0f,
                           1.0e-45f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float v : cases) {
        // The negated copy sends both signs through in one pass: v = 0.0f puts -0.0f in the third
        // place.
        const float values[parameterCount] = {v, 50.0f, -v};
        uint8 bytes[stateSize];
        stateEncode(values, bytes);
        float back[parameterCount];
        ASSERT_TRUE(stateDecode(bytes, back)) << v;
        // Bits are compared because 0.0f == -0.0f holds and would hide a lost sign.
        for (std::size_t i = 0; i < parameterCount; ++i)
            EXPECT_EQ(std::bit_cast<uint32>(back[i]), std::bit_cast<uint32>(values[i])) << v;
    }
}

TEST(StateCodec, RefusesANotANumberInAnyPlace) {
    // An exponent of all ones with a non-zero fraction is a NaN: quiet with either sign,
    // signalling with just the lowest bit set, then all bits set.
    for (uint32 nan : {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0xFFFFFFFFu}) {
        for (std::size_t at = 0; at < parameterCount; ++at) {
            // The other two places keep ordinary numbers, so a refusal can come only from the one
            // overwritten.
            float values[parameterCount] = {20.0f, 80.0f, 70.0f};
            values[at] = std::bit_cast<float>(nan);
            uint8 bytes[stateSize];
            stateEncode(values, bytes);
            float back[parameterCount];
            EXPECT_FALSE(stateDecode(bytes, back)) << std::hex << nan << " at " << at;
        }
    }
}

} // namespace
