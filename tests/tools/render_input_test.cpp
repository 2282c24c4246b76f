// gs_render on inputs that are not what they seem: files with no sample in
// them, a header whose block-align is wrong, input from a pipe, and a tail
// rendered past the input's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "fifo_feed.h"
#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

// The stream is a temporary, so it is flushed and closed before the function returns, and the
// gs_render run that follows finds the whole file.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Where a FLAC file's first frame starts, after its metadata blocks.
std::size_t flacFrames(const std::string& flac) {
    // Skips the four bytes "fLaC"; the first metadata block starts right after them.
    std::size_t at = 4;
    for (bool last = false; !last && at + 4 <= flac.size();) {
        // Unsigned, since a plain char above 0x7F may be negative and would spoil the length put
        // together from these bytes.
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(flac[at + i]); };
        // The top bit of a block's first byte marks the last block. The 24-bit length after it is
        // big-endian and leaves out the 4 header bytes: STREAMINFO with its 34 bytes moves `at`
        // from 4 to 42. On a cut-off file the result may lie past the end, which the caller has to
        // check.
        last = byte(0) & 0x80;
        at += 4 + (std::size_t{byte(1)} << 16 | std::size_t{byte(2)} << 8 | byte(3));
    }
    return at;
}

// Tests append their options after the output path, so the last element is then the value of the
// option added last.
std::vector<std::string> renderArgs(const std::string& in, const std::string& out) {
    return {"--bundle", bundleDirFromEnvironment(), in, "-o", out};
}

struct EmptyCase {
    const char* name;
    const char* input;  // one of the files the test makes
    const char* output; // its extension
};

// GoogleTest finds this overload by the argument's type and prints the case's name in its messages
// instead of the struct's bytes.
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class RenderNoSamples : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(RenderNoSamples, IsRefusedWithOneLineAndNoOutput) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("empty.aiff"), {}, 1, 48000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeAudio(dir.file("empty.wav"), {}, 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeAudio(dir.file("empty.w64"), {}, 1, 48000, SF_FORMAT_W64 | SF_FORMAT_PCM_16));
    ASSERT_TRUE(writeAudio(dir.file("good.flac"), noise(20000, 3), 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    std::string flac = fileBytes(dir.file("good.flac"));
    std::size_t frames = flacFrames(flac);
    // If the walk ended at or past the end of the file there would be no frame to take away or
    // damage, and the cases would prove nothing.
    ASSERT_LT(frames, flac.size());
    // Its metadata without a frame: a FLAC of no samples, which states its
    // length as 0, "not known".
    std::string empty = flac.substr(0, frames);
    // STREAMINFO from byte 8: the 36-bit count ends at byte 17, the MD5 follows.
    empty[8 + 13] = static_cast<char>(empty[8 + 13] & 0xF0);
    // Offsets 14 to 17 hold the low 32 bits of the count (20000 is 0x4E20, in the last two), 18 to
    // 33 the MD5. The count's top four bits are the low half of offset 13; its upper half belongs
    // to the sample size and so is kept.
    for (int i = 14; i < 34; ++i)
        empty[static_cast<std::size_t>(8 + i)] = 0;
    writeBytes(dir.file("empty.flac"), empty);
    // The same stating its 20000 samples.
    writeBytes(dir.file("frameless.flac"), flac.substr(0, frames));
    // Every frame noise: the header is sound, not one frame decodes.
    for (std::size_t i = frames; i < flac.size(); ++i)
        flac[i] = static_cast<char>(0x55 ^ (i * 7));
    // In this pattern 0xFF is followed by 0xE4 (0x55 ^ 0xAA, then 0x55 ^ 0xB1), so the start of a
    // FLAC frame, 0xFF and then 0xF8 or 0xF9, does not turn up in it by chance.
    writeBytes(dir.file("undecodable.flac"), flac);
    // Taken once the inputs exist and before the render, so that an output or a temporary file
    // left behind shows as a difference at the end.
    std::vector<std::string> before = dir.entries();

    const EmptyCase& c = GetParam();
    ProgramResult r = runRender(renderArgs(dir.file(c.input), dir.file(std::string("out.") + c.output)));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(dir.file(c.input) + ": the file holds no samples"), std::string::npos) << r.stderrText;
    EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderNoSamples,
                         ::testing::Values(EmptyCase{"EmptyFlacToWav", "empty.flac", "wav"},
                                           EmptyCase{"EmptyFlacToAiff", "empty.flac", "aiff"},
                                           EmptyCase{"EmptyFlacToFlac", "empty.flac", "flac"},
                                           EmptyCase{"FlacStatingSamplesItHasNot", "frameless.flac", "wav"},
                                           EmptyCase{"UndecodableFlac", "undecodable.flac", "wav"},
                                           EmptyCase{"UndecodableFlacToAiff", "undecodable.flac", "aiff"},
                                           EmptyCase{"EmptyAiff", "empty.aiff", "wav"},
                                           EmptyCase{"EmptyStereoWav", "empty.wav", "aiff"},
                                           EmptyCase{"EmptyW64", "empty.w64", "wav"}),
                         [](const ::testing::TestParamInfo<EmptyCase>& info) { return std::string(info.param.name); });

// A 16-bit WAV of `frames` frames whose block-align field says `blockAlign`.
std::string wavWithBlockAlign(int channels, int frames, unsigned blockAlign) {
    // Appends the low `bytes` bytes of `v`, lowest first: 48000 (0xBB80) in 4 bytes gives 80 BB 00
    // 00.
    auto le = [](std::string* out, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            *out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    unsigned data = static_cast<unsigned>(frames * channels * 2);
    std::string wav = "RIFF";
    // The RIFF size counts what comes after it: 4 bytes of "WAVE", 24 of the fmt chunk with its
    // header and 8 of the data chunk's header make 36, then the samples.
    le(&wav, 36 + data, 4);
    wav += "WAVEfmt ";
    le(&wav, 16, 4), le(&wav, 1, 2), le(&wav, static_cast<unsigned>(channels), 2), le(&wav, 48000, 4);
    // The byte rate and the 16 bits per sample are right, so the true frame size can still be
    // worked out from the other fields.
    le(&wav, 48000u * 2 * static_cast<unsigned>(channels), 4), le(&wav, blockAlign, 2), le(&wav, 16, 2);
    wav += "data";
    le(&wav, data, 4);
    std::vector<float> in = noise(static_cast<std::size_t>(frames * channels), 9);
    // Goes through int because a negative float converted straight to unsigned is undefined. The
    // mask keeps the low 16 bits of the two's complement: -0.5 becomes -15000, stored as 0xC568.
    for (float v : in)
        le(&wav, static_cast<unsigned>(static_cast<int>(v * 30000)) & 0xFFFF, 2);
    return wav;
}

struct AlignCase {
    const char* name;
    int channels;
    // With 16-bit samples the right value is 2 for mono and 4 for stereo.
    unsigned blockAlign;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class RenderWrongBlockAlign : public ::testing::TestWithParam<AlignCase> {};

// Every sample is there: no warning, the whole length out, and automation
// judged against that length, whichever way the field is wrong.
TEST_P(RenderWrongBlockAlign, StatesTheLengthTheDataHolds) {
    const AlignCase& c = GetParam();
    ScratchDir dir;
    // 960 frames at 48 kHz last 0.02 s. Dividing the data by the wrong field would give the stereo
    // file 3840 frames at 1 byte, where the point at 0.0201 s passes as inside, and 480 at 8
    // bytes, where the one at 0.015 s is already past the end.
    writeBytes(dir.file("in.wav"), wavWithBlockAlign(c.channels, 960, c.blockAlign));
    std::vector<std::string> args = renderArgs(dir.file("in.wav"), dir.file("out.wav"));
    ProgramResult inside = runRender(args);
    args.insert(args.end(), {"--automate", "0.015:tone:80"}); // frame 720 of 960
    ProgramResult late = runRender(args);
    // Swaps the automation point of the run before, which works as long as it is the last
    // argument. 0.0201 s is 964.8 frames.
    args.back() = "0.0201:tone:80"; // frame 965
    ProgramResult past = runRender(args);
    ASSERT_EQ(inside.exitCode, 0) << inside.stderrText;
    EXPECT_EQ(inside.stderrText, "");
    EXPECT_EQ(readFirstChannel(dir.file("out.wav")).size(), 960u);
    EXPECT_EQ(late.exitCode, 0) << late.stderrText;
    EXPECT_EQ(late.stderrText, "");
    // Told against the length there is.
    EXPECT_NE(past.stderrText.find("past the end of the input (0.02 s)"), std::string::npos) << past.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderWrongBlockAlign,
                         ::testing::Values(AlignCase{"StereoSaysOneByte", 2, 1}, AlignCase{"MonoSaysOneByte", 1, 1},
                                           AlignCase{"StereoSaysEightBytes", 2, 8}, AlignCase{"MonoSaysZero", 1, 0}),
                         [](const ::testing::TestParamInfo<AlignCase>& info) { return std::string(info.param.name); });

struct PipeCase {
    const char* name;
    const char* extension;
    int format;
};

void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class RenderFromAPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(RenderFromAPipe, ReadsFrontToBackAsFromTheFile) {
    const PipeCase& c = GetParam();
    ScratchDir dir;
    std::string file = dir.file(std::string("in.") + c.extension);
    // More than the reader keeps of a pipe's start.
    const std::size_t frames = 300000;
    ASSERT_TRUE(writeAudio(file, noise(2 * frames, 5), 2, 44100, c.format));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ProgramResult fromFile = runRender(renderArgs(file, dir.file("file.wav")));
    ProgramResult fromPipe;
    {
        // The feed has to live while the render reads, as opening a FIFO for reading waits for a
        // writer. The inner block ends it before the checks.
        FifoFeed feed(dir.file("pipe"), fileBytes(file));
        fromPipe = runRender(renderArgs(dir.file("pipe"), dir.file("pipe.wav")));
    }
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.stderrText;
    ASSERT_EQ(fromPipe.exitCode, 0) << fromPipe.stderrText;
    EXPECT_EQ(fromPipe.stderrText, "");
    std::vector<float> expected = readFirstChannel(dir.file("file.wav"));
    // Pins the length as well: two renders cut short at the same place would otherwise compare
    // equal.
    EXPECT_EQ(expected.size(), frames);
    EXPECT_EQ(firstDifference(readFirstChannel(dir.file("pipe.wav")), expected), -1);
}

// Vorbis is lossy, but the comparison is between two renders of the same encoded bytes, not with
// the noise that went in, so it can be exact here too.
INSTANTIATE_TEST_SUITE_P(Cases, RenderFromAPipe,
                         ::testing::Values(PipeCase{"Flac", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                           PipeCase{"Wav", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                                           PipeCase{"Aiff", "aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
                                           PipeCase{"W64", "w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16},
                                           PipeCase{"Ogg", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}),
                         [](const ::testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.name); });

TEST(RenderFromAPipe, WhatIsNotAudioIsRefusedWithOneLineNamingThePipe) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ProgramResult r;
    {
        FifoFeed feed(dir.file("pipe"), std::string(5000, 'x'));
        r = runRender(renderArgs(dir.file("pipe"), dir.file("out.wav")));
    }
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find(dir.file("pipe") + ": cannot read audio front to back, as a pipe gives it"),
              std::string::npos)
        << r.stderrText;
    // The FIFO is all that is left: the refused input has produced no output file.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"pipe"});
}

// The tail is the render of silence after the input, the plug-in running
// on: the same as the render of the input with that silence appended.
TEST(RenderTail, RendersPastTheEndAsIfSilenceFollowed) {
    ScratchDir dir;
    std::vector<float> in = noise(4000, 8);
    std::vector<float> padded = in;
    padded.resize(in.size() + 1440, 0.0f); // 30 ms at 48 kHz
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), in, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeAudio(dir.file("padded.wav"), padded, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // An automation point inside the tail is within the render.
    auto render = [&](const std::string& in, const std::string& out, std::vector<std::string> more) {
        std::vector<std::string> args = renderArgs(dir.file(in), dir.file(out));
        args.insert(args.end(), more.begin(), more.end());
        ProgramResult r = runRender(args);
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        return readFirstChannel(dir.file(out));
    };
    std::vector<float> plain = render("in.wav", "plain.wav", {});
    // 0.09 s is frame 4320, past the 4000 frames of the input and before the 5440 of input and
    // tail. The padded render gets the same point, so that the two differ in nothing but where the
    // silence comes from.
    std::vector<float> tail = render("in.wav", "tail.wav", {"--tail", "0.03", "--automate", "0.09:tone:10"});
    std::vector<float> expected = render("padded.wav", "padded-out.wav", {"--automate", "0.09:tone:10"});
    EXPECT_EQ(plain.size(), in.size());
    // Has to stop the test on failure, since back() on an empty vector further down would be
    // undefined.
    ASSERT_EQ(tail.size(), padded.size());
    EXPECT_EQ(firstDifference(tail, expected), -1);
    // The filters ring on past the input: the tail is not silence.
    EXPECT_NE(tail.back(), 0.0f);
    // A stream without a stated length gets its tail too.
    ASSERT_TRUE(writeAudio(dir.file("in.flac"), in, 1, 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_24));
    std::vector<float> fromFlac = render("in.flac", "flac-tail.wav", {"--tail", "0.03"});
    EXPECT_EQ(fromFlac.size(), padded.size());
}

struct TailCase {
    // Kept as text because it goes to the command line as it stands.
    const char* seconds;
    std::size_t frames; // at 48 kHz, rounded to the nearest
};

void PrintTo(const TailCase& c, std::ostream* os) { *os << c.seconds; }

class RenderTailLength : public ::testing::TestWithParam<TailCase> {};

TEST_P(RenderTailLength, IsTheNearestWholeFrame) {
    ScratchDir dir;
    ASSERT_TRUE(writeAudio(dir.file("in.wav"), noise(480, 8), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    std::vector<std::string> args = renderArgs(dir.file("in.wav"), dir.file("out.wav"));
    args.insert(args.end(), {"--tail", GetParam().seconds});
    ProgramResult r = runRender(args);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readFirstChannel(dir.file("out.wav")).size(), 480 + GetParam().frames);
}

// At 48 kHz 0.0001 s is 4.8 frames and gives 5, 0.0000208 s is 0.9984 and gives 1, and 0.00001 s
// is 0.48 and gives none, which is still a successful render.
INSTANTIATE_TEST_SUITE_P(Cases, RenderTailLength,
                         ::testing::Values(TailCase{"0.0001", 5}, TailCase{"0.0000208", 1}, TailCase{"0.00001", 0},
                                           TailCase{"0.03", 1440}));

} // namespace
