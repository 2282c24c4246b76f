// A processor record made by pluginAllocate and driven through its own
// tables, with its fields in view.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/exchange.h"
#include "host/blocks.h"
#include "host/context.h"
#include "host/param_changes.h"
#include "host/param_ids.h"
#include "host/reference_dsp.h"
#include "host/stream.h"
#include "vst3/processor_ops.h"

class WhiteBoxProcessor : public ::testing::Test {
  protected:
    // Holds the one reference pluginAllocate gives; null before SetUp or if allocation fails.
    plugin* p = nullptr;
    HostContext context;

    // An interface pointer is the address of its table pointer inside the record, so calls through
    // it take the path a host's calls take.
    IComponent* component() { return reinterpret_cast<IComponent*>(&p->vtblIComponent); }
    IAudioProcessor* audio() { return reinterpret_cast<IAudioProcessor*>(&p->vtblIAudioProcessor); }

    void SetUp() override {
        p = pluginAllocate();
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(component()->lpVtbl->initialize(component(), context.get()), kResultOk);
        // The rate must equal the one the tests give ReferenceDsp, or dspMatches would compare
        // different coefficients.
        ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
        audio()->lpVtbl->setupProcessing(audio(), &setup);
        component()->lpVtbl->activateBus(component(), kAudio, kInput, 0, 1);
        component()->lpVtbl->activateBus(component(), kAudio, kOutput, 0, 1);
        component()->lpVtbl->setActive(component(), 1);
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, hence the null check.
        if (p) component()->lpVtbl->release(component());
    }

    void processBlock(const std::vector<float>& in, IParameterChanges* changes = nullptr) {
        TestBlock block(in);
        block.data.inputParameterChanges = changes;
        audio()->lpVtbl->process(audio(), &block.data);
    }
    // One block whose changes hold a single point for `id` at its start.
    void processBlockWithPoint(const std::vector<float>& in, ParamID id, ParamValue normalized) {
        // Lives until processBlock returns, so the pointer placed in the block stays valid during
        // the call.
        HostParamChanges changes;
        changes.add(id, {{0, normalized}});
        processBlock(in, changes.get());
    }

    // Takes plain values and returns the result unchecked, so that tests can expect refusals too.
    tresult loadState(float a, float b, float c) {
        MemoryStream stream(stateBytes(a, b, c));
        return component()->lpVtbl->setState(component(), stream.get());
    }

    // The DSP instance holds exactly what the reference holds.
    bool dspMatches(const ReferenceDsp& reference) {
        // Compares raw bytes, running state included, so the reference must get the same blocks
        // and value changes in the same order.
        return std::memcmp(&p->dsp, &reference.dsp, sizeof(pluginDsp)) == 0;
    }

    // What the audio thread holds; after a point of 0.8 under a busy lock this is {80, 50, 50}
    // while shared() is still {50, 50, 50}.
    std::vector<float> held() { return {p->paramValues[0], p->paramValues[1], p->paramValues[2]}; }
    std::vector<float> shared() { return {p->paramValuesSync[0], p->paramValuesSync[1], p->paramValuesSync[2]}; }
};
