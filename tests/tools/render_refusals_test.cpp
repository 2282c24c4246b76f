// gs_render refuses every kind of bad input with one line on stderr, a
// non-zero exit, and no output or temporary file left behind.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "host/loader.h"
#include "tool_files.h"

namespace {

struct BadCase {
    const char* name;
    std::vector<std::string> args;  // "IN" stands for the prepared input, "OUT" for the output path
    const char* says;               // part of the one line on stderr
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class RenderRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(RenderRefuses, WithOneLineANonZeroExitAndNoOutput) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeAudio(dir.file("low.wav"), noise(800, 4), 1, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeAudio(dir.file("empty.wav"), {}, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    { std::ofstream(dir.file("text.wav")) << "not audio at all\n"; }
    { std::ofstream(dir.file("short.txt")) << "0.01 tone 20\n0.02 tone\n"; }
    ASSERT_EQ(symlink("in.wav", dir.file("link.wav").c_str()), 0);
    ASSERT_EQ(link(dir.file("in.wav").c_str(), dir.file("hard.wav").c_str()), 0);
    ASSERT_TRUE(writeAudio(dir.file("locked.wav"), noise(480, 5), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ(chmod(dir.file("locked.wav").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("folder.vstpreset").c_str(), 0755), 0);
    { std::ofstream(dir.file("locked.vstpreset")) << "a preset kept as it is\n"; }
    ASSERT_EQ(chmod(dir.file("locked.vstpreset").c_str(), 0444), 0);
    std::map<std::string, std::string> before;
    for (const std::string& name : dir.entries()) before[name] = fileBytes(dir.file(name));

    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment()};
    for (std::string a : GetParam().args) {
        if (a.rfind("IN", 0) == 0) a = dir.file(a == "IN" ? "in.wav" : a.substr(3));
        if (a == "OUT") a = dir.file("out.wav");
        args.push_back(a);
    }
    ProgramResult r = runRender(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(GetParam().says), std::string::npos) << r.stderrText;
    // No output, no temporary file left behind, nothing replaced.
    std::map<std::string, std::string> after;
    for (const std::string& name : dir.entries()) after[name] = fileBytes(dir.file(name));
    EXPECT_TRUE(after == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefuses,
    ::testing::Values(
        BadCase{"MissingInput", {"IN:missing.wav", "-o", "OUT"}, "No such file"},
        BadCase{"UnreadableFormat", {"IN:text.wav", "-o", "OUT"}, "cannot read audio"},
        BadCase{"ZeroLength", {"IN:empty.wav", "-o", "OUT"}, "no samples"},
        BadCase{"UnsupportedRate", {"IN:low.wav", "-o", "OUT"}, "unsupported sample rate 8000"},
        BadCase{"PercentAbove100", {"--tone", "100.5", "IN", "-o", "OUT"}, "--tone"},
        BadCase{"PercentBelow0", {"--cutoff-low", "-1", "IN", "-o", "OUT"}, "--cutoff-low"},
        BadCase{"PercentNotANumber", {"--cutoff-high", "nan", "IN", "-o", "OUT"}, "--cutoff-high"},
        BadCase{"BlockOfZero", {"--block", "0", "IN", "-o", "OUT"}, "--block"},
        BadCase{"FractionalBlock", {"--block", "12.5", "IN", "-o", "OUT"}, "--block"},
        BadCase{"AutomationValueOutOfRange", {"--automate", "0.01:tone:150", "IN", "-o", "OUT"}, "150"},
        BadCase{"AutomationPastTheEnd", {"--automate", "1:tone:50", "IN", "-o", "OUT"}, "past the end"},
        BadCase{"AutomationOfAnUnknownParameter", {"--automate", "0.01:volume:50", "IN", "-o", "OUT"}, "volume"},
        BadCase{"AutomationWithoutValue", {"--automate", "0.01:tone", "IN", "-o", "OUT"}, "TIME:PARAMETER:VALUE"},
        BadCase{"AutomationFileLineWithTwoFields", {"--automation", "IN:short.txt", "IN", "-o", "OUT"},
                "short.txt:2: fewer than three fields"},
        BadCase{"MissingAutomationFile", {"--automation", "IN:none.txt", "IN", "-o", "OUT"}, "none.txt"},
        BadCase{"UnknownOutputFormat", {"IN", "-o", "IN:out.mp3"}, "unknown output format"},
        BadCase{"OutputFolderMissing", {"IN", "-o", "IN:no/such/out.wav"}, "cannot create"},
        BadCase{"NotABundle", {"--bundle", "IN:nothing.vst3", "IN", "-o", "OUT"}, "nothing.vst3"},
        BadCase{"UnknownOption", {"--volume", "3", "IN", "-o", "OUT"}, "unknown option"},
        BadCase{"OutputIsTheInput", {"IN", "-o", "IN"}, "is the input file"},
        BadCase{"OutputIsTheInputSpelledAnotherWay", {"IN", "-o", "IN:./in.wav"}, "is the input file"},
        BadCase{"OutputIsASymbolicLinkToTheInput", {"IN", "-o", "IN:link.wav"}, "is the input file"},
        BadCase{"OutputIsAHardLinkToTheInput", {"IN", "-o", "IN:hard.wav"}, "is the input file"},
        BadCase{"OutputIsReadOnly", {"IN", "-o", "IN:locked.wav"}, "read-only"},
        BadCase{"EmptyInputName", {"", "-o", "OUT"}, "input file name is empty"},
        BadCase{"EmptyOutputName", {"IN", "-o", ""}, "--output wants a file name"},
        BadCase{"StandardInput", {"-", "-o", "OUT"}, "standard input"},
        BadCase{"StandardOutput", {"IN", "-o", "-"}, "standard output"},
        BadCase{"InputIsAFolder", {"IN:folder", "-o", "OUT"}, "is a folder"},
        BadCase{"AutomationFileIsAFolder", {"--automation", "IN:folder", "IN", "-o", "OUT"}, "is a folder"},
        BadCase{"AutomationTimeBeyondAnyInput", {"--automate", "1e300:tone:50", "IN", "-o", "OUT"}, "past the end"},
        BadCase{"EqualsWithoutAValue", {"--tone=", "IN", "-o", "OUT"}, "--tone"},
        BadCase{"EqualsOnAnOptionWithoutValue", {"--help=yes", "IN", "-o", "OUT"}, "takes no value"},
        BadCase{"EmptyPresetName", {"--preset", "", "IN", "-o", "OUT"}, "--preset wants a file name"},
        BadCase{"SavedPresetWithoutItsExtension", {"--save-preset", "IN:mine.txt"}, "ending in .vstpreset"},
        BadCase{"SavedPresetNamedOnlyByItsExtension", {"--save-preset", "IN:.vstpreset"}, "ending in .vstpreset"},
        BadCase{"SavedPresetInAMissingFolder", {"--save-preset", "IN:no/such/mine.vstpreset"}, "cannot create"},
        BadCase{"SavedPresetOverAFolder", {"--save-preset", "IN:folder.vstpreset"}, "folder.vstpreset: is a folder"},
        BadCase{"SavedPresetOverAReadOnlyFile", {"--save-preset", "IN:locked.vstpreset"}, "read-only"},
        BadCase{"SavedPresetWithARefusedOutput", {"--save-preset", "IN:mine.vstpreset", "IN", "-o", "IN:locked.wav"},
                "locked.wav is read-only"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
