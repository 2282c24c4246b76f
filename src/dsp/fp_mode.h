// Flush-to-zero and denormals-are-zero for the length of one audio block.
// On x86-64 these are two bits of MXCSR (FTZ bit 15, DAZ bit 6); on arm64
// FPCR.FZ (bit 24) does both.  Entry sets the bits and leaving restores
// them to their entry values, each by one read and a write of the whole
// register with every other bit as it is then.  A write waits for the
// arithmetic in flight, and costs a short block a tenth of its time: where
// the register already holds what is wanted (a host that runs every plug-in
// with flush-to-zero, or several blocks in a row), nothing is written.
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

inline constexpr std::uint32_t mxcsrFlushBits = mxcsrFlushToZero | mxcsrDenormalsAreZero;

// The bits of `mask` made those of `value`, the others left as they are.
inline void mxcsrSetBits(std::uint32_t mask, std::uint32_t value) {
    std::uint32_t csr = _mm_getcsr();
    std::uint32_t wanted = (csr & ~mask) | (value & mask);
    if (wanted != csr) _mm_setcsr(wanted);
}
} // namespace fp_mode_detail

inline fpModeSaved fpModeEnterFlushToZero() {
    using namespace fp_mode_detail;
    std::uint32_t csr = _mm_getcsr();
    if ((csr & mxcsrFlushBits) != mxcsrFlushBits) _mm_setcsr(csr | mxcsrFlushBits);
    return fpModeSaved{csr};
}

inline void fpModeLeave(fpModeSaved entry) {
    using namespace fp_mode_detail;
    mxcsrSetBits(mxcsrFlushBits, entry.word);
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

inline void fpcrSetBits(std::uint64_t mask, std::uint64_t value) {
    std::uint64_t fpcr = fpcrRead();
    std::uint64_t wanted = (fpcr & ~mask) | (value & mask);
    if (wanted != fpcr) fpcrWrite(wanted);
}
} // namespace fp_mode_detail

inline fpModeSaved fpModeEnterFlushToZero() {
    using namespace fp_mode_detail;
    std::uint64_t fpcr = fpcrRead();
    if ((fpcr & fpcrFlushToZero) != fpcrFlushToZero) fpcrWrite(fpcr | fpcrFlushToZero);
    return fpModeSaved{fpcr};
}

inline void fpModeLeave(fpModeSaved entry) {
    using namespace fp_mode_detail;
    fpcrSetBits(fpcrFlushToZero, entry.word);
}

#else
#error "flush-to-zero is declared for x86-64 and arm64 only"
#endif
