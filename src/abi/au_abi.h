// The Audio Unit (version 2) binary interface as this module speaks it,
// declared from the published layouts: the scalars, the records, the
// property, scope and result numbers, the plug-in interface with its method
// prototypes, and the CoreFoundation and AudioToolbox functions the effect
// calls.  This is the only file that knows those layouts; the AU room, its
// tests and the test host's CoreFoundation stand-in include it.  Sizes are
// those of 64-bit targets (x86_64 and arm64 agree on every record).
//
// The functions at the end come from the system's CoreFoundation and
// AudioToolbox on a Mac; a Linux build of the module (a test module) gets
// them from whatever library the host loads beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/scalars.h"

extern "C" {

// ---------------------------------------------------------------- scalars

using OSStatus = int32;
using OSType = uint32;
using Boolean = uint8;
using Float32 = float;
using Float64 = double;
using AudioUnitPropertyID = uint32;
using AudioUnitScope = uint32;
using AudioUnitElement = uint32;
using AudioUnitParameterID = uint32;
using AudioUnitParameterValue = float;
using AudioUnitRenderActionFlags = uint32;
using AudioFormatID = uint32;
using AudioFormatFlags = uint32;

struct ComponentInstanceRecord;
using AudioComponentInstance = ComponentInstanceRecord*;
using AudioUnit = AudioComponentInstance;
struct OpaqueAudioComponent;
using AudioComponent = OpaqueAudioComponent*;

using CFIndex = long;
using CFTypeID = unsigned long;
using CFTypeRef = const void*;
using CFStringEncoding = uint32;
using CFNumberType = CFIndex;
struct __CFString;
struct __CFDictionary;
struct __CFArray;
struct __CFNumber;
struct __CFData;
struct __CFAllocator;
using CFStringRef = const __CFString*;
using CFDictionaryRef = const __CFDictionary*;
using CFMutableDictionaryRef = __CFDictionary*;
using CFArrayRef = const __CFArray*;
using CFMutableArrayRef = __CFArray*;
using CFNumberRef = const __CFNumber*;
using CFDataRef = const __CFData*;
using CFAllocatorRef = const __CFAllocator*;
using CFPropertyListRef = CFTypeRef;

// Four ASCII characters, the first in the high byte.
constexpr OSType auFourCharCode(const char (&c)[5]) {
    return (static_cast<uint32>(static_cast<unsigned char>(c[0])) << 24) |
           (static_cast<uint32>(static_cast<unsigned char>(c[1])) << 16) |
           (static_cast<uint32>(static_cast<unsigned char>(c[2])) << 8) |
           static_cast<uint32>(static_cast<unsigned char>(c[3]));
}

// ---------------------------------------------------------------- records

#pragma pack(push, 4)
struct AudioComponentDescription {
    OSType componentType;
    OSType componentSubType;
    OSType componentManufacturer;
    uint32 componentFlags;
    uint32 componentFlagsMask;
};
#pragma pack(pop)

struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    uint32 mBytesPerPacket;
    uint32 mFramesPerPacket;
    uint32 mBytesPerFrame;
    uint32 mChannelsPerFrame;
    uint32 mBitsPerChannel;
    uint32 mReserved;
};

struct SMPTETime {
    int16 mSubframes;
    int16 mSubframeDivisor;
    uint32 mCounter;
    uint32 mType;
    uint32 mFlags;
    int16 mHours;
    int16 mMinutes;
    int16 mSeconds;
    int16 mFrames;
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    uint64 mHostTime;
    Float64 mRateScalar;
    uint64 mWordClockTime;
    SMPTETime mSMPTETime;
    uint32 mFlags;
    uint32 mReserved;
};

struct AudioBuffer {
    uint32 mNumberChannels;
    uint32 mDataByteSize;
    void* mData;
};

// Variable length: 8 + 16 * mNumberBuffers bytes.
struct AudioBufferList {
    uint32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

// The list with room for two buffers, as the module builds it for its pulls.
struct AudioBufferList2 {
    uint32 mNumberBuffers;
    AudioBuffer mBuffers[2];
};

using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, uint32 inBusNumber, uint32 inNumberFrames,
                                      AudioBufferList* ioData);
using AudioUnitPropertyListenerProc = void (*)(void* inRefCon, AudioUnit inUnit, AudioUnitPropertyID inID,
                                               AudioUnitScope inScope, AudioUnitElement inElement);

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

struct AudioUnitConnection {
    AudioUnit sourceAudioUnit;
    uint32 sourceOutputNumber;
    uint32 destInputNumber;
};

struct AUChannelInfo {
    int16 inChannels;
    int16 outChannels;
};

struct AUPreset {
    int32 presetNumber;
    CFStringRef presetName;
};

struct AudioUnitParameterInfo {
    char name[52];
    CFStringRef unitName;
    uint32 clumpID;
    CFStringRef cfNameString;
    uint32 unit;
    AudioUnitParameterValue minValue;
    AudioUnitParameterValue maxValue;
    AudioUnitParameterValue defaultValue;
    uint32 flags;
};

struct AudioUnitParameterStringFromValue {
    AudioUnitParameterID inParamID;
    const AudioUnitParameterValue* inValue; // null: the current value
    CFStringRef outString;
};

struct AudioUnitParameterValueFromString {
    AudioUnitParameterID inParamID;
    CFStringRef inString;
    AudioUnitParameterValue outValue;
};

struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    uint32 eventType;
    union {
        struct {
            int32 startBufferOffset;
            uint32 durationInFrames;
            AudioUnitParameterValue startValue;
            AudioUnitParameterValue endValue;
        } ramp;
        struct {
            uint32 bufferOffset;
            AudioUnitParameterValue value;
        } immediate;
    } eventValues;
};

struct CFArrayCallBacks {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef, const void*);
    void (*release)(CFAllocatorRef, const void*);
    CFStringRef (*copyDescription)(const void*);
    Boolean (*equal)(const void*, const void*);
};

struct CFDictionaryKeyCallBacks {
    CFIndex version;
    const void* (*retain)(CFAllocatorRef, const void*);
    void (*release)(CFAllocatorRef, const void*);
    CFStringRef (*copyDescription)(const void*);
    Boolean (*equal)(const void*, const void*);
    unsigned long (*hash)(const void*);
};

using CFDictionaryValueCallBacks = CFArrayCallBacks;

// ---------------------------------------------------------------- the plug-in interface

using AudioComponentMethod = OSStatus (*)(void* self, ...);

struct AudioComponentPlugInInterface {
    OSStatus (*Open)(void* self, AudioComponentInstance mInstance);
    OSStatus (*Close)(void* self);
    AudioComponentMethod (*Lookup)(int16 selector);
    void* reserved;
};

using AudioComponentFactoryFunction = AudioComponentPlugInInterface* (*)(const AudioComponentDescription* inDesc);

// Selectors, and the exact prototype each method is called through.
inline constexpr int16 kAudioUnitInitializeSelect = 0x0001;
inline constexpr int16 kAudioUnitUninitializeSelect = 0x0002;
inline constexpr int16 kAudioUnitGetPropertyInfoSelect = 0x0003;
inline constexpr int16 kAudioUnitGetPropertySelect = 0x0004;
inline constexpr int16 kAudioUnitSetPropertySelect = 0x0005;
inline constexpr int16 kAudioUnitGetParameterSelect = 0x0006;
inline constexpr int16 kAudioUnitSetParameterSelect = 0x0007;
inline constexpr int16 kAudioUnitResetSelect = 0x0009;
inline constexpr int16 kAudioUnitAddPropertyListenerSelect = 0x000A;
inline constexpr int16 kAudioUnitRemovePropertyListenerSelect = 0x000B;
inline constexpr int16 kAudioUnitRenderSelect = 0x000E;
inline constexpr int16 kAudioUnitAddRenderNotifySelect = 0x000F;
inline constexpr int16 kAudioUnitRemoveRenderNotifySelect = 0x0010;
inline constexpr int16 kAudioUnitScheduleParametersSelect = 0x0011;
inline constexpr int16 kAudioUnitRemovePropertyListenerWithUserDataSelect = 0x0012;
inline constexpr int16 kAudioUnitComplexRenderSelect = 0x0013;
inline constexpr int16 kAudioUnitProcessSelect = 0x0014;
inline constexpr int16 kAudioUnitProcessMultipleSelect = 0x0015;

using AudioUnitInitializeProc = OSStatus (*)(void* self);
using AudioUnitUninitializeProc = OSStatus (*)(void* self);
using AudioUnitGetPropertyInfoProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                                  uint32* outDataSize, Boolean* outWritable);
using AudioUnitGetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                              void* outData, uint32* ioDataSize);
using AudioUnitSetPropertyProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement,
                                              const void* inData, uint32 inDataSize);
using AudioUnitGetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                               AudioUnitParameterValue* outValue);
using AudioUnitSetParameterProc = OSStatus (*)(void* self, AudioUnitParameterID, AudioUnitScope, AudioUnitElement,
                                               AudioUnitParameterValue inValue, uint32 inBufferOffsetInFrames);
using AudioUnitResetProc = OSStatus (*)(void* self, AudioUnitScope, AudioUnitElement);
using AudioUnitAddPropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID, AudioUnitPropertyListenerProc,
                                                      void* userData);
using AudioUnitRemovePropertyListenerProc = OSStatus (*)(void* self, AudioUnitPropertyID,
                                                         AudioUnitPropertyListenerProc);
using AudioUnitRemovePropertyListenerWithUserDataProc = OSStatus (*)(void* self, AudioUnitPropertyID,
                                                                     AudioUnitPropertyListenerProc, void* userData);
using AudioUnitRenderProc = OSStatus (*)(void* self, AudioUnitRenderActionFlags* ioActionFlags,
                                         const AudioTimeStamp* inTimeStamp, uint32 inOutputBusNumber,
                                         uint32 inNumberFrames, AudioBufferList* ioData);
using AudioUnitAddRenderNotifyProc = OSStatus (*)(void* self, AURenderCallback, void* userData);
using AudioUnitRemoveRenderNotifyProc = OSStatus (*)(void* self, AURenderCallback, void* userData);
using AudioUnitScheduleParametersProc = OSStatus (*)(void* self, const AudioUnitParameterEvent* events,
                                                     uint32 numEvents);

// ---------------------------------------------------------------- constants

inline constexpr OSType kAudioUnitType_Effect = auFourCharCode("aufx");

inline constexpr AudioUnitScope kAudioUnitScope_Global = 0;
inline constexpr AudioUnitScope kAudioUnitScope_Input = 1;
inline constexpr AudioUnitScope kAudioUnitScope_Output = 2;
inline constexpr AudioUnitScope kAudioUnitScope_Group = 3;
inline constexpr AudioUnitScope kAudioUnitScope_Part = 4;

inline constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MakeConnection = 1;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SampleRate = 2;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterList = 3;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterInfo = 4;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FastDispatch = 5;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CPULoad = 6;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementCount = 11;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueStrings = 16;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_AudioChannelLayout = 19;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_LastRenderError = 22;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_FactoryPresets = 24;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_RenderQuality = 26;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_HostCallbacks = 27;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CurrentPreset = 28;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_InPlaceProcessing = 29;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ElementName = 30;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedChannelLayoutTags = 32;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterStringFromValue = 33;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterIDName = 34;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_PresentPreset = 36;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueFromString = 38;
inline constexpr AudioUnitPropertyID kAudioUnitProperty_ShouldAllocateBuffer = 51;

inline constexpr OSStatus noErr = 0;
inline constexpr OSStatus kAudio_UnimplementedError = -4;
inline constexpr OSStatus kAudio_ParamError = -50;
inline constexpr OSStatus kAudio_MemFullError = -108;
inline constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
inline constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
inline constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
inline constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
inline constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
inline constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
inline constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
inline constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
inline constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
inline constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
inline constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
inline constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
inline constexpr OSStatus kAudioUnitErr_PropertyNotInUse = -10850;
inline constexpr OSStatus kAudioUnitErr_Initialized = -10849;
inline constexpr OSStatus kAudioUnitErr_InvalidParameterValue = -66743;

inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PreRender = 1u << 2;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRender = 1u << 3;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 1u << 4;
inline constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_PostRenderError = 1u << 8;

inline constexpr AudioFormatID kAudioFormatLinearPCM = auFourCharCode("lpcm");
inline constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 0x1;
inline constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 0x2;
inline constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 0x8;
inline constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 0x20;
// Float, packed, non-interleaved: the canonical AU sample format.
inline constexpr AudioFormatFlags kAudioFormatFlagsCanonicalNonInterleaved = 0x29;

inline constexpr uint32 kAudioUnitParameterUnit_Percent = 3;

inline constexpr uint32 kAudioUnitParameterFlag_CFNameRelease = 1u << 4;
inline constexpr uint32 kAudioUnitParameterFlag_ValuesHaveStrings = 1u << 21;
inline constexpr uint32 kAudioUnitParameterFlag_IsHighResolution = 1u << 23;
inline constexpr uint32 kAudioUnitParameterFlag_CanRamp = 1u << 25;
inline constexpr uint32 kAudioUnitParameterFlag_HasCFNameString = 1u << 27;
inline constexpr uint32 kAudioUnitParameterFlag_IsReadable = 1u << 30;
inline constexpr uint32 kAudioUnitParameterFlag_IsWritable = 1u << 31;

inline constexpr uint32 kParameterEvent_Immediate = 1;
inline constexpr uint32 kParameterEvent_Ramped = 2;

inline constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
inline constexpr CFStringEncoding kCFStringEncodingASCII = 0x0600;
inline constexpr CFNumberType kCFNumberSInt32Type = 3;
inline constexpr CFNumberType kCFNumberSInt64Type = 4;
inline constexpr CFNumberType kCFNumberFloat32Type = 5;
inline constexpr CFNumberType kCFNumberFloat64Type = 6;

// ---------------------------------------------------------------- CoreFoundation and AudioToolbox

CFTypeRef CFRetain(CFTypeRef cf);
void CFRelease(CFTypeRef cf);
CFTypeID CFGetTypeID(CFTypeRef cf);
CFTypeID CFStringGetTypeID(void);
CFTypeID CFDictionaryGetTypeID(void);
CFTypeID CFNumberGetTypeID(void);
CFTypeID CFDataGetTypeID(void);
CFTypeID CFArrayGetTypeID(void);
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity, const CFDictionaryKeyCallBacks*,
                                                 const CFDictionaryValueCallBacks*);
void CFDictionarySetValue(CFMutableDictionaryRef d, const void* key, const void* value);
const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key);
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr);
Boolean CFNumberGetValue(CFNumberRef n, CFNumberType theType, void* valuePtr);
CFDataRef CFDataCreate(CFAllocatorRef, const uint8* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef d);
const uint8* CFDataGetBytePtr(CFDataRef d);
CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks);
CFIndex CFArrayGetCount(CFArrayRef a);
const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex idx);
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;
extern const CFArrayCallBacks kCFTypeArrayCallBacks;

OSStatus AudioUnitRender(AudioUnit inUnit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         uint32 inOutputBusNumber, uint32 inNumberFrames, AudioBufferList* ioData);
OSStatus AudioUnitGetProperty(AudioUnit inUnit, AudioUnitPropertyID inID, AudioUnitScope inScope,
                              AudioUnitElement inElement, void* outData, uint32* ioDataSize);

} // extern "C"

static_assert(sizeof(void*) == 8, "the Audio Unit layouts are declared for 64-bit targets");
static_assert(sizeof(AudioComponentDescription) == 20);
static_assert(sizeof(AudioComponentPlugInInterface) == 32);
static_assert(sizeof(AudioStreamBasicDescription) == 40);
static_assert(offsetof(AudioStreamBasicDescription, mChannelsPerFrame) == 28);
static_assert(sizeof(SMPTETime) == 24);
static_assert(sizeof(AudioTimeStamp) == 64);
static_assert(offsetof(AudioTimeStamp, mSMPTETime) == 32 && offsetof(AudioTimeStamp, mFlags) == 56);
static_assert(sizeof(AudioBuffer) == 16);
static_assert(sizeof(AudioBufferList) == 24 && offsetof(AudioBufferList, mBuffers) == 8);
static_assert(sizeof(AudioBufferList2) == 40);
static_assert(sizeof(AURenderCallbackStruct) == 16);
static_assert(sizeof(AudioUnitConnection) == 16 && offsetof(AudioUnitConnection, destInputNumber) == 12);
static_assert(sizeof(AUChannelInfo) == 4);
static_assert(sizeof(AUPreset) == 16 && offsetof(AUPreset, presetName) == 8);
static_assert(sizeof(AudioUnitParameterInfo) == 104);
static_assert(offsetof(AudioUnitParameterInfo, unitName) == 56 && offsetof(AudioUnitParameterInfo, clumpID) == 64);
static_assert(offsetof(AudioUnitParameterInfo, cfNameString) == 72 && offsetof(AudioUnitParameterInfo, unit) == 80);
static_assert(offsetof(AudioUnitParameterInfo, minValue) == 84 && offsetof(AudioUnitParameterInfo, flags) == 96);
static_assert(sizeof(AudioUnitParameterStringFromValue) == 24);
static_assert(offsetof(AudioUnitParameterStringFromValue, outString) == 16);
static_assert(sizeof(AudioUnitParameterValueFromString) == 24);
static_assert(offsetof(AudioUnitParameterValueFromString, outValue) == 16);
static_assert(sizeof(AudioUnitParameterEvent) == 32 && offsetof(AudioUnitParameterEvent, eventValues) == 16);
static_assert(sizeof(CFDictionaryKeyCallBacks) == 48 && sizeof(CFArrayCallBacks) == 40);
