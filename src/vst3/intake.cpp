// Parameter intake on the audio thread: the host's queues read for one side
// of the block, each value through the engine's exchange.
#include "engine/exchange.h"
#include "vst3/processor_ops.h"

namespace {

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

void processParams(plugin* p, ProcessData* data, uint8 atBlockStart) {
    // exchangeIntakeBegin, noting whether a loaded state is adopted before
    // the first audio since activation.
    bool locked = exchangeLockTry(p);
    if (locked) {
        if (p->awaitingAudio && p->stateChanged) p->restoring = 1;
        exchangeAdopt(p);
    }

    IParameterChanges* changes = data->inputParameterChanges;
    int32 n = changes ? changes->lpVtbl->getParameterCount(changes) : 0;
    for (int32 q = 0; q < n; ++q) {
        IParamValueQueue* queue = changes->lpVtbl->getParameterData(changes, q);
        if (!queue) continue;
        ParamValue value = 0.0;
        if (!pointForThisSide(queue, atBlockStart, &value)) continue;
        // The host sends only the table's identifiers; anything else is skipped.
        std::optional<std::size_t> info = parameterGetIndexById(queue->lpVtbl->getParameterId(queue));
        if (!info) continue;
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[*info]);
        exchangeTake(p, row, parameterMap(row, value), locked);
    }

    exchangeIntakeEnd(p, locked);
}
