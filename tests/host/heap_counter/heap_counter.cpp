/*
 * Replaces the malloc family with wrappers that forward to the C library and keep three separate
 * records. One counts calls while heapCallsDuring runs, one keeps the net number of live blocks,
 * and one follows an armed stretch between heapArm and heapDisarm. Allocations pass through
 * refuse() before the real call and note() after it; releases pass through forget().
 */
#include "host/heap_counter/heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

extern "C" {
// The C library's own entry points; calling malloc from the wrappers would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
void* __libc_memalign(std::size_t, std::size_t);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<int> heapCalls{0};

std::atomic<int64_t> netBlocks{0};

// The armed stretch is driven from one thread; the table holds the blocks
// taken during it.
std::atomic<bool> armed{false};
int failAt = 0;
HeapStretch stretch;
constexpr int tableSize = 4096;
// A fixed array, because a growing container would allocate and re-enter malloc. With no free
// slot, a block is left out of live, and its later release changes nothing there either.
void* taken[tableSize];

void count() {
    if (counting.load(std::memory_order_relaxed)) heapCalls.fetch_add(1, std::memory_order_relaxed);
}

// Counts an allocation call and says whether it is the one to refuse.
bool refuse() {
    count();
    if (!armed.load(std::memory_order_relaxed)) return false;
    // With failAt 3, attempts 1 and 2 pass, the third is refused and the fourth passes again.
    // Since attempts is at least 1 here, 0 never matches.
    ++stretch.attempts;
    if (stretch.attempts != failAt) return false;
    stretch.failed = true;
    return true;
}

void note(void* p) {
    if (!p) return;
    netBlocks.fetch_add(1, std::memory_order_relaxed);
    if (!armed.load(std::memory_order_relaxed)) return;
    for (void*& slot : taken)
        if (!slot) {
            slot = p;
            ++stretch.live;
            return;
        }
}

void forget(void* p) {
    if (!p) return;
    netBlocks.fetch_sub(1, std::memory_order_relaxed);
    if (!armed.load(std::memory_order_relaxed)) return;
    // A block taken before arming is not in the table, so freeing it lowers netBlocks but not
    // live.
    for (void*& slot : taken)
        if (slot == p) {
            slot = nullptr;
            --stretch.live;
            return;
        }
}

} // namespace

extern "C" {

void* malloc(std::size_t n) {
    if (refuse()) return nullptr;
    void* p = __libc_malloc(n);
    note(p);
    return p;
}

void* calloc(std::size_t count, std::size_t size) {
    if (refuse()) return nullptr;
    void* p = __libc_calloc(count, size);
    note(p);
    return p;
}

void* realloc(void* old, std::size_t n) {
    if (refuse()) return nullptr;
    // Comes after refuse(), so a refused call leaves the old block recorded, as it is still valid.
    // It comes before the real call, after which the old address may already belong to another
    // block.
    forget(old);
    void* p = __libc_realloc(old, n);
    if (p)
        note(p);
    else if (old && n)
        note(old); // a failed realloc keeps the old block
    return p;
}

void* memalign(std::size_t alignment, std::size_t n) {
    if (refuse()) return nullptr;
    void* p = __libc_memalign(alignment, n);
    note(p);
    return p;
}

// Counted once, inside memalign.
void* aligned_alloc(std::size_t alignment, std::size_t n) { return memalign(alignment, n); }

int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

void free(void* p) {
    // Freeing null is not counted as a call.
    if (p) count();
    forget(p);
    __libc_free(p);
}

} // extern "C"

int heapCallsDuring(void (*what)(void*), void* arg) {
    // Calls must not nest: an inner one would reset the count and switch counting off for the
    // outer.
    heapCalls = 0;
    counting = true;
    what(arg);
    counting = false;
    return heapCalls;
}

void heapArm(int n) {
    stretch = HeapStretch{};
    for (void*& slot : taken)
        slot = nullptr;
    failAt = n;
    // Set last, so that no allocation is recorded against a half-cleared table.
    armed.store(true);
}

HeapStretch heapDisarm() {
    armed.store(false);
    return stretch;
}

int64_t heapNetBlocks() { return netBlocks.load(); }
