#include "common/preset.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

constexpr std::int64_t headerSize = 48;
constexpr std::int64_t classIdSize = 32;
constexpr std::int64_t listHeaderSize = 8;  // 'List', count
constexpr std::int64_t entrySize = 20;      // id, offset, size
constexpr std::int64_t maxPresetSize = 1 << 20;  // far beyond a state of this plug-in and a list of chunks

void putLittle(std::string* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::int64_t getLittle(const std::string& in, std::int64_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[static_cast<std::size_t>(at + i)])) << (8 * i);
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

bool sameHex(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// [offset, offset + size) lies inside a file of `total` bytes (no overflow).
bool inside(std::int64_t offset, std::int64_t size, std::int64_t total) {
    return offset >= 0 && size >= 0 && offset <= total && size <= total - offset;
}

bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

}  // namespace

std::string presetBytes(const std::string& classId, const std::string& componentState) {
    std::string out = "VST3";
    putLittle(&out, 1, 4);
    out += classId;
    std::int64_t list = headerSize + static_cast<std::int64_t>(componentState.size());
    putLittle(&out, static_cast<std::uint64_t>(list), 8);
    out += componentState;
    out += "List";
    putLittle(&out, 1, 4);
    out += "Comp";
    putLittle(&out, static_cast<std::uint64_t>(headerSize), 8);
    putLittle(&out, componentState.size(), 8);
    return out;
}

namespace {

// The checks of the 48-byte header alone, on the first bytes of a file of
// `total` bytes.
bool headerFits(const std::string& bytes, std::int64_t total, const std::string& classId, std::string* error) {
    if (total < headerSize || static_cast<std::int64_t>(bytes.size()) < headerSize)
        return fail(error, "too short for a preset (" + std::to_string(total) + " bytes)");
    if (bytes.compare(0, 4, "VST3") != 0) return fail(error, "not a VST 3 preset (no 'VST3' at its start)");
    std::int64_t version = getLittle(bytes, 4, 4);
    if (version != 1)
        return fail(error, "a preset of format version " + std::to_string(version) + " (this tool reads version 1)");
    std::string fileClass = bytes.substr(8, classIdSize);
    for (char& c : fileClass)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';  // the reason stays one line
    if (!sameHex(fileClass, classId))
        return fail(error, "a preset of another plug-in (class " + fileClass + ", not " + classId + ")");
    return true;
}

}  // namespace

bool presetComponentState(const std::string& bytes, const std::string& classId, std::string* componentState,
                          std::string* error) {
    std::int64_t total = static_cast<std::int64_t>(bytes.size());
    if (!headerFits(bytes, total, classId, error)) return false;
    std::int64_t list = getLittle(bytes, 40, 8);
    if (list < headerSize || !inside(list, listHeaderSize, total))
        return fail(error, "its chunk list offset (" + std::to_string(list) + ") is out of range for a file of " +
                               std::to_string(total) + " bytes");
    if (bytes.compare(static_cast<std::size_t>(list), 4, "List") != 0)
        return fail(error, "no chunk list ('List') where its header points");
    std::int64_t count = getLittle(bytes, list + 4, 4);
    if (count < 0) return fail(error, "its chunk list has a negative count (" + std::to_string(count) + ")");
    if (count > (total - list - listHeaderSize) / entrySize)
        return fail(error, "its chunk list of " + std::to_string(count) + " entries runs past the end of the file");
    for (std::int64_t i = 0; i < count; ++i) {
        std::int64_t entry = list + listHeaderSize + i * entrySize;
        if (bytes.compare(static_cast<std::size_t>(entry), 4, "Comp") != 0) continue;
        std::int64_t offset = getLittle(bytes, entry + 4, 8);
        std::int64_t size = getLittle(bytes, entry + 12, 8);
        // The chunks lie between the header and the chunk list.
        if (offset < headerSize || !inside(offset, size, list))
            return fail(error, "its 'Comp' chunk (" + std::to_string(size) + " bytes at " + std::to_string(offset) +
                                   ") lies outside the " + std::to_string(list - headerSize) +
                                   " bytes between the header and the chunk list");
        *componentState = bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
        return true;
    }
    return fail(error, "no processor state (chunk 'Comp') in it");
}

bool readPresetFile(const std::string& path, const std::string& classId, std::string* componentState,
                    std::string* error) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return fail(error, path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(error, path + ": not a file");
    // Nothing is read of a file no preset can be, and only the header of
    // one that is not a preset of this plug-in.
    if (st.st_size > maxPresetSize)
        return fail(error, path + ": " + std::to_string(st.st_size) + " bytes, more than a preset can be (" +
                               std::to_string(maxPresetSize) + ")");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(headerSize), '\0');
    in.read(bytes.data(), headerSize);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad() || (!in && !in.eof())) return fail(error, path + ": cannot read it");
    if (!headerFits(bytes, st.st_size, classId, error)) {
        *error = path + ": " + *error;
        return false;
    }
    std::stringstream rest;
    rest << in.rdbuf();
    if (in.bad()) return fail(error, path + ": cannot read it");
    bytes += rest.str();
    if (static_cast<std::int64_t>(bytes.size()) > maxPresetSize)
        return fail(error, path + ": more than a preset can be (" + std::to_string(maxPresetSize) + " bytes)");
    if (!presetComponentState(bytes, classId, componentState, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
