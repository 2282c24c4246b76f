// The Windows entry code (DllMain), compiled into this program with
// stand-ins for the module lookup, the path query and the heap: attach and
// detach counting, the two directory strings, long paths, and every failure
// of the first attach.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "vst3/entry.h"
#include "vst3/entry_fakes.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

const std::string moduleDir = "C:\\Program Files\\Common Files\\VST3\\gs_example_fx_cab.vst3\\Contents\\x86_64-win";
const std::string moduleFile = moduleDir + "\\gs_example_fx_cab.vst3";
const std::string resourcesDir = "C:\\Program Files\\Common Files\\VST3\\gs_example_fx_cab.vst3\\Contents\\Resources";

BOOL attach() { return DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr); }
BOOL detach() { return DllMain(nullptr, DLL_PROCESS_DETACH, nullptr); }

class WindowsEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        entryFakes = EntryFakes{};
        entryFakes.modulePath = moduleFile;
    }
    void TearDown() override {
        // An attach left open here would turn the next test's first attach into a second one,
        // which looks nothing up.
        while (refs > 0)
            detach();
    }

    static void expectNotEntered() {
        EXPECT_EQ(refs, 0);
        EXPECT_EQ(bindir, nullptr);
        EXPECT_EQ(datadir, nullptr);
        EXPECT_EQ(entryFakes.liveBlocks, 0) << "heap blocks left behind";
    }
};

TEST_F(WindowsEntry, OnlyTheFirstAttachFindsTheDirectoriesAndTheLastDetachFreesThem) {
    ASSERT_TRUE(attach());
    EXPECT_STREQ(bindir, moduleDir.c_str());
    EXPECT_STREQ(datadir, resourcesDir.c_str()) << "one separator between the parent and Resources";
    EXPECT_TRUE(attach());
    EXPECT_EQ(refs, 2);
    EXPECT_EQ(entryFakes.lookups, 1);

    EXPECT_TRUE(detach());
    EXPECT_EQ(refs, 1);
    EXPECT_STREQ(bindir, moduleDir.c_str());
    EXPECT_TRUE(detach());
    expectNotEntered();

    ASSERT_TRUE(attach()) << "an attach after the last detach finds the directories again";
    EXPECT_EQ(entryFakes.lookups, 2);
    EXPECT_STREQ(datadir, resourcesDir.c_str());
}

TEST_F(WindowsEntry, LooksUpItsOwnModuleByAddressWithoutRaisingItsLoadCount) {
    ASSERT_TRUE(attach());
    // The address of bindir, a global of the same program, identifies the module, so the null
    // instance handle from attach() is not needed.
    EXPECT_EQ(entryFakes.lookupAddress, static_cast<const void*>(&bindir));
    EXPECT_EQ(entryFakes.lookupFlags, 6ul) << "from address | unchanged reference count";
}

TEST_F(WindowsEntry, ThreadAttachAndDetachChangeNothing) {
    ASSERT_TRUE(attach());
    for (DWORD reason : {DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}}) {
        EXPECT_TRUE(DllMain(nullptr, reason, nullptr));
        EXPECT_EQ(refs, 1);
    }
    EXPECT_EQ(entryFakes.lookups, 1);
}

TEST_F(WindowsEntry, TheRealLoaderNamesTheDirectoryOfTheFileHoldingTheCode) {
    char self[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    ASSERT_GT(n, 0u);
    // GetModuleFileNameA returns the buffer size when it truncates, so only a smaller result is a
    // whole path.
    ASSERT_LT(n, sizeof self);
    std::string dir(self, n);
    dir.resize(dir.rfind('\\'));
    std::string parent = dir.substr(0, dir.rfind('\\'));

    entryFakes.realLoader = true;
    ASSERT_TRUE(attach());
    EXPECT_STREQ(bindir, dir.c_str());
    EXPECT_STREQ(datadir, (parent + "\\Resources").c_str());
    EXPECT_TRUE(detach());
    expectNotEntered();
}

// Paths around the classic 260-byte buffer and far beyond it: each must come
// out whole, the buffer doubling until the path and its terminator fit.
TEST_F(WindowsEntry, APathLongerThanTheFirstBufferIsReadWhole) {
    struct Case {
        // A path of n characters needs n + 1 bytes: 259 just fits into 260, 260 needs the second
        // buffer of 520, and 5000 outgrows 4160 and ends at 8320.
        std::size_t length;
        std::vector<unsigned long> buffers;
    } cases[] = {
        {259, {260}},
        {260, {260, 520}},
        {519, {260, 520}},
        {700, {260, 520, 1040}},
        {5000, {260, 520, 1040, 2080, 4160, 8320}},
    };
    for (const Case& c : cases) {
        std::string tail = "\\gs_example_fx_cab.vst3\\Contents\\x86_64-win\\gs_example_fx_cab.vst3";
        // The tail has 66 characters and the drive prefix 3, so length 259 takes 190 filler
        // letters. A length below 69 would wrap the unsigned subtraction.
        std::string path = "C:\\" + std::string(c.length - 3 - tail.size(), 'p') + tail;
        ASSERT_EQ(path.size(), c.length);
        entryFakes = EntryFakes{};
        entryFakes.modulePath = path;

        ASSERT_TRUE(attach()) << c.length;
        std::string dir = path.substr(0, path.rfind('\\'));
        EXPECT_STREQ(bindir, dir.c_str()) << c.length;
        EXPECT_STREQ(datadir, (dir.substr(0, dir.rfind('\\')) + "\\Resources").c_str()) << c.length;
        EXPECT_EQ(entryFakes.pathBufferSizes, c.buffers) << c.length;
        EXPECT_EQ(entryFakes.liveBlocks, 2) << "only bindir and datadir stay";
        EXPECT_TRUE(detach());
        expectNotEntered();
    }
}

// Heap blocks in the order the first attach takes them: the path buffer,
// bindir, datadir.
const EntryFailure attachFailures[] = {
    {"module lookup fails", true, false, -1, nullptr},
    {"path query fails", false, true, -1, nullptr},
    {"path buffer runs out of memory", false, false, 0, nullptr},
    {"bindir runs out of memory", false, false, 1, nullptr},
    {"datadir runs out of memory", false, false, 2, nullptr},
    {"module file without separator", false, false, -1, "gs_example_fx_cab.vst3"},
    {"module file directly below the drive", false, false, -1, "C:\\gs_example_fx_cab.vst3"},
};

// In a row, the number is the zero-based heap block to refuse, with -1 refusing none, and a text
// at the end replaces the module path. The path directly below the drive leaves C: as its
// directory, with no separator to find a parent by.
class AttachFailures : public WindowsEntry, public ::testing::WithParamInterface<EntryFailure> {};

TEST_P(AttachFailures, FailTheAttachFreeWhatItTookAndLeaveTheCountAtZero) {
    entryFakesFailAs(GetParam());

    EXPECT_FALSE(attach());
    expectNotEntered();
    // The loader detaches after a failed attach; nothing is held to free.
    EXPECT_TRUE(detach());
    expectNotEntered();

    // The new attach also checks the extra detach: had that pushed the count to -1, refs would now
    // be 0 instead of 1.
    entryFakes = EntryFakes{};
    entryFakes.modulePath = moduleFile;
    ASSERT_TRUE(attach());
    EXPECT_EQ(refs, 1);
    EXPECT_STREQ(bindir, moduleDir.c_str());
}

TEST_F(WindowsEntry, APathBufferRefusedWhileGrowingFailsTheAttachCleanly) {
    // The path has 631 characters, so both 260 and 520 are too small and a third buffer is asked
    // for.
    entryFakes.modulePath = "C:\\" + std::string(600, 'p') + "\\Contents\\x86_64-win\\gs.vst3";
    entryFakes.failAllocation = 2; // the third buffer, 1040 bytes
    EXPECT_FALSE(attach());
    expectNotEntered();
}

INSTANTIATE_TEST_SUITE_P(WindowsEntry, AttachFailures, ::testing::ValuesIn(attachFailures), [](const auto& info) {
    std::string name = info.param.what;
    // GoogleTest allows only letters, digits and underscores here: "path query fails" becomes
    // path_query_fails.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

} // namespace
