// The few header fields of WAV (RIFF, RIFX, RF64) and AIFF files that
// libsndfile does not hand out: the stated length and the PEAK time stamp.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "common/audio_file.h"

namespace {

struct Chunks {
    int fd;
    bool bigEndian = false;
    bool rf64 = false;
    bool aiff = false;

    std::uint64_t number(const unsigned char* p, int bytes) const {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= std::uint64_t{p[bigEndian ? bytes - 1 - i : i]} << (8 * i);
        return v;
    }

    // A field of `bytes` bytes at `offset`, or `fallback` if it cannot be read.
    std::uint64_t field(std::uint64_t offset, int bytes, std::uint64_t fallback) const {
        unsigned char p[8];
        if (pread(fd, p, static_cast<std::size_t>(bytes), static_cast<off_t>(offset)) != bytes) return fallback;
        return number(p, bytes);
    }

    // Calls visit(id, body offset, body size) for each top-level chunk until
    // it returns false; false if the file is no WAV or AIFF.
    bool walk(const std::function<bool(const char* id, std::uint64_t body, std::uint64_t size)>& visit) {
        unsigned char head[12];
        if (pread(fd, head, 12, 0) != 12) return false;
        bigEndian = !std::memcmp(head, "RIFX", 4) || !std::memcmp(head, "FORM", 4);
        rf64 = !std::memcmp(head, "RF64", 4);
        aiff = !std::memcmp(head, "FORM", 4);
        bool wave = (!std::memcmp(head, "RIFF", 4) || !std::memcmp(head, "RIFX", 4) || rf64) &&
                    !std::memcmp(head + 8, "WAVE", 4);
        if (!wave && !(aiff && (!std::memcmp(head + 8, "AIFF", 4) || !std::memcmp(head + 8, "AIFC", 4))))
            return false;
        for (std::uint64_t at = 12;;) {
            unsigned char chunk[8];
            if (pread(fd, chunk, 8, static_cast<off_t>(at)) != 8) return true;
            char id[5] = {};
            std::memcpy(id, chunk, 4);
            std::uint64_t size = number(chunk + 4, 4);
            if (!visit(id, at + 8, size)) return true;
            at += 8 + size + (size & 1);
        }
    }
};

}  // namespace

std::int64_t headerFrames(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    Chunks file{fd};
    std::int64_t frames = -1;
    std::uint64_t rf64Data = 0, blockAlign = 0, formatTag = 0;
    file.walk([&](const char* id, std::uint64_t body, std::uint64_t size) {
        if (file.aiff) {
            if (!std::strcmp(id, "COMM")) {
                std::uint64_t n = file.field(body + 2, 4, 0);
                if (n > 0) frames = static_cast<std::int64_t>(n);
                return false;
            }
            return true;
        }
        if (!std::strcmp(id, "ds64")) rf64Data = file.field(body + 8, 8, 0);
        if (!std::strcmp(id, "fmt ")) {
            formatTag = file.field(body, 2, 0);
            blockAlign = file.field(body + 12, 2, 0);
        }
        if (std::strcmp(id, "data")) return true;
        // 0 and 0xFFFFFFFF are what writers to a pipe put before they know.
        std::uint64_t bytes = file.rf64 ? rf64Data : (size == 0xFFFFFFFFu ? 0 : size);
        // PCM, float, A-law, mu-law, extensible: a block is one frame.
        bool framed = formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xFFFE;
        if (bytes > 0 && blockAlign > 0 && framed) frames = static_cast<std::int64_t>(bytes / blockAlign);
        return false;
    });
    close(fd);
    return frames;
}

bool clearPeakTime(int fd) {
    Chunks file{fd};
    bool ok = true;
    file.walk([&](const char* id, std::uint64_t body, std::uint64_t) {
        if (std::strcmp(id, "PEAK")) return true;
        const unsigned char zero[4] = {};
        ok = pwrite(fd, zero, 4, static_cast<off_t>(body + 4)) == 4;  // after the version word
        return false;
    });
    return ok;
}
