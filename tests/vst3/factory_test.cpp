// The plug-in factory of the built bundle, read and used through its table
// as a host does: identifiers, vendor and class records, createInstance.
#include <climits>

#include "host/context.h"
#include "host/expected_identity.h"
#include "vst3/blackbox.h"

namespace {

// The two class identifiers as the platform lays them out in memory.
#if defined(_WIN32)
const unsigned char processorCidBytes[16] = {0x17, 0x9C, 0x3A, 0x5E, 0xB8, 0x42, 0x06, 0x4D,
                                             0x9F, 0x7E, 0xB2, 0x1C, 0x8D, 0x4A, 0x6F, 0x93};
const unsigned char controllerCidBytes[16] = {0xD4, 0xF2, 0x61, 0x8B, 0x7E, 0x0C, 0x95, 0x4A,
                                              0xA3, 0xD8, 0x6E, 0x40, 0xB9, 0x5C, 0x17, 0xF2};
const unsigned char pluginBaseIidBytes[16] = {0xDB, 0x8D, 0x88, 0x22, 0x6E, 0x15, 0xAE, 0x45,
                                              0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25};
#else
// Compared with the Windows tables, the first 4 bytes and the next two pairs are each reversed: 17
// 9C 3A 5E there is 5E 3A 9C 17 here, and B8 42 is 42 B8. The last 8 bytes are the same in both.
const unsigned char processorCidBytes[16] = {0x5E, 0x3A, 0x9C, 0x17, 0x42, 0xB8, 0x4D, 0x06,
                                             0x9F, 0x7E, 0xB2, 0x1C, 0x8D, 0x4A, 0x6F, 0x93};
const unsigned char controllerCidBytes[16] = {0x8B, 0x61, 0xF2, 0xD4, 0x0C, 0x7E, 0x4A, 0x95,
                                              0xA3, 0xD8, 0x6E, 0x40, 0xB9, 0x5C, 0x17, 0xF2};
const unsigned char pluginBaseIidBytes[16] = {0x22, 0x88, 0x8D, 0xDB, 0x15, 0x6E, 0x45, 0xAE,
                                              0x83, 0x58, 0xB3, 0x48, 0x08, 0x19, 0x06, 0x25};
#endif
// The bytes that differ in order between the layouts are all zero here, so one table serves both
// platforms.
const unsigned char funknownIidBytes[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

const Uid processorCid = uidFromBytes(processorCidBytes);
const Uid controllerCid = uidFromBytes(controllerCidBytes);

TEST(Identifiers, AreStoredInThePlatformsByteLayout) {
    // firstDifference gives -1 when the two ranges are equal, here and in all the record checks
    // below.
    EXPECT_EQ(firstDifference(Steinberg_IPluginBase_iid.bytes, pluginBaseIidBytes, 16), -1);
    EXPECT_EQ(firstDifference(Steinberg_FUnknown_iid.bytes, funknownIidBytes, 16), -1);
    EXPECT_EQ(firstDifference(otherLayout(Steinberg_FUnknown_iid).bytes, funknownIidBytes, 16), -1)
        << "FUnknown reads the same in both layouts";
}

// Expected record images: start from the caller's bytes, write what the
// factory writes.  8-bit texts: the text and one zero, nothing more.
void putText(char8* field, const char* text) { std::memcpy(field, text, std::strlen(text) + 1); }

// Unlike the 8-bit texts, a wide text is followed by zeros to the end of its field. The array
// reference admits only fields of exactly 64 units, and the text must not be longer than that.
void putWide(char16 (&field)[64], const char16* text) {
    int n = 0;
    for (; text[n]; ++n)
        field[n] = text[n];
    for (; n < 64; ++n)
        field[n] = 0;
}

struct ExpectedClass {
    const Uid* cid;
    const char* category;
    const char* name;
    const char16* nameW;
    uint32 classFlags;
    const char* subCategories;
};

// The position in this table is the class index that the tests pass to the factory: 0 for the
// processor, 1 for the controller.
const ExpectedClass expectedClasses[2] = {
    {&processorCid, "Audio Module Class", expectedName, expectedNameW, 1, expectedSubCategories},
    {&controllerCid, "Component Controller Class", expectedControllerName, expectedControllerNameW, 0, ""},
};

// Fills the whole record, any padding included, so that a later byte comparison has a known value
// at every place the factory does not write.
template <class Info> Info prefilled(unsigned char pattern) {
    Info info;
    std::memset(&info, pattern, sizeof info);
    return info;
}

// Writes the fields that all three record types begin with. It is a template because the types are
// unrelated, though they use the same member names.
template <class Info> void putHead(Info* info, const ExpectedClass& c) {
    std::memcpy(info->cid, c.cid->bytes, 16);
    info->cardinality = 0x7FFFFFFF;
    putText(info->category, c.category);
}

// Builds the image from the same pattern as the record given to the factory. Bytes that neither
// side writes then agree, and a stray write by the factory shows up as a difference.
PClassInfo expectedInfo(const ExpectedClass& c, unsigned char pattern) {
    auto info = prefilled<PClassInfo>(pattern);
    putHead(&info, c);
    putText(info.name, c.name);
    return info;
}

PClassInfo2 expectedInfo2(const ExpectedClass& c, unsigned char pattern) {
    auto info = prefilled<PClassInfo2>(pattern);
    putHead(&info, c);
    putText(info.name, c.name);
    info.classFlags = c.classFlags;
    putText(info.subCategories, c.subCategories);
    // An empty text still writes its terminating zero; the rest of the field keeps the pattern.
    putText(info.vendor, "");
    putText(info.version, expectedVst3Version);
    putText(info.sdkVersion, "VST VST 3.7.12 | Quenz");
    return info;
}

PClassInfoW expectedInfoW(const ExpectedClass& c, unsigned char pattern) {
    auto info = prefilled<PClassInfoW>(pattern);
    putHead(&info, c);
    putWide(info.name, c.nameW);
    info.classFlags = c.classFlags;
    putText(info.subCategories, c.subCategories);
    // Only the first unit is cleared here. putWide would zero all 64 and so expect more than the
    // factory writes.
    info.vendor[0] = 0;
    putWide(info.version, expectedVst3VersionW);
    putWide(info.sdkVersion, u"VST 3.7.12");
    return info;
}

using Factory = LoadedBundle;

TEST_F(Factory, CountsTwoClasses) { EXPECT_EQ(factory->lpVtbl->countClasses(factory), 2); }

TEST_F(Factory, WritesEachClassRecordByteForByteLeavingTheRestAsItWas) {
    for (int32 index = 0; index < 2; ++index) {
        // With 0x00 alone, a byte the factory cleared would look the same as one it left alone;
        // the other two patterns tell them apart.
        for (unsigned char pattern : {0x00, 0xA5, 0xFF}) {
            auto info = prefilled<PClassInfo>(pattern);
            ASSERT_EQ(factory->lpVtbl->getClassInfo(factory, index, &info), kResultOk);
            auto want = expectedInfo(expectedClasses[index], pattern);
            EXPECT_EQ(firstDifference(&info, &want, sizeof info), -1) << "PClassInfo " << index;

            auto info2 = prefilled<PClassInfo2>(pattern);
            ASSERT_EQ(factory->lpVtbl->getClassInfo2(factory, index, &info2), kResultOk);
            auto want2 = expectedInfo2(expectedClasses[index], pattern);
            EXPECT_EQ(firstDifference(&info2, &want2, sizeof info2), -1) << "PClassInfo2 " << index;

            auto infoW = prefilled<PClassInfoW>(pattern);
            ASSERT_EQ(factory->lpVtbl->getClassInfoUnicode(factory, index, &infoW), kResultOk);
            auto wantW = expectedInfoW(expectedClasses[index], pattern);
            EXPECT_EQ(firstDifference(&infoW, &wantW, sizeof infoW), -1) << "PClassInfoW " << index;
        }
    }
}

TEST_F(Factory, RejectsClassIndicesOtherThanZeroAndOneWithoutWriting) {
    // 2 is the first index past the end. The negative values catch a check that has only an upper
    // limit, and the extremes catch arithmetic done on the index before it is checked.
    for (int32 index : {2, -1, 3, INT_MAX, INT_MIN}) {
        auto info = prefilled<PClassInfo>(0x5A);
        auto info2 = prefilled<PClassInfo2>(0x5A);
        auto infoW = prefilled<PClassInfoW>(0x5A);
        // One record serves as reference for all three types, because every byte holds the same
        // value. It has to be at least as large as the other two, since each comparison reads the
        // size of the record under test.
        auto untouched = prefilled<PClassInfoW>(0x5A);
        EXPECT_EQ(factory->lpVtbl->getClassInfo(factory, index, &info), kInvalidArgument) << index;
        EXPECT_EQ(factory->lpVtbl->getClassInfo2(factory, index, &info2), kInvalidArgument) << index;
        EXPECT_EQ(factory->lpVtbl->getClassInfoUnicode(factory, index, &infoW), kInvalidArgument) << index;
        EXPECT_EQ(firstDifference(&info, &untouched, sizeof info), -1) << index;
        EXPECT_EQ(firstDifference(&info2, &untouched, sizeof info2), -1) << index;
        EXPECT_EQ(firstDifference(&infoW, &untouched, sizeof infoW), -1) << index;
    }
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length is compared first because the sizes are unsigned: for a text shorter than the
    // tail, the subtraction would wrap round to a huge position.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(Factory, FactoryInfoOverwritesWhateverTheRecordHeld) {
    for (unsigned char pattern : {0x00, 0x5A, 0xFF}) {
        auto info = prefilled<PFactoryInfo>(pattern);
        ASSERT_EQ(factory->lpVtbl->getFactoryInfo(factory, &info), kResultOk);
        EXPECT_EQ(info.flags, 16) << "kUnicode";
        // Makes sure there is a zero inside each field before it is read as a C string; without
        // one, building the std::string below would run past the field.
        ASSERT_NE(std::memchr(info.url, 0, sizeof info.url), nullptr);
        ASSERT_NE(std::memchr(info.email, 0, sizeof info.email), nullptr);
        std::string url = info.url;
        std::string email = info.email;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        // The host name either ends the address or is followed by a path, hence the two forms.
        EXPECT_TRUE(endsWith(url, ".example") || url.find(".example/") != std::string::npos) << url;
        EXPECT_NE(email.find('@'), std::string::npos) << email;
        EXPECT_TRUE(endsWith(email, ".example")) << email;

        auto want = prefilled<PFactoryInfo>(pattern);
        putText(want.vendor, expectedVendor);
        // Address and mail are held only to the form checked above, so their texts are taken from
        // the answer itself. The comparison then covers the vendor, the flags and the bytes after
        // each terminator, which must still hold the pattern.
        putText(want.url, info.url);
        putText(want.email, info.email);
        want.flags = 16;
        EXPECT_EQ(firstDifference(&info, &want, sizeof info), -1);
    }
}

TEST_F(Factory, AnswersItsOwnInterfacesWithItselfAndCountsNothing) {
    for (const Uid* iid : {&Steinberg_FUnknown_iid, &Steinberg_IPluginFactory_iid, &Steinberg_IPluginFactory2_iid,
                           &Steinberg_IPluginFactory3_iid}) {
        void* obj = nullptr;
        EXPECT_EQ(query(factory, *iid, &obj), kResultOk);
        EXPECT_EQ(obj, factory);
    }
    // The right identifier in the other platform's byte order must be refused like a foreign one.
    Uid factory3Other = otherLayout(Steinberg_IPluginFactory3_iid);
    for (const Uid* iid : {&Steinberg_IPluginBase_iid, &Steinberg_Vst_IComponent_iid,
                           &Steinberg_Vst_IEditController_iid, static_cast<const Uid*>(&factory3Other)}) {
        // Starts as a valid pointer, so the null expected below proves that a refused query clears
        // it.
        void* obj = factory;
        EXPECT_EQ(query(factory, *iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    // Both calls answer 1 however often they are made, so the number is fixed and not a running
    // count.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(addRef(factory), 1u);
        EXPECT_EQ(release(factory), 1u);
    }
    // Two releases without a matching addRef would destroy a counted object; the call after them
    // shows that the factory is still usable.
    EXPECT_EQ(release(factory), 1u);
    EXPECT_EQ(release(factory), 1u);
    EXPECT_EQ(factory->lpVtbl->countClasses(factory), 2) << "the factory outlives any count";
}

TEST_F(Factory, SetHostContextIsNotImplementedAndLeavesTheContextAlone) {
    HostContext context;
    EXPECT_EQ(factory->lpVtbl->setHostContext(factory, context.get()), kNotImplemented);
    // Null gets the same answer as a real context, so the result does not depend on the argument.
    EXPECT_EQ(factory->lpVtbl->setHostContext(factory, nullptr), kNotImplemented);
    EXPECT_EQ(context.calls(), 0);
}

} // namespace
