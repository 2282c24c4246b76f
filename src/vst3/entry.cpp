// Entry and exit points of the module on each platform, and the directory
// discovery that the first entry does.
#include "vst3/entry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// White-box tests compile this file with GS_ENTRY_FAKES naming a header of
// fake_ stand-ins for the loader and heap calls, to reach every failure.
#if defined(GS_ENTRY_FAKES)
#include GS_ENTRY_FAKES
#define SYS(name) fake_##name
#else
#define SYS(name) name
#endif

int32 refs = 0;
char* bindir = nullptr;
char* datadir = nullptr;

namespace {

void freePaths() {
    SYS(free)(bindir);
    SYS(free)(datadir);
    bindir = nullptr;
    datadir = nullptr;
}

} // namespace

#if !defined(_WIN32)

char* x_asprintf(const char* format, ...) {
    va_list args;
    va_list again;
    va_start(args, format);
    // The measuring print consumes its list; the second print needs its own.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* text = length < 0 ? nullptr : static_cast<char*>(SYS(malloc)(static_cast<std::size_t>(length) + 1));
    if (text) std::vsprintf(text, format, again);
    va_end(again);
    return text;
}

namespace {

bool vstEntry() {
    if (refs != 0) {
        ++refs;
        return true;
    }
    // Any address inside the module names the module's own file.
    Dl_info info;
    if (SYS(dladdr)(reinterpret_cast<const void*>(&vstExit), &info) == 0 || !info.dli_fname) return false;
    char* path = SYS(realpath)(info.dli_fname, nullptr);
    if (!path) return false;
    char* cut = std::strrchr(path, '/');
    if (!cut) {
        SYS(free)(path);
        return false;
    }
    *cut = '\0';
    bindir = SYS(strdup)(path);
    if (!bindir) {
        SYS(free)(path);
        return false;
    }
    // A module directly below the root has no parent to hold Resources.
    cut = std::strrchr(path, '/');
    if (!cut) {
        freePaths();
        SYS(free)(path);
        return false;
    }
    *cut = '\0';
    datadir = x_asprintf("%s/Resources", path);
    SYS(free)(path);
    if (!datadir) {
        freePaths();
        return false;
    }
    refs = 1;
    return true;
}

} // namespace

bool vstExit() {
    // An exit without a matching entry (a host calling it after a failed
    // entry) must not drive the count below zero.
    if (refs == 0) return false;
    --refs;
    if (refs != 0) return true;
    freePaths();
    return false;
}

#if defined(__APPLE__) || defined(GS_ENTRY_MACOS_NAMES)
extern "C" GS_EXPORT bool bundleEntry(void*) { return vstEntry(); }
extern "C" GS_EXPORT bool bundleExit() { return vstExit(); }
#else
extern "C" GS_EXPORT bool ModuleEntry(void*) { return vstEntry(); }
extern "C" GS_EXPORT bool ModuleExit() { return vstExit(); }
#endif

#else // _WIN32

namespace {

// Longest module path tried: beyond the 32767 UTF-16 units Windows allows,
// even at two bytes per character in the ANSI code page.
constexpr DWORD maxModulePath = 1u << 17;

// The module file's full path on the heap.  The buffer starts at the classic
// 260 bytes and doubles until the path fits: a truncated path would give a
// wrong bindir.
char* moduleFilePath(HMODULE module) {
    for (DWORD size = MAX_PATH; size <= maxModulePath; size *= 2) {
        char* path = static_cast<char*>(SYS(malloc)(size));
        if (!path) return nullptr;
        DWORD length = SYS(GetModuleFileNameA)(module, path, size);
        if (length == 0) {
            SYS(free)(path);
            return nullptr;
        }
        // A path that filled the buffer was cut short.
        if (length < size) return path;
        SYS(free)(path);
    }
    return nullptr;
}

BOOL processAttach() {
    if (refs != 0) {
        ++refs;
        return TRUE;
    }
    HMODULE module = nullptr;
    DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!SYS(GetModuleHandleExA)(flags, reinterpret_cast<LPCSTR>(&bindir), &module)) return FALSE;
    char* path = moduleFilePath(module);
    if (!path) return FALSE;
    char* cut = std::strrchr(path, '\\');
    if (!cut) {
        SYS(free)(path);
        return FALSE;
    }
    *cut = '\0';
    std::size_t length = std::strlen(path) + 1;
    bindir = static_cast<char*>(SYS(malloc)(length));
    if (!bindir) {
        SYS(free)(path);
        return FALSE;
    }
    std::memcpy(bindir, path, length);
    cut = std::strrchr(path, '\\');
    if (!cut) {
        freePaths();
        SYS(free)(path);
        return FALSE;
    }
    *cut = '\0';
    // The parent and "\Resources" joined directly: one separator between.
    static const char resources[] = "\\Resources";
    std::size_t parent = std::strlen(path);
    datadir = static_cast<char*>(SYS(malloc)(parent + sizeof resources));
    if (!datadir) {
        freePaths();
        SYS(free)(path);
        return FALSE;
    }
    std::memcpy(datadir, path, parent);
    std::memcpy(datadir + parent, resources, sizeof resources);
    SYS(free)(path);
    refs = 1;
    return TRUE;
}

void processDetach() {
    // The loader also detaches after an attach that failed; nothing is held then.
    if (refs == 0) return;
    --refs;
    if (refs == 0) freePaths();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return processAttach();
    case DLL_PROCESS_DETACH:
        processDetach();
        return TRUE;
    default:
        return TRUE;
    }
}

#endif
