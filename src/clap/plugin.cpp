// The plug-in object: creation, the lifecycle with a safe answer to every
// call out of order, the audio callback, and the two small extensions
// (ports, latency); the tail is in tail.cpp.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "clap/clap_plugin.h"
#include "dsp/fp_mode.h"
#include "engine/exchange.h"
#include "engine/identity.h"

namespace {

constexpr const char* clapFeatures[] = {"audio-effect", "filter", "mono", nullptr};
constexpr const char* clapStereoFeatures[] = {"audio-effect", "filter", "stereo", nullptr};

} // namespace

const clap_plugin_descriptor_t clapDescriptor = {
    .clap_version = clapVersion,
    .id = identityClapId,
    .name = identityName,
    .vendor = identityVendor,
    .url = identityVendorUrl,
    .manual_url = "",
    .support_url = "",
    .version = identityVersion,
    .description = identityDescription,
    .features = clapFeatures,
};

const clap_plugin_descriptor_t clapStereoDescriptor = {
    .clap_version = clapVersion,
    .id = identityClapStereoId,
    .name = identityStereoName,
    .vendor = identityVendor,
    .url = identityVendorUrl,
    .manual_url = "",
    .support_url = "",
    .version = identityVersion,
    .description = identityStereoDescription,
    .features = clapStereoFeatures,
};

namespace {

// Both channels as they start: the right one a copy of the left one,
// memory and all.
void clapRightAsLeft(clapPlugin* p) { p->dspRight = p->dsp; }

bool clapPluginInit(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (p->initialised) return false;
    p->initialised = 1;
    if (!p->host->get_extension) return true;
    p->hostParams = static_cast<const clap_host_params_t*>(p->host->get_extension(p->host, clapExtParams));
    for (const char* id : {clapExtPresetLoad, clapExtPresetLoadDraft}) {
        p->hostPresetLoad = static_cast<const clap_host_preset_load_t*>(p->host->get_extension(p->host, id));
        if (p->hostPresetLoad) break;
    }
    return true;
}

// Also while active or processing: the record owns nothing else.
void clapPluginDestroy(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    p->~clapPlugin();
    std::free(p);
}

// A rate that the filters cannot work at is refused.  Values that wait for
// the audio thread (a loaded state) reach the DSP before its reset.
bool clapPluginActivate(const clap_plugin_t* plugin, double sampleRate, uint32, uint32) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (!p->initialised || p->active) return false;
    if (!pluginDspRateWorks(sampleRate)) return false;
    exchangeAdoptWaiting(p);
    pluginDspSetSampleRate(&p->dsp, static_cast<float>(sampleRate));
    pluginDspReset(&p->dsp);
    clapRightAsLeft(p);
    p->tailRate.store(static_cast<float>(sampleRate), std::memory_order_relaxed);
    p->active = 1;
    return true;
}

void clapPluginDeactivate(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    p->active = 0;
    p->processing = 0;
}

bool clapPluginStartProcessing(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (!p->active) return false;
    p->processing = 1;
    return true;
}

void clapPluginStopProcessing(const clap_plugin_t* plugin) { clapPluginFrom(plugin)->processing = 0; }

// The filters' memory and the glides end; the values stay.
void clapPluginReset(const clap_plugin_t* plugin) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (!p->active) return;
    pluginDspReset(&p->dsp);
    clapRightAsLeft(p);
}

// The first buffer whose first channel is there, or null; a null pointer
// is no channel.
template <class Buffer> Buffer* firstWithChannel(Buffer* buffers, uint32 count) {
    if (!buffers) return nullptr;
    for (uint32 b = 0; b < count; ++b)
        if (buffers[b].data32 && buffers[b].channel_count > 0 && buffers[b].data32[0]) return &buffers[b];
    return nullptr;
}

// Zeros in every output channel there is; each written buffer says that no
// channel is constant.
void silenceOutputs(const clap_process_t* process) {
    if (!process->audio_outputs) return;
    for (uint32 b = 0; b < process->audio_outputs_count; ++b) {
        clap_audio_buffer_t& buffer = process->audio_outputs[b];
        if (!buffer.data32) continue;
        for (uint32 c = 0; c < buffer.channel_count; ++c) {
            float* out = buffer.data32[c];
            if (!out) continue;
            for (uint32 i = 0; i < process->frames_count; ++i)
                out[i] = 0.0f;
        }
        buffer.constant_mask = 0;
    }
}

// Channel `c` of a buffer, or null: the buffer has no such channel.
float* channelOf(const clap_audio_buffer_t* buffer, uint32 c) {
    return buffer && buffer->data32 && c < buffer->channel_count ? buffer->data32[c] : nullptr;
}

// The stereo plug-in's block: each channel through its own DSP instance on
// the left one's settings, both side by side (pluginDspProcessPair) where
// both channels are there each way.  A block of no frames runs both DSPs'
// block updates; a right channel missing on either side (a host that gives fewer
// channels than the port has) gets silence where there is an output, and
// its DSP does not advance.  Each channel's bit of the constant mask says
// whether its output is one value; the block is at rest only when both
// DSPs ran and both are.
unsigned processStereo(clapPlugin* p, const clap_audio_buffer_t* in, clap_audio_buffer_t* out, uint32 frames) {
    const float* both[2] = {channelOf(in, 0), channelOf(in, 1)};
    float* bothOut[2] = {channelOf(out, 0), channelOf(out, 1)};
    if (frames > 0 && both[0] && both[1] && bothOut[0] && bothOut[1]) {
        unsigned said[2];
        pluginDspProcessPair(&p->dsp, &p->dspRight, both, bothOut, frames, said);
        out->constant_mask = (said[0] & gs_cab_out_constant ? 1 : 0) | (said[1] & gs_cab_out_constant ? 2 : 0);
        return said[0] & said[1] & gs_cab_out_at_rest;
    }
    pluginDspFollowLeft(&p->dsp, &p->dspRight);
    pluginDsp* dsps[2] = {&p->dsp, &p->dspRight};
    unsigned atRest = gs_cab_out_at_rest;
    uint64 mask = 0;
    for (uint32 c = 0; c < 2; ++c) {
        const float* inputs[1] = {channelOf(in, c)};
        float* outputs[1] = {channelOf(out, c)};
        if (c == 0 || (inputs[0] && outputs[0]) || frames == 0) {
            unsigned said = pluginDspProcess(dsps[c], inputs, outputs, frames);
            atRest &= said;
            if (said & gs_cab_out_constant) mask |= uint64{1} << c;
        } else {
            atRest = 0;
            if (outputs[0]) {
                std::memset(outputs[0], 0, sizeof(float) * frames);
                mask |= uint64{1} << c;
            }
        }
    }
    if (out) out->constant_mask = frames > 0 ? mask : 0;
    return atRest;
}

// Intake for the block start, the whole block through the DSP instance,
// intake for the block end: the VST 3 processor's order, so that the same
// values reach the DSP at the same boundaries.
int32 clapPluginProcess(const clap_plugin_t* plugin, const clap_process_t* process) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (!process) return clapProcessError;
    if (!p->active) {
        silenceOutputs(process);
        return clapProcessError;
    }
    fpModeSaved entry = fpModeEnterFlushToZero();
    clapIntake(p, process->in_events, true);

    const clap_audio_buffer_t* in = firstWithChannel(process->audio_inputs, process->audio_inputs_count);
    clap_audio_buffer_t* out = firstWithChannel(process->audio_outputs, process->audio_outputs_count);
    // A block without an input or an output channel: what output there is
    // gets silence and the DSP does not advance.  A block of no frames reads
    // and writes nothing, so the DSP's block update runs.
    // A block whose output is one value says so in its constant mask; once
    // the filters are at rest and no value taken at the block end moves
    // them, the host may let the plug-in sleep until sound comes.
    unsigned said = 0;
    if (p->channels == 2 && ((in && out) || process->frames_count == 0)) {
        said = processStereo(p, in, out, process->frames_count);
    } else if ((in && out) || process->frames_count == 0) {
        const float* inputs[1] = {in ? in->data32[0] : nullptr};
        float* outputs[1] = {out ? out->data32[0] : nullptr};
        said = pluginDspProcess(&p->dsp, inputs, outputs, process->frames_count);
        if (out) out->constant_mask = process->frames_count > 0 && (said & gs_cab_out_constant) ? 1 : 0;
    } else {
        silenceOutputs(process);
    }

    clapIntake(p, process->in_events, false);
    bool sleep = (said & gs_cab_out_at_rest) && pluginDspSettled(&p->dsp);
    fpModeLeave(entry);
    return sleep ? clapProcessSleep : clapProcessContinue;
}

const void* clapPluginGetExtension(const clap_plugin_t*, const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, clapExtAudioPorts) == 0) return &clapAudioPorts;
    if (std::strcmp(id, clapExtParams) == 0) return &clapParams;
    if (std::strcmp(id, clapExtState) == 0) return &clapState;
    if (std::strcmp(id, clapExtLatency) == 0) return &clapLatency;
    if (std::strcmp(id, clapExtTail) == 0) return &clapTail;
    if (std::strcmp(id, clapExtPresetLoad) == 0 || std::strcmp(id, clapExtPresetLoadDraft) == 0) return &clapPresetLoad;
    return nullptr;
}

void clapPluginOnMainThread(const clap_plugin_t*) {}

uint32 clapAudioPortsCount(const clap_plugin_t*, bool) { return 1; }

// One main port each way, mono (stereo for the stereo plug-in), the two an
// in-place pair.
bool clapAudioPortsGet(const clap_plugin_t* plugin, uint32 index, bool isInput, clap_audio_port_info_t* info) {
    if (index != 0 || !info) return false;
    *info = clap_audio_port_info_t{};
    info->id = 0;
    std::strcpy(info->name, isInput ? "Input" : "Output");
    info->flags = clapAudioPortIsMain;
    bool stereo = clapPluginFrom(plugin)->channels == 2;
    info->channel_count = stereo ? 2 : 1;
    info->port_type = stereo ? clapPortStereo : clapPortMono;
    info->in_place_pair = 0;
    return true;
}

uint32 clapLatencyGet(const clap_plugin_t*) { return 0; }

} // namespace

void clapTellHostValuesChanged(clapPlugin* p) {
    if (p->hostParams && p->hostParams->rescan) p->hostParams->rescan(p->host, clapParamRescanValues);
}

const clap_plugin_audio_ports_t clapAudioPorts = {.count = clapAudioPortsCount, .get = clapAudioPortsGet};
const clap_plugin_latency_t clapLatency = {.get = clapLatencyGet};

// Everything in place before init: the DSP at its initial settings with the
// defaults handed to it, the defaults held, shared and shown, the lock free.
const clap_plugin_t* clapPluginCreate(const clap_host_t* host, uint8 channels) {
    void* memory = std::malloc(sizeof(clapPlugin));
    if (!memory) return nullptr;
    auto* p = new (memory) clapPlugin{};
    p->plugin = {
        .desc = channels == 2 ? &clapStereoDescriptor : &clapDescriptor,
        .plugin_data = p,
        .init = clapPluginInit,
        .destroy = clapPluginDestroy,
        .activate = clapPluginActivate,
        .deactivate = clapPluginDeactivate,
        .start_processing = clapPluginStartProcessing,
        .stop_processing = clapPluginStopProcessing,
        .reset = clapPluginReset,
        .process = clapPluginProcess,
        .get_extension = clapPluginGetExtension,
        .on_main_thread = clapPluginOnMainThread,
    };
    p->host = host;
    p->channels = channels == 2 ? 2 : 1;
    exchangeStartOnDefaults(p);
    clapRightAsLeft(p);
    return &p->plugin;
}
