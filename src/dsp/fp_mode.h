// Flush-to-zero and denormals-are-zero for the length of one audio block.
// On x86-64 these are two bits of MXCSR (FTZ bit 15, DAZ bit 6); on arm64
// FPCR.FZ (bit 24) does both.  Each bit is set and later restored by one
// read-modify-write of its own, leaving every other bit as it is then.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <xmmintrin.h>

struct fpModeSaved {
    std::uint32_t word;
};

namespace fp_mode_detail {
inline constexpr std::uint32_t mxcsrFlushToZero = 0x8000;      // bit 15
inline constexpr std::uint32_t mxcsrDenormalsAreZero = 0x0040; // bit 6

inline void mxcsrSetBit(std::uint32_t mask, bool on) {
    std::uint32_t csr = _mm_getcsr();
    _mm_setcsr(on ? csr | mask : csr & ~mask);
}
} // namespace fp_mode_detail

inline fpModeSaved fpModeEnterFlushToZero() {
    using namespace fp_mode_detail;
    fpModeSaved entry{_mm_getcsr()};
    mxcsrSetBit(mxcsrFlushToZero, true);
    mxcsrSetBit(mxcsrDenormalsAreZero, true);
    return entry;
}

inline void fpModeLeave(fpModeSaved entry) {
    using namespace fp_mode_detail;
    mxcsrSetBit(mxcsrFlushToZero, entry.word & mxcsrFlushToZero);
    mxcsrSetBit(mxcsrDenormalsAreZero, entry.word & mxcsrDenormalsAreZero);
}

#elif defined(__aarch64__)

struct fpModeSaved {
    std::uint64_t word;
};

namespace fp_mode_detail {
inline constexpr std::uint64_t fpcrFlushToZero = std::uint64_t{1} << 24; // FPCR.FZ

inline std::uint64_t fpcrRead() {
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
    return v;
}

inline void fpcrWrite(std::uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v)); }

inline void fpcrSetBit(std::uint64_t mask, bool on) {
    std::uint64_t fpcr = fpcrRead();
    fpcrWrite(on ? fpcr | mask : fpcr & ~mask);
}
} // namespace fp_mode_detail

inline fpModeSaved fpModeEnterFlushToZero() {
    using namespace fp_mode_detail;
    fpModeSaved entry{fpcrRead()};
    fpcrSetBit(fpcrFlushToZero, true);
    return entry;
}

inline void fpModeLeave(fpModeSaved entry) {
    using namespace fp_mode_detail;
    fpcrSetBit(fpcrFlushToZero, entry.word & fpcrFlushToZero);
}

#else
#error "flush-to-zero is declared for x86-64 and arm64 only"
#endif
