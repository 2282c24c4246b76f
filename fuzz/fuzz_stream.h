// A host stream whose every seek, tell and read answers as the fuzzer's
// script says: failures, odd result codes, lengths that are not the
// content's, short reads, counts larger than asked for.  It records what it
// told the module, so that a harness can say what the module had to decide.
// With an empty script it is an honest memory stream.
#pragma once

#include <cmath>

#include "abi/vst3_abi.h"
#include "fuzz_input.h"

struct FuzzStream {
    IBStream iface; // first member: &iface is what the module receives
    FuzzInput script;
    const uint8_t* content = nullptr;
    int64 contentSize = 0;
    int64 pos = 0;

    // What the module was told.
    bool seekEndOk = false;
    bool tellOk = false;
    bool seekSetOk = false;
    int64 toldLength = 0;
    bool countsValid = true; // every read reported a count from 1 to the count asked for
    int64 reported = 0;      // sum of the counts reported
    int reads = 0;
    uint8 image[16] = {}; // the first bytes the counts cover: what was written, else 0
    int64 imageSize = 0;

    // Written by the module (getState).
    uint8 written[64] = {};
    int64 writtenSize = 0;

    // True when the module, reading at most `limit` bytes, had everything
    // to load all the stream told it held, or its first `limit` bytes:
    // each read counted between 1 and what it asked for, the counts adding
    // up to that.
    bool deliveredUpTo(int64 limit) const {
        int64 wanted = toldLength < limit ? toldLength : limit;
        return seekEndOk && tellOk && seekSetOk && countsValid && reported == wanted;
    }
    IBStream* get() { return &iface; }
};

namespace fuzzstream {

inline FuzzStream* self(IBStream* s) { return reinterpret_cast<FuzzStream*>(s); }

inline tresult oddCode(FuzzInput& in) {
    constexpr tresult codes[] = {kResultFalse, kInvalidArgument, kNotImplemented, kNoInterface, kOutOfMemory, 42};
    return codes[in.range(0, 5)];
}

inline tresult queryInterface(IBStream* s, const char8*, void** obj) {
    *obj = s;
    return kResultOk;
}
inline uint32 addRef(IBStream*) { return 1; }
inline uint32 release(IBStream*) { return 1; }

inline tresult seek(IBStream* s, int64 offset, int32 mode, int64* result) {
    FuzzStream* t = self(s);
    uint8 c = t->script.take<uint8>() & 7;
    tresult r = kResultOk;
    if (c == 7) r = kResultFalse;
    if (c == 6) r = oddCode(t->script);
    if (r == kResultOk) {
        int64 base = mode == kIBSeekEnd ? t->contentSize : mode == kIBSeekCur ? t->pos : 0;
        t->pos = base + offset;
        if (result) *result = t->pos;
    }
    if (mode == kIBSeekEnd) t->seekEndOk = r == kResultOk;
    if (mode == kIBSeekSet) t->seekSetOk = r == kResultOk;
    return r;
}

// Lengths a broken host may report: near the truth, small, negative, or far
// beyond what any heap gives.
inline int64 oddLength(FuzzStream* t) {
    switch (t->script.range(0, 3)) {
    case 0:
        return t->pos + t->script.take<int8>();
    case 1:
        return t->script.range(0, 70000);
    case 2:
        return -static_cast<int64>(t->script.take<uint32>()) - 1;
    default:
        return (int64{1} << 44) + t->script.take<uint32>();
    }
}

inline tresult tell(IBStream* s, int64* pos) {
    FuzzStream* t = self(s);
    uint8 c = t->script.take<uint8>() & 7;
    tresult r = kResultOk;
    int64 told = c == 6 ? oddLength(t) : t->pos;
    if (c == 7) r = t->script.flag() ? kResultFalse : oddCode(t->script);
    *pos = told; // a failing tell may still scribble on the result
    t->tellOk = r == kResultOk;
    t->toldLength = told;
    return r;
}

inline tresult read(IBStream* s, void* buffer, int32 numBytes, int32* numBytesRead) {
    FuzzStream* t = self(s);
    FUZZ_CHECK(numBytes >= 0);
    ++t->reads;
    int64 available = t->contentSize - t->pos;
    int64 honest = available < 0 ? 0 : available < numBytes ? available : numBytes;
    int64 wrote = honest;
    int64 count = honest;
    switch (t->script.take<uint8>() & 7) {
    case 4:
        wrote = count = honest - static_cast<int64>(t->script.take<uint8>() % (honest + 1));
        break;
    case 5:
        wrote = count = numBytes;
        break; // pretends to have the bytes
    case 6:
        wrote = numBytes;
        count = int64{numBytes} + 1 + t->script.take<uint8>();
        break;
    case 7:
        wrote = 0;
        count = t->script.flag() ? -1 : t->script.take<int32>();
        break;
    default:
        break;
    }
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
    if (count < INT32_MIN) count = INT32_MIN;
    auto* out = static_cast<uint8*>(buffer);
    for (int64 i = 0; i < wrote; ++i) {
        int64 at = t->pos + i;
        out[i] = at >= 0 && at < t->contentSize ? t->content[at] : 0xA5;
    }
    // The module's buffer over the count: the bytes written, and zeros where
    // the count claims bytes that were never written.
    for (int64 i = 0; i < count && t->imageSize < 16; ++i)
        t->image[t->imageSize++] = i < wrote ? out[i] : 0;
    t->pos += wrote;
    t->countsValid = t->countsValid && count >= 1 && count <= numBytes;
    t->reported += count;
    if (numBytesRead) *numBytesRead = static_cast<int32>(count);
    return t->script.flag() ? kResultOk : kResultFalse;
}

inline tresult write(IBStream* s, void* buffer, int32 numBytes, int32* numBytesWritten) {
    FuzzStream* t = self(s);
    int64 n = numBytes < 0 ? 0 : numBytes;
    if (n > static_cast<int64>(sizeof t->written) - t->writtenSize)
        n = static_cast<int64>(sizeof t->written) - t->writtenSize;
    std::memcpy(t->written + t->writtenSize, buffer, static_cast<std::size_t>(n));
    t->writtenSize += n;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
    return n == numBytes ? kResultOk : kResultFalse;
}

inline constexpr IBStreamVtbl vtbl = {
    .queryInterface = queryInterface,
    .addRef = addRef,
    .release = release,
    .read = read,
    .write = write,
    .seek = seek,
    .tell = tell,
};

} // namespace fuzzstream

// A stream over `content`, answering by `script`.
inline void fuzzStreamInit(FuzzStream* s, const uint8_t* content, int64 size, FuzzInput script) {
    *s = FuzzStream{};
    s->iface.lpVtbl = &fuzzstream::vtbl;
    s->content = content;
    s->contentSize = size;
    s->script = script;
}

// Takes one stream from the input: a content length byte, the content, a
// script length byte, the script.
inline void fuzzStreamTake(FuzzStream* s, FuzzInput& in) {
    std::size_t contentSize = static_cast<std::size_t>(in.range(0, 40));
    if (contentSize > in.size) contentSize = in.size;
    const uint8_t* content = in.data;
    in.data += contentSize;
    in.size -= contentSize;
    std::size_t scriptSize = in.take<uint8>();
    if (scriptSize > in.size) scriptSize = in.size;
    FuzzInput script{in.data, scriptSize};
    in.data += scriptSize;
    in.size -= scriptSize;
    fuzzStreamInit(s, content, static_cast<int64>(contentSize), script);
}

// The little-endian float at `at`.
inline float fuzzLoadFloat(const uint8* at) {
    uint32 bits = uint32{at[0]} | uint32{at[1]} << 8 | uint32{at[2]} << 16 | uint32{at[3]} << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// A plain value as the state calls adjust it: clamped to 0..100, NaN aside.
inline double fuzzClampPercent(double v) { return v < 0.0 ? 0.0 : v > 100.0 ? 100.0 : v; }
