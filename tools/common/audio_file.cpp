#include "common/audio_file.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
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

bool readMonoAudio(const std::string& path, MonoAudio* audio, std::string* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        if (access(path.c_str(), F_OK) != 0)
            *error = path + ": " + std::strerror(errno);
        else
            *error = path + ": cannot read audio: " + sf_strerror(nullptr);
        return false;
    }
    if (info.frames <= 0 || info.channels <= 0) {
        sf_close(file);
        *error = path + ": the file holds no samples";
        return false;
    }
    // Integer files come in at full scale as -1..1, with no clipping of
    // float files that go beyond it.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    if (got != info.frames) {
        *error = path + ": the file ends before its stated length";
        return false;
    }
    audio->sampleRate = info.samplerate;
    audio->channels = info.channels;
    audio->samples.resize(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < audio->samples.size(); ++i)
        audio->samples[i] = interleaved[i * static_cast<std::size_t>(info.channels)];
    return true;
}

bool writeMonoAudio(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string* error) {
    int format = audioFormatForPath(path);
    if (!format) {
        *error = path + ": unknown output format (use .wav, .aiff or .flac)";
        return false;
    }
    std::string temp = path + ".partial-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        *error = path + ": cannot create a file beside it: " + std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode any new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        *error = path + ": cannot write audio: " + sf_strerror(nullptr);
        close(fd);
        unlink(temp.c_str());
        return false;
    }
    // Out-of-range floats are clipped only where the format needs it.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_count_t n = static_cast<sf_count_t>(samples.size());
    bool ok = sf_writef_float(file, samples.data(), n) == n;
    if (!ok) *error = path + ": write failed: " + sf_strerror(file);
    if (sf_close(file) != 0 && ok) {
        ok = false;
        *error = path + ": write failed when closing";
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        *error = path + ": " + std::strerror(errno);
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}
