// This program's own malloc family, which hands every request to the C
// library's allocator.  The plug-in module, loaded into the program, calls
// it too.  It counts what lives on the heap, and on request makes the n-th
// allocation from now fail, keeping track of what the armed stretch leaves
// behind.  Not built under the sanitizers, which replace the allocator
// themselves (their leak checker takes over there).
#pragma once

#include <cstdint>

struct HeapStretch {
    int attempts = 0;     // allocations asked for while armed
    bool failed = false;  // the chosen one was reached and refused
    int live = 0;         // blocks taken while armed and not given back
};

// Starts a stretch in which allocation number `failAt` (counted from 1)
// fails; 0 lets every allocation through.
void heapArm(int failAt);
HeapStretch heapDisarm();

// Allocations minus releases since the program started.
int64_t heapNetBlocks();
