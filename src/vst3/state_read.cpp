#include "vst3/state_read.h"

#include <cstdlib>
#include <cstring>

int32 stateRead(IBStream* stream, uint8** data, int64* length) {
    *data = nullptr;
    int64 size = 0;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekEnd, nullptr) != kResultOk) return -1;
    if (stream->lpVtbl->tell(stream, &size) != kResultOk) return -1;
    if (stream->lpVtbl->seek(stream, 0, kIBSeekSet, nullptr) != kResultOk) return -1;
    *length = size < stateReadLimit ? size : stateReadLimit;
    if (*length <= 0) return 0;

    auto* buffer = static_cast<uint8*>(std::malloc(static_cast<std::size_t>(*length)));
    if (!buffer) return -1;
    // A stream may count bytes it never wrote: those read as zeros, never
    // as what the heap held before.
    std::memset(buffer, 0, static_cast<std::size_t>(*length));

    // Only the count decides, not the result code: a stream may answer a
    // short read with kResultFalse and still deliver the rest on the next.
    // No count at all is the end; more than was asked, a stream that failed.
    int64 p = 0;
    while (p < *length) {
        auto asked = static_cast<int32>(*length - p);
        int32 count = 0;
        stream->lpVtbl->read(stream, buffer + p, asked, &count);
        if (count <= 0 || count > asked) break;
        p += count;
    }
    if (p != *length) {
        std::free(buffer);
        return -1;
    }
    *data = buffer;
    return 0;
}
