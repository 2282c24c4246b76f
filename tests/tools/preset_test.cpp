// Presets through gs_render: the factory presets' bytes, each rendered
// through --preset as its three values given as options are, --save-preset
// writing what the factory table writes, and every kind of bad preset file
// refused with one line.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

const std::string presetDir = GS_PRESET_DIR;

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line can start a program that reads it.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Overwrites `size` bytes in place, lowest byte first: the value 2 with size 4 becomes 02 00 00
// 00. The string is not grown, so at + size must not exceed its length.
void put(std::string* bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The three percent values of a preset's 12-byte state (at offset 48 in the
// files the factory table makes), as option text that gives the same floats.
std::vector<std::string> valueOptions(const std::string& preset) {
    std::vector<std::string> args;
    const char* names[3] = {"--cutoff-low", "--cutoff-high", "--tone"};
    for (int i = 0; i < 3; ++i) {
        float v;
        // Copied with memcpy because the bytes in a string are not float objects and need not be
        // aligned for one. The host must hold floats in the file's little-endian order.
        std::memcpy(&v, preset.data() + 48 + 4 * i, 4);
        char text[32];
        // Nine significant digits are enough to bring any finite float back exactly. The Telephone
        // preset gives 100, 0 and 62.5.
        std::snprintf(text, sizeof text, "%.9g", v);
        args.insert(args.end(), {names[i], text});
    }
    return args;
}

// Takes args by value, so the bundle option can be put in front without changing the caller's
// list. The tests name files relative to the scratch folder, which is handed to runRender for
// that.
ProgramResult render(const ScratchDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--bundle", bundleDirFromEnvironment()});
    return runRender(args, dir.path);
}

TEST(FactoryPresets, TelephoneHoldsItsStateAsTheOneChunkComp) {
    // The explicit lengths matter throughout: built from the literal alone, a string would end at
    // its first zero byte, here after the 01.
    std::string want("VST3\x01\x00\x00\x00", 8);
    want += "5E3A9C1742B84D069F7EB21C8D4A6F93";        // the processor class, four words in hex
    want += std::string("\x3C\0\0\0\0\0\0\0", 8);      // the chunk list at 60
    want += std::string("\x00\x00\xC8\x42", 4);        // Cutoff low 100.0 (0x42C80000)
    want += std::string("\x00\x00\x00\x00", 4);        // Cutoff high 0.0
    want += std::string("\x00\x00\x7A\x42", 4);        // Tone 62.5 (0x427A0000)
    want += std::string("List\x01\x00\x00\x00", 8);    // one chunk:
    // Four bytes of id and eight of offset. The parts add up to 48 for the header, 12 for the
    // state, 8 for the list's head and 20 for its one entry, 88 in all.
    want += std::string("Comp\x30\0\0\0\0\0\0\0", 12); //   at 48
    want += std::string("\x0C\0\0\0\0\0\0\0", 8);      //   12 bytes
    EXPECT_EQ(fileBytes(presetDir + "/Telephone.vstpreset"), want);
}

TEST(FactoryPresets, EachRendersAsItsThreeValuesGivenAsOptions) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(24000, 7), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> presets = folderEntries(presetDir);
    // With an empty folder the loop below would run no checks and the test would pass.
    ASSERT_FALSE(presets.empty()) << "no factory presets in " << presetDir;
    for (const std::string& name : presets) {
        SCOPED_TRACE(name);
        std::string path = presetDir + "/" + name;
        ProgramResult viaPreset = render(dir, {"--preset", path, "in.wav", "-o", "preset.wav"});
        ASSERT_EQ(viaPreset.exitCode, 0) << viaPreset.stderrText;
        // Reads the state at its fixed offset, so whatever lies in the preset folder must be a
        // preset in the factory layout.
        std::vector<std::string> args = valueOptions(fileBytes(path));
        args.insert(args.end(), {"in.wav", "-o", "options.wav"});
        ProgramResult viaOptions = render(dir, args);
        ASSERT_EQ(viaOptions.exitCode, 0) << viaOptions.stderrText;
        std::string a = fileBytes(dir.file("preset.wav")), b = fileBytes(dir.file("options.wav"));
        // Two empty strings would compare equal, so the output has to be shown to exist first.
        EXPECT_FALSE(a.empty());
        // Compared inside EXPECT_TRUE so that a failure prints this message; EXPECT_EQ would print
        // the contents of both audio files.
        EXPECT_TRUE(a == b) << "the render with the preset differs from the one with its values";
    }
}

// Renders in.wav with `a` and with `b`; true if both succeed with the same bytes.
void expectSameRender(const ScratchDir& dir, std::vector<std::string> a, std::vector<std::string> b) {
    // A failing ASSERT below leaves only this function and the calling test carries on. The output
    // names are fixed, so a second call in the same folder writes over the first call's files.
    a.insert(a.end(), {"in.wav", "-o", "a.wav"});
    b.insert(b.end(), {"in.wav", "-o", "b.wav"});
    ProgramResult ra = render(dir, a), rb = render(dir, b);
    ASSERT_EQ(ra.exitCode, 0) << ra.stderrText;
    ASSERT_EQ(rb.exitCode, 0) << rb.stderrText;
    std::string wa = fileBytes(dir.file("a.wav")), wb = fileBytes(dir.file("b.wav"));
    EXPECT_FALSE(wa.empty());
    EXPECT_TRUE(wa == wb) << "the two renders differ";
}

TEST(Presets, AnOptionGivenTooTakesThePlaceOfThePresetsValueWhereverItStands) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(24000, 9), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::string telephone = presetDir + "/Telephone.vstpreset";
    // Telephone's own values for the two cutoffs, but tone 90 in place of its 62.5. A render that
    // kept the preset's tone would therefore not match.
    std::vector<std::string> plain = {"--cutoff-low", "100", "--cutoff-high", "0", "--tone", "90"};
    // The option stands before the preset here and after it in the next call; with a rule of "the
    // last one wins" this first order would give 62.5.
    expectSameRender(dir, {"--tone", "90", "--preset", telephone}, plain);
    expectSameRender(dir, {"--preset", telephone, "--tone", "90"}, plain);
}

TEST(Presets, ValuesOutsideTheRangeRenderAsThePlugInClampsThem) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(24000, 9), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::string bytes = fileBytes(presetDir + "/Telephone.vstpreset");
    // One value above its range, one below and one inside. The renders match only if 1000000 acts
    // as 100, -5 as 0, and 42.5 is left as it is.
    put(&bytes, 48, 0x49742400u, 4); // 1000000.0
    put(&bytes, 52, 0xC0A00000u, 4); // -5.0
    put(&bytes, 56, 0x422A0000u, 4); // 42.5
    writeBytes(dir.file("wild.vstpreset"), bytes);
    expectSameRender(dir, {"--preset", "wild.vstpreset"},
                     {"--cutoff-low", "100", "--cutoff-high", "0", "--tone", "42.5"});
}

TEST(Presets, SavePresetAlongsideARenderWritesBoth) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 9), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ProgramResult r = render(dir, {"--tone", "70", "in.wav", "-o", "out.wav", "--save-preset", "Warm.vstpreset"});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The vector comparison depends on order, and the capital W sorts before the lower-case names.
    // As the list must match exactly, a leftover temporary file fails it too. This has to come
    // before expectSameRender, which adds a.wav and b.wav to the folder.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"Warm.vstpreset", "in.wav", "out.wav"}));
    // Only the tone was given when saving, so this also shows that the preset holds the same
    // cutoffs that a render without those options uses.
    expectSameRender(dir, {"--preset", "Warm.vstpreset"}, {"--tone", "70"});
}

TEST(FactoryPresets, SavePresetWritesTheFactorysBytesForTheSameValues) {
    ScratchDir dir;
    std::string factory = fileBytes(presetDir + "/Telephone.vstpreset");
    // The values go from bytes to text and back to bytes, so the files can match only if the
    // option text restores the very same floats. No input or output is named, which makes this a
    // run that only saves.
    std::vector<std::string> args = valueOptions(factory);
    args.insert(args.end(), {"--save-preset", "Mine.vstpreset"});
    ProgramResult r = render(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(fileBytes(dir.file("Mine.vstpreset")), factory);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Mine.vstpreset"}); // nothing rendered, no temporary
}

// One way to spoil a good preset, with the message it must bring. `spoil` is a plain function
// pointer, so a lambda given for it cannot capture anything.
struct BadPreset {
    const char* name;
    void (*spoil)(std::string* bytes); // applied to a copy of a factory preset
    const char* says;                  // part of the one line on stderr
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// BadPreset. Failures then show the case's name in place of the raw bytes of the struct.
void PrintTo(const BadPreset& c, std::ostream* os) { *os << c.name; }

class PresetRefused : public ::testing::TestWithParam<BadPreset> {};

TEST_P(PresetRefused, WithOneLineANonZeroExitAndNoOutput) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::string bytes = fileBytes(presetDir + "/Telephone.vstpreset");
    // The cases write at fixed offsets without a bounds check, the furthest being the 8-byte size
    // at 80, which ends exactly at 88. Another size would also mean that the offsets no longer fit
    // the layout.
    ASSERT_EQ(bytes.size(), 88u);
    GetParam().spoil(&bytes);
    // Two cases concern what stands at the path and not the bytes, so they are picked out by name:
    // one makes a folder, the other leaves the path empty. Renaming either case means changing it
    // here as well.
    if (std::string(GetParam().name) == "AFolder")
        ASSERT_EQ(mkdir(dir.file("bad.vstpreset").c_str(), 0755), 0);
    else if (std::string(GetParam().name) != "MissingFile")
        writeBytes(dir.file("bad.vstpreset"), bytes);
    // Taken once the bad preset is in place, so the comparison at the end catches both an output
    // file left behind and an input removed.
    std::vector<std::string> before = dir.entries();

    ProgramResult r = render(dir, {"--preset", "bad.vstpreset", "in.wav", "-o", "out.wav"});
    EXPECT_NE(r.exitCode, 0);
    // Counts newlines, so exactly one means a single finished line: a second message would fail,
    // and so would silence.
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("bad.vstpreset: "), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find(GetParam().says), std::string::npos) << r.stderrText;
    EXPECT_EQ(dir.entries(), before);
}

// A file larger than any preset is refused before a byte of it is read: a
// sparse file of 1 GiB with a good header costs no memory and no time.
TEST(Presets, AFileLargerThanAnyPresetIsRefusedUnread) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(480, 4), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    writeBytes(dir.file("huge.vstpreset"), fileBytes(presetDir + "/Telephone.vstpreset"));
    writeBytes(dir.file("big.vstpreset"), fileBytes(presetDir + "/Telephone.vstpreset"));
    ASSERT_EQ(truncate(dir.file("huge.vstpreset").c_str(), 1ll << 30), 0);
    // 1048577 bytes, one more than the limit of 1048576 that the message names, so this file tests
    // the boundary and the other a size far beyond it.
    ASSERT_EQ(truncate(dir.file("big.vstpreset").c_str(), (1 << 20) + 1), 0);
    for (const char* name : {"huge.vstpreset", "big.vstpreset"}) {
        SCOPED_TRACE(name);
        ProgramResult r = render(dir, {"--preset", name, "in.wav", "-o", "out.wav"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.stderrText.find(std::string(name) + ": "), std::string::npos) << r.stderrText;
        EXPECT_NE(r.stderrText.find("bytes, more than a preset can be (1048576)"), std::string::npos) << r.stderrText;
        // The bound is 200 MiB, well below the 1 GiB that holding the huge file in memory would
        // take. For the file just over 1 MiB it says little, and there the message is the real
        // check.
        EXPECT_LT(r.maxRssKb, 200 * 1024) << "the file was read";
    }
    // No out.wav may appear: both runs must stop before creating their output.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big.vstpreset", "huge.vstpreset", "in.wav"}));
}

// Offsets in the factory file: chunk list offset at 40, the list at 60 with
// its count at 64, the entry's id at 68, its offset at 72, its size at 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetRefused,
    ::testing::Values(
        BadPreset{"Empty", [](std::string* b) { b->clear(); }, "too short for a preset (0 bytes)"},
        BadPreset{"ShorterThanItsHeader", [](std::string* b) { b->resize(47); }, "too short for a preset (47 bytes)"},
        BadPreset{"WrongMagic", [](std::string* b) { (*b)[3] = '2'; }, "not a VST 3 preset"},
        BadPreset{"AnotherPlugInsClass", [](std::string* b) { (*b)[8] = '6'; }, "a preset of another plug-in"},
        BadPreset{"ListPastTheEnd", [](std::string* b) { put(b, 40, 88, 8); },
                  "chunk list offset (88) is out of range"},
        BadPreset{"ListOffsetNegative", [](std::string* b) { put(b, 40, ~0ull, 8); }, "offset (-1) is out of range"},
        BadPreset{"ListInsideTheHeader", [](std::string* b) { put(b, 40, 8, 8); }, "offset (8) is out of range"},
        BadPreset{"TruncatedList", [](std::string* b) { b->resize(70); }, "chunk list of 1 entries runs past the end"},
        BadPreset{"NoListWhereTheHeaderPoints", [](std::string* b) { put(b, 40, 48, 8); }, "no chunk list ('List')"},
        BadPreset{"MoreChunksThanTheList", [](std::string* b) { put(b, 64, 2, 4); },
                  "chunk list of 2 entries runs past the end"},
        BadPreset{"NegativeChunkCount", [](std::string* b) { put(b, 64, 0xFFFFFFFFu, 4); }, "negative count (-1)"},
        BadPreset{"StatePastTheEnd", [](std::string* b) { put(b, 72, 80, 8); }, "(12 bytes at 80) lies outside"},
        // The state lies between the header and the chunk list, not in either.
        BadPreset{"StateInTheHeader", [](std::string* b) { put(b, 72, 0, 8); },
                  "'Comp' chunk (12 bytes at 0) lies outside the 12 bytes between the header and the chunk list"},
        BadPreset{"StateEndingInTheHeader", [](std::string* b) { put(b, 72, 40, 8); }, "(12 bytes at 40) lies outside"},
        BadPreset{"StateInTheList", [](std::string* b) { put(b, 72, 60, 8); }, "(12 bytes at 60) lies outside"},
        BadPreset{"StateRunningIntoTheList", [](std::string* b) { put(b, 72, 52, 8); },
                  "(12 bytes at 52) lies outside"},
        BadPreset{"VersionZero", [](std::string* b) { put(b, 4, 0, 4); },
                  "format version 0 (this tool reads version 1)"},
        BadPreset{"VersionNegative", [](std::string* b) { put(b, 4, static_cast<std::uint32_t>(-12345), 4); },
                  "format version -12345"},
        BadPreset{"VersionTwo", [](std::string* b) { put(b, 4, 2, 4); }, "format version 2"},
        BadPreset{"StateOffsetNegative", [](std::string* b) { put(b, 72, ~0ull, 8); }, "at -1) lies outside"},
        BadPreset{"StateSizeHuge", [](std::string* b) { put(b, 80, 0x7FFFFFFFFFFFFFFFull, 8); }, "lies outside"},
        BadPreset{"NoStateChunk", [](std::string* b) { b->replace(68, 4, "Cont"); }, "no processor state"},
        BadPreset{"StateTooShort", [](std::string* b) { put(b, 80, 11, 8); },
                  "the plug-in refuses the state in it (11 bytes)"},
        BadPreset{"StateNotANumber", [](std::string* b) { put(b, 56, 0x7FC00000u, 4); },
                  "the plug-in refuses the state in it (12 bytes)"},
        BadPreset{"MissingFile", [](std::string*) {}, "No such file"},
        BadPreset{"AFolder", [](std::string*) {}, "not a file"}),
    [](const ::testing::TestParamInfo<BadPreset>& info) { return std::string(info.param.name); });

} // namespace
