// The state extension: exactly the VST 3 processor's 12 bytes, so that a
// project moves between the two plug-ins with nothing lost, and the same
// answers to a bad state as its setState.  The lock is held only while the
// values and the flags are copied; the streams are used outside it.
#include "engine/state.h"
#include "clap/clap_plugin.h"
#include "engine/exchange.h"

namespace {

// The host's stream may move fewer bytes than asked: write until all are
// out.  A stream that moves none, or more than it was given, has failed.
bool writeAll(const clap_ostream_t* stream, const uint8* bytes, uint64 size) {
    uint64 done = 0;
    while (done < size) {
        int64 n = stream->write(stream, bytes + done, size - done);
        if (n <= 0 || static_cast<uint64>(n) > size - done) return false;
        done += static_cast<uint64>(n);
    }
    return true;
}

// Reads to the end of the stream, or to one byte more than `capacity`
// (a state too long to be ours); the count read, or -1 on a read error.
int64 readUpTo(const clap_istream_t* stream, uint8* bytes, uint64 capacity) {
    uint64 done = 0;
    while (done < capacity) {
        int64 n = stream->read(stream, bytes + done, capacity - done);
        if (n == 0) break;
        if (n < 0 || static_cast<uint64>(n) > capacity - done) return -1;
        done += static_cast<uint64>(n);
    }
    return static_cast<int64>(done);
}

bool clapStateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) {
    clapPlugin* p = clapPluginFrom(plugin);
    if (!stream) return false;
    float values[parameterCount];
    if (!exchangeSaveValues(p, values)) return false;
    uint8 bytes[stateSize];
    stateEncode(values, bytes);
    return writeAll(stream, bytes, stateSize);
}

bool clapStateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) {
    if (!stream) return false;
    uint8 bytes[stateSize + 1];
    int64 size = readUpTo(stream, bytes, sizeof bytes);
    return size >= 0 && clapLoadStateBytes(clapPluginFrom(plugin), bytes, size);
}

} // namespace

bool clapLoadStateBytes(clapPlugin* p, const uint8* bytes, int64 size) {
    float values[parameterCount];
    return size == stateSize && stateDecode(bytes, values) && clapLoadDecodedValues(p, values);
}

// An active plug-in may be asleep (process said so on silence): the values
// wait for the audio thread, so it asks the host for a process call.
bool clapLoadDecodedValues(clapPlugin* p, const float values[parameterCount]) {
    if (!exchangeLoadDecoded(p, values)) return false;
    clapTellHostValuesChanged(p);
    if (p->active && p->host->request_process) p->host->request_process(p->host);
    return true;
}

const clap_plugin_state_t clapState = {.save = clapStateSave, .load = clapStateLoad};
