/*
 * Builds the bytes of a VST 3 preset and gets the processor state back out of one. The shared
 * reader (presetCheckHeader, presetCheck) judges the layout, and explain turns its PresetCheck
 * into a sentence for the user. A file is read in stages, first its size, then the header, then
 * the rest, and the whole is checked once more in memory before the state is cut out. A failure
 * sets `error`, returns false and leaves the caller's state string as it was.
 */
#include "common/preset.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "engine/preset_file.h"

namespace {

constexpr std::int64_t headerSize = presetHeaderSize;
constexpr std::int64_t classIdSize = presetClassIdSize;
constexpr std::int64_t maxPresetSize = presetMaxSize;

// Appends the low `bytes` bytes of `value`, least significant first, whatever the machine's own
// byte order: a value of 48 in 8 bytes becomes 0x30 and then seven zero bytes.
void putLittle(std::string* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The result is always false, so a caller can set the reason and leave in one statement.
bool fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

} // namespace

std::string presetBytes(const std::string& classId, const std::string& componentState) {
    std::string out = "VST3";
    putLittle(&out, 1, 4);
    out += classId;
    // The list follows the state directly, so its offset is the header size plus the state size:
    // 148 for the 48-byte header and 100 bytes of state.
    std::int64_t list = headerSize + static_cast<std::int64_t>(componentState.size());
    putLittle(&out, static_cast<std::uint64_t>(list), 8);
    out += componentState;
    out += "List";
    putLittle(&out, 1, 4);
    out += "Comp";
    // The entry's offset counts from the start of the file, and the state begins right behind the
    // header.
    putLittle(&out, static_cast<std::uint64_t>(headerSize), 8);
    putLittle(&out, componentState.size(), 8);
    return out;
}

namespace {

const std::uint8_t* unsignedBytes(const std::string& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.data());
}

// The tools' one line for what the shared reader found in a file of `total`
// bytes; true if it found the state.
bool explain(const PresetCheck& check, const std::string& bytes, std::int64_t total, const std::string& classId,
             std::string* error) {
    switch (check.refusal) {
    case PresetRefusal::none:
        return true;
    case PresetRefusal::tooShort:
        return fail(error, "too short for a preset (" + std::to_string(total) + " bytes)");
    case PresetRefusal::notVst3:
        return fail(error, "not a VST 3 preset (no 'VST3' at its start)");
    case PresetRefusal::version:
        return fail(error,
                    "a preset of format version " + std::to_string(check.version) + " (this tool reads version 1)");
    case PresetRefusal::otherClass: {
        // The identifier sits behind the 4-byte 'VST3' and the 4-byte version, hence offset 8.
        std::string fileClass = bytes.substr(8, classIdSize);
        for (char& c : fileClass)
            if (!std::isprint(static_cast<unsigned char>(c))) c = '?'; // the reason stays one line
        return fail(error, "a preset of another plug-in (class " + fileClass + ", not " + classId + ")");
    }
    case PresetRefusal::listOutOfRange:
        return fail(error, "its chunk list offset (" + std::to_string(check.list) + ") is out of range for a file of " +
                               std::to_string(total) + " bytes");
    case PresetRefusal::noList:
        return fail(error, "no chunk list ('List') where its header points");
    case PresetRefusal::negativeCount:
        return fail(error, "its chunk list has a negative count (" + std::to_string(check.count) + ")");
    case PresetRefusal::listPastEnd:
        return fail(error,
                    "its chunk list of " + std::to_string(check.count) + " entries runs past the end of the file");
    case PresetRefusal::stateOutside:
        return fail(error, "its 'Comp' chunk (" + std::to_string(check.stateSize) + " bytes at " +
                               std::to_string(check.stateOffset) + ") lies outside the " +
                               std::to_string(check.list - headerSize) +
                               " bytes between the header and the chunk list");
    case PresetRefusal::noState:
        return fail(error, "no processor state (chunk 'Comp') in it");
    }
    // Reached only if `refusal` holds a value that no case names, since each case returns.
    return fail(error, "not a preset");
}

// The checks of the 48-byte header alone, on the first bytes of a file of
// `total` bytes.
bool headerFits(const std::string& bytes, std::int64_t total, const std::string& classId, std::string* error) {
    // Two lengths go in, what has been read and what the whole file holds, because the list offset
    // in the header points at bytes that are not in memory yet.
    PresetCheck check =
        presetCheckHeader(unsignedBytes(bytes), static_cast<std::int64_t>(bytes.size()), total, classId.c_str());
    return explain(check, bytes, total, classId, error);
}

} // namespace

bool presetComponentState(const std::string& bytes, const std::string& classId, std::string* componentState,
                          std::string* error) {
    std::int64_t total = static_cast<std::int64_t>(bytes.size());
    PresetCheck check = presetCheck(unsignedBytes(bytes), total, classId.c_str());
    if (!explain(check, bytes, total, classId, error)) return false;
    *componentState =
        bytes.substr(static_cast<std::size_t>(check.stateOffset), static_cast<std::size_t>(check.stateSize));
    return true;
}

bool readPresetFile(const std::string& path, const std::string& classId, std::string* componentState,
                    std::string* error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return fail(error, path + ": " + std::strerror(errno));
    // stat follows symbolic links, so a link to a regular file passes. A directory or a pipe is
    // turned away before it is opened; opening a pipe could block.
    if (!S_ISREG(st.st_mode)) return fail(error, path + ": not a file");
    // Nothing is read of a file no preset can be, and only the header of
    // one that is not a preset of this plug-in.
    if (st.st_size > maxPresetSize)
        return fail(error, path + ": " + std::to_string(st.st_size) + " bytes, more than a preset can be (" +
                               std::to_string(maxPresetSize) + ")");
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(headerSize), '\0');
    in.read(bytes.data(), headerSize);
    // Dropping the zero filling gives the check the true length when the file is shorter than a
    // header.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    // Running into the end of a short file is not a read error, and headerFits gets to judge those
    // bytes. A file that could not be opened fails without eof, so it is caught here.
    if (in.bad() || (!in && !in.eof())) return fail(error, path + ": cannot read it");
    if (!headerFits(bytes, st.st_size, classId, error)) {
        *error = path + ": " + *error;
        return false;
    }
    // At most one byte more than a preset can hold, even of a file that has
    // grown since it was looked at.
    std::string rest(static_cast<std::size_t>(maxPresetSize - static_cast<std::int64_t>(bytes.size()) + 1), '\0');
    // With a 48-byte header read and a limit of 1048576, this asks for 1048529 bytes. Getting
    // fewer is the normal case and sets eof and fail, which is why only bad() counts as an error
    // below.
    in.read(rest.data(), static_cast<std::streamsize>(rest.size()));
    if (in.bad()) return fail(error, path + ": cannot read it");
    rest.resize(static_cast<std::size_t>(in.gcount()));
    bytes += rest;
    // The one extra byte asked for above is what makes a file that has outgrown the limit show up
    // here.
    if (static_cast<std::int64_t>(bytes.size()) > maxPresetSize)
        return fail(error, path + ": more than a preset can be (" + std::to_string(maxPresetSize) + " bytes)");
    // This check goes by the bytes actually read, which can differ from the size stat gave if the
    // file changed in between.
    if (!presetComponentState(bytes, classId, componentState, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}
