/*
 * Plays the host for an Audio Unit in tests: it loads the module with dlopen, calls its factory
 * function directly and drives the unit through its method table. A render call makes the unit
 * pull its input, either from inputCallback or from a SourceUnit, a small stand-alone upstream
 * unit, and then copies the output to the test. Each input path keeps its own read position, which
 * moves on with every block it delivers. Formats and input have to be set before connecting to a
 * SourceUnit, because connect copies both into it. The remaining helpers build and read
 * CoreFoundation dictionaries.
 */
#include "au/au_host.h"

#include <dlfcn.h>

#include <cstdlib>

#include "engine/identity.h"

// The environment variable takes precedence over the path built in. A failure is recorded in the
// running test and ends the constructor early, which is why AuInstance tests factory before
// calling it.
AuModule::AuModule() {
    const char* path = std::getenv("GS_AU_MODULE");
    if (!path) path = GS_AU_MODULE;
    if (!path) {
        ADD_FAILURE() << "GS_AU_MODULE is not set";
        return;
    }
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << dlerror();
        return;
    }
    factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(handle, identityAuFactoryFunction));
    if (!factory) ADD_FAILURE() << "no " << identityAuFactoryFunction << " in " << path;
}

AuModule::~AuModule() {
    if (handle) dlclose(handle);
}

// Loaded on first use and shared by every AuInstance; a load failure is therefore reported once,
// in the test that first asks.
AuModule& auModule() {
    static AuModule module;
    return module;
}

// Non-interleaved 32-bit float: the byte sizes describe one channel's buffer, so they stay 4 for
// stereo as for mono.
AudioStreamBasicDescription canonicalFormat(double rate, uint32 channels) {
    return {rate, kAudioFormatLinearPCM, kAudioFormatFlagsCanonicalNonInterleaved, 4, 1, 4, channels, 32, 0};
}

namespace {

// The unit passes the address of iface as self, so iface has to stay the first member of
// SourceUnit for this cast to hold. The samples are copied into lent, so a unit that works in
// place cannot alter signal.
OSStatus sourceRender(void* self, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32 bus, uint32 frames,
                      AudioBufferList* io) {
    auto* s = reinterpret_cast<SourceUnit*>(self);
    if (bus != 0 || io->mNumberBuffers != s->signal.size()) return kAudio_ParamError;
    // Grown once, then reused: the source allocates nothing while it renders.
    s->lent.resize(s->signal.size());
    for (std::vector<float>& channel : s->lent)
        channel.resize(frames);
    for (uint32 c = 0; c < io->mNumberBuffers; ++c) {
        for (uint32 i = 0; i < frames; ++i)
            s->lent[c][i] = s->signal[c][s->position + i];
        if (io->mBuffers[c].mData) return kAudio_ParamError; // a connection lends its own
        io->mBuffers[c].mData = s->lent[c].data();
        io->mBuffers[c].mDataByteSize = frames * 4;
    }
    s->position += frames;
    return noErr;
}

OSStatus sourceGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           void* data, uint32* size) {
    auto* s = reinterpret_cast<SourceUnit*>(self);
    // 40 bytes is one AudioStreamBasicDescription: an 8-byte rate and eight 4-byte fields. On
    // entry size is the room the caller has, on return the bytes written.
    if (id != kAudioUnitProperty_StreamFormat || scope != kAudioUnitScope_Output || element != 0 || *size < 40)
        return kAudioUnitErr_InvalidProperty;
    AudioStreamBasicDescription f = canonicalFormat(s->rate, static_cast<uint32>(s->signal.size()));
    std::memcpy(data, &f, sizeof f);
    *size = sizeof f;
    return noErr;
}

AudioComponentMethod sourceLookup(int16 selector) {
    if (selector == kAudioUnitRenderSelect) return reinterpret_cast<AudioComponentMethod>(sourceRender);
    if (selector == kAudioUnitGetPropertySelect) return reinterpret_cast<AudioComponentMethod>(sourceGetProperty);
    return nullptr;
}

// Covers what a host's callback may do: fail with a chosen status, report success but leave null
// buffers, lend its own memory, or copy into the unit's. A failure leaves inputPosition where it
// was, while the null-buffer case still moves it on.
OSStatus inputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, uint32 bus, uint32 frames,
                       AudioBufferList* io) {
    auto* host = static_cast<AuInstance*>(refCon);
    if (host->callbackStatus != noErr) return host->callbackStatus;
    if (bus != 0 || io->mNumberBuffers != host->input.size()) return kAudio_ParamError;
    for (uint32 c = 0; c < io->mNumberBuffers; ++c) {
        if (host->callbackLeavesNull) {
            io->mBuffers[c].mData = nullptr;
            continue;
        }
        if (!io->mBuffers[c].mData) {
            // An input told to allocate nothing: the host lends its own memory.
            io->mBuffers[c].mData = host->input[c].data() + host->inputPosition;
            io->mBuffers[c].mDataByteSize = frames * 4;
            continue;
        }
        if (io->mBuffers[c].mDataByteSize < frames * 4) return kAudio_ParamError;
        std::memcpy(io->mBuffers[c].mData, host->input[c].data() + host->inputPosition, frames * 4);
    }
    host->inputPosition += frames;
    return noErr;
}

OSStatus renderNotify(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, uint32, uint32,
                      AudioBufferList*) {
    auto* host = static_cast<AuInstance*>(refCon);
    // The notification comes both before and after a render; the flag picks out the first.
    if ((*flags & kAudioUnitRenderAction_PreRender) && host->onPreRender) host->onPreRender();
    return noErr;
}

CFStringRef makeKey(const char* key) { return CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8); }

// Takes over the caller's reference to value. The dictionary retains key and value, so after both
// releases it is their only owner here; value must not be null, as CFRelease does not accept it.
void putValue(CFMutableDictionaryRef d, const char* key, CFTypeRef value) {
    CFStringRef k = makeKey(key);
    CFDictionarySetValue(d, k, value);
    CFRelease(k);
    CFRelease(value);
}

} // namespace

// record points at this object's own iface, so a copied SourceUnit would still refer to the one it
// was copied from.
SourceUnit::SourceUnit() : iface{nullptr, nullptr, sourceLookup, nullptr}, record{&iface} {}

AuInstance::AuInstance() {
    AudioComponentDescription desc{kAudioUnitType_Effect, auFourCharCode(identityAuSubtype),
                                   auFourCharCode(identityAuManufacturer), 0, 0};
    if (!auModule().factory) return;
    plugin = auModule().factory(&desc);
    if (!plugin) return;
    record.plugin = plugin;
    openStatus = plugin->Open(plugin, &record);
    auto add = method<AudioUnitAddRenderNotifyProc>(kAudioUnitAddRenderNotifySelect);
    // The unit keeps this pointer for its notifications, so the instance must stay at its address
    // until Close.
    add(plugin, renderNotify, this);
}

AuInstance::~AuInstance() {
    if (plugin) plugin->Close(plugin);
}

OSStatus AuInstance::setFormats(double rate, uint32 inChannels, uint32 outChannels) {
    AudioStreamBasicDescription in = canonicalFormat(rate, inChannels), out = canonicalFormat(rate, outChannels);
    OSStatus s = setValue(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, in);
    if (s != noErr) return s;
    return setValue(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, out);
}

OSStatus AuInstance::connect(Pull pull) {
    if (pull == Pull::callback) {
        AURenderCallbackStruct cb{inputCallback, this};
        return setValue(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, cb);
    }
    // A copy: later changes to input do not reach a connected source, whereas the callback reads
    // input afresh on each pull.
    source.signal = input;
    AudioStreamBasicDescription f{};
    getValue(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, &f);
    source.rate = f.mSampleRate;
    AudioUnitConnection c{&source.record, 0, 0};
    return setValue(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, c);
}

OSStatus AuInstance::render(uint32 frames, std::vector<std::vector<float>>* out, bool hostBuffers) {
    AudioStreamBasicDescription f{};
    getValue(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, &f);
    uint32 channels = f.mChannelsPerFrame;
    // The list has a variable length: 8 bytes up to the first buffer and 16 for each, so stereo
    // takes 40.
    std::vector<uint8> listBytes(8 + 16 * channels);
    auto* list = reinterpret_cast<AudioBufferList*>(listBytes.data());
    list->mNumberBuffers = channels;
    // The fill of 7 lets a test tell samples the unit never wrote from silence; after a failed
    // render the host buffers are returned for that purpose.
    std::vector<std::vector<float>> own(channels, std::vector<float>(frames, 7.0f));
    for (uint32 c = 0; c < channels; ++c)
        list->mBuffers[c] = {1, frames * 4, hostBuffers ? own[c].data() : nullptr};
    AudioTimeStamp ts{};
    ts.mSampleTime = sampleTime;
    ts.mFlags = 1;
    AudioUnitRenderActionFlags flags = 0;
    OSStatus s = method<AudioUnitRenderProc>(kAudioUnitRenderSelect)(plugin, &flags, &ts, 0, frames, list);
    // Time moves on even when the render failed.
    sampleTime += frames;
    out->assign(channels, {});
    if (s != noErr) {
        if (hostBuffers) *out = own;
        return s;
    }
    for (uint32 c = 0; c < channels; ++c) {
        // Read through the list and not from own, since the unit supplies the memory when mData
        // went in as null.
        auto* data = static_cast<const float*>(list->mBuffers[c].mData);
        if (!data) return kAudio_ParamError;
        (*out)[c].assign(data, data + frames);
    }
    return s;
}

CFMutableDictionaryRef makeDictionary() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

void putNumber(CFMutableDictionaryRef d, const char* key, int32 value) {
    putValue(d, key, CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
}

void putFloatNumber(CFMutableDictionaryRef d, const char* key, float value) {
    putValue(d, key, CFNumberCreate(nullptr, kCFNumberFloat32Type, &value));
}

void putData(CFMutableDictionaryRef d, const char* key, const std::vector<uint8>& bytes) {
    putValue(d, key, CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size())));
}

void putString(CFMutableDictionaryRef d, const char* key, const char* text) { putValue(d, key, makeKey(text)); }

// A null string, or one that does not fit 256 bytes with its terminator, gives the placeholder.
std::string stringOf(CFStringRef s) {
    char text[256];
    if (!s || !CFStringGetCString(s, text, sizeof text, kCFStringEncodingUTF8)) return "<none>";
    return text;
}

// The result is borrowed from the dictionary and must not be released; a missing key gives null.
CFTypeRef valueFor(CFDictionaryRef d, const char* key) {
    CFStringRef k = makeKey(key);
    CFTypeRef v = CFDictionaryGetValue(d, k);
    CFRelease(k);
    return v;
}
