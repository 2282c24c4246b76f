/*
 * Implements a small set of CoreFoundation object calls in-process, with reference counting that
 * records misuse. Create functions build objects through `make`, which counts them as live and
 * hands back one reference; the refs given out are plain `Object` pointers. Accessors pass a ref
 * through `as` and `objectOf`, which check its mark and type before the contents are used. A bad
 * ref is logged and counted as a fault, and the live and fault totals can be read through the
 * `cfStandin` functions. The two AudioUnit calls at the end share none of this state and forward
 * to methods the plug-in looks up.
 */
#include "au/cf_standin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#define STANDIN_EXPORT

namespace {

// Values run from 7 to 11, so none equals the 0 that CFGetTypeID returns for a null or dead ref.
enum Type : CFTypeID { typeString = 7, typeNumber, typeData, typeDictionary, typeArray };

// Marks held in every object. Memory is kept after the last release, so a stale ref still reads
// `magicDead` instead of reused storage.
constexpr unsigned magicLive = 0xCF11FE00u;
constexpr unsigned magicDead = 0xDEADCF00u;

// Common head of all the types. Each create function casts to `Object*` before making the opaque
// ref, because `objectOf` casts the ref straight back to `Object*`.
struct Object {
    unsigned magic = magicLive;
    Type type;
    long refs = 1;
    explicit Object(Type t) : type(t) {}
    // Must stay virtual: `all()` destroys derived objects through `unique_ptr<Object>`.
    virtual ~Object() = default;
    // Runs once, when the last reference goes. Only the containers override it, to give back what
    // they hold.
    virtual void dropContents() {}
};

struct String : Object {
    std::string text;
    String() : Object(typeString) {}
};

// `isFloat` decides which field carries the value; the other stays 0. Both integer widths share
// `integer` and both float widths share `real`, so the width used at creation is not remembered.
struct Number : Object {
    bool isFloat = false;
    long long integer = 0;
    double real = 0.0;
    Number() : Object(typeNumber) {}
};

struct Data : Object {
    std::vector<uint8> bytes;
    Data() : Object(typeData) {}
};

struct Dictionary : Object {
    // Fixed at creation. Changing it while entries exist would unbalance the retains taken in
    // CFDictionarySetValue against the releases in `dropContents`.
    bool retains = false;
    std::vector<std::pair<const void*, const void*>> entries;
    Dictionary() : Object(typeDictionary) {}
    void dropContents() override;
};

struct Array : Object {
    bool retains = false;
    std::vector<const void*> values;
    Array() : Object(typeArray) {}
    void dropContents() override;
};

// Not recursive, so code holding it must not call `make`, `retainObject`, `releaseObject` or the
// counter readers, which each lock it.
std::mutex lock;
long live = 0;
long faults = 0;
// Every object ever made: dead ones stay to be recognised, and all stay
// reachable.
std::vector<std::unique_ptr<Object>>& all() {
    static std::vector<std::unique_ptr<Object>> objects;
    return objects;
}

// Takes no lock itself, because `retainObject` and `releaseObject` reach it through `objectOf`
// with the mutex already held.
void fault(const char* what) {
    std::fprintf(stderr, "CoreFoundation stand-in: %s\n", what);
    ++faults;
}

// The new object starts with `refs` at 1, owned by the caller. `all()` owns the memory, so the raw
// pointer must never be deleted.
template <class T> T* make() {
    std::lock_guard<std::mutex> guard(lock);
    auto object = std::make_unique<T>();
    T* raw = object.get();
    all().push_back(std::move(object));
    ++live;
    return raw;
}

// The live object of `type` behind `ref`, or null (and a fault).
Object* objectOf(CFTypeRef ref, const char* what) {
    // Only null and the mark are checked here; matching the type is left to `as`. Any other ref is
    // dereferenced, so it must have come from `make`.
    if (!ref) {
        fault(what);
        return nullptr;
    }
    auto* o = static_cast<Object*>(const_cast<void*>(ref));
    if (o->magic != magicLive) {
        fault(what);
        return nullptr;
    }
    return o;
}

// Adds the type check to `objectOf`. A null or dead ref counts one fault there and skips the test
// here, so it is not counted twice.
template <class T> T* as(CFTypeRef ref, Type type, const char* what) {
    Object* o = objectOf(ref, what);
    if (o && o->type != type) {
        fault(what);
        return nullptr;
    }
    return static_cast<T*>(o);
}

void retainObject(const void* ref) {
    std::lock_guard<std::mutex> guard(lock);
    if (Object* o = objectOf(ref, "retain of a dead object or null")) ++o->refs;
}

void releaseObject(const void* ref) {
    Object* o = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        o = objectOf(ref, "release of a dead object or null");
        // A count of 2 drops to 1 and returns here; a count of 1 drops to 0 and goes on to end the
        // object.
        if (!o || --o->refs > 0) return;
        // Marked dead before the mutex is released, so a further release of the same ref is caught
        // as a fault and cannot drop the contents again.
        o->magic = magicDead;
        --live;
    }
    // Must run outside the guarded block: a container calls `releaseObject` for its children,
    // which locks the same mutex.
    o->dropContents();
}

void Dictionary::dropContents() {
    // Entries are moved out first, so the container is already empty while its children are
    // released, which may in turn end further containers.
    auto taken = std::move(entries);
    if (!retains) return;
    for (auto& [k, v] : taken) {
        releaseObject(k);
        releaseObject(v);
    }
}

void Array::dropContents() {
    auto taken = std::move(values);
    if (!retains) return;
    for (const void* v : taken)
        releaseObject(v);
}

const void* retainCallBack(CFAllocatorRef, const void* v) {
    retainObject(v);
    return v;
}
void releaseCallBack(CFAllocatorRef, const void* v) { releaseObject(v); }

// Keys compare by value: strings by their characters, numbers by value.
bool sameKey(const void* a, const void* b) {
    // The same pointer matches whatever its type or state. Past this line both pointers are
    // dereferenced, so keys must be non-null objects from `make`, even in a dictionary that does
    // not retain.
    if (a == b) return true;
    auto* x = static_cast<const Object*>(a);
    auto* y = static_cast<const Object*>(b);
    if (x->magic != magicLive || y->magic != magicLive || x->type != y->type) return false;
    // Only strings are compared by content. Two separate number objects holding 5 do not match; a
    // number key is found only through the same pointer.
    if (x->type == typeString) return static_cast<const String*>(x)->text == static_cast<const String*>(y)->text;
    return false;
}

bool asciiOnly(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Stores the nearest usable integer and reports whether it equals `v`. For int32, 2.0 gives 2 and
// true, 2.5 gives 2 and false, and 3e9 gives 2147483647 and false.
template <class T> bool exactly(double v, T* out) {
    // NaN needs its own exit: both range comparisons below are false for it, so it would reach the
    // cast.
    if (std::isnan(v)) {
        *out = 0;
        return false;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v < lo || v > hi) {
        *out = v < lo ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        return false;
    }
    *out = static_cast<T>(v);
    return static_cast<double>(*out) == v;
}

// Clamps instead of wrapping: for int32, 3000000000 becomes 2147483647 and returns false.
template <class T> bool integerFits(long long v, T* out) {
    if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
        v > static_cast<long long>(std::numeric_limits<T>::max())) {
        *out = v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        return false;
    }
    *out = static_cast<T>(v);
    return true;
}

// Null covers a missing unit, plug-in or `Lookup`, as well as a selector the plug-in does not
// answer.
AudioComponentMethod methodOf(AudioUnit unit, int16 selector) {
    if (!unit || !unit->plugin || !unit->plugin->Lookup) return nullptr;
    return unit->plugin->Lookup(selector);
}

} // namespace

extern "C" {

// The create functions test only whether `retain` is set in these tables. Counting then goes
// directly through `retainObject` and `releaseObject`, and key lookup through `sameKey`.
STANDIN_EXPORT const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       retainCallBack, releaseCallBack,
                                                                               nullptr, nullptr,        nullptr};
STANDIN_EXPORT const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainCallBack, releaseCallBack,
                                                                                   nullptr, nullptr};
STANDIN_EXPORT const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainCallBack, releaseCallBack, nullptr, nullptr};

STANDIN_EXPORT long cfStandinLiveObjects(void) {
    std::lock_guard<std::mutex> guard(lock);
    return live;
}

STANDIN_EXPORT long cfStandinFaults(void) {
    std::lock_guard<std::mutex> guard(lock);
    return faults;
}

// Null and dead objects give 0 without counting a fault, so a caller can ask whether an object has
// ended.
STANDIN_EXPORT long cfStandinRetainCount(CFTypeRef object) {
    std::lock_guard<std::mutex> guard(lock);
    auto* o = static_cast<const Object*>(object);
    return o && o->magic == magicLive ? o->refs : 0;
}

STANDIN_EXPORT CFTypeRef CFRetain(CFTypeRef cf) {
    retainObject(cf);
    return cf;
}

STANDIN_EXPORT void CFRelease(CFTypeRef cf) { releaseObject(cf); }

STANDIN_EXPORT CFTypeID CFGetTypeID(CFTypeRef cf) {
    std::lock_guard<std::mutex> guard(lock);
    Object* o = objectOf(cf, "type of a dead object or null");
    return o ? static_cast<CFTypeID>(o->type) : 0;
}

STANDIN_EXPORT CFTypeID CFStringGetTypeID(void) { return typeString; }
STANDIN_EXPORT CFTypeID CFNumberGetTypeID(void) { return typeNumber; }
STANDIN_EXPORT CFTypeID CFDataGetTypeID(void) { return typeData; }
STANDIN_EXPORT CFTypeID CFDictionaryGetTypeID(void) { return typeDictionary; }
STANDIN_EXPORT CFTypeID CFArrayGetTypeID(void) { return typeArray; }

STANDIN_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (!cStr) return nullptr;
    std::string text(cStr);
    // Checked before `make`, so a refused string leaves no live object behind. For other encodings
    // the bytes are stored unchecked.
    if (encoding == kCFStringEncodingASCII && !asciiOnly(text)) return nullptr;
    String* s = make<String>();
    s->text = std::move(text);
    return reinterpret_cast<CFStringRef>(static_cast<Object*>(s));
}

STANDIN_EXPORT Boolean CFStringGetCString(CFStringRef ref, char* buffer, CFIndex bufferSize,
                                          CFStringEncoding encoding) {
    auto* s = as<String>(ref, typeString, "CFStringGetCString of a dead object or not a string");
    if (!s || !buffer) return false;
    if (encoding == kCFStringEncodingASCII && !asciiOnly(s->text)) return false;
    // The terminator needs room too: "abc" takes a `bufferSize` of at least 4. On failure the
    // buffer is left untouched.
    if (static_cast<CFIndex>(s->text.size()) + 1 > bufferSize) return false;
    std::memcpy(buffer, s->text.c_str(), s->text.size() + 1);
    return true;
}

STANDIN_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                                const CFDictionaryKeyCallBacks* keys,
                                                                const CFDictionaryValueCallBacks* values) {
    // Only the two ways the module makes dictionaries: retaining both, or neither.
    Dictionary* d = make<Dictionary>();
    d->retains = keys && values && keys->retain && values->retain;
    return reinterpret_cast<CFMutableDictionaryRef>(static_cast<Object*>(d));
}

STANDIN_EXPORT void CFDictionarySetValue(CFMutableDictionaryRef ref, const void* key, const void* value) {
    auto* d = as<Dictionary>(ref, typeDictionary, "CFDictionarySetValue on a dead object or not a dictionary");
    if (!d) return;
    if (d->retains) {
        // Retained before the old value is released. Setting the same value again, held only by
        // this dictionary, goes 1, 2, 1; the other order would reach 0 and end it.
        retainObject(value);
        for (auto& [k, v] : d->entries)
            if (sameKey(k, key)) {
                releaseObject(v);
                v = value;
                return;
            }
        // Reached only for a new entry. A replacement keeps the key already stored and takes no
        // reference on the one passed in.
        retainObject(key);
    } else {
        for (auto& [k, v] : d->entries)
            if (sameKey(k, key)) {
                v = value;
                return;
            }
    }
    d->entries.emplace_back(key, value);
}

// The result is borrowed, with no retain added. Null can mean a missing key or a bad dictionary,
// but only the latter counts a fault.
STANDIN_EXPORT const void* CFDictionaryGetValue(CFDictionaryRef ref, const void* key) {
    auto* d = as<Dictionary>(ref, typeDictionary, "CFDictionaryGetValue on a dead object or not a dictionary");
    if (!d) return nullptr;
    for (auto& [k, v] : d->entries)
        if (sameKey(k, key)) return v;
    return nullptr;
}

STANDIN_EXPORT CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    if (!valuePtr) return nullptr;
    Number* n = make<Number>();
    switch (theType) {
    case kCFNumberSInt32Type: {
        int32 v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->integer = v;
        break;
    }
    case kCFNumberSInt64Type: {
        long long v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->integer = v;
        break;
    }
    case kCFNumberFloat32Type: {
        float v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->isFloat = true;
        n->real = v;
        break;
    }
    case kCFNumberFloat64Type: {
        double v;
        std::memcpy(&v, valuePtr, sizeof v);
        n->isFloat = true;
        n->real = v;
        break;
    }
    default:
        // The number is still returned, live and holding integer 0, so the caller must release it.
        fault("CFNumberCreate of a type the stand-in does not have");
    }
    return reinterpret_cast<CFNumberRef>(static_cast<Object*>(n));
}

// Converts like a C cast; false when the conversion loses information.
STANDIN_EXPORT Boolean CFNumberGetValue(CFNumberRef ref, CFNumberType theType, void* valuePtr) {
    auto* n = as<Number>(ref, typeNumber, "CFNumberGetValue of a dead object or not a number");
    if (!n || !valuePtr) return false;
    bool exact = true;
    switch (theType) {
    case kCFNumberSInt32Type: {
        int32 v;
        exact = n->isFloat ? exactly(n->real, &v) : integerFits(n->integer, &v);
        // Written even when inexact, so the caller gets the truncated or clamped value along with
        // false.
        std::memcpy(valuePtr, &v, sizeof v);
        break;
    }
    case kCFNumberSInt64Type: {
        long long v;
        exact = n->isFloat ? exactly(n->real, &v) : integerFits(n->integer, &v);
        std::memcpy(valuePtr, &v, sizeof v);
        break;
    }
    case kCFNumberFloat32Type: {
        float v = n->isFloat ? static_cast<float>(n->real) : static_cast<float>(n->integer);
        // NaN compares unequal to itself, so it is accepted explicitly. A stored double 0.1
        // returns false, because narrowing to float changes it.
        exact = n->isFloat ? (std::isnan(n->real) || static_cast<double>(v) == n->real)
                           : static_cast<long long>(v) == n->integer;
        std::memcpy(valuePtr, &v, sizeof v);
        break;
    }
    case kCFNumberFloat64Type: {
        double v = n->isFloat ? n->real : static_cast<double>(n->integer);
        // Large integers can be rounded: 9007199254740993 becomes 9007199254740992 as a double, so
        // the result is false.
        exact = n->isFloat || static_cast<long long>(v) == n->integer;
        std::memcpy(valuePtr, &v, sizeof v);
        break;
    }
    default:
        fault("CFNumberGetValue of a type the stand-in does not have");
        return false;
    }
    return exact;
}

STANDIN_EXPORT CFDataRef CFDataCreate(CFAllocatorRef, const uint8* bytes, CFIndex length) {
    if (length < 0 || (length > 0 && !bytes)) return nullptr;
    Data* d = make<Data>();
    d->bytes.assign(bytes, bytes + length);
    return reinterpret_cast<CFDataRef>(static_cast<Object*>(d));
}

STANDIN_EXPORT CFIndex CFDataGetLength(CFDataRef ref) {
    auto* d = as<Data>(ref, typeData, "CFDataGetLength of a dead object or not data");
    return d ? static_cast<CFIndex>(d->bytes.size()) : 0;
}

// Points into the object's own copy, not a new buffer, so the caller must not free it.
STANDIN_EXPORT const uint8* CFDataGetBytePtr(CFDataRef ref) {
    auto* d = as<Data>(ref, typeData, "CFDataGetBytePtr of a dead object or not data");
    return d ? d->bytes.data() : nullptr;
}

STANDIN_EXPORT CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                                        const CFArrayCallBacks* callBacks) {
    if (numValues < 0 || (numValues > 0 && !values)) return nullptr;
    Array* a = make<Array>();
    a->retains = callBacks && callBacks->retain;
    a->values.assign(values, values + numValues);
    // Each occurrence is retained, so a value listed twice gains two references, and
    // `dropContents` releases it twice.
    if (a->retains)
        for (const void* v : a->values)
            retainObject(v);
    return reinterpret_cast<CFArrayRef>(static_cast<Object*>(a));
}

STANDIN_EXPORT CFIndex CFArrayGetCount(CFArrayRef ref) {
    auto* a = as<Array>(ref, typeArray, "CFArrayGetCount of a dead object or not an array");
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

STANDIN_EXPORT const void* CFArrayGetValueAtIndex(CFArrayRef ref, CFIndex idx) {
    auto* a = as<Array>(ref, typeArray, "CFArrayGetValueAtIndex of a dead object or not an array");
    if (!a || idx < 0 || idx >= static_cast<CFIndex>(a->values.size())) {
        // An array ref rejected by `as` has already counted a fault there, so it adds two in
        // total; a bad index adds one.
        fault("CFArrayGetValueAtIndex out of range");
        return nullptr;
    }
    return a->values[static_cast<std::size_t>(idx)];
}

STANDIN_EXPORT OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags,
                                        const AudioTimeStamp* inTimeStamp, uint32 bus, uint32 frames,
                                        AudioBufferList* ioData) {
    AudioComponentMethod m = methodOf(unit, kAudioUnitRenderSelect);
    if (!m) return kAudio_UnimplementedError;
    // The looked-up method is untyped, so it must really have the `AudioUnitRenderProc` signature.
    // It receives the plug-in, not the unit, as its first argument.
    return reinterpret_cast<AudioUnitRenderProc>(m)(unit->plugin, ioActionFlags, inTimeStamp, bus, frames, ioData);
}

STANDIN_EXPORT OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                             AudioUnitElement element, void* outData, uint32* ioDataSize) {
    AudioComponentMethod m = methodOf(unit, kAudioUnitGetPropertySelect);
    if (!m) return kAudio_UnimplementedError;
    return reinterpret_cast<AudioUnitGetPropertyProc>(m)(unit->plugin, id, scope, element, outData, ioDataSize);
}

} // extern "C"
