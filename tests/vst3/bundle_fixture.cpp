/*
 * Loads the bundle once per suite and gives each test its own controller; a load failure is kept
 * as text for SetUp to report.
 */
#include "vst3/bundle_fixture.h"

LoadedModule BundleTest::module;
std::string BundleTest::loadError;

void BundleTest::SetUpTestSuite() {
    const char* dir = bundleDirFromEnvironment();
    if (!dir) {
        loadError = "GS_BUNDLE_DIR is not set";
        return;
    }
    loadBundle(dir, &module, &loadError);
}

void BundleTest::TearDownTestSuite() { unloadBundle(&module); }

void BundleTest::SetUp() {
    ASSERT_NE(module.factory, nullptr) << loadError;
    ctl = createController(module.factory);
    ASSERT_NE(ctl, nullptr);
}

void BundleTest::TearDown() {
    // TearDown also runs after a failed SetUp, when there may be no controller.
    if (ctl) {
        // A count above zero means the test leaked a reference.
        EXPECT_EQ(ctl->lpVtbl->release(ctl), 0u);
    }
}

std::u16string BundleTest::text(ParamID id, ParamValue normalized) {
    String128 buffer{};
    EXPECT_EQ(ctl->lpVtbl->getParamStringByValue(ctl, id, normalized, buffer), kResultOk);
    std::u16string out;
    for (int i = 0; i < 128 && buffer[i]; ++i)
        out.push_back(buffer[i]);
    return out;
}

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t u : s)
        out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    return out;
}
