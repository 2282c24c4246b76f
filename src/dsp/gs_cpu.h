// Which lane width the processor running the module offers.  x86-64: AVX2
// when CPUID says the processor has it (leaf 7, EBX bit 5, and AVX with
// OSXSAVE in leaf 1) and XGETBV says the system saves the YMM registers on a
// switch (XCR0 bits 1 and 2); asked once per process.  arm64: NEON always.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <cpuid.h>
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

inline bool gs_cpu_has_avx2() {
    static const bool has = gs_cpu_detect_avx2();
    return has;
}

// Whether the gliding filters take the eight-lane path: what the processor
// offers, unless a test turns it off (or back on, where the processor has it).
inline bool& gs_cab_use_avx2() {
    static bool use = gs_cpu_has_avx2();
    return use;
}
#endif
