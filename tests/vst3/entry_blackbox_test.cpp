// The built module's exported entry points, called as a host calls them.
#include "vst3/blackbox.h"

namespace {

// Each test gets a freshly opened module with only GetPluginFactory looked up. The tests call the
// entry and exit functions themselves, and the counts they expect hold only if nothing has entered
// the module before them.
class OpenedModule : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* dir = bundleDirFromEnvironment();
        ASSERT_NE(dir, nullptr) << "GS_BUNDLE_DIR names no bundle";
        std::string error;
        ASSERT_TRUE(openBundleModule(dir, &module, &error)) << error;
        getFactory = reinterpret_cast<GetFactoryProc>(moduleSymbol(module, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
    }
    // GoogleTest runs this even when an assertion in SetUp has failed, so the module handed over
    // here may not have been opened.
    void TearDown() override { unloadBundle(&module); }

    LoadedModule module;
    GetFactoryProc getFactory = nullptr;
};

TEST_F(OpenedModule, GetPluginFactoryGivesTheSameFactoryEveryTime) {
    IPluginFactory3* first = getFactory();
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(getFactory(), first);
    EXPECT_EQ(first->lpVtbl->countClasses(first), 2);
}

#if !defined(_WIN32)

// The count goes 0, 1, 2 with the two entries, then 1 (true) and 0 (false) with the two exits. The
// second round goes 0, 1, 0, so its only exit is again the last one.
TEST_F(OpenedModule, EntriesAndExitsCountAndTheLastExitReportsFalse) {
    auto entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ModuleExit"));
    ASSERT_TRUE(entry && exit);
    IPluginFactory3* before = getFactory();

    EXPECT_TRUE(entry(module.handle));
    EXPECT_TRUE(entry(module.handle));
    EXPECT_EQ(getFactory(), before) << "entry changes nothing the factory depends on";
    EXPECT_TRUE(exit()) << "still entered once";
    EXPECT_FALSE(exit()) << "the last exit";

    EXPECT_TRUE(entry(module.handle)) << "entered again after the last exit";
    EXPECT_FALSE(exit());
    EXPECT_EQ(getFactory(), before) << "the factory outlives exit";
    EXPECT_EQ(before->lpVtbl->countClasses(before), 2);
}

#else

TEST_F(OpenedModule, DllMainAnswersThreadNotificationsWithTrue) {
    using DllMainProc = int (*)(void*, unsigned long, void*);
    auto dllMain = reinterpret_cast<DllMainProc>(moduleSymbol(module, "DllMain"));
    ASSERT_NE(dllMain, nullptr);
    // DllMain returns a Windows BOOL, where any nonzero value means true, so the checks compare
    // with 0 and not with 1.
    EXPECT_NE(dllMain(module.handle, 2, nullptr), 0) << "thread attach";
    EXPECT_NE(dllMain(module.handle, 3, nullptr), 0) << "thread detach";
    // A further process attach only counts; its detach gives the count back.
    EXPECT_NE(dllMain(module.handle, 1, nullptr), 0);
    EXPECT_NE(dllMain(module.handle, 0, nullptr), 0);
    EXPECT_EQ(getFactory()->lpVtbl->countClasses(getFactory()), 2);
}

#endif

} // namespace
