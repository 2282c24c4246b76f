// The cabinet as one CLAP plug-in object: its record, the operations the
// files of this room share, and the tables the host reaches them through.
// The same DSP instance, parameter tables, value text and 12-byte state as
// the VST 3 processor, and the same intake: a value the host sends reaches
// the DSP at the same block boundary and with the same bits (but for a host
// that sends one parameter several values at time 0: see clapIntake).
// The stereo plug-in is the same record with a second DSP instance: the
// right channel, which takes the left one's settings (glides included) at
// every block, so that each channel is what the mono plug-in makes of it.
#pragma once

#include <atomic>
#include <cstddef>

#include "abi/clap_abi.h"
#include "dsp/plugin_dsp.h"
#include "engine/byte_lock.h"
#include "engine/params.h"

struct clapPlugin {
    clap_plugin_t plugin;                          // what the host holds; plugin_data points back here
    const clap_host_t* host;                       // borrowed
    const clap_host_params_t* hostParams;          // the host's, asked in init; null: none
    const clap_host_preset_load_t* hostPresetLoad; // the same
    pluginDsp dsp;                                 // the mono plug-in's; the stereo plug-in's left channel
    pluginDsp dspRight;                            // the stereo plug-in's right channel (see pluginDspFollowLeft)
    uint8 channels;                                // 1 mono, 2 stereo
    uint8 initialised;
    uint8 active;
    uint8 processing;

    // The engine's exchange (engine/exchange.h): the values as the audio
    // thread last received them, the values shared with the state calls
    // under syncLock, and the flags that say what the audio thread must
    // reconcile.
    float paramValues[parameterCount];
    float paramValuesSync[parameterCount];
    byteLock syncLock;
    uint8 synced;
    uint8 stateChanged;
    uint8 takenUnlocked;

    // What get_value answers on the main thread: written by whichever thread
    // changes a value, read without a lock.
    std::atomic<float> shown[parameterCount];

    // The tail extension's (tail.cpp): the rate of the last activation (0
    // before the first), and its last answer for the rate and values in
    // its key, kept under an odd/even count that one thread at a time
    // makes odd while it writes.
    std::atomic<float> tailRate;
    std::atomic<uint32> tailCount;
    std::atomic<uint32> tailKey[1 + parameterCount];
    std::atomic<uint32> tailSamples;
};

static_assert(std::atomic<float>::is_always_lock_free);

extern const clap_plugin_descriptor_t clapDescriptor;
extern const clap_plugin_descriptor_t clapStereoDescriptor;
extern const clap_plugin_audio_ports_t clapAudioPorts;
extern const clap_plugin_params_t clapParams;
extern const clap_plugin_state_t clapState;
extern const clap_plugin_latency_t clapLatency;

// "clap.tail": the number of samples of output that may follow the end of
// the input; get() on the main or the audio thread.
inline constexpr const char* clapExtTail = "clap.tail";
struct clap_plugin_tail_t {
    uint32 (*get)(const clap_plugin_t* plugin);
};
static_assert(sizeof(clap_plugin_tail_t) == 8);
extern const clap_plugin_tail_t clapTail;
extern const clap_plugin_preset_load_t clapPresetLoad;

// The preset-discovery factory of clap_entry: one provider, the factory
// presets inside the module.
extern const clap_preset_discovery_factory_t clapPresetDiscoveryFactory;

// A new, uninitialised plug-in for `host` with the defaults in place, or
// null when the heap has nothing to give: the mono one, or with `channels`
// 2 the stereo one.
const clap_plugin_t* clapPluginCreate(const clap_host_t* host, uint8 channels = 1);

inline clapPlugin* clapPluginFrom(const clap_plugin_t* plugin) { return static_cast<clapPlugin*>(plugin->plugin_data); }

// Tells the host (main thread) that the values changed without its asking,
// when it offers the parameters extension.
void clapTellHostValuesChanged(clapPlugin* p);

// A state's bytes as state.load takes them: false, and nothing changed, for
// any size but the 12 bytes or a value that is not a number.
bool clapLoadStateBytes(clapPlugin* p, const uint8* bytes, int64 size);

// The load of decoded plain values (row order, as the state holds them):
// the engine's load (adjusted, shown at once, handed to the audio thread as
// a loaded state: settled at the next activation if inactive, gliding from
// the next block if active), then announced to the host with a rescan.
// False, and nothing changed, when the audio thread holds the values too
// long (or the caller is the thread that holds them).
bool clapLoadDecodedValues(clapPlugin* p, const float values[parameterCount]);

// The parameter intake for one side of a block, with the events the host
// gave (or null): at the block start, each parameter's latest value event at
// time 0; at the block end, each parameter's last value event if its time is
// after 0.  For a host that sends at most one event per parameter at time 0,
// that is what the VST 3 processor takes of a queue: its first point if at
// offset 0, its last point if after offset 0.  Several events of one
// parameter at time 0 (80, then 10) break both formats' rules, and the two
// part ways there: CLAP events are applied in their order, so the last of
// them at time 0 is taken (10); a VST 3 queue's points are ordered by
// offset, and the processor takes its first point (80).
void clapIntake(clapPlugin* p, const clap_input_events_t* events, bool atBlockStart);
