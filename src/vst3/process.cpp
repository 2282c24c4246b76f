// Activation and the audio callback: intake for the block start, the whole
// block through the DSP instance (or silence), intake for the block end.
#include "dsp/fp_mode.h"
#include "engine/exchange.h"
#include "vst3/processor_ops.h"

tresult pluginSetActive(IComponent* self, TBool state) {
    plugin* p = pluginFromComponent(self);
    if (!state) return kResultOk;
    p->processingEnabled = p->inputActive && p->outputActive ? 1 : 0;
    // What the state calls left reaches the DSP before its reset; a state
    // loaded later, before any audio, settles too (pluginProcess).
    exchangeAdoptWaiting(p);
    pluginDspSetSampleRate(&p->dsp, p->sampleRate);
    pluginDspReset(&p->dsp);
    p->awaitingAudio = 1;
    p->restoring = 0;
    return kResultOk;
}

namespace {

// Channel c of a bus, or null.  A host may hand an inactive bus without a
// channel array or with null entries in it; a null pointer is no channel.
float* channel(const AudioBusBuffers& bus, int32 c) { return bus.channelBuffers32 ? bus.channelBuffers32[c] : nullptr; }

// The buses a call really hands over: a count without an array is no bus,
// as a null channel pointer is no channel.
int32 busCount(const AudioBusBuffers* buses, int32 numBuses) { return buses ? numBuses : 0; }

// Zeros in every output channel there is, in the samples' own type
// (`channels` names the bus's 32-bit or 64-bit channel array): a host that
// asks for 64-bit samples, which this processor does not render, gets
// 64-bit zeros, not floats in doubles.
template <class Sample>
void silenceOutputs(const ProcessData* data, int32 numSamples, Sample** AudioBusBuffers::*channels) {
    if (numSamples <= 0) return;
    for (int32 b = 0; b < busCount(data->outputs, data->numOutputs); ++b) {
        const AudioBusBuffers& bus = data->outputs[b];
        for (int32 c = 0; c < bus.numChannels; ++c) {
            Sample* out = bus.*channels ? (bus.*channels)[c] : nullptr;
            if (!out) continue;
            for (int32 i = 0; i < numSamples; ++i)
                out[i] = Sample(0);
        }
    }
}

// The first channel of all the buses, or null when there is none: the
// one-entry arrays of the record take nothing beyond it.
float* firstChannel(const AudioBusBuffers* buses, int32 numBuses) {
    for (int32 b = 0; b < busCount(buses, numBuses); ++b)
        for (int32 c = 0; c < buses[b].numChannels; ++c)
            if (float* samples = channel(buses[b], c)) return samples;
    return nullptr;
}

} // namespace

tresult pluginProcess(IAudioProcessor* self, ProcessData* data) {
    plugin* p = pluginFromAudioProcessor(self);
    // Only 32-bit samples are processed (setupProcessing refuses any other
    // size).  A 64-bit block gets silence in its own type and a refusal;
    // the parameters and the DSP stay as they were.
    if (data->symbolicSampleSize != kSample32) {
        if (data->symbolicSampleSize == kSample64)
            silenceOutputs(data, data->numSamples, &AudioBusBuffers::channelBuffers64);
        return kResultFalse;
    }
    fpModeSaved entry = fpModeEnterFlushToZero();

    processParams(p, data, 1);
    // A host reopening a project may activate first and load the state
    // after, then send the saved values again at offset 0 of the first
    // block.  A state adopted since activation, before any block has run
    // audio, is where the sound starts, as one loaded before activation is:
    // it and the changes that come with it before the first audio are taken
    // settled.  Without such a state a first block's changes glide from the
    // values of the activation, as in the other formats; from the first
    // block with audio on, every change glides.
    if (p->restoring) pluginDspReset(&p->dsp);

    // A negative count is outside the host contract; it renders nothing.
    int32 numSamples = data->numSamples > 0 ? data->numSamples : 0;
    if (!p->processingEnabled) {
        silenceOutputs(data, numSamples, &AudioBusBuffers::channelBuffers32);
    } else {
        p->inputBuffers[0] = firstChannel(data->inputs, data->numInputs);
        p->outputBuffers[0] = firstChannel(data->outputs, data->numOutputs);
        bool haveBoth = p->inputBuffers[0] && p->outputBuffers[0];
        // A block without an input or an output channel: what output there
        // is gets silence and the DSP does not advance.  A block of no
        // samples reads and writes nothing, so the DSP's block update runs.
        if (haveBoth || numSamples == 0) {
            pluginDspProcess(&p->dsp, p->inputBuffers, p->outputBuffers, static_cast<std::size_t>(numSamples));
            if (numSamples > 0) p->awaitingAudio = p->restoring = 0;
        } else {
            silenceOutputs(data, numSamples, &AudioBusBuffers::channelBuffers32);
        }
    }

    processParams(p, data, 0);

    fpModeLeave(entry);
    return kResultOk;
}
