/*
 * Loads a host stream whole into one heap block, and turns single floats into four bytes and back
 * by shifting their bit pattern.
 */
#include "state.h"

#include <bit>
#include <cstdlib>

int32 stateRead(IBStream* stream, uint8** data, int64* length) {
    *data = nullptr;
    // The end position gives the length, so reading starts from 0 wherever the stream stood on
    // entry.
    if (stream->lpVtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return -1;
    if (stream->lpVtbl->tell(stream, length) != kResultOk) return -1;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return -1;
    if (*length <= 0) return 0;

    auto* buffer = static_cast<uint8*>(std::malloc(static_cast<std::size_t>(*length)));
    if (!buffer) return -1;

    // One read moves at most the largest count an int32 can hold.
    int64 p = 0;
    while (p < *length) {
        int64 left = *length - p;
        int32 chunk = left < 0x7FFFFFFF ? static_cast<int32>(left) : 0x7FFFFFFF;
        int32 count = 0;
        stream->lpVtbl->read(stream, buffer + p, chunk, &count);
        // Success is judged by the count alone; a short read fails the whole load.
        if (count != chunk) {
            std::free(buffer);
            return -1;
        }
        p += count;
    }
    *data = buffer;
    return 0;
}

void stateStoreFloat(uint8* at, float value) {
    uint32 bits = std::bit_cast<uint32>(value);
    // Lowest byte first: 1.0f, bits 0x3F800000, is stored as 00 00 80 3F.
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8>(bits >> (8 * i));
}

float stateLoadFloat(const uint8* at) {
    uint32 bits = 0;
    // Each byte is widened before its shift, so a top byte of 0x80 or more never reaches an int's
    // sign bit.
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32>(at[i]) << (8 * i);
    return std::bit_cast<float>(bits);
}
