// gs_render reads, renders and writes a block at a time: streams without a
// stated length, files that end early, input that is not finite, memory
// that does not grow with the file, a temporary output that goes when the
// program is interrupted, and the same bytes for the same render.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fstream>
#include <limits>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

// No settings are passed, so the renders in this file run on the tool's defaults and differ by
// their input alone.
std::vector<std::string> renderArgs(const std::string& in, const std::string& out) {
    return {"--bundle", bundleDirFromEnvironment(), in, "-o", out};
}

// The stream is a temporary: it is flushed and closed at the end of the statement, so a program
// started afterwards reads the whole file.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A FLAC stream as a pipe delivers it: no sample count in its header.
TEST(RenderStream, AFlacWithoutAStatedLengthRendersToItsEnd) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.flac"), noise(30000, 2), 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
    std::string flac = fileBytes(dir.file("in.flac"));
    // The patches below use fixed offsets. They hold because the marker takes four bytes and the
    // first block's header four more, which puts the body of STREAMINFO at byte 8.
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // STREAMINFO from byte 8: the 36-bit count ends at byte 17, the MD5 follows.
    flac[8 + 13] = static_cast<char>(flac[8 + 13] & 0xF0);
    // Body byte 13 shares its high half with the sample size, so just its low four bits were
    // cleared above. Bytes 14 to 17 are the other 32 bits of the count and 18 to 33 the MD5. FLAC
    // reads zero as "unknown" in both, so the old checksum cannot contradict the patched header.
    for (int i = 14; i < 34; ++i)
        flac[static_cast<std::size_t>(8 + i)] = 0;
    writeBytes(dir.file("unstated.flac"), flac);

    ProgramResult stated = runRender(renderArgs(dir.file("in.flac"), dir.file("stated.wav")));
    ProgramResult unstated = runRender(renderArgs(dir.file("unstated.flac"), dir.file("unstated.wav")));
    ASSERT_EQ(stated.exitCode, 0) << stated.stderrText;
    ASSERT_EQ(unstated.exitCode, 0) << unstated.stderrText;
    // A length that was not stated is no sign of a cut file, so no warning may appear.
    EXPECT_EQ(unstated.stderrText, "");
    std::vector<float> whole = readFirstChannel(dir.file("stated.wav"));
    // Checking the reference against the 30000 samples written keeps two equally shortened outputs
    // from passing as a match.
    EXPECT_EQ(whole.size(), 30000u);
    EXPECT_EQ(firstDifference(readFirstChannel(dir.file("unstated.wav")), whole), -1);
}

struct CutCase {
    const char* name;
    const char* extension;
    int format;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failure would print the raw bytes of the struct.
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class RenderCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(RenderCutShort, RendersWhatIsThereAndSaysSo) {
    const CutCase& c = GetParam();
    ScratchDir dir;
    std::string whole = dir.file(std::string("whole.") + c.extension);
    std::string cut = dir.file(std::string("cut.") + c.extension);
    ASSERT_TRUE(writeAudio(whole, noise(48000, 6), 1, 48000, c.format));
    std::string bytes = fileBytes(whole);
    // Half the bytes leave the header in place, still stating 48000 samples. In the 16-bit WAV
    // case those are 96000 bytes of audio, so roughly 24000 samples remain.
    writeBytes(cut, bytes.substr(0, bytes.size() / 2));

    ProgramResult full = runRender(renderArgs(whole, dir.file("full-out.wav")));
    ProgramResult r = runRender(renderArgs(cut, dir.file("cut-out.wav")));
    ASSERT_EQ(full.exitCode, 0) << full.stderrText;
    // A cut input is still a success for the exit code; the loss is told in exactly one line on
    // standard error.
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("of the 48000 samples it states"), std::string::npos) << r.stderrText;
    std::vector<float> got = readFirstChannel(dir.file("cut-out.wav"));
    std::vector<float> expected = readFirstChannel(dir.file("full-out.wav"));
    ASSERT_GT(got.size(), 0u);
    ASSERT_LT(got.size(), 48000u);
    // The number in the warning must be the number of samples in the output. The space after it
    // keeps a count such as 2398 from matching inside 23989.
    EXPECT_NE(r.stderrText.find("ends after " + std::to_string(got.size()) + " "), std::string::npos) << r.stderrText;
    // How many samples survive depends on the format, so the full render is trimmed to the length
    // of the cut one: what was rendered must be an exact prefix of it.
    expected.resize(got.size());
    EXPECT_EQ(firstDifference(got, expected), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderCutShort,
                         ::testing::Values(CutCase{"FloatWav", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                                           CutCase{"PcmWav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           CutCase{"Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                                           CutCase{"Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(RenderStream, NonFiniteInputSamplesAreCountedInAWarning) {
    ScratchDir dir;
    std::vector<float> in = noise(9600, 4);
    // The three bad samples lie far apart, the last on the final sample. In blocks of 512 they
    // fall in blocks 0, 9 and 18, so a count kept for one block would not reach 3.
    in[10] = std::numeric_limits<float>::quiet_NaN();
    in[5000] = std::numeric_limits<float>::infinity();
    in[9599] = -std::numeric_limits<float>::infinity();
    // The format has to be a float one, as integer PCM cannot hold NaN or infinity.
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), in, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ProgramResult r = runRender(renderArgs(dir.file("in.wav"), dir.file("out.wav")));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_NE(r.stderrText.find("warning: " + dir.file("in.wav") + ": 3 input samples are not finite"),
              std::string::npos)
        << r.stderrText;
    EXPECT_EQ(readFirstChannel(dir.file("out.wav")).size(), in.size());
}

// Two minutes of 16-bit audio take 23 MB as floats, three times over when
// input, first channel and output are held whole.
TEST(RenderStream, MemoryDoesNotGrowWithTheFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("short.wav"), noise(48000, 1), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeAudio(dir.file("long.wav"), noise(120 * 48000, 1), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ProgramResult small = runRender(renderArgs(dir.file("short.wav"), dir.file("short-out.wav")));
    ProgramResult large = runRender(renderArgs(dir.file("long.wav"), dir.file("long-out.wav")));
    ASSERT_EQ(small.exitCode, 0) << small.stderrText;
    ASSERT_EQ(large.exitCode, 0) << large.stderrText;
    // Subtracting the short run's peak cancels what both runs need, such as the program and its
    // libraries. The long file is 5,760,000 samples, or 22,500 kB as floats, so holding even one
    // whole copy would break the limit of 8192 kB.
    EXPECT_LT(large.maxRssKb - small.maxRssKb, 8 * 1024) << small.maxRssKb << " kB against " << large.maxRssKb << " kB";
}

// Appends the low `bytes` bytes of `value`, least significant first, as RIFF stores numbers: 48000
// is 0xBB80, so four bytes of it are 80 BB 00 00. More than four would shift a 32-bit unsigned
// past its width.
void le(std::string* out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        *out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct SignalCase {
    const char* name;
    int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RenderInterrupted : public ::testing::TestWithParam<SignalCase> {};

// The input is a pipe that stays open, so that gs_render waits in the
// middle of its render, with its temporary output open, for the signal.
TEST_P(RenderInterrupted, LeavesNoTemporaryFile) {
    int sig = GetParam().sig;
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("in.wav").c_str(), 0600), 0);
    // The tool's logs get a folder of their own, because the last check wants `dir` to hold the
    // pipe and nothing else.
    ScratchDir logs;
    RunningProgram tool = startProgram(GS_RENDER, renderArgs(dir.file("in.wav"), dir.file("out.wav")), logs.path);
    // Without blocking, so that a tool that never opens its input fails
    // the test instead of hanging it.
    int pipe = -1;
    // A non-blocking open of a pipe for writing fails until somebody has it open for reading. The
    // loop retries every 10 ms, for about ten seconds.
    for (int i = 0; i < 1000 && pipe < 0; ++i)
        if ((pipe = open(dir.file("in.wav").c_str(), O_WRONLY | O_NONBLOCK)) < 0) usleep(10000);
    ASSERT_GE(pipe, 0) << "gs_render never opened its input";
    // Clearing the flag makes writes block again, so the large write below waits for the reader
    // instead of stopping when the pipe is full.
    fcntl(pipe, F_SETFL, 0);
    std::string wav = "RIFF";
    const unsigned dataBytes = 10 * 48000 * 2;
    // The RIFF size leaves out its own eight-byte header: 4 bytes of "WAVE", 24 of the format
    // chunk and 8 of the data header make 36, plus 960000 of audio.
    le(&wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    le(&wav, 16, 4), le(&wav, 1, 2), le(&wav, 1, 2), le(&wav, 48000, 4), le(&wav, 96000, 4), le(&wav, 2, 2);
    le(&wav, 16, 2);
    wav += "data";
    le(&wav, dataBytes, 4);
    wav += std::string(48000, '\0'); // half a second of the ten stated
    ASSERT_EQ(write(pipe, wav.data(), wav.size()), static_cast<ssize_t>(wav.size()));

    // The rest of the temporary's name is not known here, so the test is for the prefix: rfind
    // from position 0 can match at the start alone.
    auto temporary = [&] {
        for (const std::string& name : dir.entries())
            if (name.rfind("out.wav.partial-", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < 1000 && !temporary(); ++i)
        usleep(10000);
    // This does not stop the test on failure, so that the tool is still signalled and reaped and
    // the pipe closed.
    EXPECT_TRUE(temporary()) << "no temporary output appeared";
    kill(tool.pid, sig);
    ProgramResult r = finishProgram(tool);
    // The pipe is closed after the tool has ended; closed sooner, it would give the tool an end of
    // file and a chance to finish before the signal.
    close(pipe);
    // The tool must die of the signal itself, not exit with a code, so that its parent can see
    // that it was interrupted.
    EXPECT_EQ(r.signal, sig) << r.stderrText;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderInterrupted,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT}, SignalCase{"Terminate", SIGTERM},
                                           SignalCase{"HangUp", SIGHUP}, SignalCase{"Quit", SIGQUIT},
                                           SignalCase{"BrokenPipe", SIGPIPE}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The float formats carry a PEAK chunk, which holds a time stamp.
TEST(RenderStream, TheSameRenderGivesTheSameBytesAnotherSecond) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(4800, 3), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const char* extensions[] = {"wav", "aiff", "flac"};
    auto renderAll = [&](const std::string& prefix) {
        for (const char* ext : extensions) {
            ProgramResult r = runRender(renderArgs(dir.file("in.wav"), dir.file(prefix + "." + ext)));
            EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        }
    };
    renderAll("first");
    std::time_t done = std::time(nullptr);
    // The stamp counts whole seconds, so the second round starts once the clock shows another one.
    // Within the same second a stamped file would match by chance.
    while (std::time(nullptr) == done)
        usleep(20000);
    renderAll("second");
    for (const char* ext : extensions) {
        SCOPED_TRACE(ext);
        std::string first = fileBytes(dir.file(std::string("first.") + ext));
        EXPECT_GT(first.size(), 4800u);
        // The strings are compared inside EXPECT_TRUE so that a failure does not print two binary
        // files.
        EXPECT_TRUE(first == fileBytes(dir.file(std::string("second.") + ext)));
    }
}

} // namespace
