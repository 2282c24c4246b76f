// A test parameter that runs each case with flush-to-zero and
// denormals-are-zero on, as the processor runs the DSP, and off (the
// program's default), as another host might.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "dsp/fp_mode.h"
#include "dsp/gs_cpu.h"

class FlushToZeroParam : public testing::TestWithParam<bool> {
  protected:
    fpModeSaved saved{};
    void SetUp() override {
        if (GetParam()) saved = fpModeEnterFlushToZero();
    }
    void TearDown() override {
        if (GetParam()) fpModeLeave(saved);
    }
};

inline std::string flushToZeroName(const testing::TestParamInfo<bool>& p) { return p.param ? "FtzOn" : "FtzOff"; }

// Flush-to-zero on or off, and the lane width of the cabinet's lane code:
// four lanes, or eight where the processor has AVX2 (skipped elsewhere).
struct PathCase {
    bool flushToZero;
    bool eightLanes;
};

class FlushToZeroAndLanes : public testing::TestWithParam<PathCase> {
  protected:
    fpModeSaved saved{};
#if defined(__x86_64__) || defined(_M_X64)
    bool usedAvx2 = gs_cab_use_avx2();
#endif
    void SetUp() override {
        if (GetParam().flushToZero) saved = fpModeEnterFlushToZero();
#if defined(__x86_64__) || defined(_M_X64)
        if (GetParam().eightLanes && !gs_cpu_has_avx2()) GTEST_SKIP() << "this processor has no AVX2";
        gs_cab_set_avx2(GetParam().eightLanes);
#else
        if (GetParam().eightLanes) GTEST_SKIP() << "eight lanes are an x86-64 path";
#endif
    }
    void TearDown() override {
#if defined(__x86_64__) || defined(_M_X64)
        gs_cab_set_avx2(usedAvx2);
#endif
        if (GetParam().flushToZero) fpModeLeave(saved);
    }
};

inline std::string pathName(const testing::TestParamInfo<PathCase>& p) {
    return std::string(p.param.flushToZero ? "FtzOn" : "FtzOff") + (p.param.eightLanes ? "Lanes8" : "Lanes4");
}
