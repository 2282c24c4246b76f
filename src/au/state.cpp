// ClassInfo and the presets.  The dictionary's "data" is the same 12 bytes
// as the VST 3 and CLAP state, so a project moves between the formats with
// nothing lost; the rest is what Audio Unit hosts store beside it: the
// saved-state version (0), the component's codes and the preset name.
//
// What is saved is what GetParameter answers: the latest value from
// whichever thread set it, so that a value set just before a save is in it
// even when no block has run since.
#include "engine/state.h"
#include "au/au_plugin.h"
#include "engine/exchange.h"

namespace {

CFStringRef makeString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

bool isType(CFTypeRef object, CFTypeID type) { return object && CFGetTypeID(object) == type; }

// The dictionary's value for `key`, not retained; null when absent (or the
// key could not be made).
CFTypeRef lookUp(CFDictionaryRef dict, const char* key) {
    CFStringRef k = makeString(key);
    if (!k) return nullptr;
    CFTypeRef value = CFDictionaryGetValue(dict, k);
    CFRelease(k);
    return value;
}

bool putValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
    CFStringRef k = makeString(key);
    if (k && value) CFDictionarySetValue(dict, k, value);
    if (k) CFRelease(k);
    if (value) CFRelease(value);
    return k && value;
}

CFNumberRef makeNumber(int32 value) { return CFNumberCreate(nullptr, kCFNumberSInt32Type, &value); }

// A number that holds exactly `expected`, as a signed or an unsigned 32-bit
// image of it.
bool numberIs(CFTypeRef object, uint32 expected) {
    if (!isType(object, CFNumberGetTypeID())) return false;
    int64 v = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(object), kCFNumberSInt64Type, &v)) return false;
    return v == static_cast<int64>(expected) || v == static_cast<int64>(static_cast<int32>(expected));
}

void replacePreset(auPlugin* p, int32 number, CFStringRef name) {
    CFRetain(name);
    CFRelease(p->presetName);
    p->presetName = name;
    p->presetNumber = number;
}

} // namespace

bool auLoadValues(auPlugin* p, const float values[parameterCount]) {
    if (!exchangeLoadDecoded(p, values)) return false;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[i]);
        auRequestValue(p, row, static_cast<float>(parameterAdjust(row, values[i])));
    }
    return true;
}

CFPropertyListRef auCopyClassInfo(auPlugin* p) {
    float values[parameterCount];
    for (std::size_t i = 0; i < parameterCount; ++i)
        values[i] = p->shown[parameterInfoToDataIndex[i]].load(std::memory_order_relaxed);
    uint8 bytes[stateSize];
    stateEncode(values, bytes);
    CFMutableDictionaryRef dict =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (!dict) return nullptr;
    CFRetain(p->presetName);
    bool made = putValue(dict, "version", makeNumber(0));
    made = putValue(dict, "type", makeNumber(static_cast<int32>(kAudioUnitType_Effect))) && made;
    made = putValue(dict, "subtype", makeNumber(static_cast<int32>(auSubtypeCode()))) && made;
    made = putValue(dict, "manufacturer", makeNumber(static_cast<int32>(auManufacturerCode()))) && made;
    made = putValue(dict, "data", CFDataCreate(nullptr, bytes, stateSize)) && made;
    made = putValue(dict, "name", p->presetName) && made;
    if (made) return dict;
    CFRelease(dict);
    return nullptr;
}

// Every key checked before anything changes: a dictionary of saved-state
// version 0 for this component's subtype and maker (the type is not
// compared, as Apple's units share state between variants), no part, and
// data of exactly the 12 bytes of three numbers; a name, when there is one,
// a string.
OSStatus auSetClassInfo(auPlugin* p, CFPropertyListRef info) {
    if (!isType(info, CFDictionaryGetTypeID())) return kAudioUnitErr_InvalidPropertyValue;
    auto dict = static_cast<CFDictionaryRef>(info);
    if (lookUp(dict, "part")) return kAudioUnitErr_InvalidPropertyValue;
    if (!numberIs(lookUp(dict, "version"), 0) || !numberIs(lookUp(dict, "subtype"), auSubtypeCode()) ||
        !numberIs(lookUp(dict, "manufacturer"), auManufacturerCode()))
        return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef type = lookUp(dict, "type");
    if (type && !isType(type, CFNumberGetTypeID())) return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef name = lookUp(dict, "name");
    if (name && !isType(name, CFStringGetTypeID())) return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef data = lookUp(dict, "data");
    if (!isType(data, CFDataGetTypeID())) return kAudioUnitErr_InvalidPropertyValue;
    auto bytes = static_cast<CFDataRef>(data);
    float values[parameterCount];
    if (CFDataGetLength(bytes) != stateSize || !stateDecode(CFDataGetBytePtr(bytes), values))
        return kAudioUnitErr_InvalidPropertyValue;
    if (!auLoadValues(p, values)) return kAudioUnitErr_CannotDoInCurrentContext;
    replacePreset(p, -1, name ? static_cast<CFStringRef>(name) : p->presetName);
    auNotify(p, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}

// A factory preset by its number: its values and its name.  A negative
// number names the user's own preset and changes no value.
OSStatus auSelectPreset(auPlugin* p, const AUPreset& preset) {
    if (preset.presetNumber >= 0) {
        if (static_cast<std::size_t>(preset.presetNumber) >= factoryPresetCount)
            return kAudioUnitErr_InvalidPropertyValue;
        auto n = static_cast<std::size_t>(preset.presetNumber);
        if (!auLoadValues(p, factoryPresets[n].values)) return kAudioUnitErr_CannotDoInCurrentContext;
        replacePreset(p, preset.presetNumber, p->factory[n].presetName);
        return noErr;
    }
    if (!isType(preset.presetName, CFStringGetTypeID())) return kAudioUnitErr_InvalidPropertyValue;
    replacePreset(p, preset.presetNumber, preset.presetName);
    return noErr;
}
