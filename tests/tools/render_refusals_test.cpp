// gs_render refuses every kind of bad input with one line on stderr, a
// non-zero exit, and no output or temporary file left behind; what is not
// a regular file, named directly or through links, is never replaced.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"
#include "non_regular_file.h"

namespace {

// One command line that has to fail, with the text that shows it failed for the intended reason. A
// row supplies arguments alone; the files it names are made by the test body, so a row that needs
// a new file needs a line there too.
struct BadCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // has to be unique in the table and made of letters, digits and underscores, as GoogleTest
    // requires.
    const char* name;
    // "IN" alone becomes in.wav in the scratch folder, and "IN:low.wav" becomes low.wav there. A
    // name that was not prepared, such as "IN:missing.wav", still expands, which is how a row
    // names a file that does not exist.
    std::vector<std::string> args; // "IN" stands for the prepared input, "OUT" for the output path
    const char* says;              // part of the one line on stderr
};

// GoogleTest finds this through the argument's type, so it has to stay in the namespace of
// BadCase. Without it a failing case is described by a dump of the struct's bytes instead of its
// name.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Empty because each run builds its own folder in the test body. The separate type is what ties
// this test to the table of the same suite name.
class RenderRefuses : public ::testing::TestWithParam<BadCase> {};

// Every row gets the same full set of files, even those it does not use, so that one comparison of
// the folder before and after the run also shows damage to files the command line did not mention.
TEST_P(RenderRefuses, WithOneLineANonZeroExitAndNoOutput) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Sound audio in every respect but its rate of 8000, so the run gets past opening and
    // decoding, and the refusal can quote the number.
    ASSERT_TRUE(writeAudio(dir.file("low.wav"), noise(800, 4), 1, 8000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // A readable header with no samples after it: libsndfile opens it, so the refusal has to come
    // from the length and not from the format as with text.wav.
    ASSERT_TRUE(writeAudio(dir.file("empty.wav"), {}, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    { std::ofstream(dir.file("text.wav")) << "not audio at all\n"; }
    { std::ofstream(dir.file("short.txt")) << "0.01 tone 20\n0.02 tone\n"; }
    // A relative link target is resolved from the folder that holds the link, not from the working
    // directory, so plain "in.wav" reaches the file beside it wherever the scratch folder is.
    ASSERT_EQ(symlink("in.wav", dir.file("link.wav").c_str()), 0);
    // The target does not exist, so a check that follows links finds nothing here. With -n the
    // name itself has to count as taken: NoClobberAndADanglingLink expects "dangling.wav exists".
    ASSERT_EQ(symlink("nothing-yet.wav", dir.file("dangling.wav").c_str()), 0);
    // A hard link has no target to resolve and its path differs from in.wav, so comparing resolved
    // paths cannot match the two. What they share is the device and inode number.
    ASSERT_EQ(link(dir.file("in.wav").c_str(), dir.file("hard.wav").c_str()), 0);
    ASSERT_TRUE(writeAudio(dir.file("locked.wav"), noise(480, 5), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // The mode is changed after the audio is written, since an ordinary user could not open the
    // file for writing afterwards. Renaming a new file over this one needs write permission on the
    // folder and not on the file, so the mode alone does not protect it from being replaced.
    ASSERT_EQ(chmod(dir.file("locked.wav").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    // The name passes the test for a .vstpreset ending, so the run gets as far as finding out that
    // it is a folder.
    ASSERT_EQ(mkdir(dir.file("folder.vstpreset").c_str(), 0755), 0);
    { std::ofstream(dir.file("locked.vstpreset")) << "a preset kept as it is\n"; }
    ASSERT_EQ(chmod(dir.file("locked.vstpreset").c_str(), 0444), 0);
    // Files a failing run must leave as they are, and inputs that carry a
    // preset's name (libsndfile reads a file by its content).
    ASSERT_TRUE(writeAudio(dir.file("prior.wav"), noise(480, 6), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    { std::ofstream(dir.file("prior.vstpreset")) << "a preset that stays\n"; }
    // Audio under a preset's name lets one path be both a valid input and a valid preset name.
    // With in.wav as the preset, the refusal would be about the extension instead.
    ASSERT_TRUE(writeAudio(dir.file("take.vstpreset"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_EQ(symlink("in.wav", dir.file("link.vstpreset").c_str()), 0);
    ASSERT_EQ(link(dir.file("in.wav").c_str(), dir.file("hard.vstpreset").c_str()), 0);
    // Leads to prior.wav, which SavedPresetIsTheOutput also gives to -o. The two arguments differ
    // in spelling and extension yet reach one file, and the run has to notice before writing
    // either.
    ASSERT_EQ(symlink("prior.wav", dir.file("output.vstpreset").c_str()), 0);
    { std::ofstream(dir.file("volume.txt")) << "0.01 tone 20\n0.02 volume 50\n"; }
    { std::ofstream(dir.file("joined.txt")) << "0.005 \"tone\"50\n"; }
    { std::ofstream(dir.file("hex.txt")) << "# moves\n0.01 tone 0x20\n"; }
    // Taken once all the files are in place; anything created later in this body would look like
    // something the run left behind. The key is the name and the value the content, so an added
    // file, a removed file and a changed file each make the two maps differ.
    std::map<std::string, std::string> before;
    for (const std::string& name : dir.entries())
        before[name] = fileBytes(dir.file(name));

    // Rows about the bundle add a second --bundle after this one, and their expected text names
    // the second path, so they rely on the later option being the one used.
    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment()};
    // Copied and not referenced, because the row is const and the placeholders are rewritten in
    // place.
    for (std::string a : GetParam().args) {
        // Looks at the start of the argument, so no row can pass a literal text beginning with IN.
        // substr(3) drops "IN:" and keeps the rest untouched: "IN:./in.wav" keeps its "./" and
        // "IN:gs.lv2/" its closing slash, which those rows depend on.
        if (a.rfind("IN", 0) == 0) a = dir.file(a == "IN" ? "in.wav" : a.substr(3));
        if (a == "OUT") a = dir.file("out.wav");
        args.push_back(a);
    }
    ProgramResult r = runRender(args);
    EXPECT_NE(r.exitCode, 0);
    // Exactly one newline: a message without its line end counts 0, and a message followed by a
    // usage hint counts 2. Both fail, and the text is printed to show which it was.
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    // Matched as a part of the line because most messages also carry the scratch folder's path,
    // which a table cannot know.
    EXPECT_NE(r.stderrText.find(GetParam().says), std::string::npos) << r.stderrText;
    // No output, no temporary file left behind, nothing replaced.
    std::map<std::string, std::string> after;
    for (const std::string& name : dir.entries())
        after[name] = fileBytes(dir.file(name));
    // Compared as a plain truth value, which keeps the contents of whole audio files out of the
    // failure text.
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
        BadCase{"AutomationOfAnUnknownParameter", {"--automate", "0.01:volume:50", "IN", "-o", "OUT"}, "volume"},
        BadCase{"AutomationWithoutValue", {"--automate", "0.01:tone", "IN", "-o", "OUT"}, "TIME:PARAMETER:VALUE"},
        BadCase{"AutomationFileLineWithTwoFields",
                {"--automation", "IN:short.txt", "IN", "-o", "OUT"},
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
        BadCase{"EqualsWithoutAValue", {"--tone=", "IN", "-o", "OUT"}, "--tone"},
        BadCase{"EqualsOnAnOptionWithoutValue", {"--help=yes", "IN", "-o", "OUT"}, "takes no value"},
        BadCase{"EmptyPresetName", {"--preset", "", "IN", "-o", "OUT"}, "--preset wants a file name"},
        BadCase{"SavedPresetWithoutItsExtension", {"--save-preset", "IN:mine.txt"}, "ending in .vstpreset"},
        BadCase{"SavedPresetNamedOnlyByItsExtension", {"--save-preset", "IN:.vstpreset"}, "ending in .vstpreset"},
        BadCase{"SavedPresetInAMissingFolder", {"--save-preset", "IN:no/such/mine.vstpreset"}, "cannot create"},
        BadCase{"SavedPresetOverAFolder", {"--save-preset", "IN:folder.vstpreset"}, "folder.vstpreset: is a folder"},
        BadCase{"SavedPresetOverAReadOnlyFile", {"--save-preset", "IN:locked.vstpreset"}, "read-only"},
        BadCase{"SavedPresetWithARefusedOutput",
                {"--save-preset", "IN:mine.vstpreset", "IN", "-o", "IN:locked.wav"},
                "locked.wav is read-only"},
        // A failing run writes no preset, whatever fails.
        BadCase{"SavedPresetWithAMissingInput",
                {"--save-preset", "IN:mine.vstpreset", "IN:missing.wav", "-o", "OUT"},
                "No such file"},
        BadCase{"SavedPresetWithABadAutomationFile",
                {"--save-preset", "IN:mine.vstpreset", "--automation", "IN:volume.txt", "IN", "-o", "OUT"},
                "volume"},
        BadCase{"SavedPresetWithAnOutputInAMissingFolder",
                {"--save-preset", "IN:mine.vstpreset", "IN", "-o", "IN:no/such/out.wav"},
                "cannot create"},
        BadCase{"SavedPresetWithAnUnsupportedRate",
                {"--save-preset", "IN:mine.vstpreset", "IN:low.wav", "-o", "OUT"},
                "unsupported sample rate"},
        // Never the input, by any spelling or link, nor the output.
        BadCase{"SavedPresetIsTheInput",
                {"--save-preset", "IN:take.vstpreset", "IN:take.vstpreset", "-o", "OUT"},
                "is the input file"},
        BadCase{"SavedPresetIsTheInputSpelledAnotherWay",
                {"--save-preset", "IN:./take.vstpreset", "IN:take.vstpreset", "-o", "OUT"},
                "is the input file"},
        BadCase{"SavedPresetIsASymbolicLinkToTheInput",
                {"--save-preset", "IN:link.vstpreset", "IN", "-o", "OUT"},
                "is the input file"},
        BadCase{"SavedPresetIsAHardLinkToTheInput",
                {"--save-preset", "IN:hard.vstpreset", "IN", "-o", "OUT"},
                "is the input file"},
        BadCase{"SavedPresetIsTheOutput",
                {"--save-preset", "IN:output.vstpreset", "IN", "-o", "IN:prior.wav"},
                "is the output file"},
        BadCase{"SavedPresetAloneWithAutomation",
                {"--save-preset", "IN:mine.vstpreset", "--automate", "0.01:tone:50"},
                "start values only"},
        BadCase{"SavedPresetAloneWithAnAutomationFile",
                {"--save-preset", "IN:mine.vstpreset", "--automation", "IN:short.txt"},
                "short.txt:2"},
        // --no-clobber leaves every existing file as it is.
        BadCase{"NoClobberAndAnExistingOutput", {"--no-clobber", "IN", "-o", "IN:prior.wav"}, "prior.wav exists"},
        BadCase{"NoClobberShortAndAnExistingOutput", {"-n", "IN", "-o", "IN:prior.wav"}, "prior.wav exists"},
        BadCase{
            "NoClobberAndAnExistingPreset", {"-n", "--save-preset", "IN:prior.vstpreset"}, "prior.vstpreset exists"},
        BadCase{"NoClobberAndAnOutputThatIsALink", {"-n", "IN", "-o", "IN:link.wav"}, "is the input file"},
        BadCase{"NoClobberAndADanglingLink", {"-n", "IN", "-o", "IN:dangling.wav"}, "dangling.wav exists"},
        BadCase{"AutomationFileNamesAnUnknownParameter",
                {"--automation", "IN:volume.txt", "IN", "-o", "OUT"},
                "volume.txt:2: automation names no parameter of the plug-in: \"volume\""},
        // One rule for every number: decimal, an optional exponent, nothing
        // around it, whole where a whole number is asked for.
        BadCase{"HexPercent", {"--tone", "0x10", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"HexFloatPercent", {"--tone", "0x1p4", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentWithALeadingSpace", {"--tone", " 50", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentWithATrailingSpace", {"--tone", "50 ", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentWithASpaceInside", {"--tone=5 0", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentInfinite", {"--cutoff-low", "inf", "IN", "-o", "OUT"}, "--cutoff-low wants a percentage"},
        BadCase{"PercentTooLargeForADouble", {"--tone", "1e400", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentOfOnlyAPoint", {"--tone", ".", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentWithAnEmptyExponent", {"--tone", "5e", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"PercentWithACommaForAPoint", {"--tone", "5,5", "IN", "-o", "OUT"}, "--tone wants a percentage"},
        BadCase{"HexBlock", {"--block", "0x100", "IN", "-o", "OUT"}, "--block wants a whole number"},
        BadCase{"BlockWithAnExponent", {"--block", "1e3", "IN", "-o", "OUT"}, "--block wants a whole number"},
        BadCase{"BlockWithAPoint", {"--block", "64.0", "IN", "-o", "OUT"}, "--block wants a whole number"},
        BadCase{"BlockWithALeadingSpace", {"--block", " 64", "IN", "-o", "OUT"}, "--block wants a whole number"},
        BadCase{"BlockBeyond64Bits", {"--block", "99999999999999999999", "IN", "-o", "OUT"}, "--block wants"},
        BadCase{"HexAutomationTime", {"--automate", "0x1p-4:tone:50", "IN", "-o", "OUT"}, "automation time"},
        BadCase{"AutomationTimeTooLargeForADouble",
                {"--automate", "1e400:tone:50", "IN", "-o", "OUT"},
                "automation time \"1e400\""},
        BadCase{
            "AutomationTimeWithALeadingSpace", {"--automate", " 0.01:tone:50", "IN", "-o", "OUT"}, "automation time"},
        BadCase{"AutomationValueWithATrailingSpace",
                {"--automate", "0.01:tone:50 ", "IN", "-o", "OUT"},
                "automation value"},
        BadCase{"AutomationFileValueJoinedToAQuotedName",
                {"--automation", "IN:joined.txt", "IN", "-o", "OUT"},
                "joined.txt:1: no space after the quoted parameter"},
        BadCase{"AutomationFileHexValue",
                {"--automation", "IN:hex.txt", "IN", "-o", "OUT"},
                "hex.txt:2: automation value \"0x20\""},
        BadCase{"PlugInNotInstalled",
                {"--bundle", "IN:nothing.vst3", "IN", "-o", "OUT"},
                "the plug-in is not installed: there is no"},
        BadCase{"BundleOfLv2", {"--bundle", "IN:gs.lv2/", "IN", "-o", "OUT"}, "not an LV2 bundle like"},
        BadCase{"ModuleOfClap",
                {"--bundle", "IN:gs.clap", "IN", "-o", "OUT"},
                "--bundle takes the VST 3 bundle (a folder named gs_example_fx_cab.vst3), not a CLAP module"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// One file that is not a regular file, reached directly or through links, and given as the audio
// output or as the preset to save.
struct NonRegularCase {
    const char* name;
    NonRegular kind;
    // 0 passes the file's own path; 2 passes link2, which points to link1, which points to the
    // file. The number also picks the wording expected: "is" for 0, "leads to" otherwise.
    int links;          // between the name given and the file: none, or a chain
    // Also decides the extension of the names made and whether the command line has an audio
    // input.
    const char* option; // "-o" or "--save-preset"
};

void PrintTo(const NonRegularCase& c, std::ostream* os) { *os << c.name; }

class RenderLeavesNonRegularFiles : public ::testing::TestWithParam<NonRegularCase> {};

// Puts the special file and its links in place, records what each name is, runs the tool, and then
// expects the same names to be the same things. A rename onto the given path would succeed for a
// link, FIFO or socket alike and leave a regular file there, which the second record would show.
TEST_P(RenderLeavesNonRegularFiles, AsTheyAreWithOneLineNamingWhatTheyAre) {
    const NonRegularCase& c = GetParam();
    ScratchDir dir;
    // The extension fits the option, so the name passes the checks on output format and preset
    // ending and the refusal is about the kind of file.
    std::string extension = std::string(c.option) == "-o" ? ".wav" : ".vstpreset";
    std::string node = dir.file("node" + extension), why;
    // Not every system or user may create each kind, so a failure here skips the case with its
    // reason instead of reporting a fault in the renderer.
    if (!makeNonRegular(c.kind, node, &why)) GTEST_SKIP() << why;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::string named = node;
    // Each turn links to the name from the turn before and then takes its place. With links at 2,
    // named goes from node to link1 to link2; with 0 the loop does not run and named stays the
    // node itself.
    for (int i = 1; i <= c.links; ++i) {
        std::string link = dir.file("link" + std::to_string(i) + extension);
        ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);
        named = link;
    }
    std::map<std::string, std::string> before;
    // Records identity where the first test records bytes: opening a FIFO for reading blocks until
    // a writer appears, and a device need not have an end.
    for (const std::string& name : dir.entries())
        before[name] = fileIdentity(dir.file(name));

    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment(), c.option, named};
    // Saving a preset works without audio, so that form gets a start value instead of an input.
    // With -o the input has to be present and valid, or the run could fail for that reason first.
    if (std::string(c.option) != "-o")
        args.push_back("--tone=20");
    else
        args.push_back(dir.file("in.wav"));
    ProgramResult r = runRender(args);
    // Stricter than the first test, which accepts any exit code but 0.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    // The message opens with the path as the user gave it. For a chain it adds the final file in
    // parentheses and leaves out the links between: link2 "leads to" the kind, then node, with no
    // word of link1.
    std::string says = c.links ? named + ": leads to " + nonRegularKind(c.kind) + " (" + node + "), not a file"
                               : named + ": is " + nonRegularKind(c.kind) + ", not a file";
    EXPECT_NE(r.stderrText.find(says), std::string::npos) << r.stderrText;
    std::map<std::string, std::string> after;
    for (const std::string& name : dir.entries())
        after[name] = fileIdentity(dir.file(name));
    EXPECT_TRUE(after == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderLeavesNonRegularFiles,
    ::testing::Values(NonRegularCase{"OutputIsADevice", NonRegular::Device, 0, "-o"},
                      NonRegularCase{"OutputLinksToADevice", NonRegular::Device, 1, "-o"},
                      NonRegularCase{"OutputLinksThroughALinkToADevice", NonRegular::Device, 2, "-o"},
                      NonRegularCase{"OutputIsAFifo", NonRegular::Fifo, 0, "-o"},
                      NonRegularCase{"OutputLinksToAFifo", NonRegular::Fifo, 1, "-o"},
                      NonRegularCase{"OutputIsASocket", NonRegular::Socket, 0, "-o"},
                      NonRegularCase{"OutputLinksToASocket", NonRegular::Socket, 1, "-o"},
                      NonRegularCase{"PresetIsADevice", NonRegular::Device, 0, "--save-preset"},
                      NonRegularCase{"PresetLinksToADevice", NonRegular::Device, 1, "--save-preset"},
                      NonRegularCase{"PresetIsAFifo", NonRegular::Fifo, 0, "--save-preset"},
                      NonRegularCase{"PresetLinksThroughALinkToASocket", NonRegular::Socket, 2, "--save-preset"}),
    [](const ::testing::TestParamInfo<NonRegularCase>& info) { return std::string(info.param.name); });

// One automation file that has to be refused, with the whole message that follows its name.
struct AutomationFileCase {
    const char* name;
    // A leading slash marks an absolute path. "device" is more than a name: the test compares
    // against it to decide whether to create a device.
    const char* file; // in the scratch folder, or an absolute path
    // Has to begin with the colon, and with the line number where there is one, because the test
    // joins it straight onto the path and compares all of stderr.
    const char* says; // after the file's name
};

void PrintTo(const AutomationFileCase& c, std::ostream* os) { *os << c.name; }

class RenderAutomationFile : public ::testing::TestWithParam<AutomationFileCase> {};

// Only a regular file is read, up to a bound, and a line up to a bound; a
// read that fails is an error, not an empty file.
TEST_P(RenderAutomationFile, IsRefusedWithExit2AndTheReason) {
    // The audio input and the output path are valid in each case, which leaves the automation file
    // as the one thing to refuse.
    const AutomationFileCase& c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::string why;
    // The name is compared first, so makeNonRegular is not called for the other cases and they
    // still run where a device cannot be created.
    if (std::string(c.file) == "device" && !makeNonRegular(NonRegular::Device, dir.file("device"), &why))
        GTEST_SKIP() << why;
    {
        std::ofstream long_(dir.file("long.txt"));
        long_ << "0.01 tone 20\n0.02 tone 30 # " << std::string(70000, 'x') << "\n";
    }
    // One byte past 64 MiB, taking no disk.
    { std::ofstream(dir.file("large.txt")) << "0.01 tone 20\n"; }
    // 64 << 20 is 67108864, and one more gives the 67108865 that the message quotes beside the
    // bound. truncate extends the file with a hole that reads as zero bytes, so the first line
    // stays and the size is reached without writing it.
    ASSERT_EQ(truncate(dir.file("large.txt").c_str(), (64 << 20) + 1), 0);
    // /proc/self/mem is used as it stands. There, self is the process that opens it, so the tool
    // reads its own memory; Linux reports a regular file, but nothing is mapped at address 0 and
    // the first read fails with an input/output error. That reaches the failed read without
    // tripping the check on the kind of file.
    std::string file = c.file[0] == '/' ? c.file : dir.file(c.file);
    ProgramResult r = runRender(
        {"--bundle", bundleDirFromEnvironment(), "--automation", file, dir.file("in.wav"), "-o", dir.file("out.wav")});
    EXPECT_EQ(r.exitCode, 2);
    // Equality covers the prefix, the path, the reason and the single line end at once, so a
    // second line or a changed word fails. For long.txt the text after the path is ":2: a line of
    // more than 65536 bytes".
    EXPECT_EQ(r.stderrText, "gs_render: " + file + c.says + "\n");
    EXPECT_EQ(fileBytes(dir.file("out.wav")), "");
}

// The four rows stop at different points: a read that fails, a file of the wrong kind, a line over
// its bound, and a file over its bound. The two bounds are written out in the expected text, so
// changing either limit means changing its row and the size of the file made above.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderAutomationFile,
    ::testing::Values(AutomationFileCase{"ThatCannotBeRead", "/proc/self/mem", ": cannot read it: Input/output error"},
                      AutomationFileCase{"ThatIsADevice", "device", ": not a file"},
                      AutomationFileCase{"WithALineTooLong", "long.txt", ":2: a line of more than 65536 bytes"},
                      AutomationFileCase{"TooLarge", "large.txt",
                                         ": 67108865 bytes, more than an automation file may be (67108864)"}),
    [](const ::testing::TestParamInfo<AutomationFileCase>& info) { return std::string(info.param.name); });

} // namespace
