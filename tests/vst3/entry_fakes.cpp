/*
 * Replaces the heap and loader calls of the entry code with versions that are steered and watched
 * through one global, entryFakes. A test sets its switches before it enters the module; each fake
 * then records the call and fails, reports the chosen path or passes on to the real function. All
 * requests for blocks share one numbering, so a test picks the block to refuse by its place in the
 * order. Every block handed out raises liveBlocks and fake_free lowers it, so zero after the last
 * exit means nothing was left behind.
 */
#include "vst3/entry_fakes.h"

#include <cstdlib>
#include <cstring>

EntryFakes entryFakes;

namespace {

// Compares the number before raising it: with failAllocation 1, request 0 passes, request 1 is
// refused and request 2 passes again. The default of -1 matches no request.
bool refuseNext() { return entryFakes.allocations++ == entryFakes.failAllocation; }

} // namespace

void* fake_malloc(std::size_t size) {
    if (refuseNext()) return nullptr;
    ++entryFakes.liveBlocks;
    return std::malloc(size);
}

void fake_free(void* block) {
    // Freeing null is allowed and must not lower the count, since no block was counted for it.
    if (!block) return;
    --entryFakes.liveBlocks;
    std::free(block);
}

#if defined(_WIN32)

BOOL fake_GetModuleHandleExA(DWORD flags, LPCSTR address, HMODULE* module) {
    ++entryFakes.lookups;
    entryFakes.lookupAddress = address;
    entryFakes.lookupFlags = flags;
    if (entryFakes.realLoader) return GetModuleHandleExA(flags, address, module);
    if (entryFakes.failLookup) return FALSE;
    *module = reinterpret_cast<HMODULE>(0x10000);
    return TRUE;
}

// As the system does it: a path that does not fit is cut to size - 1
// characters and the full size is returned.
DWORD fake_GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    entryFakes.pathBufferSizes.push_back(size);
    if (entryFakes.realLoader) return GetModuleFileNameA(module, buffer, size);
    if (entryFakes.failPath || size == 0) return 0;
    const std::string& path = entryFakes.modulePath;
    // The terminator needs room too: a path of 10 characters fits a size of 11, while a size of 10
    // gets 9 characters and a zero and returns 10. A result equal to the size therefore means the
    // path was cut.
    if (path.size() < size) {
        std::memcpy(buffer, path.c_str(), path.size() + 1);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

#else

namespace {

// Takes its block straight from std::malloc because the callers have already numbered the request;
// fake_malloc would number it twice.
char* copyCounted(const char* text) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    ++entryFakes.liveBlocks;
    return copy;
}

} // namespace

int fake_dladdr(const void* address, Dl_info* info) {
    ++entryFakes.lookups;
    entryFakes.lookupAddress = address;
    if (entryFakes.realLoader) return dladdr(address, info);
    if (entryFakes.failLookup) return 0;
    std::memset(info, 0, sizeof *info);
    // Points into entryFakes itself, so the name is good only until modulePath is next changed.
    info->dli_fname = entryFakes.modulePath.c_str();
    return 1;
}

// The reported path is taken as canonical already; the real loader's path
// goes through the real realpath.
char* fake_realpath(const char* path, char* resolved) {
    // The order matters: with failPath set, the call fails before it uses up an allocation number.
    // Only the form that allocates its result is supported, so a caller's buffer is refused.
    if (entryFakes.failPath || resolved || refuseNext()) return nullptr;
    if (!entryFakes.realLoader) return copyCounted(path);
    char* real = realpath(path, nullptr);
    if (real) ++entryFakes.liveBlocks;
    return real;
}

char* fake_strdup(const char* text) {
    if (refuseNext()) return nullptr;
    return copyCounted(text);
}

#endif
