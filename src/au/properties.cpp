// The property calls: for each property the unit answers, the scopes and
// elements it lives on, its size and whether a host may write it; then the
// values, and the checks of every set.  Anything else is refused with the
// Audio Unit error for it, and nothing changes.
#include <cstring>

#include "au/au_plugin.h"
#include "engine/value_text.h"

namespace {

// What shapeOf reports for a property: the byte count of its value and whether a set is accepted.
// A size of 0 is valid and means an empty value, as for the parameter list outside Global scope.
struct Shape {
    uint32 size;
    bool writable;
};

bool isIo(AudioUnitScope scope) { return scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output; }

// Admits only Global scope, element 0. Scope is tested first, so a call wrong in both gets the
// scope error; the two helpers below keep the same order.
OSStatus global0(AudioUnitScope scope, AudioUnitElement element) {
    if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    return element == 0 ? noErr : kAudioUnitErr_InvalidElement;
}

// Input or output element 0; with `globalToo`, Global scope as well (the
// formats: the output's; the input's connections: the input's).
OSStatus io0(AudioUnitScope scope, AudioUnitElement element, bool globalToo) {
    if (!isIo(scope) && !(globalToo && scope == kAudioUnitScope_Global)) return kAudioUnitErr_InvalidScope;
    return element == 0 ? noErr : kAudioUnitErr_InvalidElement;
}

// For the properties that feed the input: Global is taken as another name for the input here,
// whereas for the formats it means the output.
OSStatus inputOrGlobal0(AudioUnitScope scope, AudioUnitElement element) {
    if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidScope;
    return element == 0 ? noErr : kAudioUnitErr_InvalidElement;
}

// The gate that get, set and get-info all pass through before touching a value, so the code behind
// it can rely on a known property on a valid scope and element. Several cases fill *shape before
// the scope check, so its contents count only when the result is noErr.
OSStatus shapeOf(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, Shape* shape) {
    OSStatus status = noErr;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        *shape = {sizeof(CFPropertyListRef), true};
        return global0(scope, element);
    // Marked writable, yet it has no case in valueOf: a get with a null buffer learns the size,
    // while a get of the value ends in InvalidProperty. The render callback behaves the same way.
    case kAudioUnitProperty_MakeConnection:
        *shape = {sizeof(AudioUnitConnection), true};
        return inputOrGlobal0(scope, element);
    case kAudioUnitProperty_SetRenderCallback:
        *shape = {sizeof(AURenderCallbackStruct), true};
        return inputOrGlobal0(scope, element);
    case kAudioUnitProperty_SampleRate:
        *shape = {sizeof(Float64), true};
        return io0(scope, element, true);
    case kAudioUnitProperty_StreamFormat:
        *shape = {sizeof(AudioStreamBasicDescription), true};
        return io0(scope, element, true);
    case kAudioUnitProperty_ShouldAllocateBuffer:
        *shape = {sizeof(uint32), true};
        return io0(scope, element, false);
    case kAudioUnitProperty_ParameterList:
        // The scope constants run Global 0, Input 1, Output 2, Group 3, so one comparison refuses
        // everything past Group. Scopes without parameters are still valid and report an empty
        // list; with three parameters Global would report 12 bytes.
        if (scope > kAudioUnitScope_Group) return kAudioUnitErr_InvalidScope;
        *shape = {scope == kAudioUnitScope_Global ? static_cast<uint32>(parameterCount * sizeof(uint32)) : 0, false};
        return noErr;
    case kAudioUnitProperty_ParameterInfo:
        if (scope > kAudioUnitScope_Group) return kAudioUnitErr_InvalidScope;
        // The element carries the parameter's id here, not a bus number. parameterInfo
        // dereferences its row lookup without a test and depends on unknown ids being refused at
        // this point.
        if (scope != kAudioUnitScope_Global || !parameterDataRowById(element)) return kAudioUnitErr_InvalidParameter;
        *shape = {sizeof(AudioUnitParameterInfo), false};
        return noErr;
    case kAudioUnitProperty_ElementCount:
        // The element is not checked, because the answer describes the scope as a whole.
        if (scope > kAudioUnitScope_Group) return kAudioUnitErr_InvalidScope;
        *shape = {sizeof(uint32), false};
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        *shape = {sizeof(Float64), false};
        return global0(scope, element);
    case kAudioUnitProperty_SupportedNumChannels:
        *shape = {static_cast<uint32>(sizeof auChannelConfigs), false};
        return global0(scope, element);
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *shape = {sizeof(uint32), true};
        return global0(scope, element);
    case kAudioUnitProperty_LastRenderError:
        *shape = {sizeof(OSStatus), false};
        return global0(scope, element);
    case kAudioUnitProperty_FactoryPresets:
        *shape = {sizeof(CFArrayRef), false};
        return global0(scope, element);
    case kAudioUnitProperty_PresentPreset:
        *shape = {sizeof(AUPreset), true};
        return global0(scope, element);
    // This and the next property are conversions made through a get: the caller fills in part of
    // the record, and the result comes back in the same record. That is why they are not writable
    // although they take input.
    case kAudioUnitProperty_ParameterStringFromValue:
        *shape = {sizeof(AudioUnitParameterStringFromValue), false};
        return global0(scope, element);
    case kAudioUnitProperty_ParameterValueFromString:
        *shape = {sizeof(AudioUnitParameterValueFromString), false};
        return global0(scope, element);
    // Global scope alone, any element; other scopes do not have them.
    case kAudioUnitProperty_BypassEffect:
    case kAudioUnitProperty_InPlaceProcessing:
        *shape = {sizeof(uint32), true};
        return scope == kAudioUnitScope_Global ? noErr : kAudioUnitErr_InvalidProperty;
    default:
        status = kAudioUnitErr_InvalidProperty;
    }
    return status;
}

// What a get into a buffer shorter than the value cannot do: hand over an
// object the caller would own, or read the record the caller filled in.
bool needsWholeBuffer(AudioUnitPropertyID id) {
    // The listed values either contain a CF reference or are read before they are written. Copying
    // only part of one could cut off a pointer to an object just created or retained, which nobody
    // could then release.
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
    case kAudioUnitProperty_FactoryPresets:
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_ParameterInfo:
    case kAudioUnitProperty_ParameterStringFromValue:
    case kAudioUnitProperty_ParameterValueFromString:
        return true;
    default:
        return false;
    }
}

// The string belongs to whoever receives it and must be released once. It is null when Core
// Foundation cannot create it, so callers test for that.
CFStringRef makeString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// The one format shape the unit reports; only rate and channel count vary. With non-interleaved
// data the byte fields describe a single channel's buffer, so they stay at 4 bytes a frame for
// stereo as for mono.
AudioStreamBasicDescription formatOf(Float64 rate, uint32 channels) {
    return {rate, kAudioFormatLinearPCM, kAudioFormatFlagsCanonicalNonInterleaved, 4, 1, 4, channels, 32, 0};
}

// 32-bit native-endian packed float, one frame a packet, separate buffers
// per channel (or one channel), at a rate the filters can work at.  Any
// channel count is a format; Initialize asks for a declared configuration.
bool formatWorks(const AudioStreamBasicDescription& f) {
    if (f.mFormatID != kAudioFormatLinearPCM || !pluginDspRateWorks(f.mSampleRate)) return false;
    // Float and packed must be set and big-endian clear. Other flag bits are not looked at, so a
    // format that differs from formatOf's flags can still be accepted.
    if (!(f.mFormatFlags & kAudioFormatFlagIsFloat) || (f.mFormatFlags & kAudioFormatFlagIsBigEndian) ||
        !(f.mFormatFlags & kAudioFormatFlagIsPacked))
        return false;
    if (f.mBitsPerChannel != 32 || f.mFramesPerPacket != 1 || f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > 64)
        return false;
    // Interleaving makes no difference with one channel, so mono passes with or without the flag.
    // Interleaved stereo is refused here, before its 8 bytes a frame would fail the last test.
    bool separate = (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    if (!separate && f.mChannelsPerFrame != 1) return false;
    return f.mBytesPerFrame == 4 && f.mBytesPerPacket == 4;
}

// Builds the record for an id that shapeOf has already found. The record is cleared first, so
// fields not set below read as zero.
OSStatus parameterInfo(AudioUnitParameterID id, AudioUnitParameterInfo* info) {
    std::size_t row = *parameterDataRowById(id);
    const ParameterRow& shown = parameterRows[row];
    const ParameterData& data = parameterInData[row];
    *info = AudioUnitParameterInfo{};
    std::size_t n = std::strlen(shown.name);
    // A long name is cut to leave one byte, which the clearing above has already made the
    // terminator. The full name still goes out in cfNameString.
    if (n > sizeof info->name - 1) n = sizeof info->name - 1;
    std::memcpy(info->name, shown.name, n);
    info->cfNameString = makeString(shown.name);
    if (!info->cfNameString) return kAudio_MemFullError;
    info->unit = kAudioUnitParameterUnit_Percent;
    info->minValue = static_cast<float>(data.min);
    info->maxValue = static_cast<float>(data.max);
    info->defaultValue = static_cast<float>(data.def);
    // CFNameRelease hands the name string created above to the caller, who must release it.
    // ValuesHaveStrings points hosts to the two text conversions, stringFromValue and
    // valueFromString.
    info->flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable |
                  kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease |
                  kAudioUnitParameterFlag_ValuesHaveStrings | kAudioUnitParameterFlag_IsHighResolution |
                  kAudioUnitParameterFlag_CanRamp;
    return noErr;
}

// The VST 3 controller's digits for the plain value.
OSStatus stringFromValue(auPlugin* p, AudioUnitParameterStringFromValue* r) {
    std::optional<std::size_t> row = parameterDataRowById(r->inParamID);
    if (!row) return kAudioUnitErr_InvalidParameter;
    // A null inValue asks for the text of the parameter's current value, which is read from the
    // shown copy. The caller owns the string that results.
    float value = r->inValue ? *r->inValue : p->shown[*row].load(std::memory_order_relaxed);
    char text[valueTextUnits];
    valueTextWrite(value, text);
    r->outString = makeString(text);
    return r->outString ? noErr : kAudio_MemFullError;
}

// The VST 3 controller's parse of typed text: the plain value, neither
// adjusted nor clamped.  Text without a digit, or not to be read as UTF-8
// within the value text's length, is refused.
OSStatus valueFromString(AudioUnitParameterValueFromString* r) {
    if (!parameterDataRowById(r->inParamID)) return kAudioUnitErr_InvalidParameter;
    // The type test comes before any string call, since a reference to another kind of CF object
    // would break CFStringGetCString. The caller's string is only read here, never released.
    if (!r->inString || CFGetTypeID(r->inString) != CFStringGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
    char text[valueTextUnits];
    // Fails when the text and its terminator do not fit in the buffer, so an overlong string is
    // refused and not cut to a different number.
    if (!CFStringGetCString(r->inString, text, sizeof text, kCFStringEncodingUTF8))
        return kAudioUnitErr_InvalidPropertyValue;
    // Without this test, text such as "-" or "%" would go to the parser with no number in it. One
    // digit anywhere is enough: "12 %" goes on to valueTextParse.
    bool digit = false;
    for (const char* c = text; *c; ++c)
        digit = digit || (*c >= '0' && *c <= '9');
    if (!digit) return kAudioUnitErr_InvalidPropertyValue;
    r->outValue = static_cast<float>(valueTextParse(text));
    return noErr;
}

// The value of a property whose shape checked out, into `out` (its full
// size, aligned for any of the records).
OSStatus valueOf(auPlugin* p, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* out) {
    // Only auGetProperty calls this, with its own zeroed buffer, so each case may write a full
    // record whatever size the host offered. CF objects put into `out` pass to the caller along
    // with a reference to release.
    switch (id) {
    case kAudioUnitProperty_ClassInfo: {
        CFPropertyListRef info = auCopyClassInfo(p);
        if (!info) return kAudio_MemFullError;
        *static_cast<CFPropertyListRef*>(out) = info;
        return noErr;
    }
    case kAudioUnitProperty_SampleRate:
        *static_cast<Float64*>(out) = scope == kAudioUnitScope_Input ? p->inputRate : p->outputRate;
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        *static_cast<AudioStreamBasicDescription*>(out) = scope == kAudioUnitScope_Input
                                                              ? formatOf(p->inputRate, p->inputChannels)
                                                              : formatOf(p->outputRate, p->outputChannels);
        return noErr;
    case kAudioUnitProperty_ShouldAllocateBuffer:
        *static_cast<uint32*>(out) = scope == kAudioUnitScope_Input ? p->inputAllocates : p->outputAllocates;
        return noErr;
    case kAudioUnitProperty_ParameterList:
        // Other scopes were given size 0, so nothing is written for them and the get succeeds with
        // 0 bytes.
        if (scope == kAudioUnitScope_Global)
            for (std::size_t i = 0; i < parameterCount; ++i)
                static_cast<uint32*>(out)[i] = parameterRows[i].id;
        return noErr;
    case kAudioUnitProperty_ParameterInfo:
        return parameterInfo(element, static_cast<AudioUnitParameterInfo*>(out));
    // Global, Input and Output each have the single element 0; Group has none.
    case kAudioUnitProperty_ElementCount:
        *static_cast<uint32*>(out) = scope == kAudioUnitScope_Group ? 0 : 1;
        return noErr;
    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
        *static_cast<Float64*>(out) = 0.0;
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
        std::memcpy(out, auChannelConfigs, sizeof auChannelConfigs);
        return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *static_cast<uint32*>(out) = p->maxFrames;
        return noErr;
    // Reading the error also clears it: after one failed render the first get returns the error
    // and the next returns noErr. The single exchange keeps an error stored by a render in between
    // from being lost, which a load followed by a store could do.
    case kAudioUnitProperty_LastRenderError:
        *static_cast<OSStatus*>(out) = p->lastRenderError.exchange(noErr, std::memory_order_relaxed);
        return noErr;
    case kAudioUnitProperty_FactoryPresets: {
        // The array holds pointers to the preset records inside the instance. Null callbacks stop
        // Core Foundation from treating those records as CF objects to retain or release. The
        // caller releases the array, but its elements are valid only until the instance is closed.
        const void* records[factoryPresetCount];
        for (std::size_t i = 0; i < factoryPresetCount; ++i)
            records[i] = &p->factory[i];
        CFArrayRef presets = CFArrayCreate(nullptr, records, factoryPresetCount, nullptr);
        if (!presets) return kAudio_MemFullError;
        *static_cast<CFArrayRef*>(out) = presets;
        return noErr;
    }
    case kAudioUnitProperty_PresentPreset:
        // The instance keeps its own reference to the name, so the caller gets a second one.
        // Without the retain, the caller's release would free a string the instance still holds
        // and releases again in auClose.
        CFRetain(p->presetName);
        *static_cast<AUPreset*>(out) = {p->presetNumber, p->presetName};
        return noErr;
    case kAudioUnitProperty_BypassEffect:
        *static_cast<uint32*>(out) = p->bypass.load(std::memory_order_relaxed);
        return noErr;
    case kAudioUnitProperty_InPlaceProcessing:
        *static_cast<uint32*>(out) = p->inPlace;
        return noErr;
    case kAudioUnitProperty_ParameterStringFromValue:
        return stringFromValue(p, static_cast<AudioUnitParameterStringFromValue*>(out));
    case kAudioUnitProperty_ParameterValueFromString:
        return valueFromString(static_cast<AudioUnitParameterValueFromString*>(out));
    default:
        // Written, not read: the input's connections.
        return kAudioUnitErr_InvalidProperty;
    }
}

// Copies a 32-bit value with memcpy, so the host's data need not be aligned. A size of 8 is
// refused by default; with `atLeast` the first 4 bytes are taken and the rest ignored. On failure
// *value is left alone.
OSStatus readUint32(const void* data, uint32 size, uint32* value, bool atLeast = false) {
    if (atLeast ? size < sizeof(uint32) : size != sizeof(uint32)) return kAudioUnitErr_InvalidPropertyValue;
    std::memcpy(value, data, sizeof(uint32));
    return noErr;
}

// A new format for the input or the output (Global: the output).  While
// initialised only the format in use is taken.  Listeners hear of a change.
OSStatus setFormat(auPlugin* p, AudioUnitScope scope, Float64 rate, uint32 channels) {
    bool input = scope == kAudioUnitScope_Input;
    Float64& r = input ? p->inputRate : p->outputRate;
    uint32& c = input ? p->inputChannels : p->outputChannels;
    // This test must come before the initialised one, so that a host may repeat the current format
    // at any time. Going from 44100 to 48000 is refused while initialised; 44100 again succeeds
    // and notifies nobody.
    if (r == rate && c == channels) return noErr;
    if (p->initialised) return kAudioUnitErr_PropertyNotWritable;
    r = rate;
    c = channels;
    // Both fields are stored before listeners are called, because a listener may read the format
    // back at once. Global scope is reported as Output, the side that actually changed.
    auNotify(p, kAudioUnitProperty_StreamFormat, input ? kAudioUnitScope_Input : kAudioUnitScope_Output, 0);
    return noErr;
}

OSStatus setStreamFormat(auPlugin* p, AudioUnitScope scope, const void* data, uint32 size) {
    // Hosts disagree about the record's last four bytes: 36 are enough.
    if (size < offsetof(AudioStreamBasicDescription, mReserved)) return kAudioUnitErr_InvalidPropertyValue;
    // Starting from a zeroed record keeps mReserved at 0 when only the first 36 bytes are copied.
    // Any bytes the host sends beyond those are ignored.
    AudioStreamBasicDescription f{};
    std::memcpy(&f, data, offsetof(AudioStreamBasicDescription, mReserved));
    if (!formatWorks(f)) return kAudioUnitErr_FormatNotSupported;
    return setFormat(p, scope, f.mSampleRate, f.mChannelsPerFrame);
}

// Connects another unit's output to the input, or disconnects it. Every check and the format
// change come before the connection is stored, so a refused call leaves the previous input source
// in place.
OSStatus setConnection(auPlugin* p, const void* data, uint32 size) {
    if (size < sizeof(AudioUnitConnection)) return kAudioUnitErr_InvalidPropertyValue;
    AudioUnitConnection c;
    std::memcpy(&c, data, sizeof c);
    if (c.destInputNumber != 0) return kAudioUnitErr_InvalidElement;
    // A null source means disconnect, but only if a connection is the current source. If a render
    // callback has replaced it since, the callback stays.
    if (!c.sourceAudioUnit) {
        if (p->inputKind == auInputKind::connection) p->inputKind = auInputKind::none;
        return noErr;
    }
    // The input takes the source's output format.
    AudioStreamBasicDescription f{};
    // In and out: it gives the room in `f`, then the number of bytes the source wrote. The test
    // below uses it so that a short answer is not taken for a full format.
    uint32 fsize = sizeof f;
    OSStatus status = AudioUnitGetProperty(c.sourceAudioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output,
                                           c.sourceOutputNumber, &f, &fsize);
    if (status != noErr) return status;
    if (fsize < offsetof(AudioStreamBasicDescription, mReserved) || !formatWorks(f))
        return kAudioUnitErr_FormatNotSupported;
    // Once initialised, this succeeds only if the source's format equals the input's current one;
    // otherwise the connection fails with PropertyNotWritable.
    status = setFormat(p, kAudioUnitScope_Input, f.mSampleRate, f.mChannelsPerFrame);
    if (status != noErr) return status;
    p->inputConnection = c;
    p->inputKind = auInputKind::connection;
    return noErr;
}

// The counterpart of setConnection: whichever was set last is the source named by inputKind. The
// callback brings no format, so the input's rate and channel count stay as they are. A null proc
// removes a callback but leaves a connection alone.
OSStatus setRenderCallback(auPlugin* p, const void* data, uint32 size) {
    if (size < sizeof(AURenderCallbackStruct)) return kAudioUnitErr_InvalidPropertyValue;
    AURenderCallbackStruct cb;
    std::memcpy(&cb, data, sizeof cb);
    if (!cb.inputProc) {
        if (p->inputKind == auInputKind::callback) p->inputKind = auInputKind::none;
        return noErr;
    }
    p->inputCallback = cb;
    p->inputKind = auInputKind::callback;
    return noErr;
}

// Applies a set that shapeOf has accepted as writable. Cases that return directly do their own
// notifying or none; those that break share the notification at the end. Sizes are checked per
// case, because some properties accept longer or shorter data than their shape says.
OSStatus setValue(auPlugin* p, AudioUnitPropertyID id, AudioUnitScope scope, const void* data, uint32 size) {
    uint32 v = 0;
    OSStatus status = noErr;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (size != sizeof(CFPropertyListRef)) return kAudioUnitErr_InvalidPropertyValue;
        return auSetClassInfo(p, *static_cast<const CFPropertyListRef*>(data));
    case kAudioUnitProperty_MakeConnection:
        return setConnection(p, data, size);
    case kAudioUnitProperty_SetRenderCallback:
        return setRenderCallback(p, data, size);
    case kAudioUnitProperty_SampleRate: {
        if (size != sizeof(Float64)) return kAudioUnitErr_InvalidPropertyValue;
        Float64 rate;
        std::memcpy(&rate, data, sizeof rate);
        if (!pluginDspRateWorks(rate)) return kAudioUnitErr_FormatNotSupported;
        // A bare sample rate is handled as a format change that keeps that side's channel count,
        // so it follows the same initialised rule and notification as a full format.
        return setFormat(p, scope, rate, scope == kAudioUnitScope_Input ? p->inputChannels : p->outputChannels);
    }
    case kAudioUnitProperty_StreamFormat:
        return setStreamFormat(p, scope, data, size);
    case kAudioUnitProperty_ShouldAllocateBuffer:
        if ((status = readUint32(data, size, &v)) != noErr) return status;
        if (p->initialised) return kAudioUnitErr_Initialized;
        (scope == kAudioUnitScope_Input ? p->inputAllocates : p->outputAllocates) = v != 0;
        return noErr;
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if ((status = readUint32(data, size, &v)) != noErr) return status;
        // auInitialize sizes the audio buffers from maxFrames. Raising it afterwards, say from 512
        // to 1024, would leave buffers with half the room, so the host must uninitialise first.
        if (p->initialised) return kAudioUnitErr_Initialized;
        if (v == 0) return kAudioUnitErr_InvalidPropertyValue;
        if (v != p->maxFrames) {
            p->maxFrames = v;
            auNotify(p, id, kAudioUnitScope_Global, 0);
        }
        return noErr;
    case kAudioUnitProperty_BypassEffect:
        if ((status = readUint32(data, size, &v, true)) != noErr) return status;
        // Any nonzero value is stored as 1. Bypass may change while the unit is initialised, so it
        // is an atomic that other threads can read without a lock.
        p->bypass.store(v != 0, std::memory_order_relaxed);
        break;
    case kAudioUnitProperty_InPlaceProcessing:
        if ((status = readUint32(data, size, &v)) != noErr) return status;
        p->inPlace = v != 0;
        break;
    case kAudioUnitProperty_PresentPreset: {
        if (size != sizeof(AUPreset)) return kAudioUnitErr_InvalidPropertyValue;
        AUPreset preset;
        std::memcpy(&preset, data, sizeof preset);
        // A failed selection returns here, so listeners hear only of presets that were taken.
        if ((status = auSelectPreset(p, preset)) != noErr) return status;
        break;
    }
    default:
        return kAudioUnitErr_PropertyNotWritable;
    }
    // Reached by bypass, in-place and present preset, and sent even if the value is the same as
    // before. It names Global element 0 whatever element the host used.
    auNotify(p, id, kAudioUnitScope_Global, 0);
    return noErr;
}

} // namespace

OSStatus auGetPropertyInfo(void*, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           uint32* outDataSize, Boolean* outWritable) {
    Shape shape{0, false};
    OSStatus status = shapeOf(id, scope, element, &shape);
    // shapeOf may have filled in the shape before refusing the scope or element, so it is cleared
    // here. A failed query then reports size 0 and not writable. Either output pointer may be
    // null.
    if (status != noErr) shape = {0, false};
    if (outDataSize) *outDataSize = shape.size;
    if (outWritable) *outWritable = shape.writable;
    return status;
}

// A buffer shorter than the value gets what fits, and the count of bytes
// written; a value that holds an object the caller would own, or that
// reads what the caller filled in, needs the whole record.
OSStatus auGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* outData, uint32* ioDataSize) {
    if (!ioDataSize) return kAudio_ParamError;
    Shape shape{0, false};
    OSStatus status = shapeOf(id, scope, element, &shape);
    if (status != noErr) {
        *ioDataSize = 0;
        return status;
    }
    // A null buffer is a size query and succeeds without producing a value, so no CF object is
    // created.
    if (!outData) {
        *ioDataSize = shape.size;
        return noErr;
    }
    if (*ioDataSize == 0) return kAudio_ParamError;
    if (needsWholeBuffer(id) && *ioDataSize < shape.size) return kAudioUnitErr_InvalidPropertyValue;
    // The value is built here and then copied out, because the host's buffer may be short or
    // unaligned. It is zeroed so that bytes a case leaves unset do not carry stack contents to the
    // host.
    alignas(8) uint8 value[sizeof(AudioUnitParameterInfo)] = {};
    static_assert(sizeof value >= sizeof auChannelConfigs && sizeof value >= sizeof(AudioStreamBasicDescription));
    // Brings in the fields the caller filled, such as the parameter id. needsWholeBuffer has
    // already ensured that shape.size bytes can be read from outData.
    if (id == kAudioUnitProperty_ParameterStringFromValue || id == kAudioUnitProperty_ParameterValueFromString)
        std::memcpy(value, outData, shape.size);
    status = valueOf(auFrom(self), id, scope, element, value);
    if (status != noErr) {
        *ioDataSize = 0;
        return status;
    }
    // For a 40-byte stream format, a 36-byte buffer gets 36 bytes and a 64-byte buffer gets 40;
    // ioDataSize reports the count.
    uint32 n = *ioDataSize < shape.size ? *ioDataSize : shape.size;
    std::memcpy(outData, value, n);
    *ioDataSize = n;
    return noErr;
}

OSStatus auSetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* inData, uint32 inDataSize) {
    // Data and size must agree: a pointer with size 0, or null with a nonzero size, is a parameter
    // error. Null with size 0 passes, so that an unknown or read-only property is reported as such
    // before the null is refused.
    if (!inData != (inDataSize == 0)) return kAudio_ParamError;
    Shape shape{0, false};
    OSStatus status = shapeOf(id, scope, element, &shape);
    if (status != noErr) return status;
    if (!shape.writable) return kAudioUnitErr_PropertyNotWritable;
    // No value to remove: every writable property here always has one.
    if (!inData) return kAudioUnitErr_InvalidPropertyValue;
    // Folds Global into Output, so the setters need only ask whether the scope is Input. For
    // formats this makes Global mean the output. The connection and callback setters take no
    // scope, so the folding does not affect them.
    return setValue(auFrom(self), id, scope == kAudioUnitScope_Input ? scope : kAudioUnitScope_Output, inData,
                    inDataSize);
}
