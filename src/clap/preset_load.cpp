// The preset-load extension: the host hands back a location and a load key
// that the discovery provider reported, or the path of a .vstpreset file,
// and the plug-in takes that preset's values as it takes a loaded state.
// Each load ends by telling the host how it went.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "clap/clap_plugin.h"
#include "engine/factory_presets.h"
#include "engine/preset_file.h"

namespace {

constexpr PresetClassId processorClass = presetClassIdOf(identityProcessorClass);

// How a load ended: no message when it went well; otherwise why not, and
// the system's error number if the system said so (0 otherwise).
struct loadOutcome {
    const char* message;
    int32 osError;
};

constexpr loadOutcome loadedWell = {nullptr, 0};

// ---------------------------------------------------------------- files

#if defined(_WIN32)
using fileStat = struct _stat64;

// Host paths are UTF-8; the system's wide calls take any name.
int openReadOnly(const char* path) {
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (units <= 0) {
        errno = EINVAL;
        return -1;
    }
    auto* wide = static_cast<wchar_t*>(std::malloc(static_cast<std::size_t>(units) * sizeof(wchar_t)));
    if (!wide) {
        errno = ENOMEM;
        return -1;
    }
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, units);
    int fd = _wopen(wide, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    std::free(wide);
    return fd;
}
int statOf(int fd, fileStat* st) { return _fstat64(fd, st); }
bool isRegular(const fileStat& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
int64 readSome(int fd, uint8* into, int64 count) { return _read(fd, into, static_cast<unsigned>(count)); }
void closeFile(int fd) { _close(fd); }
#else
using fileStat = struct stat;

// Without blocking: opening a FIFO or a device for reading could wait for
// ever; what is not a regular file is refused after the open.
int openReadOnly(const char* path) { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); }
int statOf(int fd, fileStat* st) { return fstat(fd, st); }
bool isRegular(const fileStat& st) { return S_ISREG(st.st_mode); }
int64 readSome(int fd, uint8* into, int64 count) { return read(fd, into, static_cast<std::size_t>(count)); }
void closeFile(int fd) { close(fd); }
#endif

// Up to `count` bytes, fewer only at the end of the file; -1 on an error.
int64 readUpTo(int fd, uint8* into, int64 count) {
    int64 done = 0;
    while (done < count) {
        int64 n = readSome(fd, into + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += n;
    }
    return done;
}

const char* refusalText(PresetRefusal why) {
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
loadOutcome loadOpenFile(clapPlugin* p, int fd) {
    fileStat st{};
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
    std::memcpy(bytes, header, presetHeaderSize);
    int64 rest = readUpTo(fd, bytes + presetHeaderSize, total - presetHeaderSize);
    loadOutcome outcome = loadedWell;
    if (rest < 0) {
        outcome = {"cannot read the file", errno};
    } else {
        check = presetCheck(bytes, presetHeaderSize + rest, processorClass.text);
        if (check.refusal != PresetRefusal::none)
            outcome = {refusalText(check.refusal), 0};
        else if (!clapLoadStateBytes(p, bytes + check.stateOffset, check.stateSize))
            outcome = {"the plug-in refuses the state in the preset", 0};
    }
    std::free(bytes);
    return outcome;
}

loadOutcome loadFile(clapPlugin* p, const char* path) {
    if (!path || !*path) return {"no file named", 0};
    int fd = openReadOnly(path);
    if (fd < 0) return {"cannot open the file", errno};
    loadOutcome outcome = loadOpenFile(p, fd);
    closeFile(fd);
    return outcome;
}

// ---------------------------------------------------------------- inside the module

// A factory preset by its load key, its name.
loadOutcome loadFactoryPreset(clapPlugin* p, const char* key) {
    if (!key) return {"no load key", 0};
    for (const FactoryPreset& preset : factoryPresets) {
        if (std::strcmp(key, preset.name) != 0) continue;
        if (!clapLoadDecodedValues(p, preset.values)) return {"the audio thread holds the values", 0};
        return loadedWell;
    }
    return {"no factory preset has this load key", 0};
}

// The host expects the load on its main thread, and then one word from the
// plug-in: loaded, or on_error with the reason; with a load the values
// changed, which the rescan has said already.  What is refused changes
// nothing.
bool presetLoadFromLocation(const clap_plugin_t* plugin, uint32 kind, const char* location, const char* key) {
    clapPlugin* p = clapPluginFrom(plugin);
    loadOutcome outcome = kind == clapPresetLocationPlugin ? loadFactoryPreset(p, key)
                          : kind == clapPresetLocationFile ? loadFile(p, location)
                                                           : loadOutcome{"no such location kind", 0};
    const clap_host_preset_load_t* host = p->hostPresetLoad;
    if (outcome.message) {
        if (host && host->on_error) host->on_error(p->host, kind, location, key, outcome.osError, outcome.message);
        return false;
    }
    if (host && host->loaded) host->loaded(p->host, kind, location, key);
    return true;
}

} // namespace

const clap_plugin_preset_load_t clapPresetLoad = {.from_location = presetLoadFromLocation};
