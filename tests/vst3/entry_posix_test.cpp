// The Linux and macOS entry code, compiled into this program with stand-ins
// for the loader and the heap: entry and exit counting, the two directory
// strings, and every failure of the first entry.  Built twice, once with the
// Linux names (ModuleEntry/ModuleExit) and once with the macOS ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>

#include "vst3/entry.h"
#include "vst3/entry_fakes.h"

#if defined(GS_ENTRY_MACOS_NAMES)
extern "C" bool bundleEntry(void*);
extern "C" bool bundleExit();
// Gives the fixture a different name in each build, so the same tests are listed under MacEntry or
// LinuxEntry.
#define EntryCode MacEntry
static bool enter() { return bundleEntry(nullptr); }
static bool leave() { return bundleExit(); }
static const std::string moduleDir = "/Users/ana/Library/Audio/Plug-Ins/VST3/gs_example_fx_cab.vst3/Contents/MacOS";
static const std::string moduleFile = moduleDir + "/gs_example_fx_cab";
#else
extern "C" bool ModuleEntry(void*);
extern "C" bool ModuleExit();
#define EntryCode LinuxEntry
static bool enter() { return ModuleEntry(nullptr); }
static bool leave() { return ModuleExit(); }
static const std::string moduleDir = "/home/ana/.vst3/gs_example_fx_cab.vst3/Contents/x86_64-linux";
static const std::string moduleFile = moduleDir + "/gs_example_fx_cab.so";
#endif

// The tests look directly at refs, bindir and datadir of the entry code. These live as long as the
// program, so each test has to hand them on with the count at zero.
class EntryCode : public ::testing::Test {
  protected:
    void SetUp() override {
        // Replacing the whole struct clears the counters as well as the switches, so lookups and
        // allocation numbers start from 0 in each test.
        entryFakes = EntryFakes{};
        entryFakes.modulePath = moduleFile;
    }
    void TearDown() override {
        // Some tests end while still entered, and a failed assertion can stop any of them halfway.
        // Leaving until the count is zero keeps that from reaching the next test.
        while (refs > 0)
            leave();
    }

    static std::string parentOf(const std::string& dir) { return dir.substr(0, dir.rfind('/')); }
    // Resources lies beside the directory of the binary: Contents/x86_64-linux gives
    // Contents/Resources.
    static std::string expectedDatadir() { return parentOf(moduleDir) + "/Resources"; }

    static void expectNotEntered() {
        EXPECT_EQ(refs, 0);
        EXPECT_EQ(bindir, nullptr);
        EXPECT_EQ(datadir, nullptr);
        EXPECT_EQ(entryFakes.liveBlocks, 0) << "heap blocks left behind";
    }
};

TEST_F(EntryCode, OnlyTheFirstEntryFindsTheDirectoriesAndTheLastExitFreesThem) {
    ASSERT_TRUE(enter());
    ASSERT_NE(bindir, nullptr);
    ASSERT_NE(datadir, nullptr);
    EXPECT_STREQ(bindir, moduleDir.c_str());
    EXPECT_STREQ(datadir, expectedDatadir().c_str());
    // Kept to compare the pointer and not the text: the second entry must keep the same block, not
    // replace it with an equal copy.
    const char* firstBindir = bindir;

    EXPECT_TRUE(enter());
    EXPECT_EQ(refs, 2);
    EXPECT_EQ(entryFakes.lookups, 1) << "the second entry asked the loader again";
    EXPECT_EQ(bindir, firstBindir);

    EXPECT_TRUE(leave()) << "the first exit leaves the module entered";
    EXPECT_EQ(refs, 1);
    EXPECT_STREQ(bindir, moduleDir.c_str());
    EXPECT_FALSE(leave()) << "the last exit reports false";
    expectNotEntered();
}

TEST_F(EntryCode, AnEntryAfterTheLastExitFindsTheDirectoriesAgain) {
    ASSERT_TRUE(enter());
    EXPECT_FALSE(leave());
    // A different path shows that the directories are worked out anew and not remembered from the
    // first round.
    entryFakes.modulePath = "/opt/vst3/gs_example_fx_cab.vst3/Contents/x86_64-linux/gs_example_fx_cab.so";
    ASSERT_TRUE(enter());
    EXPECT_EQ(entryFakes.lookups, 2);
    EXPECT_STREQ(bindir, "/opt/vst3/gs_example_fx_cab.vst3/Contents/x86_64-linux");
    EXPECT_STREQ(datadir, "/opt/vst3/gs_example_fx_cab.vst3/Contents/Resources");
    EXPECT_FALSE(leave());
    expectNotEntered();
}

TEST_F(EntryCode, AsksTheLoaderAboutTheAddressOfTheExitBody) {
    ASSERT_TRUE(enter());
    // dladdr names the file that contains a given address, so the address has to lie in the
    // module's own code.
    EXPECT_EQ(entryFakes.lookupAddress, reinterpret_cast<const void*>(&vstExit));
}

TEST_F(EntryCode, TheRealLoaderNamesTheDirectoryOfTheFileHoldingTheCode) {
    // Compiled into this test program, the entry code lives in its executable.
    entryFakes.realLoader = true;
    // The link /proc/self/exe leads to the running executable and exists on Linux. This block
    // comes from the real heap and goes back through std::free, so it stays out of liveBlocks.
    char* self = realpath("/proc/self/exe", nullptr);
    ASSERT_NE(self, nullptr);
    std::string dir(self);
    std::free(self);
    dir.resize(dir.rfind('/'));

    ASSERT_TRUE(enter());
    EXPECT_STREQ(bindir, dir.c_str());
    EXPECT_STREQ(datadir, (parentOf(dir) + "/Resources").c_str());
    EXPECT_FALSE(leave());
    expectNotEntered();
}

TEST_F(EntryCode, AnExitWithoutEntryLeavesTheCountAtZero) {
    // If an unmatched exit took the count to -1, the entry below would bring it to 0 instead of 1.
    EXPECT_FALSE(leave());
    expectNotEntered();
    ASSERT_TRUE(enter());
    EXPECT_EQ(refs, 1);
}

// Heap blocks in the order the first entry takes them: the canonical path
// from realpath, bindir, datadir.
const EntryFailure entryFailures[] = {
    {"loader lookup fails", true, false, -1, nullptr},
    {"realpath fails", false, true, -1, nullptr},
    {"realpath runs out of memory", false, false, 0, nullptr},
    {"bindir copy runs out of memory", false, false, 1, nullptr},
    {"datadir print runs out of memory", false, false, 2, nullptr},
    {"module file directly below the root", false, false, -1, "/gs_example_fx_cab.so"},
};

// EntryCode already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EntryFailures : public EntryCode, public ::testing::WithParamInterface<EntryFailure> {};

TEST_P(EntryFailures, FailTheEntryFreeWhatItTookAndLeaveTheCountAtZero) {
    // Runs after SetUp has set the usual path, which a row with a null modulePath keeps. The last
    // row replaces it with a file whose directory is the root itself, and that entry must fail.
    entryFakesFailAs(GetParam());

    EXPECT_FALSE(enter());
    expectNotEntered();

    // Nothing is left half entered: the next good entry starts afresh.
    entryFakes = EntryFakes{};
    // The reset above also emptied the path, so it has to be set again before an entry can
    // succeed.
    entryFakes.modulePath = moduleFile;
    ASSERT_TRUE(enter());
    EXPECT_EQ(refs, 1);
    EXPECT_STREQ(bindir, moduleDir.c_str());
    EXPECT_FALSE(leave());
    expectNotEntered();
}

INSTANTIATE_TEST_SUITE_P(EntryCode, EntryFailures, ::testing::ValuesIn(entryFailures), [](const auto& info) {
    std::string name = info.param.what;
    // GoogleTest takes only letters, digits and underscores in these names, so "realpath fails"
    // becomes "realpath_fails". The cast is needed because isalnum is undefined for negative char
    // values.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// The parent of "/plugins" is the empty string, so datadir becomes "/Resources". This is the
// shortest layout that is accepted; a file directly in the root is one of the failures above.
TEST_F(EntryCode, AModuleFileOneLevelBelowTheRootHasResourcesAtTheRoot) {
    entryFakes.modulePath = "/plugins/gs_example_fx_cab.so";
    ASSERT_TRUE(enter());
    EXPECT_STREQ(bindir, "/plugins");
    EXPECT_STREQ(datadir, "/Resources");
}

TEST_F(EntryCode, AllocatingPrintFormatsEveryArgumentIntoAnExactBlock) {
    // Long enough that a second print from a consumed argument list would
    // read past what the arguments hold.
    std::string longDir(3000, 'd');
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "/Resources"},
        {"/a", "/a/Resources"},
        {longDir, longDir + "/Resources"},
    };
    for (const Case& c : cases) {
        char* text = x_asprintf("%s/Resources", c.text.c_str());
        ASSERT_NE(text, nullptr);
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(text, c.expected);
        fake_free(text);
    }
    // Mixes pointers, an int and a long at its upper limit, so an argument fetched with the wrong
    // type or out of turn changes the text.
    char* mixed = x_asprintf("%s|%d|%s|%ld", "left", 42, longDir.c_str(), LONG_MAX);
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed, "left|42|" + longDir + "|" + std::to_string(LONG_MAX));
    fake_free(mixed);
    EXPECT_EQ(entryFakes.liveBlocks, 0);
}

TEST_F(EntryCode, AllocatingPrintGivesNullWhenTheHeapRefuses) {
    // SetUp has reset the numbering, so block 0 is the first one the print asks for.
    entryFakes.failAllocation = 0;
    EXPECT_EQ(x_asprintf("%s/Resources", "/x"), nullptr);
    EXPECT_EQ(entryFakes.liveBlocks, 0);
}
