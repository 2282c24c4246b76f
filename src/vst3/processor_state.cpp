// Saving and loading the three plain values as the 12-byte state.  The lock
// is held only while the values and the flags are copied; the stream and
// the heap are used outside it.
#include <cstdlib>

#include "engine/exchange.h"
#include "engine/state.h"
#include "vst3/processor_ops.h"
#include "vst3/state_read.h"

tresult pluginGetState(IComponent* self, IBStream* stream) {
    plugin* p = pluginFromComponent(self);
    if (!stream) return kResultFalse;
    auto* buffer = static_cast<uint8*>(std::malloc(stateSize));
    if (!buffer) return kResultFalse;

    // Called from inside process (the audio thread holds the lock), or kept
    // waiting for a second: a refusal, and the stream is not touched.
    float values[parameterCount];
    if (!exchangeSaveValues(p, values)) {
        std::free(buffer);
        return kResultFalse;
    }
    stateEncode(values, buffer);

    int32 written = 0;
    stream->lpVtbl->write(stream, buffer, static_cast<int32>(stateSize), &written);
    std::free(buffer);
    return written == stateSize ? kResultOk : kResultFalse;
}

// Exactly the 12 bytes of a state, three numbers.
tresult pluginSetState(IComponent* self, IBStream* stream) {
    plugin* p = pluginFromComponent(self);
    if (!stream) return kResultFalse;
    uint8* data = nullptr;
    int64 length = 0;
    if (stateRead(stream, &data, &length) != 0) return kResultFalse;
    float values[parameterCount];
    bool taken = length == stateSize && stateDecode(data, values);
    std::free(data);
    return taken && exchangeLoadDecoded(p, values) ? kResultOk : kResultFalse;
}
