// One block of mono audio handed to process as a host hands it: one input
// bus and one output bus of one channel each, 32-bit samples.
#pragma once

#include "abi/vst3_abi.h"

// process over `frames` samples of `in` into `out` (which may be the same
// buffer) in `processMode` (kRealtime, kOffline), with the block's parameter
// changes (or null); the plug-in's answer.
tresult processMonoBlock(IAudioProcessor* audio, int32 processMode, const float* in, float* out, int32 frames,
                         IParameterChanges* changes);
