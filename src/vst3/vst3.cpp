// The plug-in factory: vendor and class records in the three formats, and
// createInstance for the processor and its edit controller.
#include <cstring>

#include "engine/identity.h"
#include "vst3/controller.h"
#include "vst3/entry.h"
#include "vst3/processor.h"

namespace {

// A class record's 64-unit text: ASCII `head` and `tail` one after the
// other, zero-filled, in 8-bit or UTF-16 units.
template <class Unit> struct ClassText { Unit units[64]; };

// The running index n carries over from head to tail, so "ab" and " c" fill units 0 to 3 and the
// rest stay zero. The results below are constexpr, so a text that runs past unit 63 stops the
// build.
template <class Unit> constexpr ClassText<Unit> classText(const char* head, const char* tail = "") {
    ClassText<Unit> t{};
    std::size_t n = 0;
    for (const char* part : {head, tail})
        for (std::size_t i = 0; part[i]; ++i)
            t.units[n++] = static_cast<Unit>(part[i]);
    return t;
}

constexpr ClassText<char8> dataControllerName = classText<char8>(identityName, " Controller");
constexpr ClassText<char16> dataProductNameW = classText<char16>(identityName);
constexpr ClassText<char16> dataVST3ControllerNameW = classText<char16>(identityName, " Controller");
constexpr ClassText<char16> dataProductVersionW = classText<char16>(identityVst3Version);
// Declared with all 64 units because putWide copies a whole field from a bare pointer; a shorter
// array would be read past its end.
const char16 dataVST3SDKVersionW[64] = u"VST 3.7.12";

constexpr const char* dataVendor = identityVendor;
constexpr const char* dataVendorUrl = identityVendorUrl;
constexpr const char* dataVendorEmail = identityVendorEmail;
constexpr const char* dataProductVersion = identityVst3Version;
constexpr const char* dataSDKVersion = "VST VST 3.7.12 | Quenz";

struct FactoryClass {
    const Uid* cid;
    const char* category;
    const char* name;
    const char16* nameW;
    uint32 classFlags;
    const char* subCategories;
};

// The row number is the index the host passes to the class info calls. Each nameW must point at 64
// units, since factoryGetClassInfoUnicode copies the full field.
constexpr FactoryClass factoryClasses[2] = {
    {&dataPluginCID, "Audio Module Class", identityName, dataProductNameW.units, kDistributable, "Fx|Filter"},
    {&dataControllerCID, "Component Controller Class", dataControllerName.units, dataVST3ControllerNameW.units, 0, ""},
};

// Counts the terminator too: "Fx|Filter" gives 10, the number of bytes putText copies.
constexpr std::size_t textSize(const char* text) {
    std::size_t n = 0;
    while (text[n])
        ++n;
    return n + 1;
}

// Every 8-bit text must fit its record field with its terminator.
constexpr bool classTextsFit() {
    for (const FactoryClass& c : factoryClasses)
        if (textSize(c.category) > sizeof(PClassInfo::category) || textSize(c.name) > sizeof(PClassInfo::name) ||
            textSize(c.subCategories) > sizeof(PClassInfo2::subCategories))
            return false;
    return true;
}
// putText copies without a bound at run time, so these compile-time checks are what keeps the
// texts they name inside their fields.
static_assert(classTextsFit());
static_assert(textSize(dataVendor) <= sizeof(PFactoryInfo::vendor));
static_assert(textSize(dataVendorUrl) <= sizeof(PFactoryInfo::url));
static_assert(textSize(dataVendorEmail) <= sizeof(PFactoryInfo::email));
static_assert(textSize(dataSDKVersion) <= sizeof(PClassInfo2::sdkVersion));

// The text and one terminating zero; the rest of the field stays as the
// caller had it.
void putText(char8* field, const char* text) { std::memcpy(field, text, textSize(text)); }

void putWide(char16 (&field)[64], const char16* text) { std::memcpy(field, text, sizeof field); }

// The limit must match the rows of factoryClasses and the number factoryCountClasses reports. An
// index of -1 or 2 gives null, which callers turn into kInvalidArgument before touching the
// record.
const FactoryClass* factoryClass(int32 index) {
    if (index < 0 || index >= 2) return nullptr;
    return &factoryClasses[index];
}

// The fields PClassInfo, PClassInfo2 and PClassInfoW share at the front.
template <class Info> void putClassHead(Info* info, const FactoryClass& c) {
    // The identifier is raw bytes that may include zeros, so it is copied by size and not as text.
    std::memcpy(info->cid, c.cid->bytes, sizeof info->cid);
    info->cardinality = kManyInstances;
    putText(info->category, c.category);
}

tresult factoryQueryInterface(IPluginFactory3* self, const char8* iid, void** obj);

// The factory is a static object, so the count reads 1 whatever the host adds or releases, and no
// release destroys it.
uint32 factoryAddRef(IPluginFactory3*) { return 1; }
uint32 factoryRelease(IPluginFactory3*) { return 1; }

tresult factoryGetFactoryInfo(IPluginFactory3*, PFactoryInfo* info) {
    putText(info->vendor, dataVendor);
    putText(info->url, dataVendorUrl);
    putText(info->email, dataVendorEmail);
    info->flags = kUnicode;
    return kResultOk;
}

int32 factoryCountClasses(IPluginFactory3*) { return 2; }

tresult factoryGetClassInfo(IPluginFactory3*, int32 index, PClassInfo* info) {
    const FactoryClass* c = factoryClass(index);
    if (!c) return kInvalidArgument;
    putClassHead(info, *c);
    putText(info->name, c->name);
    return kResultOk;
}

tresult factoryGetClassInfo2(IPluginFactory3*, int32 index, PClassInfo2* info) {
    const FactoryClass* c = factoryClass(index);
    if (!c) return kInvalidArgument;
    putClassHead(info, *c);
    putText(info->name, c->name);
    info->classFlags = c->classFlags;
    putText(info->subCategories, c->subCategories);
    putText(info->vendor, "");
    putText(info->version, dataProductVersion);
    putText(info->sdkVersion, dataSDKVersion);
    return kResultOk;
}

// Name and versions are UTF-16 here, while category and subcategories keep their 8-bit form and
// still go through putText.
tresult factoryGetClassInfoUnicode(IPluginFactory3*, int32 index, PClassInfoW* info) {
    const FactoryClass* c = factoryClass(index);
    if (!c) return kInvalidArgument;
    putClassHead(info, *c);
    std::memcpy(info->name, c->nameW, sizeof info->name);
    info->classFlags = c->classFlags;
    putText(info->subCategories, c->subCategories);
    info->vendor[0] = 0;
    putWide(info->version, dataProductVersionW.units);
    putWide(info->sdkVersion, dataVST3SDKVersionW);
    return kResultOk;
}

// Without a class identifier or a place for the answer there is nothing to
// create.
tresult factoryCreateInstance(IPluginFactory3*, FIDString cid, FIDString iid, void** obj) {
    if (!cid || !obj) return kInvalidArgument;
    if (uidEquals(cid, dataPluginCID)) {
        // The interface is resolved before anything is allocated, so a refusal has nothing to
        // free. The position selects one of the record's leading vtable pointers: IAudioProcessor
        // gives 1, the address of vtblIAudioProcessor, while FUnknown, IPluginBase and IComponent
        // give 0, the record's start.
        int position = interfacePosition(pluginInterfaces, iid);
        if (position < 0) return kNoInterface;
        // The record arrives with one reference, which passes to the host; an addRef here would
        // keep it alive after the host's last release.
        plugin* p = pluginAllocate();
        if (!p) return kOutOfMemory;
        *obj = interfacePointer(p, position);
        return kResultOk;
    }
    if (uidEquals(cid, dataControllerCID)) {
        // Only the identifiers of the record start: IMidiMapping is reached
        // through queryInterface, never handed out by the factory.
        if (interfacePosition(controllerInterfaces, iid) != 0) return kNoInterface;
        controller* c = controllerAllocate();
        if (!c) return kOutOfMemory;
        *obj = c;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult factorySetHostContext(IPluginFactory3*, FUnknown*) { return kNotImplemented; }

constexpr IPluginFactory3Vtbl factoryVtbl = {
    .queryInterface = factoryQueryInterface,
    .addRef = factoryAddRef,
    .release = factoryRelease,
    .getFactoryInfo = factoryGetFactoryInfo,
    .countClasses = factoryCountClasses,
    .getClassInfo = factoryGetClassInfo,
    .createInstance = factoryCreateInstance,
    .getClassInfo2 = factoryGetClassInfo2,
    .getClassInfoUnicode = factoryGetClassInfoUnicode,
    .setHostContext = factorySetHostContext,
};

// Static and never counted: the host may hold it for as long as the module
// is loaded.
IPluginFactory3 factory = {&factoryVtbl};

// Each later factory interface extends the one before it, so a single vtable answers for all four
// and every position is 0.
constexpr InterfaceEntry factoryInterfaces[4] = {
    {&Steinberg_FUnknown_iid, 0},
    {&Steinberg_IPluginFactory_iid, 0},
    {&Steinberg_IPluginFactory2_iid, 0},
    {&Steinberg_IPluginFactory3_iid, 0},
};

// Only whether the identifier is listed matters, since the answer is the factory itself. No addRef
// is needed because the count is constant.
tresult factoryQueryInterface(IPluginFactory3* self, const char8* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (interfacePosition(factoryInterfaces, iid) < 0) {
        *obj = nullptr;
        return kNoInterface;
    }
    *obj = self;
    return kResultOk;
}

} // namespace

// C linkage keeps the exported name unmangled, because the host looks it up by name.
extern "C" GS_EXPORT IPluginFactory3* GetPluginFactory() { return &factory; }
