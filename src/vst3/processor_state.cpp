// Saving and loading the three plain values as the 12-byte state.  The lock
// is held only while the values and the flags are copied; the stream and
// the heap are used outside it.
#include <cmath>
#include <cstdlib>

#include "engine/state.h"
#include "vst3/processor_ops.h"

tresult pluginGetState(IComponent* self, IBStream* stream) {
    plugin* p = pluginFromComponent(self);
    if (!stream) return kResultFalse;
    auto* buffer = static_cast<uint8*>(std::malloc(stateSize));
    if (!buffer) return kResultFalse;

    // Called from inside process (the audio thread holds the lock), or kept
    // waiting for a second: a refusal, and the stream is not touched.
    if (!syncLockWait(p)) {
        std::free(buffer);
        return kResultFalse;
    }
    for (std::size_t i = 0; i < parameterCount; ++i)
        stateStoreFloat(buffer + 4 * i, p->paramValuesSync[i]);
    p->synced = 0;
    syncLockRelease(p);

    int32 written = 0;
    stream->lpVtbl->write(stream, buffer, static_cast<int32>(stateSize), &written);
    std::free(buffer);
    return written == stateSize ? kResultOk : kResultFalse;
}

tresult pluginSetState(IComponent* self, IBStream* stream) {
    plugin* p = pluginFromComponent(self);
    if (!stream) return kResultFalse;
    uint8* data = nullptr;
    int64 length = 0;
    if (stateRead(stream, &data, &length) != 0) return kResultFalse;
    if (length != stateSize) {
        std::free(data);
        return kResultFalse;
    }
    float values[parameterCount];
    for (std::size_t i = 0; i < parameterCount; ++i) {
        values[i] = stateLoadFloat(data + 4 * i);
        if (std::isnan(values[i])) {
            std::free(data);
            return kResultFalse;
        }
    }

    if (!syncLockWait(p)) {
        std::free(data);
        return kResultFalse;
    }
    p->synced = 0;
    for (std::size_t i = 0; i < parameterCount; ++i) {
        auto row = static_cast<std::size_t>(parameterInfoToDataIndex[parameterInData[i].index]);
        p->paramValuesSync[row] = static_cast<float>(parameterAdjust(row, values[i]));
    }
    p->stateChanged = 1;
    syncLockRelease(p);

    std::free(data);
    return kResultOk;
}
