/*
 * Loads the bundle, obtains the processor's component and audio interfaces, and forwards test
 * calls through their function tables. SetUp leaves the component created but not initialized;
 * start then brings it to the active state, after which process and render can run. Both interface
 * pointers are counted references into the loaded module, so they must not outlive it.
 */
#include "host/bb_fixture.h"

#include "host/stream.h"

void BlackBoxProcessor::SetUp() {
    const char* dir = bundleDirFromEnvironment();
    ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR is not set";
    std::string error;
    ASSERT_TRUE(loadBundle(dir, &module, &error)) << error;
    component = createProcessor(module.factory);
    ASSERT_NE(component, nullptr);
    void* obj = nullptr;
    ASSERT_EQ(component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj), kResultOk);
    audio = static_cast<IAudioProcessor*>(obj);
}

void BlackBoxProcessor::TearDown() {
    // A failed ASSERT in SetUp still leads here, hence the null checks. The releases come before
    // the unload because they run code inside the module.
    if (audio) audio->lpVtbl->release(audio);
    if (component) component->lpVtbl->release(component);
    audio = nullptr;
    component = nullptr;
    unloadBundle(&module);
}

void BlackBoxProcessor::start(double sampleRate, bool inputOn, bool outputOn) {
    ASSERT_EQ(initialize(), kResultOk);
    // 4096 is the largest block announced to the processor, so tests should pass no longer one.
    ProcessSetup setup{kRealtime, kSample32, 4096, sampleRate};
    ASSERT_EQ(audio->lpVtbl->setupProcessing(audio, &setup), kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kInput, 0, inputOn), kResultOk);
    ASSERT_EQ(component->lpVtbl->activateBus(component, kAudio, kOutput, 0, outputOn), kResultOk);
    ASSERT_EQ(component->lpVtbl->setActive(component, 1), kResultOk);
}

tresult BlackBoxProcessor::process(TestBlock& block, IParameterChanges* changes) {
    // Stored on each call, so a null clears the changes left by an earlier call with the same
    // block.
    block.data.inputParameterChanges = changes;
    return audio->lpVtbl->process(audio, &block.data);
}

std::vector<float> BlackBoxProcessor::render(const std::vector<float>& in, IParameterChanges* changes) {
    TestBlock block(in);
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(process(block, changes), kResultOk);
    return block.outputs[0];
}

std::vector<uint8_t> BlackBoxProcessor::saveState() {
    MemoryStream stream;
    if (component->lpVtbl->getState(component, stream.get()) != kResultOk) return {};
    return stream.bytes;
}

tresult BlackBoxProcessor::loadState(const std::vector<uint8_t>& bytes) {
    MemoryStream stream(bytes);
    return component->lpVtbl->setState(component, stream.get());
}
