// gs_render's outputs past 4 GiB, the most a plain WAV or an AIFF can
// count: a WAV turns into RF64, an AIFF is refused before any work when its
// length is known and stops, still a valid file, at its limit when it is
// not.  The inputs are 8-bit at 22.05 kHz, sparse or streamed, so that a
// 4 GiB float output needs no more than 1 GiB of input that takes no disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

constexpr std::uint64_t fourGiB = std::uint64_t{1} << 32;
// Two of these renders may run at once.
constexpr std::uint64_t diskNeeded = std::uint64_t{9} << 30;

bool roomFor(const std::string& dir) {
    struct statvfs fs {};
    return statvfs(dir.c_str(), &fs) == 0 && std::uint64_t{fs.f_bavail} * fs.f_frsize >= diskNeeded;
}

// The header of an 8-bit mono WAV at 22.05 kHz with `data` bytes of samples.
std::string header(int channels, std::uint32_t data) {
    auto le = [](std::string* out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            *out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string wav = "RIFF";
    le(&wav, 36 + data, 4);
    wav += "WAVEfmt ";
    le(&wav, 16, 4), le(&wav, 1, 2), le(&wav, static_cast<std::uint32_t>(channels), 2), le(&wav, 22050, 4);
    le(&wav, 22050u * static_cast<std::uint32_t>(channels), 4), le(&wav, static_cast<std::uint32_t>(channels), 2);
    le(&wav, 8, 2);
    wav += "data";
    le(&wav, data, 4);
    return wav;
}

// A WAV of `frames` frames of silence (0x80) that takes no disk but its header.
bool writeSparseWav(const std::string& path, int channels, std::uint64_t frames) {
    std::string head = header(channels, static_cast<std::uint32_t>(frames * static_cast<std::uint64_t>(channels)));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
              ftruncate(fd, static_cast<off_t>(head.size() + frames * static_cast<std::uint64_t>(channels))) == 0;
    return close(fd) == 0 && ok;
}

// The first `n` bytes of a file, without reading the rest.
std::string firstBytes(const std::string& path, std::size_t n) {
    std::string bytes(n, '\0');
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t got = fd >= 0 ? pread(fd, bytes.data(), n, 0) : -1;
    if (fd >= 0) close(fd);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

SF_INFO infoOf(const std::string& path) {
    SF_INFO info{};
    if (SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info)) sf_close(f);
    return info;
}

TEST(RenderLarge, AWavPast4GiBIsWrittenAsRf64) {
    ScratchDir dir;
    if (!roomFor(dir.path)) GTEST_SKIP() << "needs 9 GiB free in " << dir.path;
    // A quarter of a second past the 2^30 floats of 4 GiB.
    const std::uint64_t frames = fourGiB / 4 + 5512;
    ASSERT_TRUE(writeSparseWav(dir.file("in.wav"), 1, frames));
    ProgramResult r = runRender(
        {"--bundle", bundleDirFromEnvironment(), "--block", "65536", dir.file("in.wav"), "-o", dir.file("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.wav").c_str(), &st), 0);
    EXPECT_GT(static_cast<std::uint64_t>(st.st_size), fourGiB);
    EXPECT_EQ(firstBytes(dir.file("out.wav"), 4), "RF64");
    SF_INFO info = infoOf(dir.file("out.wav"));
    EXPECT_EQ((info.format & SF_FORMAT_TYPEMASK), SF_FORMAT_RF64);
    EXPECT_EQ(static_cast<std::uint64_t>(info.frames), frames);
}

struct TooLongCase {
    const char* name;
    int channels;
    std::uint64_t frames;
};

void PrintTo(const TooLongCase& c, std::ostream* os) { *os << c.name; }

class RenderAiffTooLong : public ::testing::TestWithParam<TooLongCase> {};

TEST_P(RenderAiffTooLong, IsRefusedBeforeAnyWork) {
    const TooLongCase& c = GetParam();
    ScratchDir dir;
    ASSERT_TRUE(writeSparseWav(dir.file("in.wav"), c.channels, c.frames));
    ProgramResult r =
        runRender({"--bundle", bundleDirFromEnvironment(), dir.file("in.wav"), "-o", dir.file("out.aiff")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("more than the 4 GiB an AIFF file can hold; name a .flac, .w64 or .wav output"),
              std::string::npos)
        << r.stderrText;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderAiffTooLong,
                         ::testing::Values(TooLongCase{"Mono", 1, fourGiB / 4 + 1},
                                           TooLongCase{"Stereo", 2, fourGiB / 8 + 1},
                                           TooLongCase{"MonoWithoutRoomForItsHeader", 1, fourGiB / 4 - 10}),
                         [](const ::testing::TestParamInfo<TooLongCase>& info) {
                             return std::string(info.param.name);
                         });

// A FLAC of 8-bit silence at 22.05 kHz without a stated length, as a pipe
// gives it: `frames` frames in a few MB.
void writeUnstatedFlac(const ScratchDir& dir, const std::string& name, std::uint64_t frames) {
    SF_INFO format{};
    format.samplerate = 22050;
    format.channels = 1;
    format.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_S8;
    SNDFILE* f = sf_open(dir.file("stated.flac").c_str(), SFM_WRITE, &format);
    ASSERT_TRUE(f);
    std::vector<short> silence(1 << 16, 0);
    for (std::uint64_t done = 0; done < frames; done += silence.size()) {
        auto n = static_cast<sf_count_t>(std::min<std::uint64_t>(silence.size(), frames - done));
        ASSERT_EQ(sf_writef_short(f, silence.data(), n), n);
    }
    ASSERT_EQ(sf_close(f), 0);
    std::string flac = fileBytes(dir.file("stated.flac"));
    // STREAMINFO from byte 8: the 36-bit count ends at byte 17, the MD5 follows.
    flac[8 + 13] = static_cast<char>(flac[8 + 13] & 0xF0);
    for (int i = 14; i < 34; ++i)
        flac[static_cast<std::size_t>(8 + i)] = 0;
    int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, flac.data(), flac.size()), static_cast<ssize_t>(flac.size()));
    close(fd);
    ASSERT_EQ(unlink(dir.file("stated.flac").c_str()), 0);
}

// A stream whose length is not known may pass 4 GiB: a WAV of it is RF64
// from the start.
TEST(RenderLarge, AWavOfAStreamPast4GiBIsRf64) {
    ScratchDir dir;
    if (!roomFor(dir.path)) GTEST_SKIP() << "needs 9 GiB free in " << dir.path;
    const std::uint64_t frames = fourGiB / 4 + 5512;
    ASSERT_NO_FATAL_FAILURE(writeUnstatedFlac(dir, "in.flac", frames));
    ProgramResult r = runRender(
        {"--bundle", bundleDirFromEnvironment(), "--block", "65536", dir.file("in.flac"), "-o", dir.file("out.wav")});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    EXPECT_EQ(firstBytes(dir.file("out.wav"), 4), "RF64");
    SF_INFO info = infoOf(dir.file("out.wav"));
    EXPECT_EQ((info.format & SF_FORMAT_TYPEMASK), SF_FORMAT_RF64);
    EXPECT_EQ(static_cast<std::uint64_t>(info.frames), frames);
}

// A FLAC without a stated length, as a pipe gives it, stops at the AIFF's
// limit: a clear error, and an AIFF that holds what came before.  Silence
// encodes to a few MB.
TEST(RenderLarge, AnAiffOfAStreamStopsAtItsLimitAndStaysValid) {
    ScratchDir dir;
    if (!roomFor(dir.path)) GTEST_SKIP() << "needs 9 GiB free in " << dir.path;
    ASSERT_NO_FATAL_FAILURE(writeUnstatedFlac(dir, "in.flac", fourGiB / 4 + 22050));
    ProgramResult r = runRender(
        {"--bundle", bundleDirFromEnvironment(), "--block", "65536", dir.file("in.flac"), "-o", dir.file("out.aiff")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(std::count(r.stderrText.begin(), r.stderrText.end(), '\n'), 1) << r.stderrText;
    EXPECT_NE(r.stderrText.find("stopped at the 4 GiB an AIFF file can hold"), std::string::npos) << r.stderrText;
    EXPECT_NE(r.stderrText.find(".flac, .w64 or .wav"), std::string::npos) << r.stderrText;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.flac", "out.aiff"}));
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.aiff").c_str(), &st), 0);
    EXPECT_LT(static_cast<std::uint64_t>(st.st_size), fourGiB);
    SF_INFO info = infoOf(dir.file("out.aiff"));
    EXPECT_EQ((info.format & SF_FORMAT_TYPEMASK), SF_FORMAT_AIFF);
    // Whole frames up to the limit, and a FORM size that is the file's.
    EXPECT_GT(static_cast<std::uint64_t>(info.frames), fourGiB / 4 - (1 << 16));
    std::string form = firstBytes(dir.file("out.aiff"), 8);
    ASSERT_EQ(form.size(), 8u);
    std::uint64_t size = 0;
    for (int i = 4; i < 8; ++i)
        size = size << 8 | static_cast<unsigned char>(form[static_cast<std::size_t>(i)]);
    EXPECT_EQ(size + 8, static_cast<std::uint64_t>(st.st_size));
}

} // namespace
