// The bundle's moduleinfo.json against what the module's factory answers,
// read through the bundle's entry points as a host reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "host/expected_identity.h"
#include "host/loader.h"

namespace {

// strnlen stops at n, so a fixed-size field filled to its last byte without a terminator is still
// read within its bounds.
std::string text8(const char8* s, std::size_t n) { return std::string(s, strnlen(s, n)); }

// Reads up to the first zero unit or n units. Anything outside ASCII becomes '?', so a factory
// string with such a character would not match its UTF-8 spelling in the JSON.
std::string ascii16(const char16* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n && s[i]; ++i)
        out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
    return out;
}

// The published four-word form of an identifier held in this platform's
// byte layout (all four words big endian off Windows).
std::string wordsHex(const char8* cid) {
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        // The cast matters where char is signed: byte 0xAB would otherwise widen to FFFFFFAB,
        // which the three-byte buffer cuts to "FF".
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(cid[i]));
        out += hex;
    }
    return out;
}

using Json = nlohmann::json;

// Puts a JSON list into the factory's form for subcategories: ["A", "B"] gives "A|B", and an empty
// or null list gives "". An item that is not a string throws.
std::string joined(const Json& list) {
    std::string out;
    for (const Json& item : list)
        out += (out.empty() ? "" : "|") + item.get<std::string>();
    return out;
}

// Each test parses the file and loads the module afresh, so the two sides it compares come from
// the same bundle. A failed assertion in SetUp skips the test body, but TearDown still runs, so
// unloadBundle also receives a module that was never loaded.
class ModuleInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bundle = bundleDirFromEnvironment();
        ASSERT_NE(bundle, nullptr) << "GS_BUNDLE_DIR is not set";
        std::ifstream in(std::string(bundle) + "/Contents/Resources/moduleinfo.json");
        ASSERT_TRUE(in) << "no Contents/Resources/moduleinfo.json in " << bundle;
        std::stringstream text;
        text << in.rdbuf();
        // The last argument turns exceptions off: a syntax error gives a discarded value, which
        // the next assertion reports.
        info = Json::parse(text.str(), nullptr, false);
        ASSERT_FALSE(info.is_discarded()) << "moduleinfo.json is not valid JSON";
        std::string error;
        ASSERT_TRUE(loadBundle(bundle, &module, &error)) << error;
    }
    void TearDown() override { unloadBundle(&module); }

    // The member `key`, or null (with a failure) if the object lacks it.
    static const Json& at(const Json& object, const char* key) {
        // Static because the function returns a reference, which must outlive the call. Being
        // null, it can be passed to at() again: find on a non-object returns end(), so a missing
        // parent adds failures instead of throwing.
        static const Json missing;
        auto member = object.find(key);
        EXPECT_TRUE(member != object.end()) << "missing key \"" << key << "\"";
        return member != object.end() ? *member : missing;
    }
    static std::string text(const Json& object, const char* key) {
        const Json& v = at(object, key);
        EXPECT_TRUE(v.is_string()) << "\"" << key << "\" is not a string";
        return v.is_string() ? v.get<std::string>() : std::string();
    }

    Json info;
    LoadedModule module;
};

TEST_F(ModuleInfo, NamesTheBundleAndTheProcessorsVersion) {
    EXPECT_EQ(text(info, "Name"), expectedModuleName);
    EXPECT_EQ(text(info, "Version"), expectedVst3Version);
    // Only the type is checked here; the entries are not compared with anything.
    EXPECT_TRUE(at(info, "Compatibility").is_array());
}

TEST_F(ModuleInfo, FactoryInfoIsWhatGetFactoryInfoAnswers) {
    PFactoryInfo f{};
    ASSERT_EQ(module.factory->lpVtbl->getFactoryInfo(module.factory, &f), kResultOk);
    const Json& factory = at(info, "Factory Info");
    EXPECT_EQ(text(factory, "Vendor"), text8(f.vendor, sizeof f.vendor));
    EXPECT_EQ(text(factory, "Vendor"), expectedVendor);
    EXPECT_EQ(text(factory, "URL"), text8(f.url, sizeof f.url));
    EXPECT_EQ(text(factory, "E-Mail"), text8(f.email, sizeof f.email));
    const Json& flags = at(factory, "Flags");
    // The comparison with 0 yields a bool, as the JSON holds; a JSON boolean never equals a
    // number, so the bare masked flag would fail.
    EXPECT_EQ(at(flags, "Unicode"), (f.flags & kUnicode) != 0);
    EXPECT_EQ(at(flags, "Classes Discardable"), (f.flags & kClassesDiscardable) != 0);
    EXPECT_EQ(at(flags, "Component Non Discardable"), (f.flags & kComponentNonDiscardable) != 0);
}

TEST_F(ModuleInfo, EveryClassIsWhatTheUnicodeClassRecordAnswers) {
    IPluginFactory3* f = module.factory;
    const Json& classes = at(info, "Classes");
    // Must stop the test on a mismatch: the loop indexes the list by the factory's count, and
    // operator[] on a const array does not check its bounds.
    ASSERT_EQ(static_cast<int32>(classes.size()), f->lpVtbl->countClasses(f));
    PFactoryInfo factoryInfo{};
    f->lpVtbl->getFactoryInfo(f, &factoryInfo);
    for (int32 i = 0; i < f->lpVtbl->countClasses(f); ++i) {
        SCOPED_TRACE("class " + std::to_string(i));
        PClassInfoW w{};
        PClassInfo2 c2{};
        ASSERT_EQ(f->lpVtbl->getClassInfoUnicode(f, i, &w), kResultOk);
        ASSERT_EQ(f->lpVtbl->getClassInfo2(f, i, &c2), kResultOk);
        const Json& c = classes[static_cast<std::size_t>(i)];
        EXPECT_EQ(text(c, "CID"), wordsHex(w.cid));
        EXPECT_EQ(text(c, "Category"), text8(w.category, sizeof w.category));
        EXPECT_EQ(text(c, "Name"), ascii16(w.name, 64));
        // A class without its own vendor carries the factory's.
        std::string vendor = ascii16(w.vendor, 64);
        EXPECT_EQ(text(c, "Vendor"), vendor.empty() ? text8(factoryInfo.vendor, 64) : vendor);
        EXPECT_EQ(text(c, "Version"), ascii16(w.version, 64));
        EXPECT_EQ(text(c, "SDKVersion"), ascii16(w.sdkVersion, 64));
        // The one field taken from the PClassInfo2 record; the others come from the Unicode one.
        EXPECT_EQ(joined(at(c, "Sub Categories")), text8(c2.subCategories, sizeof c2.subCategories));
        EXPECT_EQ(at(c, "Class Flags"), w.classFlags);
        EXPECT_EQ(at(c, "Cardinality"), w.cardinality);
        EXPECT_TRUE(at(c, "Snapshots").is_array());
    }
}

// The published identifiers and categories, so that a factory and a file
// that went wrong together do not pass.
TEST_F(ModuleInfo, ListsTheProcessorAndItsController) {
    const Json& classes = at(info, "Classes");
    // Guards the fixed indexes below, which also pin the order: processor first, controller
    // second.
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(text(classes[0], "CID"), expectedProcessorCid);
    EXPECT_EQ(text(classes[0], "Category"), "Audio Module Class");
    EXPECT_EQ(joined(at(classes[0], "Sub Categories")), expectedSubCategories);
    EXPECT_EQ(text(classes[1], "CID"), expectedControllerCid);
    EXPECT_EQ(text(classes[1], "Category"), "Component Controller Class");
    // empty() is true for null as well, but an absent key has already failed inside at().
    EXPECT_TRUE(at(classes[1], "Sub Categories").empty());
}

} // namespace
