// gs_render with the files and habits of real use: outputs that exist, are
// links or must not be replaced, automation that runs past a take's end or
// names one time twice, a plug-in that is not installed, a file named "-",
// and numbers in every decimal spelling.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

ProgramResult render(const ScratchDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--bundle", bundleDirFromEnvironment()});
    return runRender(args, dir.path);
}

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Renders in.wav with `a` into a.wav and with `b` into b.wav; both must
// succeed with the same samples.  The stderr of the first.
std::string expectSameRender(const ScratchDir& dir, std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), {"in.wav", "-o", "a.wav"});
    b.insert(b.end(), {"in.wav", "-o", "b.wav"});
    ProgramResult ra = render(dir, a), rb = render(dir, b);
    EXPECT_EQ(ra.exitCode, 0) << ra.stderrText;
    EXPECT_EQ(rb.exitCode, 0) << rb.stderrText;
    std::vector<float> wa = readFirstChannel(dir.file("a.wav")), wb = readFirstChannel(dir.file("b.wav"));
    EXPECT_FALSE(wa.empty());
    EXPECT_EQ(firstDifference(wa, wb), -1);
    return ra.stderrText;
}

class RenderFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 3), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    }
    ScratchDir dir;
};

TEST_F(RenderFiles, AReplacedOutputKeepsItsMode) {
    ASSERT_TRUE(writeAudio(dir.file("out.wav"), noise(10, 1), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ(chmod(dir.file("out.wav").c_str(), 0620), 0);
    ProgramResult r = render(dir, {"in.wav", "-o", "out.wav"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0620u);
    EXPECT_EQ(readFirstChannel(dir.file("out.wav")).size(), 4800u);
}

// A new output gets the mode any new file gets: 0666 less the umask, not
// the temporary file's 0600.
TEST_F(RenderFiles, ANewOutputHasTheModeTheUmaskGives) {
    mode_t before = umask(022);
    ProgramResult r = render(dir, {"in.wav", "-o", "new.wav"});
    umask(before);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    struct stat st {};
    ASSERT_EQ(stat(dir.file("new.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The link stays and its target takes the render, written beside the
// target and renamed into place; nothing is left in either folder.
TEST_F(RenderFiles, AnOutputThatIsALinkWritesThroughToItsTarget) {
    ASSERT_EQ(mkdir(dir.file("takes").c_str(), 0755), 0);
    ASSERT_TRUE(writeAudio(dir.file("takes/old.wav"), noise(10, 1), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ(symlink("takes/old.wav", dir.file("out.wav").c_str()), 0);
    ASSERT_EQ(symlink("takes/new.wav", dir.file("dangling.wav").c_str()), 0);
    ASSERT_EQ(symlink("../dangling.wav", dir.file("takes/chain.wav").c_str()), 0); // a link to a link
    for (const char* output : {"out.wav", "takes/chain.wav"}) {
        SCOPED_TRACE(output);
        ProgramResult r = render(dir, {"in.wav", "-o", output});
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    }
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("out.wav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_EQ(readFirstChannel(dir.file("takes/old.wav")).size(), 4800u);
    EXPECT_EQ(readFirstChannel(dir.file("takes/new.wav")).size(), 4800u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dangling.wav", "in.wav", "out.wav", "takes"}));
    EXPECT_EQ(folderEntries(dir.file("takes")), (std::vector<std::string>{"chain.wav", "new.wav", "old.wav"}));
}

TEST_F(RenderFiles, NoClobberWritesANewFile) {
    ProgramResult r = render(dir, {"-n", "in.wav", "-o", "out.wav", "--save-preset", "Mine.vstpreset"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Mine.vstpreset", "in.wav", "out.wav"}));
}

// One automation file for takes of any length: the points after this
// take's end (0.1 s) are named in one warning line and left out.
TEST_F(RenderFiles, AutomationPastTheEndIsIgnoredWithOneWarning) {
    { std::ofstream(dir.file("moves.txt")) << "0.05 tone 90\n0.1 tone 10\n2 cutoff-low 0\n"; }
    std::string said = expectSameRender(dir, {"--automation", "moves.txt", "--automate", "1e300:tone:0"},
                                        {"--automate", "0.05:tone:90"});
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("warning: ignored 3 automation points past the end of the input (0.1 s): moves.txt:2 at 0.1 s, "
                        "moves.txt:3 at 2 s, --automate 1e300:tone:0 at 1e+300 s"),
              std::string::npos)
        << said;
}

// Two points for one parameter on one sample: the later line holds, and
// the warning names the one it replaced.
TEST_F(RenderFiles, ATimeGivenTwiceTakesTheLaterLineWithAWarning) {
    { std::ofstream(dir.file("moves.txt")) << "0.05 tone 90\n0.02 tone 40\n0.05 \"Tone\" 20\n0.05 cutoff-low 0\n"; }
    std::string said = expectSameRender(
        dir, {"--automation", "moves.txt"},
        {"--automate", "0.02:tone:40", "--automate", "0.05:tone:20", "--automate", "0.05:cutoff-low:0"});
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("warning: automation sets a parameter twice at one time; the later line wins over "
                        "moves.txt:1 at 0.05 s"),
              std::string::npos)
        << said;
    // The same between an option and the file: the option comes later.
    said = expectSameRender(
        dir, {"--automation", "moves.txt", "--automate", "0.02:tone:70"},
        {"--automate", "0.02:tone:70", "--automate", "0.05:tone:20", "--automate", "0.05:cutoff-low:0"});
    EXPECT_NE(said.find("moves.txt:1 at 0.05 s, moves.txt:2 at 0.02 s"), std::string::npos) << said;
}

// Every number field takes each decimal spelling of its value.
TEST_F(RenderFiles, NumbersInAnyDecimalSpellingMeanTheirValue) {
    struct Spelling {
        std::vector<std::string> given, plain;
    };
    const Spelling spellings[] = {
        {{"--tone", "1e-320"}, {"--tone", "0"}}, // too small for a double: the tiny number it is
        {{"--tone", "2.5E1"}, {"--tone", "25"}},
        {{"--cutoff-low", ".5", "--cutoff-high", "+70."}, {"--cutoff-low", "0.5", "--cutoff-high", "70"}},
        {{"--block", "+064"}, {"--block", "64"}},
        {{"--automate", "5e-2:tone:9E1"}, {"--automate", "0.05:tone:90"}},
    };
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.given[1]);
        expectSameRender(dir, s.given, s.plain);
    }
}

// The errors of an automation file are bad use, named by file and line.
TEST_F(RenderFiles, EveryAutomationFileErrorNamesTheLineWithOneExitCode) {
    struct Bad {
        const char* text;
        const char* says;
    };
    const Bad cases[] = {
        {"0.01 tone\n", "moves.txt:1: fewer than three fields"},
        {"# a comment\n0.01 tone 5 6\n", "moves.txt:2: more than three fields"},
        {"\n\nsoon tone 5\n", "moves.txt:3: automation time \"soon\""},
        {"0.01 tone 101\n", "moves.txt:1: automation value \"101\""},
        {"0.01 volume 5\n", "moves.txt:1: automation names no parameter of the plug-in: \"volume\""},
        {"0.01 \"Cutoff low\"5\n", "moves.txt:1: no space after the quoted parameter"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        { std::ofstream(dir.file("moves.txt")) << c.text; }
        ProgramResult r = render(dir, {"--automation", "moves.txt", "in.wav", "-o", "out.wav"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
        EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << r.stderrText;
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wav", "moves.txt"}));
}

// After "--" a "-" is a file of that name, never standard input.
TEST_F(RenderFiles, AfterDoubleDashAFileNamedDashIsRead) {
    ASSERT_EQ(rename(dir.file("in.wav").c_str(), dir.file("-").c_str()), 0);
    ProgramResult r = render(dir, {"-o", "out.wav", "--", "-"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 3), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ProgramResult plain = render(dir, {"in.wav", "-o", "plain.wav"});
    ASSERT_EQ(plain.exitCode, 0) << plain.stderrText;
    std::vector<float> out = readFirstChannel(dir.file("out.wav"));
    EXPECT_EQ(out.size(), 4800u);
    EXPECT_EQ(firstDifference(out, readFirstChannel(dir.file("plain.wav"))), -1);
}

// Without --bundle the tools look in ~/.vst3; where nothing is installed
// they say so, where they looked and what to do.  Without HOME they look
// nowhere, not in a .vst3 of the current folder.
TEST(PlugInNotInstalled, SaysWhereItLookedAndWhatToDo) {
    ScratchDir home, work;
    ASSERT_TRUE(writeAudio(work.file("in.wav"), noise(480, 3), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ(mkdir(work.file(".vst3").c_str(), 0755), 0);
    char bundle[PATH_MAX];
    ASSERT_NE(realpath(bundleDirFromEnvironment(), bundle), nullptr);
    ASSERT_EQ(symlink(bundle, work.file(".vst3/gs_example_fx_cab.vst3").c_str()), 0);
    struct Case {
        const char* name;
        std::string environment;
        int code;
        std::string says;
    };
    const Case cases[] = {
        {"EmptyHome", "HOME=" + home.path, 1,
         "gs_render: the plug-in is not installed: there is no " + home.path +
             "/.vst3/gs_example_fx_cab.vst3/Contents/x86_64-linux/gs_example_fx_cab.so; run ./build.sh to build "
             "and install it, or give --bundle DIR\n"},
        {"NoHome", "HOME", 2,
         "gs_render: HOME is not set, so there is no ~/.vst3 to find the plug-in in; give --bundle DIR\n"},
        {"EmptyHomeVariable", "HOME=", 2, "HOME is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::vector<std::string> args : {std::vector<std::string>{"in.wav", "-o", "out.wav"},
                                              std::vector<std::string>{"--save-preset", "Mine.vstpreset"}}) {
            ProgramResult r = runProgram(GS_RENDER, args, work.path, "", {c.environment});
            EXPECT_EQ(r.exitCode, c.code);
            EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << r.stderrText;
            EXPECT_EQ(lines(r.stderrText), 1) << r.stderrText;
        }
    }
    EXPECT_EQ(work.entries(), (std::vector<std::string>{".vst3", "in.wav"}));
}

// Any host of the loader hears the same where a module is missing.
TEST(PlugInNotInstalled, TheLoaderNamesTheMissingModule) {
    ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("empty.vst3").c_str(), 0755), 0);
    for (std::string bundle : {dir.file("none.vst3"), dir.file("empty.vst3")}) {
        LoadedModule module;
        std::string error;
        EXPECT_FALSE(loadBundle(bundle.c_str(), &module, &error));
        EXPECT_EQ(error, "no plug-in module at " + bundleModulePath(bundle.c_str()) +
                             " (the bundle is not built or not installed there)");
    }
}

} // namespace
