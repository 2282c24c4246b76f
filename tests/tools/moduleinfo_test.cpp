// The bundle's moduleinfo.json against what the module's factory answers,
// read through the bundle's entry points as a host reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/loader.h"
#include "json.h"

namespace {

std::string text8(const char8* s, std::size_t n) { return std::string(s, strnlen(s, n)); }

std::string ascii16(const char16* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n && s[i]; ++i) out += static_cast<char>(s[i] < 0x80 ? s[i] : '?');
    return out;
}

// The published four-word form of an identifier held in this platform's
// byte layout (all four words big endian off Windows).
std::string wordsHex(const char8* cid) {
    std::string out;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(cid[i]));
        out += hex;
    }
    return out;
}

std::string joined(const JsonValue& list) {
    std::string out;
    for (const JsonValue& item : list.items) out += (out.empty() ? "" : "|") + item.text;
    return out;
}

class ModuleInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* bundle = bundleDirFromEnvironment();
        ASSERT_NE(bundle, nullptr) << "GS_BUNDLE_DIR is not set";
        std::ifstream in(std::string(bundle) + "/Contents/Resources/moduleinfo.json");
        ASSERT_TRUE(in) << "no Contents/Resources/moduleinfo.json in " << bundle;
        std::stringstream text;
        text << in.rdbuf();
        std::optional<JsonValue> parsed = parseJson(text.str());
        ASSERT_TRUE(parsed) << "moduleinfo.json is not valid JSON";
        info = *parsed;
        std::string error;
        ASSERT_TRUE(loadBundle(bundle, &module, &error)) << error;
    }
    void TearDown() override { unloadBundle(&module); }

    const JsonValue& at(const JsonValue& object, const char* key) {
        const JsonValue* v = object.find(key);
        static const JsonValue missing;
        EXPECT_NE(v, nullptr) << "missing key \"" << key << "\"";
        return v ? *v : missing;
    }

    JsonValue info;
    LoadedModule module;
};

TEST_F(ModuleInfo, NamesTheBundleAndTheProcessorsVersion) {
    EXPECT_EQ(at(info, "Name").text, "gs_example_fx_cab");
    EXPECT_EQ(at(info, "Version").text, "1.3.0.1");
    EXPECT_EQ(at(info, "Compatibility").kind, JsonValue::Array);
}

TEST_F(ModuleInfo, FactoryInfoIsWhatGetFactoryInfoAnswers) {
    PFactoryInfo f{};
    ASSERT_EQ(module.factory->lpVtbl->getFactoryInfo(module.factory, &f), kResultOk);
    const JsonValue& factory = at(info, "Factory Info");
    EXPECT_EQ(at(factory, "Vendor").text, text8(f.vendor, sizeof f.vendor));
    EXPECT_EQ(at(factory, "Vendor").text, "Velmarix");
    EXPECT_EQ(at(factory, "URL").text, text8(f.url, sizeof f.url));
    EXPECT_EQ(at(factory, "E-Mail").text, text8(f.email, sizeof f.email));
    const JsonValue& flags = at(factory, "Flags");
    EXPECT_EQ(at(flags, "Unicode").boolean, (f.flags & kUnicode) != 0);
    EXPECT_EQ(at(flags, "Classes Discardable").boolean, (f.flags & kClassesDiscardable) != 0);
    EXPECT_EQ(at(flags, "Component Non Discardable").boolean, (f.flags & kComponentNonDiscardable) != 0);
}

TEST_F(ModuleInfo, EveryClassIsWhatTheUnicodeClassRecordAnswers) {
    IPluginFactory3* f = module.factory;
    const JsonValue& classes = at(info, "Classes");
    ASSERT_EQ(static_cast<int32>(classes.items.size()), f->lpVtbl->countClasses(f));
    PFactoryInfo factoryInfo{};
    f->lpVtbl->getFactoryInfo(f, &factoryInfo);
    for (int32 i = 0; i < f->lpVtbl->countClasses(f); ++i) {
        SCOPED_TRACE("class " + std::to_string(i));
        PClassInfoW w{};
        PClassInfo2 c2{};
        ASSERT_EQ(f->lpVtbl->getClassInfoUnicode(f, i, &w), kResultOk);
        ASSERT_EQ(f->lpVtbl->getClassInfo2(f, i, &c2), kResultOk);
        const JsonValue& c = classes.items[static_cast<std::size_t>(i)];
        EXPECT_EQ(at(c, "CID").text, wordsHex(w.cid));
        EXPECT_EQ(at(c, "Category").text, text8(w.category, sizeof w.category));
        EXPECT_EQ(at(c, "Name").text, ascii16(w.name, 64));
        // A class without its own vendor carries the factory's.
        std::string vendor = ascii16(w.vendor, 64);
        EXPECT_EQ(at(c, "Vendor").text, vendor.empty() ? text8(factoryInfo.vendor, 64) : vendor);
        EXPECT_EQ(at(c, "Version").text, ascii16(w.version, 64));
        EXPECT_EQ(at(c, "SDKVersion").text, ascii16(w.sdkVersion, 64));
        EXPECT_EQ(joined(at(c, "Sub Categories")), text8(c2.subCategories, sizeof c2.subCategories));
        EXPECT_EQ(at(c, "Class Flags").number, static_cast<double>(w.classFlags));
        EXPECT_EQ(at(c, "Cardinality").number, static_cast<double>(w.cardinality));
        EXPECT_EQ(at(c, "Snapshots").kind, JsonValue::Array);
    }
}

// The published identifiers and categories, so that a factory and a file
// that went wrong together do not pass.
TEST_F(ModuleInfo, ListsTheProcessorAndItsController) {
    const JsonValue& classes = at(info, "Classes");
    ASSERT_EQ(classes.items.size(), 2u);
    EXPECT_EQ(at(classes.items[0], "CID").text, "5E3A9C1742B84D069F7EB21C8D4A6F93");
    EXPECT_EQ(at(classes.items[0], "Category").text, "Audio Module Class");
    EXPECT_EQ(joined(at(classes.items[0], "Sub Categories")), "Fx|Filter");
    EXPECT_EQ(at(classes.items[1], "CID").text, "8B61F2D40C7E4A95A3D86E40B95C17F2");
    EXPECT_EQ(at(classes.items[1], "Category").text, "Component Controller Class");
    EXPECT_TRUE(at(classes.items[1], "Sub Categories").items.empty());
}

}  // namespace
