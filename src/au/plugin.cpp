// The instance: made by the factory, opened and closed through its
// interface record, the methods it looks up, initialisation with the
// channel configurations it declares, Reset, and the listeners.
#include <cstdlib>
#include <new>

#include "au/au_plugin.h"
#include "engine/exchange.h"
#include "engine/identity.h"

namespace {

CFStringRef makeString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

bool configDeclared(uint32 in, uint32 out) {
    for (const AUChannelInfo& c : auChannelConfigs)
        if (static_cast<uint32>(c.inChannels) == in && static_cast<uint32>(c.outChannels) == out) return true;
    return false;
}

// The CF objects an instance holds are made here, not by the factory, so
// that the factory's call stays light.
OSStatus auOpen(void* self, AudioComponentInstance instance) {
    auPlugin* p = auFrom(self);
    p->instance = instance;
    p->presetName = makeString("Untitled");
    bool made = p->presetName != nullptr;
    for (std::size_t i = 0; i < factoryPresetCount; ++i) {
        p->factory[i] = {static_cast<int32>(i), makeString(factoryPresets[i].name)};
        made = made && p->factory[i].presetName;
    }
    return made ? noErr : kAudio_MemFullError;
}

void freeBuffers(auPlugin* p) {
    std::free(p->inputMemory);
    std::free(p->outputMemory);
    p->inputMemory = nullptr;
    p->outputMemory = nullptr;
}

OSStatus auClose(void* self) {
    auPlugin* p = auFrom(self);
    freeBuffers(p);
    if (p->presetName) CFRelease(p->presetName);
    for (AUPreset& preset : p->factory)
        if (preset.presetName) CFRelease(preset.presetName);
    p->~auPlugin();
    std::free(p);
    return noErr;
}

// Formats and maximum frames are fixed from here on.  Values that wait for
// the audio thread (a loaded state, SetParameter's values) reach the DSP
// before its reset, so that the first block starts settled on them.
OSStatus auInitialize(void* self) {
    auPlugin* p = auFrom(self);
    if (p->initialised) return noErr;
    if (!configDeclared(p->inputChannels, p->outputChannels) || p->inputRate != p->outputRate)
        return kAudioUnitErr_FormatNotSupported;
    std::size_t samples = static_cast<std::size_t>(auMaxChannels) * (p->maxFrames > 0 ? p->maxFrames : 1);
    p->inputMemory = static_cast<float*>(std::calloc(samples, sizeof(float)));
    p->outputMemory = static_cast<float*>(std::calloc(samples, sizeof(float)));
    if (!p->inputMemory || !p->outputMemory) {
        freeBuffers(p);
        return kAudio_MemFullError;
    }
    if (exchangeLockWait(p)) {
        exchangeAdopt(p);
        for (std::size_t row = 0; row < parameterCount; ++row) {
            uint64 packed = p->requested[row].load(std::memory_order_acquire);
            auto generation = static_cast<uint32>(packed >> 32);
            if (generation == p->requestSeen[row]) continue;
            p->requestSeen[row] = generation;
            exchangeTake(p, row, std::bit_cast<float>(static_cast<uint32>(packed)), true);
        }
        exchangeLockRelease(p);
    }
    auto rate = static_cast<float>(p->outputRate);
    pluginDspSetSampleRate(&p->dsp, rate);
    pluginDspReset(&p->dsp);
    p->dspSecond = p->dsp;
    bool enabled = p->bypass.load(std::memory_order_relaxed) == 0;
    for (enableFade& f : p->fade) {
        enableFadeInit(&f, rate, enableFadeSeconds);
        f.enabled = enabled;
        enableFadeSettle(&f);
    }
    for (auScheduled& s : p->scheduled)
        s = auScheduled{};
    p->resetRequested.store(0, std::memory_order_relaxed);
    p->initialised = true;
    return noErr;
}

OSStatus auUninitialize(void* self) {
    auPlugin* p = auFrom(self);
    p->initialised = false;
    freeBuffers(p);
    return noErr;
}

// The filters' memory and the glides end at the next render; the values
// and the bypass stay.  Any scope the unit has, element 0 of it.
OSStatus auReset(void* self, AudioUnitScope scope, AudioUnitElement element) {
    if (scope > kAudioUnitScope_Group) return kAudioUnitErr_InvalidScope;
    if (element != 0) return kAudioUnitErr_InvalidElement;
    auFrom(self)->resetRequested.store(1, std::memory_order_release);
    return noErr;
}

OSStatus auAddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon) {
    auPlugin* p = auFrom(self);
    if (!proc) return kAudio_ParamError;
    if (p->listenerCount == auMaxListeners) return kAudio_MemFullError;
    p->listeners[p->listenerCount++] = {id, proc, refCon};
    return noErr;
}

// Removes every registration of `proc` for `id` (with `refCon` too, when
// `matchRefCon`).
OSStatus removeListeners(auPlugin* p, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, bool matchRefCon,
                         void* refCon) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < p->listenerCount; ++i) {
        const auListener& l = p->listeners[i];
        bool match = l.id == id && l.proc == proc && (!matchRefCon || l.refCon == refCon);
        if (!match) p->listeners[kept++] = l;
    }
    p->listenerCount = kept;
    return noErr;
}

OSStatus auRemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc) {
    return removeListeners(auFrom(self), id, proc, false, nullptr);
}

OSStatus auRemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                              void* refCon) {
    return removeListeners(auFrom(self), id, proc, true, refCon);
}

// Render notifications change while the unit is not rendering.
OSStatus auAddRenderNotify(void* self, AURenderCallback proc, void* refCon) {
    auPlugin* p = auFrom(self);
    if (!proc) return kAudio_ParamError;
    if (p->renderNotifyCount == auMaxRenderNotifies) return kAudio_MemFullError;
    p->renderNotifies[p->renderNotifyCount++] = {proc, refCon};
    return noErr;
}

OSStatus auRemoveRenderNotify(void* self, AURenderCallback proc, void* refCon) {
    auPlugin* p = auFrom(self);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < p->renderNotifyCount; ++i)
        if (p->renderNotifies[i].proc != proc || p->renderNotifies[i].refCon != refCon)
            p->renderNotifies[kept++] = p->renderNotifies[i];
    p->renderNotifyCount = kept;
    return noErr;
}

template <class F> AudioComponentMethod method(F f) { return reinterpret_cast<AudioComponentMethod>(f); }

// The methods of an effect; null for every other selector.  Each is called
// through its own prototype (abi/au_abi.h), never the variadic one.
AudioComponentMethod auLookup(int16 selector) {
    switch (selector) {
    case kAudioUnitInitializeSelect:
        return method<AudioUnitInitializeProc>(auInitialize);
    case kAudioUnitUninitializeSelect:
        return method<AudioUnitUninitializeProc>(auUninitialize);
    case kAudioUnitGetPropertyInfoSelect:
        return method<AudioUnitGetPropertyInfoProc>(auGetPropertyInfo);
    case kAudioUnitGetPropertySelect:
        return method<AudioUnitGetPropertyProc>(auGetProperty);
    case kAudioUnitSetPropertySelect:
        return method<AudioUnitSetPropertyProc>(auSetProperty);
    case kAudioUnitGetParameterSelect:
        return method<AudioUnitGetParameterProc>(auGetParameter);
    case kAudioUnitSetParameterSelect:
        return method<AudioUnitSetParameterProc>(auSetParameter);
    case kAudioUnitResetSelect:
        return method<AudioUnitResetProc>(auReset);
    case kAudioUnitAddPropertyListenerSelect:
        return method<AudioUnitAddPropertyListenerProc>(auAddPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect:
        return method<AudioUnitRemovePropertyListenerProc>(auRemovePropertyListener);
    case kAudioUnitRenderSelect:
        return method<AudioUnitRenderProc>(auRender);
    case kAudioUnitAddRenderNotifySelect:
        return method<AudioUnitAddRenderNotifyProc>(auAddRenderNotify);
    case kAudioUnitRemoveRenderNotifySelect:
        return method<AudioUnitRemoveRenderNotifyProc>(auRemoveRenderNotify);
    case kAudioUnitScheduleParametersSelect:
        return method<AudioUnitScheduleParametersProc>(auScheduleParameters);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return method<AudioUnitRemovePropertyListenerWithUserDataProc>(auRemovePropertyListenerWithUserData);
    default:
        return nullptr;
    }
}

} // namespace

OSType auManufacturerCode() { return auFourCharCode(identityAuManufacturer); }
OSType auSubtypeCode() { return auFourCharCode(identityAuSubtype); }

void auNotify(auPlugin* p, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    for (std::size_t i = 0; i < p->listenerCount; ++i)
        if (p->listeners[i].id == id) p->listeners[i].proc(p->listeners[i].refCon, p->instance, id, scope, element);
}

// Everything in place before Open: the DSP at its initial settings with the
// defaults handed to it and held, shared and shown; mono at 44.1 kHz both
// ways (a configuration the unit declares), the SDK's maximum slice.
AudioComponentPlugInInterface* auCreate() {
    void* memory = std::malloc(sizeof(auPlugin));
    if (!memory) return nullptr;
    auto* p = new (memory) auPlugin{};
    p->iface = {auOpen, auClose, auLookup, nullptr};
    exchangeStartOnDefaults(p);
    pluginDspInit(&p->dspSecond);
    p->inputRate = p->outputRate = 44100.0;
    p->inputChannels = p->outputChannels = 1;
    p->maxFrames = auDefaultMaxFrames;
    p->inPlace = 1;
    p->inputAllocates = p->outputAllocates = 1;
    p->presetNumber = -1;
    return &p->iface;
}
