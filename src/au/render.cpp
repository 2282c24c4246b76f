// The audio thread: parameters set and scheduled, the pull of the input,
// the block through the DSP (one engine per channel, or the mono signal on
// both outputs), the bypass crossfade, and the render's checks.
//
// Parameter values reach the DSP where the VST 3 processor takes a queue's
// points: what belongs at offset 0 before the block, what belongs after
// offset 0 after it.  SetParameter with offset 0 is taken at the next block
// start; an event at a later offset (or SetParameter with one, made on the
// audio thread before its render) after that block.  A ramp gives the
// points it passes through in the block: its value at the block start once
// it has begun, and its value at its end or at the block's last frame,
// whichever comes first, when that lies after offset 0.
#include <bit>
#include <cmath>
#include <cstring>

#include "au/au_plugin.h"
#include "dsp/fp_mode.h"
#include "engine/exchange.h"

namespace {

bool finite(float v) { return (std::bit_cast<uint32>(v) & 0x7F800000u) != 0x7F800000u; }

// The row of a parameter address the unit has (Global scope, element 0).
OSStatus rowOf(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element, std::size_t* row) {
    if (scope != kAudioUnitScope_Global)
        return scope <= kAudioUnitScope_Group ? kAudioUnitErr_InvalidParameter : kAudioUnitErr_InvalidScope;
    if (element != 0) return kAudioUnitErr_InvalidElement;
    std::optional<std::size_t> found = parameterDataRowById(id);
    if (!found) return kAudioUnitErr_InvalidParameter;
    *row = *found;
    return noErr;
}

float adjusted(std::size_t row, float value) { return static_cast<float>(parameterAdjust(row, value)); }

// A ramp's value at `frame` of the block, by its position from its start.
float rampAt(const auScheduled& s, int64 frame) {
    if (s.rampDuration == 0 || frame >= static_cast<int64>(s.rampStart) + s.rampDuration) return s.rampTo;
    if (frame <= s.rampStart) return s.rampFrom;
    double position = static_cast<double>(frame - s.rampStart) / static_cast<double>(s.rampDuration);
    return static_cast<float>(s.rampFrom + (static_cast<double>(s.rampTo) - s.rampFrom) * position);
}

void takeRequested(auPlugin* p, bool locked) {
    for (std::size_t row = 0; row < parameterCount; ++row) {
        uint64 packed = p->requested[row].load(std::memory_order_acquire);
        auto generation = static_cast<uint32>(packed >> 32);
        if (generation == p->requestSeen[row]) continue;
        p->requestSeen[row] = generation;
        exchangeTake(p, row, std::bit_cast<float>(static_cast<uint32>(packed)), locked);
    }
}

// The block start: the values set since the last block, then the scheduled
// values for offset 0 (the later scheduled of an event and a ramp).
void intakeStart(auPlugin* p) {
    bool locked = exchangeIntakeBegin(p);
    takeRequested(p, locked);
    for (std::size_t row = 0; row < parameterCount; ++row) {
        const auScheduled& s = p->scheduled[row];
        bool ramp = s.hasRamp && s.rampStart <= 0;
        if (ramp && (!s.hasStart || s.rampSeq > s.startSeq))
            exchangeTake(p, row, rampAt(s, 0), locked);
        else if (s.hasStart)
            exchangeTake(p, row, s.startValue, locked);
    }
    exchangeIntakeEnd(p, locked);
}

// After the block: each parameter's point with the latest offset after 0
// (the later scheduled of two at one offset); then the schedule is done.
void intakeEnd(auPlugin* p, uint32 frames) {
    bool locked = exchangeIntakeBegin(p);
    for (std::size_t row = 0; row < parameterCount; ++row) {
        auScheduled& s = p->scheduled[row];
        bool have = false;
        int64 offset = 0;
        uint32 seq = 0;
        float value = 0.0f;
        if (s.hasEnd) {
            have = true;
            offset = s.endOffset;
            seq = s.endSeq;
            value = s.endValue;
        }
        if (s.hasRamp && frames > 0) {
            int64 last = static_cast<int64>(s.rampStart) + s.rampDuration;
            if (last > static_cast<int64>(frames) - 1) last = static_cast<int64>(frames) - 1;
            if (last > 0 && (!have || last > offset || (last == offset && s.rampSeq > seq))) {
                have = true;
                value = rampAt(s, last);
            }
        }
        if (have) exchangeTake(p, row, value, locked);
        s = auScheduled{};
    }
    exchangeIntakeEnd(p, locked);
}

void scheduleImmediate(auPlugin* p, std::size_t row, uint32 offset, float value) {
    auScheduled& s = p->scheduled[row];
    uint32 seq = ++p->scheduleSeq;
    if (offset == 0) {
        s.hasStart = true;
        s.startValue = value;
        s.startSeq = seq;
    } else if (!s.hasEnd || offset >= s.endOffset) {
        s.hasEnd = true;
        s.endOffset = offset;
        s.endValue = value;
        s.endSeq = seq;
    }
}

void processChannel(pluginDsp* dsp, enableFade* fade, const float* in, float* out, uint32 frames) {
    if (enableFadeCabinetOnly(fade)) {
        const float* inputs[1] = {in};
        float* outputs[1] = {out};
        pluginDspProcess(dsp, inputs, outputs, frames);
    } else {
        enableFadeProcess(dsp, fade, in, out, frames);
    }
}

void notifyRender(auPlugin* p, AudioUnitRenderActionFlags flags, const AudioTimeStamp* ts, uint32 bus, uint32 frames,
                  AudioBufferList* ioData) {
    for (std::size_t i = 0; i < p->renderNotifyCount; ++i) {
        AudioUnitRenderActionFlags f = flags;
        p->renderNotifies[i].proc(p->renderNotifies[i].refCon, &f, ts, bus, frames, ioData);
    }
}

// Zeros in the host's buffers there are, within their sizes.
void silence(const auPlugin* p, AudioBufferList* ioData, uint32 frames) {
    uint32 buffers = ioData->mNumberBuffers < p->outputChannels ? ioData->mNumberBuffers : p->outputChannels;
    for (uint32 c = 0; c < buffers; ++c) {
        AudioBuffer& b = ioData->mBuffers[c];
        if (!b.mData) continue;
        uint64 bytes = static_cast<uint64>(frames) * sizeof(float);
        std::memset(b.mData, 0, bytes < b.mDataByteSize ? bytes : b.mDataByteSize);
    }
}

OSStatus checkRender(const auPlugin* p, uint32 bus, uint32 frames, const AudioBufferList* ioData) {
    if (!p->initialised) return kAudioUnitErr_Uninitialized;
    if (frames > p->maxFrames) return kAudioUnitErr_TooManyFramesToProcess;
    if (bus != 0) return kAudioUnitErr_InvalidElement;
    if (ioData->mNumberBuffers != p->outputChannels) return kAudio_ParamError;
    for (uint32 c = 0; c < p->outputChannels; ++c) {
        const AudioBuffer& b = ioData->mBuffers[c];
        if (b.mData && b.mDataByteSize < static_cast<uint64>(frames) * sizeof(float)) return kAudio_ParamError;
    }
    if (p->inputKind == auInputKind::none) return kAudioUnitErr_NoConnection;
    return noErr;
}

// The input of `frames` frames, pulled through the callback (into the
// unit's own memory, unless the input was told to allocate none) or from
// the connected unit (which lends its own).  The pointers the supplier left.
OSStatus pullInput(auPlugin* p, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, uint32 frames,
                   const float* inputs[auMaxChannels], bool* ownMemory) {
    AudioBufferList2 list{};
    list.mNumberBuffers = p->inputChannels;
    *ownMemory = p->inputKind == auInputKind::callback && p->inputAllocates;
    for (uint32 c = 0; c < p->inputChannels; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mDataByteSize = frames * static_cast<uint32>(sizeof(float));
        list.mBuffers[c].mData = *ownMemory ? p->inputMemory + static_cast<std::size_t>(c) * p->maxFrames : nullptr;
    }
    auto* abl = reinterpret_cast<AudioBufferList*>(&list);
    OSStatus status = p->inputKind == auInputKind::callback
                          ? p->inputCallback.inputProc(p->inputCallback.inputProcRefCon, flags, ts, 0, frames, abl)
                          : AudioUnitRender(p->inputConnection.sourceAudioUnit, flags, ts,
                                            p->inputConnection.sourceOutputNumber, frames, abl);
    // The supplier's silence flag is about its output, not this unit's.
    *flags &= ~kAudioUnitRenderAction_OutputIsSilence;
    if (status != noErr) return status;
    if (list.mNumberBuffers != p->inputChannels) return kAudioUnitErr_InvalidPropertyValue;
    for (uint32 c = 0; c < p->inputChannels; ++c) {
        const AudioBuffer& b = list.mBuffers[c];
        if (frames > 0 && (!b.mData || b.mDataByteSize < frames * sizeof(float)))
            return kAudioUnitErr_InvalidPropertyValue;
        inputs[c] = static_cast<const float*>(b.mData);
        if (b.mData != p->inputMemory + static_cast<std::size_t>(c) * p->maxFrames) *ownMemory = false;
    }
    return noErr;
}

OSStatus renderBlock(auPlugin* p, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* ts, uint32 frames,
                     AudioBufferList* ioData) {
    const float* inputs[auMaxChannels] = {};
    bool ownInput = false;
    OSStatus status = pullInput(p, flags, ts, frames, inputs, &ownInput);
    if (status != noErr) return status;

    // The host's buffers, or (where it passes none) the input's own memory
    // when processing in place, else the unit's output memory.
    float* outputs[auMaxChannels] = {};
    for (uint32 c = 0; c < p->outputChannels; ++c) {
        AudioBuffer& b = ioData->mBuffers[c];
        if (!b.mData) {
            bool inPlace = p->inPlace && ownInput && c < p->inputChannels;
            b.mData =
                inPlace ? const_cast<float*>(inputs[c]) : p->outputMemory + static_cast<std::size_t>(c) * p->maxFrames;
        }
        b.mDataByteSize = frames * static_cast<uint32>(sizeof(float));
        outputs[c] = static_cast<float*>(b.mData);
    }

    if (p->resetRequested.exchange(0, std::memory_order_acq_rel)) {
        pluginDspReset(&p->dsp);
        p->dspSecond = p->dsp;
        for (enableFade& f : p->fade)
            enableFadeSettle(&f);
    }
    intakeStart(p);
    bool enabled = p->bypass.load(std::memory_order_relaxed) == 0;
    for (enableFade& f : p->fade)
        f.enabled = enabled;
    // Two channels in and out, no fade running: both channels side by side.
    if (p->inputChannels == 2 && p->outputChannels == 2 && enableFadeCabinetOnly(&p->fade[0]) &&
        enableFadeCabinetOnly(&p->fade[1])) {
        unsigned said[2];
        pluginDspProcessPair(&p->dsp, &p->dspSecond, inputs, outputs, frames, said);
    } else {
        if (p->inputChannels == 2) pluginDspFollowLeft(&p->dsp, &p->dspSecond);
        processChannel(&p->dsp, &p->fade[0], inputs[0], outputs[0], frames);
        if (p->outputChannels == 2) {
            if (p->inputChannels == 2)
                processChannel(&p->dspSecond, &p->fade[1], inputs[1], outputs[1], frames);
            else if (outputs[1] != outputs[0])
                std::memcpy(outputs[1], outputs[0], static_cast<std::size_t>(frames) * sizeof(float));
        }
    }
    intakeEnd(p, frames);
    return noErr;
}

} // namespace

void auRequestValue(auPlugin* p, std::size_t row, float value) {
    p->shown[row].store(value, std::memory_order_relaxed);
    uint32 generation = p->requestGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
    p->requested[row].store(static_cast<uint64>(generation) << 32 | std::bit_cast<uint32>(value),
                            std::memory_order_release);
}

OSStatus auGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* outValue) {
    std::size_t row = 0;
    OSStatus status = rowOf(id, scope, element, &row);
    if (status != noErr) return status;
    if (!outValue) return kAudio_ParamError;
    *outValue = auFrom(self)->shown[row].load(std::memory_order_relaxed);
    return noErr;
}

OSStatus auSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, uint32 offset) {
    std::size_t row = 0;
    OSStatus status = rowOf(id, scope, element, &row);
    if (status != noErr) return status;
    if (!finite(value)) return kAudioUnitErr_InvalidParameterValue;
    auPlugin* p = auFrom(self);
    float v = adjusted(row, value);
    if (offset == 0) {
        auRequestValue(p, row, v);
    } else {
        p->shown[row].store(v, std::memory_order_relaxed);
        scheduleImmediate(p, row, offset, v);
    }
    return noErr;
}

// Every event is checked before any is taken: one bad event refuses the
// call and changes nothing.
OSStatus auScheduleParameters(void* self, const AudioUnitParameterEvent* events, uint32 numEvents) {
    if (numEvents > 0 && !events) return kAudio_ParamError;
    for (uint32 i = 0; i < numEvents; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        std::size_t row = 0;
        OSStatus status = rowOf(e.parameter, e.scope, e.element, &row);
        if (status != noErr) return status;
        if (e.eventType == kParameterEvent_Immediate) {
            if (!finite(e.eventValues.immediate.value)) return kAudioUnitErr_InvalidParameterValue;
        } else if (e.eventType == kParameterEvent_Ramped) {
            if (!finite(e.eventValues.ramp.startValue) || !finite(e.eventValues.ramp.endValue))
                return kAudioUnitErr_InvalidParameterValue;
        } else {
            return kAudio_ParamError;
        }
    }
    auPlugin* p = auFrom(self);
    for (uint32 i = 0; i < numEvents; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        std::size_t row = *parameterDataRowById(e.parameter);
        if (e.eventType == kParameterEvent_Immediate) {
            float v = adjusted(row, e.eventValues.immediate.value);
            p->shown[row].store(v, std::memory_order_relaxed);
            scheduleImmediate(p, row, e.eventValues.immediate.bufferOffset, v);
        } else {
            auScheduled& s = p->scheduled[row];
            s.hasRamp = true;
            s.rampStart = e.eventValues.ramp.startBufferOffset;
            s.rampDuration = e.eventValues.ramp.durationInFrames;
            s.rampFrom = adjusted(row, e.eventValues.ramp.startValue);
            s.rampTo = adjusted(row, e.eventValues.ramp.endValue);
            s.rampSeq = ++p->scheduleSeq;
        }
    }
    return noErr;
}

OSStatus auRender(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp, uint32 bus,
                  uint32 frames, AudioBufferList* ioData) {
    if (!inTimeStamp || !ioData) return kAudio_ParamError;
    auPlugin* p = auFrom(self);
    AudioUnitRenderActionFlags localFlags = 0;
    AudioUnitRenderActionFlags* flags = ioActionFlags ? ioActionFlags : &localFlags;
    OSStatus status = checkRender(p, bus, frames, ioData);
    if (status == noErr) {
        fpModeSaved entry = fpModeEnterFlushToZero();
        notifyRender(p, *flags | kAudioUnitRenderAction_PreRender, inTimeStamp, bus, frames, ioData);
        status = renderBlock(p, flags, inTimeStamp, frames, ioData);
        AudioUnitRenderActionFlags post = *flags | kAudioUnitRenderAction_PostRender;
        if (status != noErr) post |= kAudioUnitRenderAction_PostRenderError;
        notifyRender(p, post, inTimeStamp, bus, frames, ioData);
        fpModeLeave(entry);
    }
    if (status != noErr) {
        silence(p, ioData, frames);
        // The events were for this render alone.
        for (auScheduled& s : p->scheduled)
            s = auScheduled{};
        int32 none = noErr;
        p->lastRenderError.compare_exchange_strong(none, status, std::memory_order_relaxed);
    }
    return status;
}
