#include "common/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

std::string lowerExtension(const std::string& path) {
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

int audioFormatForPath(const std::string& path) {
    std::string ext = lowerExtension(path);
    if (ext == "wav") return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (ext == "aif" || ext == "aiff") return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (ext == "flac") return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    return 0;
}

AudioReader::~AudioReader() {
    if (file_) sf_close(file_);
}

bool AudioReader::open(const std::string& path, std::string* error) {
    path_ = path;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder, not an audio file";
        return false;
    }
    SF_INFO info{};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!file_) {
        *error = path + ": cannot read audio: " + sf_strerror(nullptr);
        return false;
    }
    // A length of SF_COUNT_MAX is libsndfile's word for "not stated".
    if (info.frames == SF_COUNT_MAX) {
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
    return true;
}

std::int64_t AudioReader::read(float* samples, int n) {
    interleaved_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
    sf_count_t got = sf_readf_float(file_, interleaved_.data(), n);
    if (got <= 0) {
        // A damaged stream ends where it breaks; what came before is kept.
        if (sf_error(file_) != SF_ERR_NO_ERROR) readError = sf_strerror(file_);
        return 0;
    }
    for (sf_count_t i = 0; i < got; ++i) {
        float v = interleaved_[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels)];
        nonFinite += !std::isfinite(v);
        samples[i] = v;
    }
    framesRead += got;
    return got;
}

AudioWriter::~AudioWriter() {
    if (file_) sf_close(file_);
    if (fd_ >= 0) close(fd_);
}

bool AudioWriter::open(const std::string& path, int sampleRate, std::string* error) {
    path_ = path;
    int format = audioFormatForPath(path);
    if (!format) {
        *error = path + ": unknown output format (use .wav, .aiff or .flac)";
        return false;
    }
    clips_ = (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
    fd_ = temp_.create(path);
    if (fd_ < 0) {
        *error = path + ": cannot create a file beside it: " + std::strerror(errno);
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = format;
    file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
    if (!file_) {
        *error = path + ": cannot write audio: " + sf_strerror(nullptr);
        return false;
    }
    // Out-of-range floats are clipped only where the format needs it.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool AudioWriter::write(const float* samples, int n, std::string* error) {
    if (clips_)
        for (int i = 0; i < n; ++i) clipped += samples[i] > 1.0f || samples[i] < -1.0f;
    if (sf_writef_float(file_, samples, n) != n) {
        *error = path_ + ": write failed: " + sf_strerror(file_);
        return false;
    }
    return true;
}

bool AudioWriter::commit(std::string* error) {
    int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        *error = path_ + ": write failed when closing";
        return false;
    }
    // The PEAK chunk of the float formats carries the time of writing.
    bool ok = clearPeakTime(fd_);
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

bool AudioReader::endedEarly(std::string* warning) const {
    bool shorter = statedFrames > 0 && framesRead < statedFrames;
    if (!shorter && readError.empty()) return false;
    *warning = path_ + " ends after " + std::to_string(framesRead);
    *warning += shorter ? " of the " + std::to_string(statedFrames) + " samples it states" : " samples";
    if (!readError.empty()) *warning += " (" + readError + ")";
    *warning += "; rendered what is there";
    return true;
}
