/*
 * Takes a plug-in processor and its controller from loading to unloading, with PluginRun holding
 * all the state in between. pluginRunOpen must succeed first; it also lists the parameters, whose
 * positions pluginRunFindParameter looks up and pluginRunQueue takes. Queued values collect in
 * run->changes until the next pluginRunProcess hands them over and empties it. pluginRunSettle and
 * pluginRunRestart work on an open run, and pluginRunClose ends it.
 */
#include "common/plugin_run.h"

#include <cctype>

#include "host/mono_block.h"
#include "host/stream.h"

namespace {

// Stops at a zero or after `capacity` units, so a title that fills its whole array without a
// terminator is not read past its end.
std::string utf8FromUtf16(const char16* text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i]; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The top bits go in the lead byte and the low six in the next: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Returns false so that a failing step can report, clean up and leave in one statement; `error`
// may be null here.
bool fail(PluginRun* run, std::string* error, const std::string& why) {
    if (error) *error = why;
    pluginRunClose(run);
    return false;
}

} // namespace

bool pluginRunOpen(PluginRun* run, const char* bundleDir, double sampleRate, int32 maxBlock, std::string* error) {
    if (!loadBundle(bundleDir, &run->module, error)) return false;
    run->component = createProcessor(run->module.factory);
    if (!run->component) return fail(run, error, "the factory made no processor");
    void* obj = nullptr;
    if (run->component->lpVtbl->queryInterface(run->component, Steinberg_Vst_IAudioProcessor_iid.bytes, &obj) !=
        kResultOk)
        return fail(run, error, "the processor has no IAudioProcessor");
    run->processor = static_cast<IAudioProcessor*>(obj);
    run->controller = createController(run->module.factory);
    if (!run->controller) return fail(run, error, "the factory made no edit controller");

    if (run->component->lpVtbl->initialize(run->component, run->context.get()) != kResultOk ||
        run->controller->lpVtbl->initialize(run->controller, run->context.get()) != kResultOk)
        return fail(run, error, "the plug-in refused initialize");

    MemoryStream state;
    if (run->component->lpVtbl->getState(run->component, state.get()) == kResultOk) {
        // Rewound so that the controller reads the state from its start and not from where the
        // processor stopped writing.
        state.pos = 0;
        run->controller->lpVtbl->setComponentState(run->controller, state.get());
    }

    int32 count = run->controller->lpVtbl->getParameterCount(run->controller);
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (run->controller->lpVtbl->getParameterInfo(run->controller, i, &info) != kResultOk) continue;
        // A parameter whose info cannot be had is skipped, so a position in this list can differ
        // from the controller's index; the id stored with it is what identifies the parameter.
        run->parameters.push_back({info.id, utf8FromUtf16(info.title, 128)});
    }

    SpeakerArrangement mono[1] = {kMono};
    SpeakerArrangement monoOut[1] = {kMono};
    if (run->processor->lpVtbl->setBusArrangements(run->processor, mono, 1, monoOut, 1) != kResultOk)
        return fail(run, error, "the plug-in refused a mono input and a mono output");
    if (run->processor->lpVtbl->canProcessSampleSize(run->processor, kSample32) != kResultOk)
        return fail(run, error, "the plug-in cannot process 32-bit samples");
    run->component->lpVtbl->activateBus(run->component, kAudio, kInput, 0, 1);
    run->component->lpVtbl->activateBus(run->component, kAudio, kOutput, 0, 1);
    // The set-up has to come before setActive(true), since VST 3 lets it change only while the
    // processor is inactive. maxBlock is the limit that later process calls must keep to.
    ProcessSetup setup{kOffline, kSample32, maxBlock, sampleRate};
    if (run->processor->lpVtbl->setupProcessing(run->processor, &setup) != kResultOk)
        return fail(run, error, "the plug-in refused the processing set-up");
    run->maxBlock = maxBlock;
    run->component->lpVtbl->setActive(run->component, 1);
    run->processor->lpVtbl->setProcessing(run->processor, 1); // optional for a plug-in; its answer does not matter
    run->active = true;
    return true;
}

void pluginRunClose(PluginRun* run) {
    if (run->active) {
        run->processor->lpVtbl->setProcessing(run->processor, 0);
        run->component->lpVtbl->setActive(run->component, 0);
        run->component->lpVtbl->terminate(run->component);
        run->controller->lpVtbl->terminate(run->controller);
        run->active = false;
    }
    // The processor came from queryInterface on the component and holds a reference of its own, so
    // both are released. The null checks let this run after an open that stopped halfway, and
    // clearing the pointers keeps a second close from releasing them again.
    if (run->processor) run->processor->lpVtbl->release(run->processor);
    if (run->component) run->component->lpVtbl->release(run->component);
    if (run->controller) run->controller->lpVtbl->release(run->controller);
    run->processor = nullptr;
    run->component = nullptr;
    run->controller = nullptr;
    run->parameters.clear();
    run->changes.clear();
    // Last, because the release calls above still run the plug-in's code.
    unloadBundle(&run->module);
}

// If two titles match, the first wins. The casts to unsigned char are needed because titles are
// UTF-8 and tolower is undefined for negative values other than EOF.
int pluginRunFindParameter(const PluginRun& run, const std::string& title) {
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    for (std::size_t i = 0; i < run.parameters.size(); ++i)
        if (same(run.parameters[i].title, title)) return static_cast<int>(i);
    return -1;
}

bool pluginRunFindControls(const PluginRun& run, int rows[3], std::string* error) {
    const char* titles[3] = {"Cutoff low", "Cutoff high", "Tone"};
    for (int i = 0; i < 3; ++i) {
        // On failure the rows before the missing one are set, its own is -1 and later ones are
        // untouched: without "Cutoff high", rows[1] is -1 and rows[2] keeps its old value.
        rows[i] = pluginRunFindParameter(run, titles[i]);
        if (rows[i] < 0) {
            *error = std::string("the plug-in has no parameter \"") + titles[i] + "\"";
            return false;
        }
    }
    return true;
}

// `error` must not be null, as both failure paths write to it. Only a missing control needs a
// close here; a failed pluginRunOpen has done its own.
bool pluginRunOpenControls(PluginRun* run, const std::string& bundle, double sampleRate, int32 maxBlock, int rows[3],
                           std::string* error) {
    if (!pluginRunOpen(run, bundle.c_str(), sampleRate, maxBlock, error)) {
        *error = bundle + ": " + *error;
        return false;
    }
    if (pluginRunFindControls(*run, rows, error)) return true;
    pluginRunClose(run);
    return false;
}

void pluginRunQueue(PluginRun* run, int index, int32 offset, double plain) {
    // `index` is not checked, so a -1 from pluginRunFindParameter must be caught before it gets
    // here.
    ParamID id = run->parameters[static_cast<std::size_t>(index)].id;
    ParamValue normalized = run->controller->lpVtbl->plainParamToNormalized(run->controller, id, plain);
    run->changes.addPoint(id, offset, normalized);
}

void pluginRunProcess(PluginRun* run, const float* in, float* out, int32 n) {
    processMonoBlock(run->processor, kOffline, in, out, n, run->changes.get());
    // Without this the same changes would be handed in again with the next block.
    run->changes.clear();
}

void pluginRunRestart(PluginRun* run) {
    run->component->lpVtbl->setActive(run->component, 0);
    run->component->lpVtbl->setActive(run->component, 1);
}

void pluginRunSettle(PluginRun* run) {
    // The order matters: the empty call first gives the plug-in the queued values, and the restart
    // then makes it take them without a glide. The other way round, the restart would settle on
    // the old values. No buffers are needed for 0 samples.
    pluginRunProcess(run, nullptr, nullptr, 0);
    pluginRunRestart(run);
}
