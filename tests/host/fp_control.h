// The calling thread's floating-point control register as the tests see it,
// read and written here rather than through the module's own helper, and
// the bits in it that flush denormals to zero: on x86-64 MXCSR's FTZ
// (bit 15) and DAZ (bit 6), on arm64 FPCR.FZ (bit 24), which does both.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>

using FpControl = std::uint32_t;
inline FpControl fpControlRead() { return _mm_getcsr(); }
inline void fpControlWrite(FpControl word) { _mm_setcsr(word); }

inline constexpr FpControl fpFlushBits = 0x8040;
// Bits 0-5 are sticky exception flags, which the arithmetic may raise.
inline constexpr FpControl fpStatusBits = 0x003F;
// Entry values the flush bits may have, each alone and together, and the
// bits these cases set.
inline constexpr FpControl fpEntryCases[] = {0x0000, 0x8000, 0x0040, 0x8040};
inline constexpr FpControl fpEntryBits = 0x8040;

#elif defined(__aarch64__)

using FpControl = std::uint64_t;
inline FpControl fpControlRead() {
    FpControl word;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(word));
    return word;
}
inline void fpControlWrite(FpControl word) { __asm__ __volatile__("msr fpcr, %0" : : "r"(word)); }

inline constexpr FpControl fpFlushBits = FpControl{1} << 24;
// The status flags live in FPSR, not in FPCR.
inline constexpr FpControl fpStatusBits = 0;
// FZ off and on, also beside default-NaN (bit 25) and alternative
// half-precision (bit 26), which must come back as they were; the bits
// these cases set.
inline constexpr FpControl fpEntryCases[] = {0, FpControl{1} << 24, FpControl{1} << 25, FpControl{7} << 24};
inline constexpr FpControl fpEntryBits = FpControl{7} << 24;

#else
#error "the tests read the floating-point control register of x86-64 and arm64 only"
#endif

// Sets the flush bits for the lifetime of the object, restoring the whole
// register afterwards (for DSP code driven directly, as the processor does).
struct FpFlushScope {
    FpControl saved = fpControlRead();
    FpFlushScope() { fpControlWrite(saved | fpFlushBits); }
    ~FpFlushScope() { fpControlWrite(saved); }
    FpFlushScope(const FpFlushScope&) = delete;
    FpFlushScope& operator=(const FpFlushScope&) = delete;
};
