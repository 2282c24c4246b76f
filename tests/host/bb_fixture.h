// A processor created from the built bundle through its factory, driven
// through its interface tables only, as a host drives it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/blocks.h"
#include "host/context.h"
#include "host/loader.h"
#include "host/param_ids.h"
#include "host/stream.h"

class BlackBoxProcessor : public ::testing::Test {
  protected:
    LoadedModule module;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    HostContext context;

    void SetUp() override;
    void TearDown() override;

    tresult initialize() { return component->lpVtbl->initialize(component, context.get()); }
    // initialize, setupProcessing at `sampleRate`, both buses as given,
    // setActive(true).
    void start(double sampleRate = 48000.0, bool inputOn = true, bool outputOn = true);

    tresult process(TestBlock& block, IParameterChanges* changes = nullptr);
    // One mono block through the processor; the output it wrote.
    std::vector<float> render(const std::vector<float>& in, IParameterChanges* changes = nullptr);

    // getState into a fresh stream; the bytes it wrote (empty on failure).
    std::vector<uint8_t> saveState();
    tresult loadState(const std::vector<uint8_t>& bytes);
};
