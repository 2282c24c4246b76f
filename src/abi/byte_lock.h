// The one-byte spin lock an audio thread shares with the state calls: 0 free,
// 1 held.  The audio thread makes one attempt and never waits; the state
// calls wait, yielding the processor between attempts.  Sequentially
// consistent exchanges on a plain byte of the record, through the compiler's
// __atomic builtins (not every C++ library the module is built with has
// std::atomic_ref).
#pragma once

#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

inline bool byteLockTry(std::uint8_t* lock) { return __atomic_exchange_n(lock, std::uint8_t{1}, __ATOMIC_SEQ_CST) == 0; }

inline void byteLockWait(std::uint8_t* lock) {
    while (!byteLockTry(lock)) {
#if defined(_WIN32)
        SwitchToThread();
#else
        sched_yield();
#endif
    }
}

inline void byteLockRelease(std::uint8_t* lock) { __atomic_exchange_n(lock, std::uint8_t{0}, __ATOMIC_SEQ_CST); }
