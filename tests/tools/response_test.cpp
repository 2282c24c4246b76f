// gs_response as a user runs it: whatever the output's name holds, the
// picture lands under exactly that name and nothing in it is run; a
// destination that cannot be written and a missing gnuplot are refused with
// one line and nothing on standard output, as are a device, a FIFO or a
// socket (directly or through a link), which stay as they are; a full disk
// leaves no picture and keeps the one that was there; the picture names its
// rate.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"
#include "non_regular_file.h"

namespace {

// The signature that opens a PNG file. The hex escape ends before the "P", which is not a hex
// digit.
const std::string pngMagic("\x89PNG\r\n\x1a\n", 8);

// Asks the shell whether gnuplot is on the test's own PATH, without starting it. Tests that need a
// real picture are skipped when it is not.
bool haveGnuplot() { return std::system("command -v gnuplot >/dev/null 2>&1") == 0; }

// A folder to be all of PATH, holding a stand-in for gnuplot with `body`
// as its shell script (none if `body` is null).
struct FakeGnuplot {
    ScratchDir bin;
    // As this folder is the whole PATH, a body has to call other programs by full path, as in
    // /bin/cat; shell built-ins such as echo and printf work as they are.
    explicit FakeGnuplot(const char* body) {
        if (!body) return;
        std::string exe = bin.file("gnuplot");
        // The temporary stream closes the script before it is made executable and run; a null body
        // leaves the folder empty, which stands for gnuplot not being installed.
        std::ofstream(exe) << "#!/bin/sh\n" << body << "\n";
        chmod(exe.c_str(), 0755);
    }
};

// The tool runs inside `dir`, so relative output names, and files that a stray command might make,
// land where the tests look. `path` replaces PATH; the tests that want the real gnuplot leave it
// empty.
ProgramResult runResponse(const ScratchDir& dir, std::vector<std::string> args, const std::string& path = "") {
    args.insert(args.begin(), {"--bundle", bundleDirFromEnvironment()});
    return runProgram(GS_RESPONSE, args, dir.path, path);
}

struct NameCase {
    const char* name;
    std::string folder; // made first, empty for none
    std::string file;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ResponseOutputName : public ::testing::TestWithParam<NameCase> {};

// Two things are checked: the picture is found under the exact name given, and the folder lists
// that one entry, or the subfolder it was put in.
TEST_P(ResponseOutputName, HoldsThePictureAndNothingInItRuns) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not installed";
    const NameCase& c = GetParam();
    ScratchDir dir;
    std::string output = c.file;
    if (!c.folder.empty()) {
        ASSERT_EQ(mkdir(dir.file(c.folder).c_str(), 0755), 0);
        output = c.folder + "/" + c.file;
    }
    ProgramResult r = runResponse(dir, {"-o", output});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(fileBytes(dir.file(output)).substr(0, 8), pngMagic);
    // Nothing beside it: no file made by an injected command, no temporary.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{c.folder.empty() ? c.file : c.folder});
}

// The names hold characters that mean something to a shell or to a gnuplot string. If one of the
// embedded commands ran, it would leave a file called "pwned" in the scratch folder, and the
// listing would no longer match. The backslash case holds a backslash followed by an "n", not a
// newline.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseOutputName,
    ::testing::Values(NameCase{"SingleQuote", "", "it's.png"}, NameCase{"DoubleQuotes", "", "say \"cab\".png"},
                      NameCase{"Semicolon", "", "a;b.png"}, NameCase{"Backslashes", "", "back\\slash\\n\\.png"},
                      NameCase{"Newline", "", "two\nlines.png"},
                      NameCase{"SystemCallInSingleQuotes", "", "x'; system('touch pwned'); '.png"},
                      NameCase{"SystemCallInDoubleQuotes", "", "x\"; system(\"touch pwned\"); \".png"},
                      NameCase{"SystemCallOnANewLine", "", "x'\nsystem('touch pwned')\n'.png"},
                      NameCase{"QuotesInTheFolder", "it's \"the\" take", "cab.png"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string output;
    const char* gnuplot; // "real", "none", or the body of a stand-in
    const char* says;    // part of the one line on stderr
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class ResponseRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ResponseRefuses, WithOneLineNothingOnStandardOutputAndNoFile) {
    const RefusalCase& c = GetParam();
    bool real = std::string(c.gnuplot) == "real";
    if (real && !haveGnuplot()) GTEST_SKIP() << "gnuplot is not installed";
    ScratchDir dir;
    { std::ofstream(dir.file("file.txt")) << "a file\n"; }
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("folder.png").c_str(), 0755), 0);
    // Taken after the obstacles are in place, so that the later comparison shows what the tool
    // added or removed.
    std::vector<std::string> before = dir.entries();
    // "real" and "none" both make no script. They differ in `path` below: empty for "real", the
    // empty folder for "none".
    FakeGnuplot standIn(real || std::string(c.gnuplot) == "none" ? nullptr : c.gnuplot);
    std::string path = real ? "" : standIn.bin.path;

    ProgramResult r = runResponse(dir, {"-o", c.output}, path);
    EXPECT_NE(r.exitCode, 0);
    // The size is compared, not the text, so that a picture sent here by mistake is not printed
    // into the log.
    EXPECT_EQ(r.stdoutText.size(), 0u) << "bytes on standard output";
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.says), std::string::npos) << r.stderrText;
    EXPECT_EQ(dir.entries(), before);
    // The listing of `dir` shows the top level alone, and several cases aim into "folder", so that
    // one is looked at separately for leftovers.
    EXPECT_EQ(folderEntries(dir.file("folder")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResponseRefuses,
    ::testing::Values(RefusalCase{"MissingFolder", "no/such/out.png", "real", "no/such/out.png: cannot create"},
                      RefusalCase{"UnderAFile", "file.txt/out.png", "real", "Not a directory"},
                      RefusalCase{"AFolder", "folder.png", "real", "folder.png: is a folder"},
                      RefusalCase{"EmptyName", "", "real", "--output wants a file name"},
                      RefusalCase{"StandardOutput", "-", "real", "standard output is not supported"},
                      RefusalCase{"NeitherPngNorSvg", "out.jpg", "real", "ending in .png or .svg, not \"out.jpg\""},
                      RefusalCase{"NoExtension", "folder/out", "real", "ending in .png or .svg"},
                      RefusalCase{"OnlyAnExtension", "folder/.png", "real", "ending in .png or .svg"},
                      RefusalCase{"NoGnuplot", "folder/out.png", "none", "apt-get install gnuplot-nox"},
                      RefusalCase{"GnuplotFails", "folder/out.png", "/bin/cat >/dev/null; exit 1", "gnuplot failed"},
                      RefusalCase{"GnuplotStopsReading", "folder/out.png", "exit 0", "gnuplot failed"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct NonRegularCase {
    const char* name;
    NonRegular kind;
    bool linked; // named through a symbolic link
};

void PrintTo(const NonRegularCase& c, std::ostream* os) { *os << c.name; }

class ResponseLeavesNonRegularFiles : public ::testing::TestWithParam<NonRegularCase> {};

TEST_P(ResponseLeavesNonRegularFiles, AsTheyAreWithOneLineNamingWhatTheyAre) {
    const NonRegularCase& c = GetParam();
    ScratchDir dir;
    std::string why;
    if (!makeNonRegular(c.kind, dir.file("node.png"), &why)) GTEST_SKIP() << why;
    if (c.linked) {
        ASSERT_EQ(symlink("node.png", dir.file("link.png").c_str()), 0);
    }
    std::map<std::string, std::string> before;
    for (const std::string& name : dir.entries())
        before[name] = fileIdentity(dir.file(name));
    std::string named = c.linked ? "link.png" : "node.png";

    ProgramResult r = runResponse(dir, {"-o", named});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    std::string says = c.linked
                           ? "link.png: leads to " + std::string(nonRegularKind(c.kind)) + " (node.png), not a file"
                           : "node.png: is " + std::string(nonRegularKind(c.kind)) + ", not a file";
    EXPECT_NE(r.stderrText.find(says), std::string::npos) << r.stderrText;
    std::map<std::string, std::string> after;
    for (const std::string& name : dir.entries())
        after[name] = fileIdentity(dir.file(name));
    EXPECT_TRUE(after == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResponseLeavesNonRegularFiles,
                         ::testing::Values(NonRegularCase{"Device", NonRegular::Device, false},
                                           NonRegularCase{"LinkToADevice", NonRegular::Device, true},
                                           NonRegularCase{"Fifo", NonRegular::Fifo, false},
                                           NonRegularCase{"LinkToAFifo", NonRegular::Fifo, true},
                                           NonRegularCase{"LinkToASocket", NonRegular::Socket, true}),
                         [](const ::testing::TestParamInfo<NonRegularCase>& info) {
                             return std::string(info.param.name);
                         });

class ResponseOnAFullDisk : public ::testing::TestWithParam<const char*> {};

// A file that may not grow past a few KiB (ulimit -f, with SIGXFSZ ignored,
// so that a write fails as it does on a full disk): gnuplot draws as ever,
// but the picture cannot be written whole.
TEST_P(ResponseOnAFullDisk, FailsWithOneLineAndKeepsThePictureThatWasThere) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not installed";
    ScratchDir dir;
    std::string name = std::string("out.") + GetParam();
    { std::ofstream(dir.file(name)) << "the picture drawn before\n"; }
    ProgramResult r = runProgram("/bin/sh",
                                 {"-c", "ulimit -f 16 && trap '' XFSZ && exec \"$0\" \"$@\"", GS_RESPONSE, "--bundle",
                                  bundleDirFromEnvironment(), "-o", name},
                                 dir.path);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(r.stderrText, "gs_response: " + name + ": cannot write the picture: " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(fileBytes(dir.file(name)), "the picture drawn before\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Formats, ResponseOnAFullDisk, ::testing::Values("png", "svg"));

struct SignalCase {
    const char* name;
    int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ResponseInterrupted : public ::testing::TestWithParam<SignalCase> {};

// A stand-in for gnuplot that reads nothing: the tool waits, with its
// temporary picture beside the output, until the signal comes.
TEST_P(ResponseInterrupted, LeavesNoTemporaryFile) {
    ScratchDir dir, logs;
    // The shell writes its process id and then becomes sleep through exec, which keeps the id. The
    // number in the file is therefore that of the sleeping process.
    std::string body = "echo $$ >'" + logs.file("gnuplot.pid") + "'; exec /bin/sleep 30";
    FakeGnuplot sleeper(body.c_str());
    // The logs and the id file are kept out of `dir`, which has to be empty at the end.
    RunningProgram tool = startProgram(GS_RESPONSE, {"--bundle", bundleDirFromEnvironment(), "-o", "out.png"},
                                       logs.path, dir.path, sleeper.bin.path);
    auto temporary = [&] {
        for (const std::string& name : dir.entries())
            if (name.rfind("out.png.partial-", 0) == 0) return true;
        return false;
    };
    auto standIn = [&] { return fileBytes(logs.file("gnuplot.pid")); };
    for (int i = 0; i < 1000 && (!temporary() || standIn().empty()); ++i)
        usleep(10000);
    // A failure here does not end the test, so both processes are still stopped below.
    EXPECT_TRUE(temporary()) << "no temporary picture appeared";
    kill(tool.pid, GetParam().sig);
    ProgramResult r = finishProgram(tool);
    if (!standIn().empty()) kill(std::stoi(standIn()), SIGKILL); // this test's to end
    // Ending by the signal itself is required, not an exit code chosen by the tool, and neither a
    // picture nor its temporary may remain.
    EXPECT_EQ(r.signal, GetParam().sig) << r.stderrText;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, ResponseInterrupted,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"Quit", SIGQUIT}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The script gnuplot is given, as a stand-in records it, for `args`.
std::string recordedScript(const ScratchDir& dir, const std::vector<std::string>& args) {
    std::string body = "/bin/cat >'" + dir.file("script.gp") + "'; printf '\\211PNG\\r\\n\\032\\n'";
    FakeGnuplot recorder(body.c_str());
    ProgramResult r = runResponse(dir, args, recorder.bin.path);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    return fileBytes(dir.file("script.gp"));
}

// `title` is the rate in kHz and `axis` the smaller of 20000 and half the rate: 48000 gives 20000,
// 22050 gives 11025 and 22050.5 gives 11025.25.
struct RateCase {
    const char* rate;
    const char* title; // in the title
    const char* axis;  // the frequency axis
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.rate; }

class ResponseRate : public ::testing::TestWithParam<RateCase> {};

// The rate reads as a rate, not as a frequency; the axis ends at 20 kHz
// or at a lower rate's Nyquist frequency.
TEST_P(ResponseRate, NamesTheSampleRateAndEndsTheAxisWithinIt) {
    ScratchDir dir;
    std::string script = recordedScript(dir, {"--rate", GetParam().rate, "-o", "out.png"});
    EXPECT_EQ(fileBytes(dir.file("out.png")).substr(0, 8), pngMagic);
    // The " kHz" right after the number makes the match exact: "22.05" is not found in a title
    // that says "22.0505 kHz".
    EXPECT_NE(script.find(std::string("magnitude response, sample rate ") + GetParam().title + " kHz"),
              std::string::npos)
        << script;
    // The closing bracket does the same for the axis, so 11025 does not match 11025.25.
    EXPECT_NE(script.find(std::string("set xrange [20:") + GetParam().axis + "]"), std::string::npos) << script;
}

INSTANTIATE_TEST_SUITE_P(Rates, ResponseRate,
                         ::testing::Values(RateCase{"48000", "48", "20000"}, RateCase{"44100", "44.1", "20000"},
                                           RateCase{"96000", "96", "20000"}, RateCase{"22050", "22.05", "11025"},
                                           RateCase{"32000", "32", "16000"},
                                           RateCase{"22050.5", "22.0505", "11025.25"}));

// Each curve says its control in % and the cutoff that means (for Tone,
// the level and frequency of each bump, measured); the title says where
// the other two stand.
TEST(ResponseLegends, GiveThePercentAndTheCutoffInHertz) {
    ScratchDir dir;
    std::string script = recordedScript(dir, {"-o", "out.png"});
    for (const char* legend :
         {"'Cutoff low 0 % = 50 Hz'", "'Cutoff low 50 % = 100 Hz'", "'Cutoff low 100 % = 200 Hz'",
          "'Cutoff high 0 % = 2000 Hz'", "'Cutoff high 50 % = 4000 Hz'", "'Cutoff high 100 % = 8000 Hz'",
          "'Tone 0 %: bumps +1.9 dB (169 Hz), +1.9 dB (2.38 kHz)'",
          "'Tone 50 %: bumps +0.1 dB (170 Hz), +3.5 dB (2.36 kHz)'",
          "'Tone 100 %: bumps -2.2 dB (174 Hz), +4.8 dB (2.35 kHz)'", "other two controls at 50 %"})
        EXPECT_NE(script.find(legend), std::string::npos) << legend << " is not in\n" << script;
}

// The two tools read options alike: "--name=value" and "--name value".
TEST(ResponseOptions, TakeTheirValueAfterEqualsToo) {
    ScratchDir dir;
    std::string script = recordedScript(dir, {"--rate=22050", "--output=eq.png"});
    EXPECT_EQ(fileBytes(dir.file("eq.png")).substr(0, 8), pngMagic);
    EXPECT_NE(script.find("sample rate 22.05 kHz"), std::string::npos) << script;
    // Help is a success and goes to standard output, even with another option before it; it must
    // name the output option and both picture formats.
    ProgramResult r = runProgram(GS_RESPONSE, {"--bundle=" + std::string(bundleDirFromEnvironment()), "--help"}, "");
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stdoutText.find("-o, --output FILE"), std::string::npos) << r.stdoutText;
    EXPECT_NE(r.stdoutText.find(".png or .svg"), std::string::npos) << r.stdoutText;
}

// The rate is read by the same number rule as every other number.
TEST(ResponseOptions, RefuseARateThatIsNotADecimalNumber) {
    // 0x5DC0 is 24000, which is within the range, so its notation is the reason to refuse it. The
    // C library's strtod would take the hex form, the leading space and "inf", and would stop
    // quietly before a trailing space or letter.
    for (const char* rate : {"0x5DC0", " 48000", "48000 ", "4.8e4x", "inf"}) {
        SCOPED_TRACE(rate);
        ScratchDir dir;
        ProgramResult r = runResponse(dir, {"--rate", rate, "-o", "out.png"});
        EXPECT_EQ(r.exitCode, 2);
        // The whole text is compared, so this must be the one line printed. The quotes around the
        // value make a leading or trailing space visible.
        EXPECT_EQ(r.stderrText, "gs_response: --rate wants a sample rate from 22050 to 384000 Hz, not \"" +
                                    std::string(rate) + "\"\n");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
    }
}

TEST(ResponseFormat, AnSvgNameGetsAnSvgPicture) {
    if (!haveGnuplot()) GTEST_SKIP() << "gnuplot is not installed";
    ScratchDir dir;
    // The capitals check that the ending is matched without regard to case, while the file keeps
    // the name as typed.
    ProgramResult r = runResponse(dir, {"-o", "out.SVG"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::string picture = fileBytes(dir.file("out.SVG"));
    EXPECT_NE(picture.find("<svg"), std::string::npos) << picture.substr(0, 200);
    // The legend is found as plain text in the SVG, so the labels are written as text and not
    // drawn as outlines.
    EXPECT_NE(picture.find("Cutoff high 100 % = 8000 Hz"), std::string::npos);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.SVG"});
}

} // namespace
