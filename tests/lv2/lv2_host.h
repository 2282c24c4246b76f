// The built LV2 module driven as an LV2 host drives it: dlopen, the
// descriptor from lv2_descriptor(0), instantiate at a rate, ports connected
// to buffers of the host's own, activate, run per block, deactivate, cleanup.
#pragma once

#include <lv2/core/lv2.h>

#include <string>
#include <vector>

#include "engine/params.h"
#include "lv2/lv2_plugin.h"

struct Lv2Module {
    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;

    Lv2Module() = default;
    Lv2Module(const Lv2Module&) = delete;
    Lv2Module& operator=(const Lv2Module&) = delete;
    ~Lv2Module();

    // The module file of the bundle at `bundleDir`; false with `error` set.
    bool open(const std::string& bundleDir, std::string* error);
    // lv2_descriptor itself, for asking it other indices.
    const LV2_Descriptor* (*entry)(uint32_t) = nullptr;
};

// One instance with its ports connected: `controls` (parameterInfo order)
// and `enabled` are read by the plug-in at each run; audio goes through
// `input` and `output`, or both through `input` when `inPlace` is set (the
// stereo plug-in's right channel likewise through `inputRight` and
// `outputRight`).
struct Lv2Instance {
    const LV2_Descriptor* descriptor = nullptr;
    const lv2PortLayout* layout = nullptr;
    LV2_Handle handle = nullptr;
    float controls[parameterCount] = {};
    float enabled = 1;
    std::vector<float> input, output, inputRight, outputRight;
    bool inPlace = false;

    Lv2Instance(const LV2_Descriptor* d, double sampleRate, std::size_t maxBlock,
                const lv2PortLayout& ports = lv2MonoLayout);
    Lv2Instance(const Lv2Instance&) = delete;
    Lv2Instance& operator=(const Lv2Instance&) = delete;
    ~Lv2Instance();

    void activate() { descriptor->activate(handle); }
    void deactivate() { descriptor->deactivate(handle); }
    // in[0..n) through one run; the n samples it wrote.
    std::vector<float> run(const float* in, std::size_t n);
    // The stereo plug-in's run: left[0..n) and right[0..n); the two
    // channels' n samples.
    std::vector<std::vector<float>> runStereo(const float* left, const float* right, std::size_t n);
};

// The bundle folder: GS_LV2_BUNDLE_DIR from the environment (an unpacked
// archive's), else the one the build made.
std::string lv2BundleDir();
