// The few header fields of WAV (RIFF, RIFX, RF64) and AIFF files that
// libsndfile does not hand out: the stated length, the PEAK time stamp and
// the labels of cue points; and a FLAC file's tags, all of them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "common/audio_file.h"
#include "common/audio_metadata.h"

namespace {

struct Chunks {
    int fd;
    const std::string* bytes = nullptr; // read instead of fd where given
    bool bigEndian = false;
    bool rf64 = false;
    bool aiff = false;

    std::uint64_t number(const unsigned char* p, int bytes) const {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t{p[bigEndian ? bytes - 1 - i : i]} << (8 * i);
        return v;
    }

    // Whether all of `n` bytes at `offset` were read into `to`.
    bool read(void* to, std::size_t n, std::uint64_t offset) const {
        if (!bytes) return pread(fd, to, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
        if (offset > bytes->size() || bytes->size() - offset < n) return false;
        std::memcpy(to, bytes->data() + offset, n);
        return true;
    }

    // A field of `size` bytes at `offset`, or `fallback` if it cannot be read.
    std::uint64_t field(std::uint64_t offset, int size, std::uint64_t fallback) const {
        unsigned char p[8];
        if (!read(p, static_cast<std::size_t>(size), offset)) return fallback;
        return number(p, size);
    }

    // Calls visit(id, body offset, body size) for each top-level chunk until
    // it returns false; false if the file is no WAV or AIFF.
    bool walk(const std::function<bool(const char* id, std::uint64_t body, std::uint64_t size)>& visit) {
        unsigned char head[12];
        if (!read(head, 12, 0)) return false;
        bigEndian = !std::memcmp(head, "RIFX", 4) || !std::memcmp(head, "FORM", 4);
        rf64 = !std::memcmp(head, "RF64", 4);
        aiff = !std::memcmp(head, "FORM", 4);
        bool wave = (!std::memcmp(head, "RIFF", 4) || !std::memcmp(head, "RIFX", 4) || rf64) &&
                    !std::memcmp(head + 8, "WAVE", 4);
        if (!wave && !(aiff && (!std::memcmp(head + 8, "AIFF", 4) || !std::memcmp(head + 8, "AIFC", 4)))) return false;
        std::uint64_t rf64Data = 0;
        for (std::uint64_t at = 12;;) {
            unsigned char chunk[8];
            if (!read(chunk, 8, at)) return true;
            char id[5] = {};
            std::memcpy(id, chunk, 4);
            std::uint64_t size = number(chunk + 4, 4);
            // An RF64 file gives the size of its data in the ds64 chunk.
            if (rf64 && !std::strcmp(id, "ds64")) rf64Data = field(at + 8 + 8, 8, 0);
            if (rf64 && !std::strcmp(id, "data") && size == 0xFFFFFFFFu) size = rf64Data;
            if (!visit(id, at + 8, size)) return true;
            at += 8 + size + (size & 1);
        }
    }
};

} // namespace

std::int64_t headerFrames(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    Chunks file{fd};
    std::int64_t frames = -1;
    std::uint64_t frameBytes = 0, formatTag = 0;
    file.walk([&](const char* id, std::uint64_t body, std::uint64_t size) {
        if (file.aiff) {
            if (!std::strcmp(id, "COMM")) {
                std::uint64_t n = file.field(body + 2, 4, 0);
                if (n > 0) frames = static_cast<std::int64_t>(n);
                return false;
            }
            return true;
        }
        if (!std::strcmp(id, "fmt ")) {
            formatTag = file.field(body, 2, 0);
            // A frame is a sample of each channel; the block-align field
            // that should say so is sometimes wrong.
            std::uint64_t channels = file.field(body + 2, 2, 0), bits = file.field(body + 14, 2, 0);
            frameBytes = channels * ((bits + 7) / 8);
        }
        if (std::strcmp(id, "data")) return true;
        // 0 and 0xFFFFFFFF are what writers to a pipe put before they know.
        std::uint64_t bytes = size == 0xFFFFFFFFu ? 0 : size;
        // PCM, float, A-law, mu-law, extensible: whole samples, one after another.
        bool framed = formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xFFFE;
        if (bytes > 0 && frameBytes > 0 && framed) frames = static_cast<std::int64_t>(bytes / frameBytes);
        return false;
    });
    close(fd);
    return frames;
}

bool statesNoLength(const std::string& head) {
    Chunks file{-1, &head};
    bool unknown = false;
    file.walk([&](const char* id, std::uint64_t, std::uint64_t size) {
        if (file.aiff) return false;
        if (std::strcmp(id, "data")) return true;
        unknown = size == 0xFFFFFFFFu;
        return false;
    });
    return unknown;
}

bool clearPeakTime(int fd) {
    Chunks file{fd};
    bool ok = true;
    file.walk([&](const char* id, std::uint64_t body, std::uint64_t) {
        if (std::strcmp(id, "PEAK")) return true;
        const unsigned char zero[4] = {};
        ok = pwrite(fd, zero, 4, static_cast<off_t>(body + 4)) == 4; // after the version word
        return false;
    });
    return ok;
}

std::vector<std::pair<std::int32_t, std::string>> cueLabels(const std::string& path) {
    std::vector<std::pair<std::int32_t, std::string>> labels;
    if (path.empty()) return labels;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return labels;
    Chunks file{fd};
    file.walk([&](const char* id, std::uint64_t body, std::uint64_t size) {
        if (file.aiff || std::strcmp(id, "LIST") || size < 4 || size > (1u << 24)) return true;
        std::string list(size, '\0');
        if (pread(fd, list.data(), size, static_cast<off_t>(body)) != static_cast<ssize_t>(size) ||
            list.compare(0, 4, "adtl") != 0)
            return true;
        for (std::size_t at = 4; at + 12 <= list.size();) {
            auto* p = reinterpret_cast<const unsigned char*>(list.data() + at);
            std::uint64_t length = file.number(p + 4, 4);
            if (length < 4 || length > list.size() - at - 8) break;
            if (!std::memcmp(p, "labl", 4)) {
                std::string text(list.data() + at + 12, length - 4);
                labels.emplace_back(static_cast<std::int32_t>(file.number(p + 8, 4)), text.c_str());
            }
            at += 8 + length + (length & 1);
        }
        return true;
    });
    close(fd);
    return labels;
}

std::string cueLabelChunk(const std::vector<CuePoint>& cues) {
    auto le32 = [](std::string* out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            *out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    std::string list = "adtl";
    // libsndfile pads a chunk it writes to a multiple of 4 bytes, and reads
    // such padding in a list as the start of another entry; each label is
    // padded within itself instead.
    for (const CuePoint& cue : cues) {
        if (cue.label.empty()) continue;
        std::size_t text = (cue.label.size() + 1 + 4 + 3) / 4 * 4 - 4;
        list += "labl";
        le32(&list, static_cast<std::uint32_t>(4 + text));
        le32(&list, static_cast<std::uint32_t>(cue.id));
        list += cue.label;
        list.append(text - cue.label.size(), '\0');
    }
    return list.size() > 4 ? list : "";
}

std::vector<std::pair<std::string, std::string>> flacTags(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> tags;
    if (path.empty()) return tags;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return tags;
    struct stat st {};
    unsigned char head[4];
    if (fstat(fd, &st) != 0 || pread(fd, head, 4, 0) != 4 || std::memcmp(head, "fLaC", 4) != 0) {
        close(fd);
        return tags;
    }
    auto size = static_cast<std::uint64_t>(st.st_size);
    // Metadata blocks, each after a header of a last-block flag, a 7-bit
    // type and a 24-bit big-endian length; the tags are in the
    // VORBIS_COMMENT block (type 4), in Vorbis comment form with
    // little-endian lengths.
    for (std::uint64_t at = 4; at + 4 <= size;) {
        if (pread(fd, head, 4, static_cast<off_t>(at)) != 4) break;
        std::uint64_t length = std::uint64_t{head[1]} << 16 | std::uint64_t{head[2]} << 8 | head[3];
        if (length > size - at - 4) break;
        if ((head[0] & 0x7F) == 4) {
            std::string block(length, '\0');
            if (pread(fd, block.data(), length, static_cast<off_t>(at + 4)) != static_cast<ssize_t>(length)) break;
            Chunks le{-1, &block};
            std::uint64_t p = 4 + le.field(0, 4, length); // past the vendor string
            std::uint64_t count = le.field(p, 4, 0);
            p += 4;
            for (std::uint64_t i = 0; i < count && p + 4 <= length; ++i) {
                std::uint64_t n = le.field(p, 4, length);
                if (n > length - p - 4) break;
                std::string entry = block.substr(p + 4, n);
                std::size_t equals = entry.find('=');
                if (equals != std::string::npos) tags.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
                p += 4 + n;
            }
            break;
        }
        if (head[0] & 0x80) break;
        at += 4 + length;
    }
    close(fd);
    return tags;
}
