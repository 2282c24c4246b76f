// What every harness shares: a reader that takes typed values from the
// fuzzer's bytes (zeros once they run out, so every input is a valid
// script), and the check that turns a broken property into a crash the
// fuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

struct FuzzInput {
    const uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }

    template <class T> T take() {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)] = {};
        std::size_t n = size < sizeof(T) ? size : sizeof(T);
        if (n) {
            std::memcpy(bytes, data, n);
            data += n;
            size -= n;
        }
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // A value in lo..hi (inclusive); one byte when the range allows, so that
    // short inputs still choose.
    int64_t range(int64_t lo, int64_t hi) {
        uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        uint64_t raw = span <= 0x100 ? take<uint8_t>() : span <= 0x10000 ? take<uint16_t>() : take<uint32_t>();
        if (span == 0) return static_cast<int64_t>(raw);
        return lo + static_cast<int64_t>(raw % span);
    }

    bool flag() { return take<uint8_t>() & 1; }
};

[[noreturn]] inline void fuzzFail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzzFail(#cond, __FILE__, __LINE__))
