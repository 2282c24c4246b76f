// The exchange between the host's threads and the audio thread, written once
// for every binding.  A binding's record holds the fields by these names:
//
//   dsp              the DSP instance
//   paramValues      plain values as the audio thread last received them,
//                    written only by the audio thread
//   paramValuesSync  plain values shared with the state calls, under syncLock
//   syncLock         the byte lock
//   synced           0: a state call has held the lock since the audio
//                    thread last reconciled
//   stateChanged     1: a state call has put new values in paramValuesSync
//                    that the audio thread must adopt
//   takenUnlocked    1: the audio thread has taken a value without the lock
//                    (held, but neither shared nor handed to the DSP);
//                    written only by the thread that runs the intake
//
// and may hold `shown`, the values a host reads on its main thread without
// a lock (atomic floats, written by whichever thread changes a value).  A
// record without state calls (no paramValuesSync) has no lock: its one
// thread takes every value straight into the DSP.
//
// The audio thread tries the lock once per intake and never waits: what it
// cannot hand on now, it hands on at its next intake that gets the lock,
// whoever held the lock meanwhile (a state call, or the audio thread itself
// when its host calls flush from inside the intake's own reading of the
// events).  The state calls wait for it, up to byteLockWait's patience.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>

#include "dsp/plugin_dsp.h"
#include "engine/byte_lock.h"
#include "engine/params.h"

template <class R>
concept exchangeShares = requires(R* p) {
    p->paramValuesSync[0];
};

template <class R>
concept exchangeShows = requires(R* p) {
    p->shown[0].store(0.0f, std::memory_order_relaxed);
};

template <class R> void exchangeHandToDsp(R* p, std::size_t row) {
    pluginDspSetParameter(&p->dsp, static_cast<std::size_t>(parameterInData[row].index), p->paramValues[row]);
}

template <class R> void exchangeShow(R* p, std::size_t row, float value) {
    if constexpr (exchangeShows<R>) p->shown[row].store(value, std::memory_order_relaxed);
}

template <class R> bool exchangeLockTry(R* p) { return byteLockTry(&p->syncLock); }

template <class R> bool exchangeLockWait(R* p) { return byteLockWait(&p->syncLock); }

template <class R> void exchangeLockRelease(R* p) { byteLockRelease(&p->syncLock); }

// The record as it starts: the DSP at its initial settings with the
// defaults handed to it, the defaults held (and shared and shown), the lock
// free and nothing to reconcile.
template <class R> void exchangeStartOnDefaults(R* p) {
    pluginDspInit(&p->dsp);
    for (std::size_t row = 0; row < parameterCount; ++row) {
        p->paramValues[row] = static_cast<float>(parameterInData[row].def);
        exchangeShow(p, row, p->paramValues[row]);
        exchangeHandToDsp(p, row);
    }
    if constexpr (exchangeShares<R>) {
        for (std::size_t row = 0; row < parameterCount; ++row)
            p->paramValuesSync[row] = p->paramValues[row];
        exchangeLockRelease(p);
        p->synced = 1;
        p->stateChanged = 0;
        p->takenUnlocked = 0;
    }
}

// With the lock held, when a state call has held it since the last time or
// a value was taken without it: a loaded state replaces every held value;
// otherwise the changes recorded while the lock was busy reach the shared
// values and the DSP now.
template <class R> void exchangeReconcile(R* p) {
    for (std::size_t row = 0; row < parameterCount; ++row) {
        if (p->stateChanged) {
            p->paramValues[row] = p->paramValuesSync[row];
            exchangeShow(p, row, p->paramValues[row]);
        } else if (p->paramValues[row] == p->paramValuesSync[row]) {
            continue;
        } else {
            p->paramValuesSync[row] = p->paramValues[row];
        }
        exchangeHandToDsp(p, row);
    }
}

// With the lock held: what a state call left for the audio thread (a loaded
// state, or the shared values to bring up to date) reaches the DSP now.
template <class R> void exchangeAdopt(R* p) {
    if (!p->synced || p->takenUnlocked) exchangeReconcile(p);
    p->synced = 1;
    p->stateChanged = 0;
    p->takenUnlocked = 0;
}

// Off the audio thread, before the DSP is reset for an activation: what the
// state calls left (a state loaded while inactive, changes recorded while a
// state call held the lock) reaches the DSP, so that the first block starts
// settled on it.  A lock that is not to be had leaves it for the first
// intake, which then glides.
template <class R> void exchangeAdoptWaiting(R* p) {
    if (!exchangeLockWait(p)) return;
    exchangeAdopt(p);
    exchangeLockRelease(p);
}

// The start of an intake on the audio thread: one try for the lock, and
// with it what the state calls left.  True: the lock is held until
// exchangeIntakeEnd.
template <class R> bool exchangeIntakeBegin(R* p) {
    bool locked = exchangeLockTry(p);
    if (locked) exchangeAdopt(p);
    return locked;
}

template <class R> void exchangeIntakeEnd(R* p, bool locked) {
    if (locked) exchangeLockRelease(p);
}

// Takes one plain value from the host for data row `row`: adjusted to the
// row, held if it differs from the value held (exact equality counts as
// unchanged), and with the lock (or without state calls) shared and handed
// to the DSP; without the lock, noted for the next intake that gets it.  Not
// a value at all is passed over: a NaN target would stay in the filters for
// good.
template <class R> void exchangeTake(R* p, std::size_t row, double plain, bool locked) {
    if (std::isnan(plain)) return;
    double adjusted = parameterAdjust(row, plain);
    if (adjusted == static_cast<double>(p->paramValues[row])) return;
    p->paramValues[row] = static_cast<float>(adjusted);
    exchangeShow(p, row, p->paramValues[row]);
    if constexpr (exchangeShares<R>) {
        if (!locked) {
            p->takenUnlocked = 1;
            return;
        }
        p->paramValuesSync[row] = p->paramValues[row];
    }
    exchangeHandToDsp(p, row);
}

// A state call's load of decoded plain values (in row order, as the state
// holds them, none a NaN): adjusted into their ranges and left for the audio
// thread, which adopts them at its next intake that gets the lock.  False,
// and nothing changed, when the lock is not to be had (held too long, or by
// the calling thread).
template <class R> bool exchangeLoadDecoded(R* p, const float values[parameterCount]) {
    if (!exchangeLockWait(p)) return false;
    p->synced = 0;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[parameterInData[i].index]);
        p->paramValuesSync[row] = static_cast<float>(parameterAdjust(row, values[i]));
        exchangeShow(p, row, p->paramValuesSync[row]);
    }
    p->stateChanged = 1;
    exchangeLockRelease(p);
    return true;
}

// A state call's copy of the shared values, to be saved.  False, and
// nothing copied, when the lock is not to be had.
template <class R> bool exchangeSaveValues(R* p, float values[parameterCount]) {
    if (!exchangeLockWait(p)) return false;
    for (std::size_t i = 0; i < parameterCount; ++i)
        values[i] = p->paramValuesSync[i];
    p->synced = 0;
    exchangeLockRelease(p);
    return true;
}
