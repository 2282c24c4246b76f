// Which lane width the processor running the module offers.  x86-64: AVX2
// when CPUID says the processor has it (leaf 7, EBX bit 5, and AVX with
// OSXSAVE in leaf 1) and XGETBV says the system saves the YMM registers on a
// switch (XCR0 bits 1 and 2); asked once per process.  arm64: NEON always.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>

#include <atomic>
#include <cstdint>

inline bool gs_cpu_detect_avx2() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((c & osxsave) == 0 || (c & avx) == 0) return false;
    std::uint32_t xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    constexpr std::uint32_t sse_and_ymm = 0x6;
    if ((xcr0_lo & sse_and_ymm) != sse_and_ymm) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned avx2 = 1u << 5;
    return (b & avx2) != 0;
}

// The answers are kept in atomics with constant initial values: no guard
// variable, and the processors of several instances may ask at once.
namespace gs_cpu_detail {
inline constexpr int unknown = 0, without = 1, with = 2;
inline std::atomic<int>& avx2() {
    static std::atomic<int> known{unknown};
    return known;
}
inline std::atomic<int>& avx2_for_cab() {
    static std::atomic<int> chosen{unknown}; // unknown: as the processor offers
    return chosen;
}
} // namespace gs_cpu_detail

inline bool gs_cpu_has_avx2() {
    using namespace gs_cpu_detail;
    int k = avx2().load(std::memory_order_relaxed);
    if (k == unknown) {
        k = gs_cpu_detect_avx2() ? with : without;
        avx2().store(k, std::memory_order_relaxed);
    }
    return k == with;
}

// Whether the gliding filters take the eight-lane path: what the processor
// offers, unless a test has turned it off (or back on, where the processor
// has it) with gs_cab_set_avx2.
inline bool gs_cab_use_avx2() {
    using namespace gs_cpu_detail;
    int k = avx2_for_cab().load(std::memory_order_relaxed);
    return k == unknown ? gs_cpu_has_avx2() : k == with;
}

inline void gs_cab_set_avx2(bool on) {
    using namespace gs_cpu_detail;
    avx2_for_cab().store(on && gs_cpu_has_avx2() ? with : without, std::memory_order_relaxed);
}
#endif
