// The test program's own malloc family, which hands every request to the C
// library's allocator.  A module the program loaded calls it too, since its
// calls bind to the program's definitions (a program that loads one with
// dlopen exports them: ENABLE_EXPORTS).  It counts the calls made while a
// piece of code runs, what lives on the heap, and on request makes the n-th
// allocation from now fail, keeping track of what the armed stretch leaves
// behind.  Link it (gs_heap_counter) into a test program of its own, never
// into a sanitizer build, which replaces the allocator itself (and whose
// leak checker watches the heap there).
#pragma once

#include <cstdint>

// Calls of the malloc family (malloc, calloc, realloc, the aligned ones, and
// free of a block) from any thread while `what` runs.
int heapCallsDuring(void (*what)(void*), void* arg);

struct HeapStretch {
    int attempts = 0;    // allocations asked for while armed
    bool failed = false; // the chosen one was reached and refused
    int live = 0;        // blocks taken while armed and not given back
};

// Starts a stretch in which allocation number `failAt` (counted from 1)
// fails; 0 lets every allocation through.  The stretch is driven from one
// thread.
void heapArm(int failAt);
HeapStretch heapDisarm();

// Allocations minus releases since the program started.
int64_t heapNetBlocks();
