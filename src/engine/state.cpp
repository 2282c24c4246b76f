/*
 * Shifts each float's bit pattern to and from bytes, lowest byte first, with row i at byte 4 * i;
 * 50.0f (0x42480000) is stored as 00 00 48 42.
 */
#include "engine/state.h"

#include <bit>
#include <cmath>

void stateStoreFloat(uint8* at, float value) {
    uint32 bits = std::bit_cast<uint32>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8>(bits >> (8 * i));
}

float stateLoadFloat(const uint8* at) {
    uint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32>(at[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}

void stateEncode(const float values[parameterCount], uint8* bytes) {
    for (std::size_t i = 0; i < parameterCount; ++i)
        stateStoreFloat(bytes + 4 * i, values[i]);
}

bool stateDecode(const uint8* bytes, float values[parameterCount]) {
    bool numbers = true;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        values[i] = stateLoadFloat(bytes + 4 * i);
        // Infinities pass here; exchangeLoadDecoded clamps them to the row's range through
        // parameterAdjust.
        if (std::isnan(values[i])) numbers = false;
    }
    return numbers;
}
