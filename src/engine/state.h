// The plug-in's state, the same in every format: the three plain values as
// little-endian binary32 in row order, 12 bytes, no header.  Reading the
// bytes from a host's stream, and how long a stream may be, is each
// binding's own.
#pragma once

#include "engine/params.h"

inline constexpr int64 stateSize = 12;

// Little-endian image of one value, whatever the processor's byte order.
void stateStoreFloat(uint8* at, float value);
float stateLoadFloat(const uint8* at);

// The 12 bytes of three values.
void stateEncode(const float values[parameterCount], uint8* bytes);

// The three values of 12 bytes; false when one of them is not a number,
// which no state of ours holds.  `values` is written either way.
bool stateDecode(const uint8* bytes, float values[parameterCount]);
