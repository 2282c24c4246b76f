// A host stream whose length, reads and failures a test scripts: it tells
// any length, however little it holds, delivers each read up to the count
// the script gives it, and notes how much the plug-in asked for.  It also
// plays the shared state cases (host/state_cases.h) to a VST 3 object.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "abi/vst3_abi.h"
#include "host/state_cases.h"

struct ScriptedStream {
    IBStream iface; // first member: &iface is what the plug-in receives
    std::vector<uint8> bytes;
    int64 told = 0;             // the length tell gives at the end
    std::vector<int32> caps;    // most bytes read k delivers; none beyond the list
    bool countsOneMore = false; // each read reports one byte more than it delivered
    bool failSeekEnd = false, failTell = false, failSeekSet = false;
    bool failsAtEnd = false; // a read that finds nothing more fails (kInvalidArgument)

    int64 pos = 0;
    int reads = 0;
    int writes = 0;
    int64 reach = 0; // the furthest a read asked to go from the start

    // A stream that tells `length`, or the length of what it holds.
    ScriptedStream(std::vector<uint8> content, int64 length) : iface{&vtbl}, bytes(std::move(content)), told(length) {}
    explicit ScriptedStream(std::vector<uint8> content) : ScriptedStream(content, static_cast<int64>(content.size())) {}
    // A shared state case: it tells the length of the case's bytes, holds
    // those it delivers before it stops, and caps every read at the chunk.
    explicit ScriptedStream(const StateCase& c)
        : ScriptedStream(c.stopsAfter < 0 ? c.bytes
                                          : std::vector<uint8>(c.bytes.begin(), c.bytes.begin() + c.stopsAfter),
                         static_cast<int64>(c.bytes.size())) {
        if (c.chunk > 0) caps.assign(64, c.chunk);
        failsAtEnd = c.stopsWithError;
    }
    ScriptedStream(const ScriptedStream&) = delete;
    ScriptedStream& operator=(const ScriptedStream&) = delete;

    IBStream* get() { return &iface; }

  private:
    static ScriptedStream* of(IBStream* s) { return reinterpret_cast<ScriptedStream*>(s); }

    static tresult read(IBStream* s, void* buffer, int32 numBytes, int32* numBytesRead) {
        ScriptedStream* t = of(s);
        int64 n = std::max<int64>(0, std::min<int64>(numBytes, static_cast<int64>(t->bytes.size()) - t->pos));
        if (static_cast<std::size_t>(t->reads) < t->caps.size()) n = std::min<int64>(n, t->caps[t->reads]);
        ++t->reads;
        t->reach = std::max(t->reach, t->pos + numBytes);
        if (n > 0) std::memcpy(buffer, t->bytes.data() + t->pos, static_cast<std::size_t>(n));
        t->pos += n;
        *numBytesRead = static_cast<int32>(n + (t->countsOneMore ? 1 : 0));
        if (n == 0 && numBytes > 0 && t->failsAtEnd) return kInvalidArgument;
        return n == numBytes ? kResultOk : kResultFalse;
    }
    static tresult seek(IBStream* s, int64 pos, int32 mode, int64*) {
        ScriptedStream* t = of(s);
        if (mode == kIBSeekEnd) {
            if (t->failSeekEnd) return kResultFalse;
            t->pos = t->told + pos;
        } else if (mode == kIBSeekSet) {
            if (t->failSeekSet) return kResultFalse;
            t->pos = pos;
        } else {
            return kInvalidArgument;
        }
        return kResultOk;
    }
    static tresult tell(IBStream* s, int64* pos) {
        if (of(s)->failTell) return kResultFalse;
        *pos = of(s)->pos;
        return kResultOk;
    }
    static constexpr IBStreamVtbl vtbl = {
        .queryInterface = [](IBStream*, const char8*, void** obj) -> tresult {
            *obj = nullptr;
            return kNoInterface;
        },
        .addRef = [](IBStream*) -> uint32 { return 1; },
        .release = [](IBStream*) -> uint32 { return 1; },
        .read = read,
        .write = [](IBStream* s, void*, int32, int32* written) -> tresult {
            ++of(s)->writes;
            *written = 0;
            return kResultFalse;
        },
        .seek = seek,
        .tell = tell,
    };
};
