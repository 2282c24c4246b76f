// The test program's own malloc family, which counts every call made while
// `what` runs; calls from a module the program loaded are counted too, since
// they bind to the program's definitions.  Link heap_counter.cpp into a test
// program of its own, never into a sanitizer build (which has its own
// allocator).
#pragma once

int heapCallsDuring(void (*what)(void*), void* arg);
