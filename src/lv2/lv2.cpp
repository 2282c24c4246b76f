// The cabinet as an LV2 plug-in: one instance record with the DSP inside,
// the six operations of the descriptor, and the one exported function.
//
// Controls arrive as plain percent values on their ports.  Each run takes
// them through the engine's exchange (a plain value adjusted to its row,
// NaN passed over, only a change handed to the DSP) before the block; with
// no state calls there is no lock, and each value reaches the DSP at once.
// The first run after activate then settles the DSP on them, so that a
// session opens on its saved values instead of gliding in.
//
// The enable port switches between the cabinet and the input as it is,
// crossfading between them; the filters keep running on the input while it
// is off, so that coming back has nothing to start from.  Enabled and not
// fading, a block is rendered exactly as without the switch.
//
// A port the host has not connected is never read or written: a control
// keeps its value, and without both audio buffers nothing is rendered.
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/fp_mode.h"
#include "dsp/plugin_dsp.h"
#include "engine/enable_fade.h"
#include "engine/exchange.h"
#include "lv2/lv2_plugin.h"

namespace {

struct lv2Plugin {
    pluginDsp dsp;
    float sampleRate;
    float paramValues[parameterCount];     // plain values the DSP was last given, in data row order
    const float* controls[parameterCount]; // control ports, in parameterRows order
    const float* enabled;                  // the enable port
    const float* input;
    float* output;
    enableFade fade;
    bool activated;       // the DSP has its rate: until then a run gives silence
    bool settleOnNextRun; // set by activate, cleared by the run after it
};

void takeControls(lv2Plugin* p) {
    for (std::size_t info = 0; info < parameterCount; ++info) {
        if (!p->controls[info]) continue;
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[info]);
        exchangeTake(p, row, *p->controls[info], true);
    }
    // A toggle: above 0 is on.  NaN says nothing, as for the controls.
    if (p->enabled && !std::isnan(*p->enabled)) p->fade.enabled = *p->enabled > 0.0f;
}

LV2_Handle lv2PluginInstantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*) {
    if (!pluginDspRateWorks(sampleRate)) return nullptr;
    auto* p = static_cast<lv2Plugin*>(std::calloc(1, sizeof(lv2Plugin)));
    if (!p) return nullptr;
    p->sampleRate = static_cast<float>(sampleRate);
    enableFadeInit(&p->fade, p->sampleRate, enableFadeSeconds);
    exchangeStartOnDefaults(p);
    return p;
}

// The host hands over a buffer for a port, at any time outside run and as
// often as it likes; an index the description does not give is passed over.
void lv2PluginConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    auto* p = static_cast<lv2Plugin*>(instance);
    if (port == lv2PortInput) {
        p->input = static_cast<const float*>(data);
    } else if (port == lv2PortOutput) {
        p->output = static_cast<float*>(data);
    } else if (port == lv2PortEnabled) {
        p->enabled = static_cast<const float*>(data);
    } else if (port >= lv2PortFirstControl && port < lv2PortEnabled) {
        p->controls[port - lv2PortFirstControl] = static_cast<const float*>(data);
    }
}

// As the VST 3 processor's setActive(true): the rate, then cleared memory.
void lv2PluginActivate(LV2_Handle instance) {
    auto* p = static_cast<lv2Plugin*>(instance);
    pluginDspSetSampleRate(&p->dsp, p->sampleRate);
    pluginDspReset(&p->dsp);
    p->activated = true;
    p->settleOnNextRun = true;
}

// One block on the audio thread: the ports' values taken, then the audio.
// A host that runs the plug-in before activating it gets silence.
void lv2PluginRun(LV2_Handle instance, uint32_t sampleCount) {
    auto* p = static_cast<lv2Plugin*>(instance);
    fpModeSaved entry = fpModeEnterFlushToZero();
    takeControls(p);
    if (p->settleOnNextRun) {
        // Nothing has been rendered since activate: settings jump to their
        // targets, the switch to its side, and the memory it cleared stays
        // clear.
        pluginDspReset(&p->dsp);
        enableFadeSettle(&p->fade);
        p->settleOnNextRun = false;
    }
    if (!p->input || !p->output) {
        // Nothing to render from or into.
    } else if (!p->activated) {
        std::fill(p->output, p->output + sampleCount, 0.0f);
    } else if (enableFadeCabinetOnly(&p->fade)) {
        const float* inputs[1] = {p->input};
        float* outputs[1] = {p->output};
        pluginDspProcess(&p->dsp, inputs, outputs, sampleCount);
    } else {
        enableFadeProcess(&p->dsp, &p->fade, p->input, p->output, sampleCount);
    }
    fpModeLeave(entry);
}

void lv2PluginDeactivate(LV2_Handle) {}

void lv2PluginCleanup(LV2_Handle instance) { std::free(instance); }

const void* lv2PluginExtensionData(const char*) { return nullptr; }

const LV2_Descriptor lv2PluginDescriptor = {
    .URI = lv2PluginUri,
    .instantiate = lv2PluginInstantiate,
    .connect_port = lv2PluginConnectPort,
    .activate = lv2PluginActivate,
    .run = lv2PluginRun,
    .deactivate = lv2PluginDeactivate,
    .cleanup = lv2PluginCleanup,
    .extension_data = lv2PluginExtensionData,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2PluginDescriptor : nullptr;
}
