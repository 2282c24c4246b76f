// Parameter intake on the audio thread and the byte lock it shares with the
// state calls.  The audio thread tries the lock once and never waits: what
// it cannot hand on now, it hands on at its next call that gets the lock.
#include <cmath>

#include "vst3/processor_ops.h"

bool syncLockTry(plugin* p) { return byteLockTry(&p->syncLock); }

bool syncLockWait(plugin* p) { return byteLockWait(&p->syncLock); }

void syncLockRelease(plugin* p) { byteLockRelease(&p->syncLock); }

namespace {

void handToDsp(plugin* p, std::size_t row, float value) {
    pluginDspSetParameter(&p->dsp, static_cast<std::size_t>(parameterInData[row].index), value);
}

// A state call has held the lock since the last reconciliation: a loaded
// state replaces every held value; otherwise the changes recorded while the
// lock was busy reach the shared values and the DSP now.
void reconcile(plugin* p) {
    for (std::size_t i = 0; i < parameterCount; ++i) {
        if (p->stateChanged) {
            p->paramValues[i] = p->paramValuesSync[i];
        } else if (p->paramValues[i] == p->paramValuesSync[i]) {
            continue;
        } else {
            p->paramValuesSync[i] = p->paramValues[i];
        }
        handToDsp(p, i, p->paramValues[i]);
    }
}

// The point of `queue` that belongs to this side of the block: the first
// if it lies at offset 0 (before the block), the last if it lies after
// offset 0 (after the block).  Points in between are never used.
bool pointForThisSide(IParamValueQueue* queue, uint8 atBlockStart, ParamValue* value) {
    int32 points = queue->lpVtbl->getPointCount(queue);
    if (points <= 0) return false;
    int32 offset = 0;
    if (atBlockStart) {
        return queue->lpVtbl->getPoint(queue, 0, &offset, value) == kResultOk && offset == 0;
    }
    return queue->lpVtbl->getPoint(queue, points - 1, &offset, value) == kResultOk && offset > 0;
}

} // namespace

void syncAdopt(plugin* p) {
    if (!p->synced) reconcile(p);
    p->synced = 1;
    p->stateChanged = 0;
}

void processParams(plugin* p, ProcessData* data, uint8 atBlockStart) {
    bool locked = syncLockTry(p);
    if (locked) syncAdopt(p);

    IParameterChanges* changes = data->inputParameterChanges;
    int32 n = changes ? changes->lpVtbl->getParameterCount(changes) : 0;
    for (int32 q = 0; q < n; ++q) {
        IParamValueQueue* queue = changes->lpVtbl->getParameterData(changes, q);
        if (!queue) continue;
        ParamValue value = 0.0;
        if (!pointForThisSide(queue, atBlockStart, &value)) continue;
        // Not a value at all: a NaN target would stay in the filters for good.
        if (std::isnan(value)) continue;
        // The host sends only the table's identifiers; anything else is skipped.
        std::optional<std::size_t> info = parameterGetIndexById(queue->lpVtbl->getParameterId(queue));
        if (!info) continue;
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[*info]);

        double plain = parameterAdjust(row, parameterMap(row, value));
        if (plain == static_cast<double>(p->paramValues[row])) continue;
        p->paramValues[row] = static_cast<float>(plain);
        if (locked) {
            p->paramValuesSync[row] = p->paramValues[row];
            handToDsp(p, row, p->paramValues[row]);
        }
    }

    if (locked) syncLockRelease(p);
}
