// Reading a state from a VST 3 host's stream, for the processor's setState
// and the controller's setComponentState.
#pragma once

#include "abi/vst3_abi.h"
#include "engine/state.h"

// The most a state read takes from a stream: the 12 bytes of a state and one
// more, which tells a longer stream from a state.
inline constexpr int64 stateReadLimit = stateSize + 1;

// Reads the start of `stream`, as many bytes as it says it holds but at most
// stateReadLimit, into a buffer taken with std::malloc, which the caller
// gives back with std::free; *length is that count.  Reads that deliver less
// than asked are followed by more until the count is reached; a stream that
// ends (or fails) before it is a failure.  0 on success (with *data null for
// an empty stream), -1 on failure, with *data null and nothing to give back.
int32 stateRead(IBStream* stream, uint8** data, int64* length);
