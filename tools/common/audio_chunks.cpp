// The few header fields of WAV (RIFF, RIFX, RF64) and AIFF files that
// libsndfile does not hand out: the stated length, the PEAK time stamp and
// the labels of cue points; a FLAC file's tags, all of them; and the
// frames of an ID3v2 tag at the start of a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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

namespace {

// `bytes` with the 0x00 that follows each 0xFF taken out again.
std::string resynchronised(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
    return out;
}

// ID3v2 text in `encoding` (Latin-1, UTF-16 with a byte order mark,
// UTF-16BE, UTF-8) as UTF-8, up to its first terminator; `used` gets the
// bytes read, the terminator included.
std::string id3Text(const std::string& bytes, int encoding, std::size_t* used = nullptr) {
    std::string out;
    auto put = [&](std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    std::size_t i = 0;
    if (encoding == 1 || encoding == 2) {
        bool big = encoding == 2;
        std::uint32_t high = 0;
        for (; i + 1 < bytes.size(); i += 2) {
            auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            std::uint32_t unit = big ? std::uint32_t{a} << 8 | b : std::uint32_t{b} << 8 | a;
            if (unit == 0) {
                i += 2;
                break;
            }
            if (unit == 0xFEFF && encoding == 1) continue;
            if (unit == 0xFFFE && encoding == 1) {
                big = !big;
                continue;
            }
            if (unit >= 0xD800 && unit < 0xDC00) {
                high = unit;
                continue;
            }
            if (unit >= 0xDC00 && unit < 0xE000) {
                if (high) put(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            put(unit);
        }
        i = std::min(i, bytes.size());
    } else {
        for (; i < bytes.size() && bytes[i] != '\0'; ++i)
            if (encoding == 3)
                out += bytes[i];
            else
                put(static_cast<unsigned char>(bytes[i]));
        if (i < bytes.size()) ++i;
    }
    if (used) *used = i;
    return out;
}

std::uint64_t synchsafe(const unsigned char* p) {
    return std::uint64_t{p[0]} << 21 | std::uint64_t{p[1]} << 14 | std::uint64_t{p[2]} << 7 | p[3];
}

std::uint64_t bigEndian32(const unsigned char* p) {
    return std::uint64_t{p[0]} << 24 | std::uint64_t{p[1]} << 16 | std::uint64_t{p[2]} << 8 | p[3];
}

} // namespace

std::vector<Id3Frame> id3Frames(const std::string& path) {
    std::vector<Id3Frame> frames;
    if (path.empty()) return frames;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return frames;
    struct stat st {};
    unsigned char head[10];
    if (fstat(fd, &st) != 0 || pread(fd, head, 10, 0) != 10 || std::memcmp(head, "ID3", 3) != 0 ||
        (head[3] != 3 && head[3] != 4) || ((head[6] | head[7] | head[8] | head[9]) & 0x80)) {
        close(fd);
        return frames;
    }
    int version = head[3], flags = head[5];
    // A tag said to run past the end of the file is read up to there.
    std::uint64_t size = std::min<std::uint64_t>(synchsafe(head + 6), static_cast<std::uint64_t>(st.st_size) - 10);
    std::string tag(size, '\0');
    bool read = pread(fd, tag.data(), size, 10) == static_cast<ssize_t>(size);
    close(fd);
    if (!read) return frames;
    // A version 3 tag is unsynchronised as a whole, a version 4 tag frame
    // by frame.
    if (version == 3 && (flags & 0x80)) tag = resynchronised(tag);
    const auto* bytes = reinterpret_cast<const unsigned char*>(tag.data());
    std::uint64_t at = 0;
    if (flags & 0x40) { // an extended header
        if (tag.size() < 4) return frames;
        at = version == 3 ? 4 + bigEndian32(bytes) : synchsafe(bytes);
    }
    // Frames up to the padding (a zero byte), each after a header of its
    // id, its size and two bytes of flags.
    while (at + 10 <= tag.size() && bytes[at] != 0) {
        const unsigned char* p = bytes + at;
        Id3Frame frame;
        frame.id.assign(tag, at, 4);
        for (char c : frame.id)
            if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)))
                return frames;
        std::uint64_t length = version == 3 ? bigEndian32(p + 4) : synchsafe(p + 4);
        if (length > tag.size() - at - 10) break;
        std::string body = tag.substr(at + 10, length);
        int f = p[9];
        // Grouping and a data length ahead of the content are read past;
        // compressed or encrypted content is left unread.
        bool sealed = version == 3 ? (f & 0xC0) != 0 : (f & 0x0C) != 0;
        std::size_t skip = version == 3 ? ((f & 0x20) ? 1 : 0) : ((f & 0x40) ? 1 : 0) + ((f & 0x01) ? 4 : 0);
        if (!sealed && skip <= body.size()) {
            body.erase(0, skip);
            if (version == 4 && (f & 0x02)) body = resynchronised(body);
            frame.readable = true;
            int encoding = body.empty() ? 0 : static_cast<unsigned char>(body[0]);
            std::string rest = body.empty() ? "" : body.substr(1);
            std::size_t used = 0;
            if (frame.id == "COMM" || frame.id == "USLT") {
                rest = rest.size() > 3 ? rest.substr(3) : ""; // past the language
                frame.description = id3Text(rest, encoding, &used);
                frame.value = id3Text(rest.substr(used), encoding);
            } else if (frame.id == "TXXX" || frame.id == "WXXX") {
                frame.description = id3Text(rest, encoding, &used);
                frame.value = id3Text(rest.substr(used), frame.id == "WXXX" ? 0 : encoding);
            } else if (frame.id[0] == 'T') {
                frame.value = id3Text(rest, encoding);
            } else if (frame.id[0] == 'W') {
                frame.value = id3Text(body, 0);
            } else if (frame.id == "APIC") {
                frame.value = body.empty() ? "" : "picture";
            }
        }
        frames.push_back(frame);
        at += 10 + length;
    }
    return frames;
}
