// The one-byte spin lock an audio thread shares with the state calls: 0 free,
// 1 held.  The audio thread makes one attempt and never waits; the state
// calls wait, yielding the processor between attempts, for at most a second.
// Sequentially consistent exchanges on a plain byte of the record, through
// the compiler's __atomic builtins (not every C++ library the module is built
// with has std::atomic_ref).
//
// Beside the byte, the lock notes which thread took it.  A host may call a
// state operation from inside the audio callback (from a parameter queue's
// getPoint, an event list's get), on the very thread that holds the lock
// for the intake: waiting there would never end, so such a call fails at
// once.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#include <time.h>
#if defined(__APPLE__)
#include <pthread.h>
#endif
#endif

struct byteLock {
    std::uint8_t held;     // 0 free, 1 held
    std::uintptr_t holder; // the thread that holds it, 0 when free
};

// A word for the calling thread: the same for every call on one thread,
// different for threads alive at the same time, never 0.  On Linux the
// thread pointer (one register read, no call), elsewhere the system's own
// thread identity.
inline std::uintptr_t byteLockThread() {
#if defined(_WIN32)
    return GetCurrentThreadId();
#elif defined(__APPLE__)
    return reinterpret_cast<std::uintptr_t>(pthread_self());
#else
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#endif
}

inline bool byteLockTry(byteLock* lock) {
    if (__atomic_exchange_n(&lock->held, std::uint8_t{1}, __ATOMIC_SEQ_CST) != 0) return false;
    __atomic_store_n(&lock->holder, byteLockThread(), __ATOMIC_RELAXED);
    return true;
}

inline void byteLockRelease(byteLock* lock) {
    __atomic_store_n(&lock->holder, std::uintptr_t{0}, __ATOMIC_RELAXED);
    __atomic_exchange_n(&lock->held, std::uint8_t{0}, __ATOMIC_SEQ_CST);
}

// Milliseconds on a clock that only moves forward.
inline std::uint64_t byteLockMilliseconds() {
#if defined(_WIN32)
    return GetTickCount64();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
#endif
}

inline constexpr std::uint64_t byteLockPatienceMilliseconds = 1000;

// Takes the lock for a state call: true once it is held.  False, without the
// lock, at once when the calling thread holds it itself, or when it has not
// come free within a second.  Only the thread that holds the lock ever
// finds its own word in `holder` (it clears the word before letting go), so
// the test cannot mistake another thread's hold for its own.
inline bool byteLockWait(byteLock* lock) {
    if (byteLockTry(lock)) return true;
    std::uintptr_t self = byteLockThread();
    std::uint64_t start = byteLockMilliseconds();
    for (;;) {
        if (__atomic_load_n(&lock->holder, __ATOMIC_RELAXED) == self) return false;
#if defined(_WIN32)
        SwitchToThread();
#else
        sched_yield();
#endif
        if (byteLockTry(lock)) return true;
        if (byteLockMilliseconds() - start >= byteLockPatienceMilliseconds) return false;
    }
}
