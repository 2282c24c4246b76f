// The processor state: three little-endian binary32 plain values in row
// order, no header.  Shared by the processor and the controller.
#pragma once

#include "abi/vst3_abi.h"

inline constexpr int64 stateSize = 12;

// Reads the whole of `stream` into a buffer taken with std::malloc, which the
// caller gives back with std::free.  0 on success (with *data null for an
// empty stream), -1 on failure, with *data null and nothing to give back.
int32 stateRead(IBStream* stream, uint8** data, int64* length);

// Little-endian image of one value, whatever the processor's byte order.
void stateStoreFloat(uint8* at, float value);
float stateLoadFloat(const uint8* at);
