// What the audio thread's side of the lock costs: one attempt and the
// release, as the intake makes them twice per block, with the holder noted
// beside the byte, against the bare exchanges it was before.
#include <cstdint>

#include "bench_signal.h"
#include "engine/byte_lock.h"

namespace {

// The lock before it noted its holder: two exchanges on a byte.
bool bareTry(std::uint8_t* lock) { return __atomic_exchange_n(lock, std::uint8_t{1}, __ATOMIC_SEQ_CST) == 0; }
void bareRelease(std::uint8_t* lock) { __atomic_exchange_n(lock, std::uint8_t{0}, __ATOMIC_SEQ_CST); }

constexpr std::size_t pairsPerIteration = 256;

void lock_bare(benchmark::State& state) {
    std::uint8_t lock = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairsPerIteration; i++) {
            if (bareTry(&lock)) bareRelease(&lock);
            benchmark::ClobberMemory();
        }
    }
    reportSamples(state, pairsPerIteration);
}

void lock_noted(benchmark::State& state) {
    byteLock lock{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < pairsPerIteration; i++) {
            if (byteLockTry(&lock)) byteLockRelease(&lock);
            benchmark::ClobberMemory();
        }
    }
    reportSamples(state, pairsPerIteration);
}

} // namespace

BENCHMARK(lock_bare);
BENCHMARK(lock_noted);
