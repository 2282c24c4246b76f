// A test parameter that runs each case with flush-to-zero and
// denormals-are-zero on, as the processor runs the DSP, and off (the
// program's default), as another host might.
#pragma once

#include <gtest/gtest.h>

#include "dsp/fp_mode.h"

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
