/*
 * Implements IBStream over a byte vector with one position shared by read, write, seek and tell.
 * Each call goes through the constant table to a free function that recovers the MemoryStream,
 * counts the call where a counter exists, applies the failure settings and then moves the
 * position. Short transfers still move what they can and report it with kResultFalse.
 */
#include "host/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Relies on iface being the first member of MemoryStream.
MemoryStream* self(IBStream* s) { return reinterpret_cast<MemoryStream*>(s); }

tresult queryInterface(IBStream* s, const char8* iid, void** obj) {
    if (uidEquals(iid, Steinberg_FUnknown_iid) || uidEquals(iid, Steinberg_IBStream_iid)) {
        *obj = s;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 addRef(IBStream*) { return 1; }
uint32 release(IBStream*) { return 1; }

tresult read(IBStream* s, void* buffer, int32 numBytes, int32* numBytesRead) {
    MemoryStream* t = self(s);
    ++t->reads;
    // Negative when a seek went past the end; the clamp below then makes it a read of nothing.
    int64 available = static_cast<int64>(t->bytes.size()) - t->pos;
    // With 12 bytes held and pos 8, a request for 8 delivers 4 and returns kResultFalse.
    int64 n = std::clamp<int64>(numBytes, 0, std::max<int64>(available, 0));
    if (t->readLimit >= 0) n = std::min<int64>(n, t->readLimit);
    if (n > 0) std::memcpy(buffer, t->bytes.data() + t->pos, static_cast<size_t>(n));
    t->pos += n;
    if (numBytesRead) *numBytesRead = static_cast<int32>(n);
    return n == numBytes ? kResultOk : kResultFalse;
}

tresult write(IBStream* s, void* buffer, int32 numBytes, int32* numBytesWritten) {
    MemoryStream* t = self(s);
    ++t->writes;
    int64 n = std::max<int32>(numBytes, 0);
    // The limit is on the stream's total size, not on one call: with writeLimit 8 and 6 bytes
    // appended so far, a write of 4 stores 2.
    if (t->writeLimit >= 0) n = std::min<int64>(n, t->writeLimit - static_cast<int64>(t->bytes.size()));
    // Content already longer than the limit makes the difference negative, so it is raised to 0
    // before it is used as a size.
    n = std::max<int64>(n, 0);
    // Grows only, so overwriting in the middle keeps the tail; a gap left by seeking past the end
    // is filled with zeros.
    if (t->bytes.size() < static_cast<size_t>(t->pos + n)) t->bytes.resize(static_cast<size_t>(t->pos + n));
    if (n > 0) std::memcpy(t->bytes.data() + t->pos, buffer, static_cast<size_t>(n));
    t->pos += n;
    if (numBytesWritten) *numBytesWritten = static_cast<int32>(n);
    return n == numBytes ? kResultOk : kResultFalse;
}

tresult seek(IBStream* s, int64 pos, int32 mode, int64* result) {
    MemoryStream* t = self(s);
    ++t->seeks;
    int64 base = 0;
    if (mode == kIBSeekEnd) {
        if (t->failSeekEnd) return kResultFalse;
        base = static_cast<int64>(t->bytes.size());
    } else if (mode == kIBSeekSet) {
        if (t->failSeekSet) return kResultFalse;
    } else if (mode == kIBSeekCur) {
        base = t->pos;
    } else {
        return kInvalidArgument;
    }
    // A target before the start is refused with pos unchanged, while one past the end is accepted.
    if (base + pos < 0) return kResultFalse;
    t->pos = base + pos;
    if (result) *result = t->pos;
    return kResultOk;
}

tresult tell(IBStream* s, int64* pos) {
    MemoryStream* t = self(s);
    if (t->failTell) return kResultFalse;
    if (!pos) return kInvalidArgument;
    *pos = t->pos;
    return kResultOk;
}

constexpr IBStreamVtbl memoryStreamVtbl = {
    .queryInterface = queryInterface,
    .addRef = addRef,
    .release = release,
    .read = read,
    .write = write,
    .seek = seek,
    .tell = tell,
};

} // namespace

MemoryStream::MemoryStream() : iface{&memoryStreamVtbl} {}

MemoryStream::MemoryStream(std::vector<uint8_t> content) : iface{&memoryStreamVtbl}, bytes(std::move(content)) {}

std::vector<uint8_t> stateBytes(float a, float b, float c) {
    std::vector<uint8_t> out;
    for (float v : {a, b, c}) {
        // Shifting the bit pattern gives the same order on any host: 1.0f is 0x3F800000 and comes
        // out as 00 00 80 3F.
        uint32_t bits = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return out;
}
