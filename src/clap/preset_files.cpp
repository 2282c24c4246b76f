/*
 * Reads a preset file down to its parameter values and lists the preset files in a folder, behind
 * one interface with a Windows and a POSIX half. The platform part at the top reduces opening,
 * inspecting, reading and closing to a few calls on a file descriptor, so the reading logic is
 * written once. A read goes from path to descriptor, then through size and header checks to the
 * full check and the decoding of the state, and the first failure ends it with a message. Nothing
 * is kept between calls; descriptors, search handles and buffers are released before each call
 * returns, except the joined path, which the caller frees.
 */
#include "clap/preset_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/preset_file.h"
#include "engine/state.h"

namespace {

// Its text is what both preset checks compare a file's class against, so the header alone can rule
// out another plug-in's preset.
constexpr PresetClassId processorClass = presetClassIdOf(identityProcessorClass);

#if defined(_WIN32)
using fileStat = struct _stat64;

// Host paths are UTF-8; the system's wide calls take any name.  A new wide
// string to be freed, or null (errno set).
wchar_t* wideOf(const char* path) {
    // A length of -1 makes the count include the terminating zero, so the second call writes a
    // complete string. Malformed UTF-8 gives 0 here instead of a path with replacement characters.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) {
        // The conversion reports through GetLastError, but the callers read errno, so it is set by
        // hand.
        errno = EINVAL;
        return nullptr;
    }
    auto* wide = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(units) * sizeof(wchar_t)));
    if (!wide) {
        errno = ENOMEM;
        return nullptr;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, units);
    return wide;
}

int openReadOnly(const char* path) {
    wchar_t* wide = wideOf(path);
    if (!wide) return -1;
    // Without binary mode the runtime would turn CR LF into LF and stop at a Ctrl-Z byte, which
    // would shift the offsets in the chunk list.
    int fd = _wopen(wide, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    std::free(wide);
    return fd;
}
int statOf(int fd, fileStat* st) { return _fstat64(fd, st); }
bool isRegular(const fileStat& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
int64 readSome(int fd, uint8* into, int64 count) { return _read(fd, into, static_cast<unsigned>(count)); }
void closeFile(int fd) { _close(fd); }
constexpr char separator = '\\';
#else
using fileStat = struct stat;

// Without blocking: opening a FIFO or a device for reading could wait for
// ever; what is not a regular file is refused after the open.
int openReadOnly(const char* path) { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }
int statOf(int fd, fileStat* st) { return fstat(fd, st); }
bool isRegular(const fileStat& st) { return S_ISREG(st.st_mode); }
int64 readSome(int fd, uint8* into, int64 count) { return read(fd, into, static_cast<std::size_t>(count)); }
void closeFile(int fd) { close(fd); }
constexpr char separator = '/';
#endif

// Up to `count` bytes, fewer only at the end of the file; -1 on an error.
int64 readUpTo(int fd, uint8* into, int64 count) {
    int64 done = 0;
    while (done < count) {
        int64 n = readSome(fd, into + done, count - done);
        // An interrupted read moved nothing, so it is repeated from the same place and `done`
        // still holds.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

const char* refusalText(PresetRefusal why) {
    // There is no default case, so compilers can warn when a new refusal lacks a text; the return
    // after the switch covers `none`.
    switch (why) {
    case PresetRefusal::none:
        break;
    case PresetRefusal::tooShort:
        return "too short for a preset";
    case PresetRefusal::notVst3:
        return "not a VST 3 preset";
    case PresetRefusal::version:
        return "a preset of a format version other than 1";
    case PresetRefusal::otherClass:
        return "a preset of another plug-in";
    case PresetRefusal::listOutOfRange:
        return "a preset whose chunk list offset is out of range";
    case PresetRefusal::noList:
        return "a preset without a chunk list where its header points";
    case PresetRefusal::negativeCount:
        return "a preset whose chunk list has a negative count";
    case PresetRefusal::listPastEnd:
        return "a preset whose chunk list runs past the end of the file";
    case PresetRefusal::stateOutside:
        return "a preset whose state lies outside its chunks";
    case PresetRefusal::noState:
        return "a preset without the plug-in's state";
    }
    return "not a preset";
}

// The state in an open preset file: its header read and checked first, the
// whole file (at most the largest a preset can be) only if the header is
// one of this plug-in's.
clapPresetOutcome readOpenFile(int fd, float values[parameterCount]) {
    fileStat st{};
    // The open descriptor is examined, not the path, so the checks and the reads concern the same
    // file even if the path is replaced meanwhile.
    if (statOf(fd, &st) != 0) return {"cannot read the file", errno};
    if (!isRegular(st)) return {"not a file", 0};
    auto total = static_cast<int64>(st.st_size);
    if (total > presetMaxSize) return {"larger than any preset", 0};
    uint8 header[presetHeaderSize];
    int64 got = readUpTo(fd, header, presetHeaderSize);
    if (got < 0) return {"cannot read the file", errno};
    PresetCheck check = presetCheckHeader(header, got, total, processorClass.text);
    if (check.refusal != PresetRefusal::none) return {refusalText(check.refusal), 0};

    // The size the file had when it was opened bounds what is read.
    auto* bytes = static_cast<uint8*>(std::malloc(static_cast<std::size_t>(total)));
    if (!bytes) return {"no memory to read the preset", ENOMEM};
    // The descriptor already stands after the header, so those bytes are copied and reading goes
    // on from there without a seek.
    std::memcpy(bytes, header, presetHeaderSize);
    int64 rest = readUpTo(fd, bytes + presetHeaderSize, total - presetHeaderSize);
    clapPresetOutcome outcome = clapPresetWell;
    if (rest < 0) {
        // errno is taken before the buffer is freed and the file closed, since either could change
        // it.
        outcome = {"cannot read the file", errno};
    } else {
        // The size passed is what was really read, not `total`: if the file shrank by 100 bytes
        // after it was opened, the check sees 100 bytes fewer and judges the chunk list against
        // that.
        check = presetCheck(bytes, presetHeaderSize + rest, processorClass.text);
        if (check.refusal != PresetRefusal::none)
            outcome = {refusalText(check.refusal), 0};
        else if (check.stateSize != stateSize || !stateDecode(bytes + check.stateOffset, values))
            outcome = {"the plug-in refuses the state in the preset", 0};
    }
    std::free(bytes);
    return outcome;
}

// ASCII only and independent of the locale, so bytes of multi-byte UTF-8 characters pass
// unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool namesPresetFile(const char* name) {
    constexpr char suffix[] = ".vstpreset";
    constexpr std::size_t n = sizeof suffix - 1;
    std::size_t length = std::strlen(name);
    // A name that is only the suffix is no preset. For "Warm.VstPreset" the length is 14 and n is
    // 10, so the comparison starts at index 4, the dot.
    if (length <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (lower(name[length - n + i]) != suffix[i]) return false;
    return true;
}

} // namespace

// `values` is filled only by the decoding at the very end, so a caller may use it only when the
// outcome has no message.
clapPresetOutcome clapReadPresetFile(const char* path, float values[parameterCount]) {
    if (!path || !*path) return {"no file named", 0};
    int fd = openReadOnly(path);
    if (fd < 0) return {"cannot open the file", errno};
    clapPresetOutcome outcome = readOpenFile(fd, values);
    closeFile(fd);
    return outcome;
}

char* clapFileInFolder(const char* folder, const char* name) {
    if (!folder || !*folder || !name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
        std::strchr(name, '/') || std::strchr(name, '\\'))
        return nullptr;
    std::size_t f = std::strlen(folder), n = std::strlen(name);
    // The index is valid because an empty folder was refused above. Windows takes a forward slash
    // as a separator too, hence both tests.
    bool ends = folder[f - 1] == '/' || folder[f - 1] == separator;
    // Room for a separator and the terminating zero: "/p" and "a.vstpreset" need 2 + 1 + 11 + 1 =
    // 15 bytes. One byte stays spare if the folder already ends in a separator.
    auto* path = static_cast<char*>(std::malloc(f + 1 + n + 1));
    if (!path) return nullptr;
    std::memcpy(path, folder, f);
    std::size_t at = f;
    if (!ends) path[at++] = separator;
    std::memcpy(path + at, name, n + 1);
    return path;
}

#if defined(_WIN32)

bool clapIsFolder(const char* path) {
    if (!path || !*path) return false;
    wchar_t* wide = wideOf(path);
    if (!wide) return false;
    DWORD attributes = GetFileAttributesW(wide);
    std::free(wide);
    // The failure value has all bits set, so the directory test alone would take a missing path
    // for a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool clapEachPresetFileName(const char* folder, bool (*each)(const char* name, void* context), void* context) {
    char* pattern = clapFileInFolder(folder, "*");
    if (!pattern) return false;
    wchar_t* wide = wideOf(pattern);
    std::free(pattern);
    if (!wide) return false;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide, &found);
    std::free(wide);
    // A search that matches nothing is an empty listing, not a failure.
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
        // In a do-while loop, continue still evaluates the condition, so the search moves on to
        // the next entry.
        if (bytes <= 0) continue;
        auto* name = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes)));
        if (!name) break;
        WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, bytes, nullptr, nullptr);
        // A name without the suffix never reaches `each` and does not stop the loop. The name is
        // freed right afterwards, so `each` must copy what it wants to keep.
        bool more = !namesPresetFile(name) || each(name, context);
        std::free(name);
        if (!more) break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

#else

bool clapIsFolder(const char* path) {
    if (!path || !*path) return false;
    // Opening follows links, and the non-blocking flag keeps a FIFO at this path from holding up
    // the call.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    fileStat st{};
    bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    return folder;
}

bool clapEachPresetFileName(const char* folder, bool (*each)(const char* name, void* context), void* context) {
    DIR* listing = opendir(folder);
    if (!listing) return false;
    while (const dirent* entry = readdir(listing))
        if (namesPresetFile(entry->d_name) && !each(entry->d_name, context)) break;
    closedir(listing);
    return true;
}

#endif
