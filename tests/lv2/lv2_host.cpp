/*
 * Loads the plug-in's shared library and drives instances of it, copying audio in and out of
 * buffers the instance owns. Every call goes through the descriptor, which lives in the loaded
 * library, so the module must outlive its instances. After construction the caller checks the
 * handle, then activates, then runs.
 */
#include "lv2/lv2_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>

#include "lv2/lv2_plugin.h"

Lv2Module::~Lv2Module() {
    if (handle) dlclose(handle);
}

bool Lv2Module::open(const std::string& bundleDir, std::string* error) {
    std::string path = bundleDir + "/" + identityModuleName + ".so";
    // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, not in the
    // middle of a run.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = dlerror();
        return false;
    }
    entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(handle, "lv2_descriptor"));
    if (!entry) {
        *error = path + " exports no lv2_descriptor";
        // The library stays loaded on this path; the destructor closes it.
        return false;
    }
    descriptor = entry(0);
    if (!descriptor) *error = "lv2_descriptor(0) is null";
    return descriptor != nullptr;
}

Lv2Instance::Lv2Instance(const LV2_Descriptor* d, double sampleRate, std::size_t maxBlock, const lv2PortLayout& ports)
    : descriptor(d), layout(&ports), input(maxBlock), output(maxBlock), inputRight(maxBlock), outputRight(maxBlock) {
    const LV2_Feature* noFeatures[] = {nullptr};
    handle = descriptor->instantiate(descriptor, sampleRate, "/nowhere/", noFeatures);
    if (!handle) return;
    // The plug-in keeps these addresses, so writing to a member changes the value at the next run
    // without connecting again.
    for (uint32_t i = 0; i < parameterCount; ++i)
        descriptor->connect_port(handle, layout->firstControl + i, &controls[i]);
    descriptor->connect_port(handle, layout->enabled, &enabled);
}

Lv2Instance::~Lv2Instance() {
    if (handle) descriptor->cleanup(handle);
}

std::vector<float> Lv2Instance::run(const float* in, std::size_t n) {
    // n may be at most maxBlock, the size of the buffers. The copy also leaves the caller's
    // samples intact when the run writes in place.
    std::copy(in, in + n, input.begin());
    float* out = inPlace ? input.data() : output.data();
    // Connected before every run, as a host that moves its buffers may.
    descriptor->connect_port(handle, lv2PortInput, input.data());
    descriptor->connect_port(handle, lv2PortOutput, out);
    descriptor->run(handle, static_cast<uint32_t>(n));
    return std::vector<float>(out, out + n);
}

std::vector<std::vector<float>> Lv2Instance::runStereo(const float* left, const float* right, std::size_t n) {
    std::copy(left, left + n, input.begin());
    std::copy(right, right + n, inputRight.begin());
    // In place, each channel overwrites its own input, never the other's.
    float* outs[2] = {inPlace ? input.data() : output.data(), inPlace ? inputRight.data() : outputRight.data()};
    descriptor->connect_port(handle, layout->inputs[0], input.data());
    descriptor->connect_port(handle, layout->inputs[1], inputRight.data());
    descriptor->connect_port(handle, layout->outputs[0], outs[0]);
    descriptor->connect_port(handle, layout->outputs[1], outs[1]);
    descriptor->run(handle, static_cast<uint32_t>(n));
    return {std::vector<float>(outs[0], outs[0] + n), std::vector<float>(outs[1], outs[1] + n)};
}

std::string lv2BundleDir() {
    const char* dir = std::getenv("GS_LV2_BUNDLE_DIR");
    // A variable set but empty counts as unset.
    return dir && *dir ? dir : GS_LV2_BUNDLE_DIR;
}
