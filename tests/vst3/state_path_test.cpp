// The road of one automation event as a host takes it: a Tone point reaches
// the processor in process, the processor's saved state goes to the
// controller, and the controller shows the processor's values.
#include <vector>

#include "host/mono_block.h"
#include "host/param_changes.h"
#include "host/stream.h"
#include "vst3/bundle_fixture.h"

namespace {

using ProcessorToController = BundleTest;

// A processor taken through initialize, setup and activation to processing.
struct RunningProcessor {
    // Both pointers stay null until their step in the constructor succeeds, so a test that finds
    // audio non-null knows that both were obtained.
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    // Held as a member because the destructor body runs before members are destroyed, so the
    // context still exists while the processor is closed.
    HostContext context;

    explicit RunningProcessor(IPluginFactory3* factory) {
        component = createProcessor(factory);
        if (!component) return;
        void* obj = nullptr;
        if (component->lpVtbl->queryInterface(component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj) != kResultOk)
            return;
        audio = static_cast<IAudioProcessor*>(obj);
        component->lpVtbl->initialize(component, context.get());
        // At most 64 samples a block, the size process() sends; setup has to come before
        // setActive, and setProcessing after it.
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        audio->lpVtbl->setupProcessing(audio, &setup);
        component->lpVtbl->activateBus(component, kAudio, kInput, 0, 1);
        component->lpVtbl->activateBus(component, kAudio, kOutput, 0, 1);
        component->lpVtbl->setActive(component, 1);
        audio->lpVtbl->setProcessing(audio, 1);
    }

    ~RunningProcessor() { closeProcessor(component, audio); }

    // Runs one block of constant 0.25 and drops the output: the tests here look only at the state
    // that the changes leave behind.
    tresult process(IParameterChanges* changes) {
        std::vector<float> in(64, 0.25f), out(64, 0.0f);
        return processMonoBlock(audio, kRealtime, in.data(), out.data(), 64, changes);
    }
};

TEST_F(ProcessorToController, ToneAutomatedToEightTenthsShowsAsEighty) {
    RunningProcessor processor(module.factory);
    ASSERT_NE(processor.audio, nullptr);
    HostParamChanges changes;
    // One point at offset 0 with normalized 0.8, which is plain 80 on the 0..100 scale; the other
    // two parameters keep their 50.
    changes.add(idTone, {{0, 0.8}});
    ASSERT_EQ(processor.process(changes.get()), kResultOk);

    MemoryStream saved;
    ASSERT_EQ(processor.component->lpVtbl->getState(processor.component, saved.get()), kResultOk);
    // 00 00 48 42, 00 00 48 42, 00 00 A0 42: 50, 50, 80
    EXPECT_EQ(saved.bytes, stateBytes(50.0f, 50.0f, 80.0f));

    ASSERT_EQ(ctl->lpVtbl->initialize(ctl, context.get()), kResultOk);
    // A second stream over the saved bytes gives the controller exactly what the processor wrote.
    MemoryStream handed(saved.bytes);
    ASSERT_EQ(ctl->lpVtbl->setComponentState(ctl, handed.get()), kResultOk);
    // Exact comparison works: 80 is exact as a float, and 80 / 100 in doubles rounds to the same
    // double as the literal 0.8.
    EXPECT_EQ(ctl->lpVtbl->getParamNormalized(ctl, idTone), 0.8);
    EXPECT_EQ(ctl->lpVtbl->getParamNormalized(ctl, idCutoffLow), 0.5);
    EXPECT_EQ(ctl->lpVtbl->getParamNormalized(ctl, idCutoffHigh), 0.5);
    EXPECT_EQ(utf8(text(idTone, ctl->lpVtbl->getParamNormalized(ctl, idTone))), "80.00");
    EXPECT_EQ(ctl->lpVtbl->terminate(ctl), kResultOk);
}

TEST_F(ProcessorToController, LoadedProcessorStateReachesTheController) {
    RunningProcessor processor(module.factory);
    ASSERT_NE(processor.audio, nullptr);
    // Three different values, none of them the initial 50, so a lost or swapped field would show;
    // each is exact as a float.
    MemoryStream project(stateBytes(12.5f, 99.0f, 0.0f));
    ASSERT_EQ(processor.component->lpVtbl->setState(processor.component, project.get()), kResultOk);
    MemoryStream saved;
    // No block is processed in between, so the loaded values must be readable before the audio
    // side has run.
    ASSERT_EQ(processor.component->lpVtbl->getState(processor.component, saved.get()), kResultOk);
    MemoryStream handed(saved.bytes);
    ASSERT_EQ(ctl->lpVtbl->setComponentState(ctl, handed.get()), kResultOk);
    // 12.5 / 100 is exactly 0.125, so the truncating text gives 12.50 and not 12.49.
    EXPECT_EQ(utf8(text(idCutoffLow, ctl->lpVtbl->getParamNormalized(ctl, idCutoffLow))), "12.50");
    EXPECT_EQ(utf8(text(idCutoffHigh, ctl->lpVtbl->getParamNormalized(ctl, idCutoffHigh))), "99.00");
    EXPECT_EQ(utf8(text(idTone, ctl->lpVtbl->getParamNormalized(ctl, idTone))), "0.00");
}

} // namespace
