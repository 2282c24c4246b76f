// The cabinet as two LV2 plug-ins, mono and stereo: one instance record with
// the DSP inside (the stereo plug-in's with one per channel), the six
// operations of the descriptors, and the one exported function.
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
// keeps its value, and without every audio buffer nothing is rendered.
//
// The stereo plug-in's right channel takes the left one's settings at every
// run: the coefficients and their glides advance with the count of samples
// alone, never with the signal, so that both channels run on the same
// coefficients sample for sample, each on its own filter memory, as two
// mono plug-ins on the same values would; the switch and its fade are one
// for both.
#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dsp/fp_mode.h"
#include "dsp/plugin_dsp.h"
#include "engine/enable_fade.h"
#include "engine/exchange.h"
#include "lv2/lv2_plugin.h"

namespace {

struct lv2Plugin {
    pluginDsp dsp;      // the mono plug-in's; the stereo plug-in's left channel
    pluginDsp dspRight; // the stereo plug-in's right channel
    const lv2PortLayout* layout;
    float sampleRate;
    float paramValues[parameterCount];     // plain values the DSP was last given, in data row order
    const float* controls[parameterCount]; // control ports, in parameterRows order
    const float* enabled;                  // the enable port
    const float* inputs[2];                // by channel
    float* outputs[2];
    enableFade fade;
    bool activated;       // the DSP has its rate: until then a run gives silence
    bool settleOnNextRun; // set by activate, cleared by the run after it
};

// A toggle: above 0 is on, a positive denormal too.  Told from the bits,
// since the run compares with flush-to-zero and denormals-are-zero in force
// (and a host may run with them itself), under which the smallest positive
// value equals 0.  The sign bit clear and any other bit set is above 0; NaN
// says nothing, as for the controls.
void takeEnabled(lv2Plugin* p, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr std::uint32_t sign = 0x80000000u, exponent = 0x7F800000u, mantissa = 0x007FFFFFu;
    bool nan = (bits & exponent) == exponent && (bits & mantissa) != 0;
    if (!nan) p->fade.enabled = (bits & sign) == 0 && bits != 0;
}

void takeControls(lv2Plugin* p) {
    for (std::size_t info = 0; info < parameterCount; ++info) {
        if (!p->controls[info]) continue;
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[info]);
        exchangeTake(p, row, *p->controls[info], true);
    }
    if (p->enabled) takeEnabled(p, *p->enabled);
}

// Both channels as they start: the right one a copy of the left one,
// memory and all.
void rightAsLeft(lv2Plugin* p) { p->dspRight = p->dsp; }

bool audioConnected(const lv2Plugin* p) {
    for (std::uint32_t c = 0; c < p->layout->channels; ++c)
        if (!p->inputs[c] || !p->outputs[c]) return false;
    return true;
}

// The cabinet alone: the stereo plug-in's two channels side by side.
void renderCabinet(lv2Plugin* p, uint32_t sampleCount) {
    if (p->layout->channels == 2) {
        unsigned said[2];
        pluginDspProcessPair(&p->dsp, &p->dspRight, p->inputs, p->outputs, sampleCount, said);
        return;
    }
    pluginDspProcess(&p->dsp, p->inputs, p->outputs, sampleCount);
}

// Fading, or off: the engine's fade over the channels.
void renderFading(lv2Plugin* p, uint32_t sampleCount) {
    enableFadeProcess(&p->dsp, p->layout->channels == 2 ? &p->dspRight : nullptr, &p->fade, p->inputs, p->outputs,
                      sampleCount);
}

extern const LV2_Descriptor lv2StereoPluginDescriptor;

LV2_Handle lv2PluginInstantiate(const LV2_Descriptor* descriptor, double sampleRate, const char*,
                                const LV2_Feature* const*) {
    if (!pluginDspRateWorks(sampleRate)) return nullptr;
    auto* p = static_cast<lv2Plugin*>(std::calloc(1, sizeof(lv2Plugin)));
    if (!p) return nullptr;
    p->layout = descriptor == &lv2StereoPluginDescriptor ? &lv2StereoLayout : &lv2MonoLayout;
    p->sampleRate = static_cast<float>(sampleRate);
    enableFadeInit(&p->fade, p->sampleRate, enableFadeSeconds);
    exchangeStartOnDefaults(p);
    rightAsLeft(p);
    return p;
}

// The host hands over a buffer for a port, at any time outside run and as
// often as it likes; an index the description does not give is passed over.
void lv2PluginConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    auto* p = static_cast<lv2Plugin*>(instance);
    const lv2PortLayout& layout = *p->layout;
    for (std::uint32_t c = 0; c < layout.channels; ++c) {
        if (port == layout.inputs[c]) p->inputs[c] = static_cast<const float*>(data);
        if (port == layout.outputs[c]) p->outputs[c] = static_cast<float*>(data);
    }
    if (port == layout.enabled) {
        p->enabled = static_cast<const float*>(data);
    } else if (port >= layout.firstControl && port < layout.enabled) {
        p->controls[port - layout.firstControl] = static_cast<const float*>(data);
    }
}

// As the VST 3 processor's setActive(true): the rate, then cleared memory.
void lv2PluginActivate(LV2_Handle instance) {
    auto* p = static_cast<lv2Plugin*>(instance);
    pluginDspSetSampleRate(&p->dsp, p->sampleRate);
    pluginDspReset(&p->dsp);
    rightAsLeft(p);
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
        rightAsLeft(p);
        enableFadeSettle(&p->fade);
        p->settleOnNextRun = false;
    }
    if (!audioConnected(p)) {
        // Nothing to render from or into.
    } else if (!p->activated) {
        for (std::uint32_t c = 0; c < p->layout->channels; ++c)
            std::fill(p->outputs[c], p->outputs[c] + sampleCount, 0.0f);
    } else if (enableFadeCabinetOnly(&p->fade)) {
        renderCabinet(p, sampleCount);
    } else {
        renderFading(p, sampleCount);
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

const LV2_Descriptor lv2StereoPluginDescriptor = {
    .URI = lv2StereoPluginUri,
    .instantiate = lv2PluginInstantiate,
    .connect_port = lv2PluginConnectPort,
    .activate = lv2PluginActivate,
    .run = lv2PluginRun,
    .deactivate = lv2PluginDeactivate,
    .cleanup = lv2PluginCleanup,
    .extension_data = lv2PluginExtensionData,
};

} // namespace

// 0 the mono plug-in, 1 the stereo one.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &lv2PluginDescriptor : index == 1 ? &lv2StereoPluginDescriptor : nullptr;
}
