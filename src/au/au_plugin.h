// The cabinet as an Audio Unit effect ('aufx', version 2): one instance
// record per factory call, the interface record first so that the factory's
// pointer is also the record's, and the operations the files of this room
// share.  The same DSP instance, parameter tables, value text, 12-byte state
// and factory presets as the other formats, and the same intake: a value
// reaches the DSP at the block boundary where the VST 3 processor takes it.
//
// Threads.  Render, its pulls and ScheduleParameters run on the host's
// audio thread (a host schedules the events of a render just before it, on
// the thread that renders).  SetParameter and GetParameter may come from any
// thread; they meet the audio thread through atomics only.  The property
// calls, Initialize, Uninitialize and Reset come from the host's other
// threads; the state they load reaches the audio thread through the
// engine's exchange.  The connection, the formats and the buffers change
// only while the unit is uninitialised, when nothing renders.
#pragma once

#include <atomic>
#include <cstddef>

#include "abi/au_abi.h"
#include "dsp/plugin_dsp.h"
#include "engine/byte_lock.h"
#include "engine/enable_fade.h"
#include "engine/factory_presets.h"
#include "engine/params.h"

inline constexpr uint32 auDefaultMaxFrames = 1156;
inline constexpr std::size_t auMaxListeners = 32;
inline constexpr std::size_t auMaxRenderNotifies = 8;
inline constexpr uint32 auMaxChannels = 2;

// The channel configurations: mono, mono into both outputs, and stereo as
// one engine per channel with the same settings.
inline constexpr AUChannelInfo auChannelConfigs[] = {{1, 1}, {1, 2}, {2, 2}};
inline constexpr std::size_t auChannelConfigCount = sizeof auChannelConfigs / sizeof auChannelConfigs[0];

struct auListener {
    AudioUnitPropertyID id;
    AudioUnitPropertyListenerProc proc;
    void* refCon;
};

struct auRenderNotify {
    AURenderCallback proc;
    void* refCon;
};

// What the next render does with one parameter, as ScheduleParameters (and
// SetParameter with an offset) left it: the value for the block start, the
// value for after the block, and a ramp whose points in the block are found
// when its length is known.  `seq` orders a ramp against an immediate event.
struct auScheduled {
    bool hasStart;
    bool hasEnd;
    bool hasRamp;
    float startValue;
    uint32 startSeq;
    uint32 endOffset;
    float endValue;
    uint32 endSeq;
    int32 rampStart;
    uint32 rampDuration;
    float rampFrom;
    float rampTo;
    uint32 rampSeq;
};

enum class auInputKind : uint8 { none, callback, connection };

struct auPlugin {
    AudioComponentPlugInInterface iface; // first: the factory's pointer is the record's
    AudioComponentInstance instance;     // the host's handle, given to listeners

    // The engine's exchange (engine/exchange.h), on the first channel's DSP.
    pluginDsp dsp;
    float paramValues[parameterCount];
    float paramValuesSync[parameterCount];
    byteLock syncLock;
    uint8 synced;
    uint8 stateChanged;
    uint8 takenUnlocked; // the audio thread holds a value it took without the lock
    // What GetParameter answers and ClassInfo saves: the latest value from
    // whichever thread set it, the engine's adjustment applied.
    std::atomic<float> shown[parameterCount];
    // SetParameter's latest value per data row for the audio thread:
    // (generation << 32) | float bits; a generation the audio thread has not
    // seen is a value to take.
    std::atomic<uint64> requested[parameterCount];
    std::atomic<uint32> requestGeneration;
    uint32 requestSeen[parameterCount]; // the audio thread's

    // The second channel of a stereo configuration: at each block start it
    // takes the first channel's settings (their glides included), so that
    // both channels run the same settings on their own memory.
    pluginDsp dspSecond;
    enableFade fade[auMaxChannels];
    std::atomic<uint32> bypass; // the BypassEffect property: 1 the input as it is

    auScheduled scheduled[parameterCount]; // the audio thread's
    uint32 scheduleSeq;

    // Formats and configuration.
    Float64 inputRate;
    Float64 outputRate;
    uint32 inputChannels;
    uint32 outputChannels;
    uint32 maxFrames;
    uint32 inPlace;
    uint32 inputAllocates;
    uint32 outputAllocates;
    bool initialised;

    auInputKind inputKind;
    AURenderCallbackStruct inputCallback;
    AudioUnitConnection inputConnection;

    // From Initialize: maxFrames samples per channel, channel after channel.
    float* inputMemory;
    float* outputMemory;

    std::atomic<int32> lastRenderError;
    std::atomic<uint32> resetRequested; // Reset: the next render starts from cleared memory

    auListener listeners[auMaxListeners];
    std::size_t listenerCount;
    auRenderNotify renderNotifies[auMaxRenderNotifies];
    std::size_t renderNotifyCount;

    // The present preset: a factory preset's number or a negative one, and
    // its name (retained).
    int32 presetNumber;
    CFStringRef presetName;
    // The factory presets' records, which the FactoryPresets array points
    // at: made at Open, released at Close.
    AUPreset factory[factoryPresetCount];
};

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<uint64>::is_always_lock_free);

inline auPlugin* auFrom(void* self) { return static_cast<auPlugin*>(self); }

// The component's codes.
OSType auManufacturerCode();
OSType auSubtypeCode();

// A new instance record for the factory, not yet open; null when the heap
// has nothing to give.
AudioComponentPlugInInterface* auCreate();

// The methods, in the prototypes of abi/au_abi.h.
OSStatus auGetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           uint32* outDataSize, Boolean* outWritable);
OSStatus auGetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* outData, uint32* ioDataSize);
OSStatus auSetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* inData, uint32 inDataSize);
OSStatus auGetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue* outValue);
OSStatus auSetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                        AudioUnitParameterValue value, uint32 offset);
OSStatus auScheduleParameters(void* self, const AudioUnitParameterEvent* events, uint32 numEvents);
OSStatus auRender(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp, uint32 bus,
                  uint32 frames, AudioBufferList* ioData);

// Tells the listeners of `id` that its value changed (on the caller's thread).
void auNotify(auPlugin* p, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

// A value for data row `row` from the host, adjusted: shown at once, and
// handed to the audio thread for its next block start.
void auRequestValue(auPlugin* p, std::size_t row, float adjusted);

// The state calls (state.cpp): ClassInfo, the presets.
CFPropertyListRef auCopyClassInfo(auPlugin* p);
OSStatus auSetClassInfo(auPlugin* p, CFPropertyListRef info);
OSStatus auSelectPreset(auPlugin* p, const AUPreset& preset);
// Loads plain values in row order (none a NaN): adjusted, shown, requested,
// and handed to the audio thread as a loaded state.  False, and nothing
// changed, when the audio thread holds the values too long.
bool auLoadValues(auPlugin* p, const float values[parameterCount]);
