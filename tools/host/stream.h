// A host-side IBStream over memory: what a host hands to getState and
// setState.  The tools carry the processor's state to the controller in it;
// the tests also turn its knobs for the failures a host's stream can show:
// failing seeks or tell, short reads and short writes.
#pragma once

#include <cstdint>
#include <vector>

#include "abi/vst3_abi.h"

struct MemoryStream {
    IBStream iface; // first member: &iface is what the plug-in receives
    std::vector<uint8_t> bytes;
    int64 pos = 0;

    bool failSeekEnd = false;
    bool failSeekSet = false;
    bool failTell = false;
    int32 readLimit = -1;  // most bytes one read delivers; -1: no limit
    int32 writeLimit = -1; // most bytes the stream accepts in all; -1: no limit

    int reads = 0;
    int writes = 0;
    int seeks = 0;

    MemoryStream();
    explicit MemoryStream(std::vector<uint8_t> content);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    IBStream* get() { return &iface; }
};

// Little-endian image of three floats, as the processor state holds them.
std::vector<uint8_t> stateBytes(float a, float b, float c);
