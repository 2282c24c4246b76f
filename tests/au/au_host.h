// The tests' Audio Unit host: loads the Linux test module (GS_AU_MODULE)
// with dlopen, takes the factory by the name the identity gives, opens
// instances through the interface record and calls every method through
// its own prototype, as AudioToolbox does.  Renders pull their input from a
// render callback or from a connected source unit of the host's own.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "au/cf_standin.h"

struct AuModule {
    void* handle = nullptr;
    AudioComponentFactoryFunction factory = nullptr;
    AuModule();
    ~AuModule();
    AuModule(const AuModule&) = delete;
    AuModule& operator=(const AuModule&) = delete;
};

// The module, loaded once for the test program.
AuModule& auModule();

enum class Pull { callback, connection };

// A source unit of the host's own for MakeConnection: renders `signal`
// (channel by channel) from its own buffers, into a NULL mData as a unit lends them.
struct SourceUnit {
    AudioComponentPlugInInterface iface;
    ComponentInstanceRecord record;
    std::vector<std::vector<float>> signal;
    std::size_t position = 0;
    double rate = 44100.0;
    std::vector<std::vector<float>> lent;
    SourceUnit();
};

struct AuInstance {
    ComponentInstanceRecord record{};
    AudioComponentPlugInInterface* plugin = nullptr;
    OSStatus openStatus = -1;

    // Input for the render callback: the channels, advanced as they are pulled.
    std::vector<std::vector<float>> input;
    std::size_t inputPosition = 0;
    bool callbackLeavesNull = false; // the callback fills nothing and leaves a NULL pointer
    OSStatus callbackStatus = noErr;
    std::function<void()> onPreRender; // called from the pre-render notification
    SourceUnit source;

    AuInstance();
    ~AuInstance();
    AuInstance(const AuInstance&) = delete;
    AuInstance& operator=(const AuInstance&) = delete;

    template <class Proc> Proc method(int16 selector) { return reinterpret_cast<Proc>(plugin->Lookup(selector)); }

    OSStatus initialize() { return method<AudioUnitInitializeProc>(kAudioUnitInitializeSelect)(plugin); }
    OSStatus uninitialize() { return method<AudioUnitUninitializeProc>(kAudioUnitUninitializeSelect)(plugin); }
    OSStatus reset() { return method<AudioUnitResetProc>(kAudioUnitResetSelect)(plugin, kAudioUnitScope_Global, 0); }
    OSStatus info(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, uint32* size,
                  Boolean* writable) {
        return method<AudioUnitGetPropertyInfoProc>(kAudioUnitGetPropertyInfoSelect)(plugin, id, scope, element, size,
                                                                                     writable);
    }
    OSStatus get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data, uint32* size) {
        return method<AudioUnitGetPropertyProc>(kAudioUnitGetPropertySelect)(plugin, id, scope, element, data, size);
    }
    OSStatus set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                 uint32 size) {
        return method<AudioUnitSetPropertyProc>(kAudioUnitSetPropertySelect)(plugin, id, scope, element, data, size);
    }
    template <class T> OSStatus getValue(AudioUnitPropertyID id, AudioUnitScope scope, T* value) {
        uint32 size = sizeof(T);
        return get(id, scope, 0, value, &size);
    }
    template <class T> OSStatus setValue(AudioUnitPropertyID id, AudioUnitScope scope, const T& value) {
        return set(id, scope, 0, &value, sizeof(T));
    }
    OSStatus getParameter(AudioUnitParameterID id, float* value) {
        return method<AudioUnitGetParameterProc>(kAudioUnitGetParameterSelect)(plugin, id, kAudioUnitScope_Global, 0,
                                                                               value);
    }
    OSStatus setParameter(AudioUnitParameterID id, float value, uint32 offset = 0,
                          AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0) {
        return method<AudioUnitSetParameterProc>(kAudioUnitSetParameterSelect)(plugin, id, scope, element, value,
                                                                               offset);
    }
    OSStatus schedule(const std::vector<AudioUnitParameterEvent>& events) {
        return method<AudioUnitScheduleParametersProc>(kAudioUnitScheduleParametersSelect)(
            plugin, events.data(), static_cast<uint32>(events.size()));
    }

    // Formats of `channels` at `rate` on both sides (input, output).
    OSStatus setFormats(double rate, uint32 inChannels, uint32 outChannels);
    // The input connected through a render callback or a source unit.
    OSStatus connect(Pull pull);
    // One render of `frames` frames; the output channels (the host's own
    // buffers, or the unit's when `hostBuffers` is false).
    OSStatus render(uint32 frames, std::vector<std::vector<float>>* out, bool hostBuffers = true);
    double sampleTime = 0.0;
};

// Canonical float32 non-interleaved ASBD.
AudioStreamBasicDescription canonicalFormat(double rate, uint32 channels);

// A ClassInfo dictionary as a host builds one: the standard keys with the
// given data (null: none), each value released after insertion.
CFMutableDictionaryRef makeDictionary();
void putNumber(CFMutableDictionaryRef d, const char* key, int32 value);
void putFloatNumber(CFMutableDictionaryRef d, const char* key, float value);
void putData(CFMutableDictionaryRef d, const char* key, const std::vector<uint8>& bytes);
void putString(CFMutableDictionaryRef d, const char* key, const char* text);
std::string stringOf(CFStringRef s);
CFTypeRef valueFor(CFDictionaryRef d, const char* key);
