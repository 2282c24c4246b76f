// Stand-ins for the loader and heap calls of the entry code, compiled in by
// the white-box entry tests: they report a chosen module path, refuse a
// chosen allocation or lookup, and count the heap blocks left behind.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

struct EntryFakes {
    bool realLoader = false; // ask the real loader about the test program itself
    std::string modulePath;  // the module file the loader reports otherwise
    bool failLookup = false; // dladdr / GetModuleHandleExA fails
    bool failPath = false;   // realpath / GetModuleFileNameA fails
    int failAllocation = -1; // number (from 0) of the heap block to refuse

    int allocations = 0; // heap blocks asked for, realpath's included
    int liveBlocks = 0;  // taken and not yet freed
    int lookups = 0;
    const void* lookupAddress = nullptr;
    unsigned long lookupFlags = 0;
    std::vector<unsigned long> pathBufferSizes; // Windows: the buffers offered for the path
};

extern EntryFakes entryFakes;

// One way the first entry (or attach) can fail: the call the fakes refuse,
// or the module path the loader reports.
struct EntryFailure {
    const char* what;
    bool failLookup;
    bool failPath;
    int failAllocation;
    const char* modulePath; // null: the usual module path
};

// Test listings name the case, not its bytes.
inline void PrintTo(const EntryFailure& c, std::ostream* os) { *os << c.what; }

// Sets the fakes up to fail as `f` says.
inline void entryFakesFailAs(const EntryFailure& f) {
    entryFakes.failLookup = f.failLookup;
    entryFakes.failPath = f.failPath;
    entryFakes.failAllocation = f.failAllocation;
    if (f.modulePath) entryFakes.modulePath = f.modulePath;
}

void* fake_malloc(std::size_t size);
void fake_free(void* block);

#if defined(_WIN32)
BOOL fake_GetModuleHandleExA(DWORD flags, LPCSTR address, HMODULE* module);
DWORD fake_GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
#else
int fake_dladdr(const void* address, Dl_info* info);
char* fake_realpath(const char* path, char* resolved);
char* fake_strdup(const char* text);
#endif
