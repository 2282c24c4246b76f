// Parameter intake on the audio thread and the byte lock it shares with the
// state calls.  The audio thread tries the lock once and never waits: what
// it cannot hand on now, it hands on at its next call that gets the lock.
#include <cmath>

#include "engine/byte_lock.h"
#include "clap/clap_plugin.h"

bool clapSyncLockTry(clapPlugin* p) { return byteLockTry(&p->syncLock); }
bool clapSyncLockWait(clapPlugin* p) { return byteLockWait(&p->syncLock); }
void clapSyncLockRelease(clapPlugin* p) { byteLockRelease(&p->syncLock); }

namespace {

void handToDsp(clapPlugin* p, std::size_t row) {
    pluginDspSetParameter(&p->dsp, static_cast<std::size_t>(parameterInData[row].index), p->paramValues[row]);
}

void show(clapPlugin* p, std::size_t row) { p->shown[row].store(p->paramValues[row], std::memory_order_relaxed); }

// A state call has held the lock since the last reconciliation: a loaded
// state replaces every held value; otherwise the changes recorded while the
// lock was busy reach the shared values and the DSP now.
void reconcile(clapPlugin* p) {
    for (std::size_t row = 0; row < parameterCount; ++row) {
        if (p->stateChanged) {
            p->paramValues[row] = p->paramValuesSync[row];
            show(p, row);
        } else if (p->paramValues[row] == p->paramValuesSync[row]) {
            continue;
        } else {
            p->paramValuesSync[row] = p->paramValues[row];
        }
        handToDsp(p, row);
    }
}

// The parameter-value event at `index` and its data row; null for every
// other event: another space or type, a record too short to be one, an
// identifier that is not in the table.
const clap_event_param_value_t* valueEventAt(const clap_input_events_t* events, uint32 index, std::size_t* row) {
    const clap_event_header_t* header = events->get(events, index);
    if (!header || header->space_id != clapCoreEventSpaceId || header->type != clapEventParamValue ||
        header->size < sizeof(clap_event_param_value_t))
        return nullptr;
    auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
    std::optional<std::size_t> found = parameterDataRowById(event->param_id);
    if (!found) return nullptr;
    *row = *found;
    return event;
}

// The event values are plain already; only the adjustment to the row is
// left, as after the mapping of a VST 3 host's normalized value.
void take(clapPlugin* p, std::size_t row, double value, bool locked) {
    // Not a value at all: a NaN target would stay in the filters for good.
    if (std::isnan(value)) return;
    double plain = parameterAdjust(row, value);
    if (plain == static_cast<double>(p->paramValues[row])) return;
    p->paramValues[row] = static_cast<float>(plain);
    show(p, row);
    if (locked) {
        p->paramValuesSync[row] = p->paramValues[row];
        handToDsp(p, row);
    }
}

}  // namespace

void clapIntake(clapPlugin* p, const clap_input_events_t* events, bool atBlockStart) {
    bool locked = clapSyncLockTry(p);
    if (locked) {
        if (!p->synced) reconcile(p);
        p->synced = 1;
        p->stateChanged = 0;
    }

    if (events) {
        const clap_event_param_value_t* chosen[parameterCount] = {};
        uint32 n = events->size(events);
        for (uint32 i = 0; i < n; ++i) {
            std::size_t row = 0;
            const clap_event_param_value_t* event = valueEventAt(events, i, &row);
            if (event && (!atBlockStart || event->header.time == 0)) chosen[row] = event;
        }
        for (std::size_t row = 0; row < parameterCount; ++row) {
            const clap_event_param_value_t* event = chosen[row];
            if (event && (atBlockStart || event->header.time > 0)) take(p, row, event->value, locked);
        }
    }

    if (locked) clapSyncLockRelease(p);
}
