#include "common/audio_file.h"

#include <fcntl.h>

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/audio_pipe.h"

namespace {

// The part after the last dot, in lower case, unless that dot belongs to a folder: "take.WAV"
// gives "wav", while "v1.2/take" has its last dot before its last slash and gives an empty string.
std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// An AIFF's sizes are 32 bits: its sound data, the header and the
// metadata together stay below 4 GiB.
constexpr std::uint64_t aiffLimit = 0xFFFFFFFFu - (1u << 16);
constexpr std::uint64_t plainWavLimit = 0xFFFFFFFFu - (1u << 16);

} // namespace

int audioFormatForPath(const std::string& path) {
    std::string ext = lowerExtension(path);
    if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (ext == "w64") return SF_FORMAT_W64 | SF_FORMAT_FLOAT;
    if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    return 0;
}

// The handle is closed in the body, while pipe_ still exists, because members are destroyed only
// afterwards.
AudioReader::~AudioReader() {
    if (file_) sf_close(file_);
}

bool AudioReader::open(const std::string& path, std::string* error) {
    path_ = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder, not an audio file";
        return false;
    }
    SF_INFO info{};
    bool seekable = S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
    if (seekable) {
        file_ = sf_open(path.c_str(), SFM_READ, &info);
    } else {
        // A FIFO or standard input is read front to back.
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        pipe_ = std::make_unique<PipeInput>(fd);
        file_ = pipe_->open(&info);
    }
    if (!file_) {
        *error = path + ": cannot read audio" + (seekable ? "" : " front to back, as a pipe gives it") + ": " +
                 sf_strerror(nullptr);
        return false;
    }
    // A length of SF_COUNT_MAX is libsndfile's word for "not stated"; so is
    // one drawn from the made-up size of a pipe, or from the size a WAV
    // streamed to a pipe gives its data.
    bool unstated = info.frames == SF_COUNT_MAX ||
                    (pipe_ && (info.frames > PipeInput::sizeShown / 64 || statesNoLength(pipe_->head())));
    if (unstated) {
        statedFrames = -1;
    } else {
        // libsndfile counts what a file holds; its header may state more.
        statedFrames = S_ISREG(st.st_mode) ? std::max<std::int64_t>(info.frames, headerFrames(path)) : info.frames;
        if (info.frames <= 0) statedFrames = 0;
    }
    if (statedFrames == 0 || info.channels <= 0) {
        *error = path + ": the file holds no samples";
        return false;
    }
    sampleRate = info.samplerate;
    channels = info.channels;
    // Integer files come in at full scale as -1..1, with no clipping of
    // float files that go beyond it.
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    readMetadata(file_, S_ISREG(st.st_mode) ? path : "", &metadata);
    return true;
}

void AudioReader::take(Take how, int channel) {
    take_ = how;
    channel_ = channel;
}

// The caller's buffer must hold n * channelsOut() floats. All channels are read into interleaved_
// first and picked or summed from there: three channels and n = 512 need 1536 floats in it, while
// One and Mix hand out 512.
std::int64_t AudioReader::read(float* frames, int n, std::string* error) {
    auto width = static_cast<std::size_t>(channels);
    interleaved_.resize(static_cast<std::size_t>(n) * width);
    sf_count_t got = sf_readf_float(file_, interleaved_.data(), n);
    if (got <= 0) {
        // A damaged stream ends where it breaks; what came before is kept.
        if (sf_error(file_) != SF_ERR_NO_ERROR) readError = sf_strerror(file_);
        // Once frames have been delivered, a broken stream looks like a normal end to the caller,
        // and readError keeps the reason for endedEarly().
        if (framesRead > 0) return 0;
        *error = path_ + ": the file holds no samples";
        if (!readError.empty()) *error += " (" + readError + ")";
        return -1;
    }
    const float* in = interleaved_.data();
    auto count = static_cast<std::size_t>(got);
    if (take_ == Take::All) {
        for (std::size_t i = 0; i < count * width; ++i)
            nonFinite += !std::isfinite(frames[i] = in[i]);
    } else if (take_ == Take::One) {
        for (std::size_t i = 0; i < count; ++i)
            nonFinite += !std::isfinite(frames[i] = in[i * width + static_cast<std::size_t>(channel_)]);
    } else {
        // Channel by channel in order, so that the sum is the one a test
        // makes the same way.
        for (std::size_t i = 0; i < count; ++i) {
            // The inputs are tested rather than the sum, so a frame with two NaN channels counts
            // twice. The sum is not scaled: 0.75 and 0.5 give 1.25.
            float sum = 0;
            for (std::size_t c = 0; c < width; ++c) {
                nonFinite += !std::isfinite(in[i * width + c]);
                sum += in[i * width + c];
            }
            frames[i] = sum;
        }
    }
    framesRead += got;
    return got;
}

// sf_close may still write through the descriptor, so it comes first. It leaves fd_ open, since
// sf_open_fd was told not to take it over.
AudioWriter::~AudioWriter() {
    if (file_) sf_close(file_);
    if (fd_ >= 0) close(fd_);
}

bool AudioWriter::open(const std::string& path, int sampleRate, int channels, std::int64_t frames,
                       const AudioMetadata& metadata, std::string* error) {
    path_ = path;
    channels_ = channels;
    int format = audioFormatForPath(path);
    if (!format) {
        *error = path + ": unknown output format (use .wav, .w64, .aiff or .flac)";
        return false;
    }
    int type = format & SF_FORMAT_TYPEMASK;
    clips_ = type == SF_FORMAT_FLAC;
    // 32-bit samples, and room for the metadata.
    std::uint64_t extra = metadata.bytes();
    std::uint64_t sampleBytes = 4 * static_cast<std::uint64_t>(channels);
    if (type == SF_FORMAT_AIFF) {
        std::uint64_t room = (aiffLimit - std::min(extra, aiffLimit)) / sampleBytes;
        if (frames >= 0 && static_cast<std::uint64_t>(frames) > room) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2f GiB", static_cast<double>(frames) * sampleBytes / (1u << 30));
            *error = path + ": this render takes " + text +
                     ", more than the 4 GiB an AIFF file can hold; name a .flac, .w64 or .wav output";
            return false;
        }
        room_ = static_cast<std::int64_t>(room) * channels;
    }
    bool mayPass = frames < 0 || static_cast<std::uint64_t>(frames) * sampleBytes + extra > plainWavLimit;
    if (type == SF_FORMAT_WAV && mayPass) format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    fd_ = temp_.create(path, error);
    if (fd_ < 0) return false;
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
        *error = path + ": cannot write audio: " + sf_strerror(nullptr);
        return false;
    }
    // An RF64 file that ends below 4 GiB is rewritten as a plain WAV.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // Out-of-range floats are clipped only where the format needs it.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    dropped = writeMetadata(file_, format, sampleRate, channels, metadata);
    return true;
}

bool AudioWriter::write(const float* frames, int n, std::string* error) {
    std::int64_t samples = static_cast<std::int64_t>(n) * channels_;
    // With room for 10 samples, a stereo block of 8 frames asks for 16, so n becomes 5 and those
    // 10 samples are written before the error is returned. The next call that brings samples
    // writes 0 frames and fails the same way.
    if (room_ >= 0 && samples > room_) {
        // What fits goes in whole frames; the file stays valid.
        n = static_cast<int>(room_ / channels_);
        samples = static_cast<std::int64_t>(n) * channels_;
        full_ = true;
    }
    if (clips_)
        for (std::int64_t i = 0; i < samples; ++i)
            clipped += frames[i] > 1.0f || frames[i] < -1.0f;
    if (sf_writef_float(file_, frames, n) != n) {
        *error = path_ + ": write failed: " + sf_strerror(file_);
        return false;
    }
    if (room_ >= 0) room_ -= samples;
    if (full_) {
        *error = path_ + ": stopped at the 4 GiB an AIFF file can hold; it keeps what came before (name a .flac, "
                         ".w64 or .wav output for the whole)";
        return false;
    }
    return true;
}

// Needs a successful open() before it. The order matters: sf_close completes the file, the PEAK
// time is cleared in the finished bytes, and the descriptor is closed so that a late error shows
// before keep() is called.
bool AudioWriter::commit(std::string* error) {
    int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        *error = path_ + ": write failed when closing";
        return false;
    }
    // The PEAK chunk of the float formats carries the time of writing.
    bool ok = clearPeakTime(fd_);
    // close stands first so that it runs even when clearing failed. Resetting fd_ keeps the
    // destructor from closing a number that may be in use again.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok) {
        *error = path_ + ": write failed: " + std::strerror(errno);
        return false;
    }
    if (!temp_.keep()) {
        *error = path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Meaningful once read() has returned 0; until then framesRead is short simply because reading
// goes on. A file that states 48000 frames and gives 30000 is reported, but one of unknown length
// only if readError is set.
bool AudioReader::endedEarly(std::string* warning) const {
    bool shorter = statedFrames > 0 && framesRead < statedFrames;
    if (!shorter && readError.empty()) return false;
    *warning = path_ + " ends after " + std::to_string(framesRead);
    *warning += shorter ? " of the " + std::to_string(statedFrames) + " samples it states" : " samples";
    if (!readError.empty()) *warning += " (" + readError + ")";
    *warning += "; rendered what is there";
    return true;
}
