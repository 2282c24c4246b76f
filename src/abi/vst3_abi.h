// The VST 3 binary interface as this module speaks it, declared from the
// published layouts (version 3.7.12): scalar types, records, constants,
// identifiers and one table of function pointers per interface, in slot
// order, with the interface pointer first.  This is the only file that knows
// byte layouts; the module, its tests and its tools all include it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "abi/scalars.h"

// ---------------------------------------------------------------- scalars

using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using TUID = char8[16];
using FIDString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using CtrlNumber = int16;

// ---------------------------------------------------------------- result codes

#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
// On Windows the failure codes are the COM HRESULT values, while success stays 0. Zero means yes,
// so a result used directly as a boolean reads backwards.
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
// The literal does not fit a signed 32-bit integer, hence the explicit cast: 0x80070057 becomes
// -2147024809 with the same bits.
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
#else
// Off Windows only this code is negative, and kInvalidArgument, kNotImplemented and kOutOfMemory
// are positive. A test such as result < 0 therefore misses failures here that it catches on
// Windows; compare with the named codes instead.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kOutOfMemory = 6;
#endif

// ---------------------------------------------------------------- identifiers

// A 16-byte identifier in the platform's byte layout, made at compile time
// from the four words in which identifiers are published.  Windows keeps the
// COM GUID layout: the first word and the two halves of the second little
// endian; everywhere else all four words are big endian.
struct Uid {
    // Raw bytes without a terminator; zero bytes may occur anywhere, so string functions must not
    // be used on them.
    char8 bytes[16];
};

// Splits the words into bytes with shifts, so the result does not depend on the byte order of the
// compiling machine. For example w1 = 0x22888DDB gives DB 8D 88 22 in the Windows layout and 22 88
// 8D DB elsewhere.
constexpr Uid uidFromWords(uint32 w1, uint32 w2, uint32 w3, uint32 w4) {
    Uid u{};
    // Writes the low `count` bytes of `word` from offset `at` into the identifier being built,
    // which is captured by reference.
    auto put = [&u](int at, uint32 word, int count, bool littleEndian) {
        for (int i = 0; i < count; ++i) {
            // With count 4 the big endian shifts run 24, 16, 8, 0 and the little endian ones 0, 8,
            // 16, 24.
            int shift = littleEndian ? 8 * i : 8 * (count - 1 - i);
            u.bytes[at + i] = static_cast<char8>((word >> shift) & 0xFFu);
        }
    };
#if defined(_WIN32)
    constexpr bool com = true;
#else
    constexpr bool com = false;
#endif
    put(0, w1, 4, com);
    // The second word is written as two separate 16-bit fields, because the COM layout swaps bytes
    // inside each half but keeps the halves in order. 0x156E45AE gives 6E 15 AE 45 on Windows and
    // 15 6E 45 AE elsewhere; one 4-byte little endian write would give AE 45 6E 15 and match no
    // host.
    put(4, w2 >> 16, 2, com);
    put(6, w2 & 0xFFFFu, 2, com);
    // The last eight bytes are a plain byte array in a COM GUID, so they are big endian on every
    // platform.
    put(8, w3, 4, false);
    put(12, w4, 4, false);
    return u;
}

// Reads 16 bytes from `bytes` without a null check, so the caller must pass a full identifier.
// interfacePosition hands it the iid it was given unchanged.
inline bool uidEquals(const char8* bytes, const Uid& uid) {
    return std::memcmp(bytes, uid.bytes, sizeof uid.bytes) == 0;
}

// The same bytes on every platform, since the words whose order differs are zero. The constants
// are inline, so every source file that includes this header shares one object and may keep its
// address, as InterfaceEntry does.
inline constexpr Uid Steinberg_FUnknown_iid = uidFromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid Steinberg_IPluginBase_iid = uidFromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid Steinberg_IPluginFactory_iid = uidFromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid Steinberg_IPluginFactory2_iid = uidFromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid Steinberg_IPluginFactory3_iid = uidFromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid Steinberg_Vst_IComponent_iid = uidFromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid Steinberg_Vst_IAudioProcessor_iid = uidFromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid Steinberg_Vst_IProcessContextRequirements_iid =
    uidFromWords(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid Steinberg_Vst_IEditController_iid = uidFromWords(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid Steinberg_Vst_IMidiMapping_iid = uidFromWords(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

// Host-side interfaces the module calls.
inline constexpr Uid Steinberg_IBStream_iid = uidFromWords(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid Steinberg_Vst_IParameterChanges_iid = uidFromWords(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid Steinberg_Vst_IParamValueQueue_iid = uidFromWords(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid Steinberg_Vst_IComponentHandler_iid = uidFromWords(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// ---------------------------------------------------------------- constants

enum : int32 { kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16 };
// The largest int32, meant for the cardinality field of the class records.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;
enum : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };
enum : MediaType { kAudio = 0, kEvent = 1 };
enum : BusDirection { kInput = 0, kOutput = 1 };
enum : BusType { kMain = 0, kAux = 1 };
enum : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
enum : int32 { kSample32 = 0, kSample64 = 1 };
enum : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// Bits to be combined in ParameterInfo::flags; kCanAutomate with kIsBypass, for instance, is
// 65537.
enum : int32 {
    kParamNoFlags = 0,
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 32768,
    kIsBypass = 65536,
};
// Values for the mode argument of IBStream's seek.
enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
// An arrangement is a mask with one bit per speaker, and mono is bit 19, not bit 0. The one is 64
// bits wide before the shift, so the same form also works for speakers above bit 31.
inline constexpr SpeakerArrangement kMono = SpeakerArrangement{1} << 19;

// ---------------------------------------------------------------- records

struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

struct PClassInfo {
    // Holds the 16 raw bytes of a Uid, not text; copy it by size.
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// Starts with the same fields as PClassInfo, so classFlags follows at offset 116 and the total is
// 116 + 4 + 128 + 3 * 64 = 440.
struct PClassInfo2 {
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16; category and subCategories stay 8-bit. The
// sizes in brackets count characters, so name takes 128 bytes.
struct PClassInfoW {
    char8 cid[16];
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// The id and three 256-byte strings end at 772, and stepCount brings the default value to 776, a
// multiple of 8, so no padding is needed.
struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 0 is continuous, 1 is a switch with two values, and n gives n + 1
    // values.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    int32 unitId;
    int32 flags;
};

// Three int32 fields end at 12; the compiler adds four bytes so that sampleRate starts at 16.
struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, bit 0 for the first.
    uint64 silenceFlags;
    // Both members share one pointer, and nothing in this record tells which is valid;
    // symbolicSampleSize in ProcessData decides between float and double.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct IParameterChanges;
struct IEventList;
struct ProcessContext;

// Five int32 fields end at 20 and four bytes of padding follow, so the seven pointers run from 24
// to 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    // Counts buses, that is, elements of `inputs`; the channels of each bus are in its
    // numChannels.
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// These checks stop the build when a field, its type or the packing changes a layout shared with
// the host. They also require 8-byte pointers: with 4-byte ones ProcessData would not reach 80
// bytes.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);
static_assert(offsetof(PClassInfoW, name) == 52);
static_assert(sizeof(BusInfo) == 276);
static_assert(offsetof(BusInfo, busType) == 268);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(sizeof(ProcessSetup) == 24);
static_assert(offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8);
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80);
static_assert(offsetof(ProcessData, inputs) == 24);
static_assert(offsetof(ProcessData, processContext) == 72);

// ---------------------------------------------------------------- interfaces
//
// Each interface is a struct holding one pointer to its table; every table
// starts with the three FUnknown slots, typed on the interface itself.

#define GS_FUNKNOWN_SLOTS(Iface)                                                                                       \
    tresult (*queryInterface)(Iface * self, const char8* iid, void** obj);                                             \
    uint32 (*addRef)(Iface * self);                                                                                    \
    uint32 (*release)(Iface * self)

// Declared ahead because the table's slots take a pointer to the interface, while the interface
// points to the table.
struct FUnknown;
struct FUnknownVtbl {
    GS_FUNKNOWN_SLOTS(FUnknown);
};
// The table pointer is the only member, so an interface pointer is also the address of a table
// pointer. FUnknownEntries relies on this when it steps back to the record start.
struct FUnknown {
    const FUnknownVtbl* lpVtbl;
};

// IPluginFactory3 with its bases IPluginFactory2 and IPluginFactory: one
// table, the bases are its prefixes.
struct IPluginFactory3;
// Slots are found by position, so moving or inserting one makes a host call the wrong function. A
// caller that knows only IPluginFactory uses slots 0 to 6, up to createInstance, and one pointer
// can therefore answer all three factory identifiers.
struct IPluginFactory3Vtbl {
    GS_FUNKNOWN_SLOTS(IPluginFactory3);
    tresult (*getFactoryInfo)(IPluginFactory3* self, PFactoryInfo* info);
    int32 (*countClasses)(IPluginFactory3* self);
    tresult (*getClassInfo)(IPluginFactory3* self, int32 index, PClassInfo* info);
    // Despite the string type, `cid` and `iid` point to 16 raw identifier bytes; the FUnknown
    // identifier even begins with a zero byte.
    tresult (*createInstance)(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
    tresult (*getClassInfo2)(IPluginFactory3* self, int32 index, PClassInfo2* info);
    tresult (*getClassInfoUnicode)(IPluginFactory3* self, int32 index, PClassInfoW* info);
    tresult (*setHostContext)(IPluginFactory3* self, FUnknown* context);
};
struct IPluginFactory3 {
    const IPluginFactory3Vtbl* lpVtbl;
};

struct IBStream;

// IComponent with its base IPluginBase.
struct IComponent;
struct IComponentVtbl {
    GS_FUNKNOWN_SLOTS(IComponent);
    tresult (*initialize)(IComponent* self, FUnknown* context);
    tresult (*terminate)(IComponent* self);
    // Receives 16 bytes; no size is passed, so the caller's buffer must hold a whole identifier.
    tresult (*getControllerClassId)(IComponent* self, char8* classId);
    tresult (*setIoMode)(IComponent* self, IoMode mode);
    int32 (*getBusCount)(IComponent* self, MediaType type, BusDirection dir);
    tresult (*getBusInfo)(IComponent* self, MediaType type, BusDirection dir, int32 index, BusInfo* bus);
    tresult (*getRoutingInfo)(IComponent* self, RoutingInfo* inInfo, RoutingInfo* outInfo);
    tresult (*activateBus)(IComponent* self, MediaType type, BusDirection dir, int32 index, TBool state);
    tresult (*setActive)(IComponent* self, TBool state);
    tresult (*setState)(IComponent* self, IBStream* state);
    tresult (*getState)(IComponent* self, IBStream* state);
};
struct IComponent {
    const IComponentVtbl* lpVtbl;
};

struct IAudioProcessor;
struct IAudioProcessorVtbl {
    GS_FUNKNOWN_SLOTS(IAudioProcessor);
    // Each array holds one arrangement per bus, with its length in the count after it.
    tresult (*setBusArrangements)(IAudioProcessor* self, SpeakerArrangement* inputs, int32 numIns,
                                  SpeakerArrangement* outputs, int32 numOuts);
    tresult (*getBusArrangement)(IAudioProcessor* self, BusDirection dir, int32 index, SpeakerArrangement* arr);
    // Answers with a result code, so support for the sample size is kResultTrue, which is 0.
    tresult (*canProcessSampleSize)(IAudioProcessor* self, int32 symbolicSampleSize);
    uint32 (*getLatencySamples)(IAudioProcessor* self);
    tresult (*setupProcessing)(IAudioProcessor* self, ProcessSetup* setup);
    tresult (*setProcessing)(IAudioProcessor* self, TBool state);
    tresult (*process)(IAudioProcessor* self, ProcessData* data);
    uint32 (*getTailSamples)(IAudioProcessor* self);
};
struct IAudioProcessor {
    const IAudioProcessorVtbl* lpVtbl;
};

struct IProcessContextRequirements;
struct IProcessContextRequirementsVtbl {
    GS_FUNKNOWN_SLOTS(IProcessContextRequirements);
    uint32 (*getProcessContextRequirements)(IProcessContextRequirements* self);
};
struct IProcessContextRequirements {
    const IProcessContextRequirementsVtbl* lpVtbl;
};

struct IComponentHandler;
struct IPlugView;

// IEditController with its base IPluginBase.
struct IEditController;
// setState and getState sit at slots 6 and 7 here but at 12 and 13 in IComponent. An object
// offering both interfaces needs a separate table pointer for each, at its own position in the
// record.
struct IEditControllerVtbl {
    GS_FUNKNOWN_SLOTS(IEditController);
    tresult (*initialize)(IEditController* self, FUnknown* context);
    tresult (*terminate)(IEditController* self);
    tresult (*setComponentState)(IEditController* self, IBStream* state);
    tresult (*setState)(IEditController* self, IBStream* state);
    tresult (*getState)(IEditController* self, IBStream* state);
    int32 (*getParameterCount)(IEditController* self);
    tresult (*getParameterInfo)(IEditController* self, int32 paramIndex, ParameterInfo* info);
    // The buffer comes without a length; by convention it is a String128, so at most 127
    // characters and a terminator fit.
    tresult (*getParamStringByValue)(IEditController* self, ParamID id, ParamValue valueNormalized, char16* string);
    tresult (*getParamValueByString)(IEditController* self, ParamID id, TChar* string, ParamValue* valueNormalized);
    // This and the next two return the value itself, leaving no result code to report an unknown
    // id.
    ParamValue (*normalizedParamToPlain)(IEditController* self, ParamID id, ParamValue valueNormalized);
    ParamValue (*plainParamToNormalized)(IEditController* self, ParamID id, ParamValue plainValue);
    ParamValue (*getParamNormalized)(IEditController* self, ParamID id);
    tresult (*setParamNormalized)(IEditController* self, ParamID id, ParamValue value);
    tresult (*setComponentHandler)(IEditController* self, IComponentHandler* handler);
    IPlugView* (*createView)(IEditController* self, FIDString name);
};
struct IEditController {
    const IEditControllerVtbl* lpVtbl;
};

struct IMidiMapping;
struct IMidiMappingVtbl {
    GS_FUNKNOWN_SLOTS(IMidiMapping);
    tresult (*getMidiControllerAssignment)(IMidiMapping* self, int32 busIndex, int16 channel,
                                           CtrlNumber midiControllerNumber, ParamID* id);
};
struct IMidiMapping {
    const IMidiMappingVtbl* lpVtbl;
};

// ---- host objects the module calls

struct IBStreamVtbl {
    GS_FUNKNOWN_SLOTS(IBStream);
    // The byte count comes back through the last pointer, apart from the result code, so a short
    // read shows there.
    tresult (*read)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesRead);
    tresult (*write)(IBStream* self, void* buffer, int32 numBytes, int32* numBytesWritten);
    tresult (*seek)(IBStream* self, int64 pos, int32 mode, int64* result);
    tresult (*tell)(IBStream* self, int64* pos);
};
struct IBStream {
    const IBStreamVtbl* lpVtbl;
};

struct IParamValueQueue;
struct IParamValueQueueVtbl {
    GS_FUNKNOWN_SLOTS(IParamValueQueue);
    ParamID (*getParameterId)(IParamValueQueue* self);
    int32 (*getPointCount)(IParamValueQueue* self);
    // `sampleOffset` counts from the start of the current block, and `value` is normalized.
    tresult (*getPoint)(IParamValueQueue* self, int32 index, int32* sampleOffset, ParamValue* value);
    tresult (*addPoint)(IParamValueQueue* self, int32 sampleOffset, ParamValue value, int32* index);
};
struct IParamValueQueue {
    const IParamValueQueueVtbl* lpVtbl;
};

struct IParameterChangesVtbl {
    GS_FUNKNOWN_SLOTS(IParameterChanges);
    int32 (*getParameterCount)(IParameterChanges* self);
    IParamValueQueue* (*getParameterData)(IParameterChanges* self, int32 index);
    // Takes the id by pointer, and returns the queue directly and its position through `index`.
    IParamValueQueue* (*addParameterData)(IParameterChanges* self, const ParamID* id, int32* index);
};
struct IParameterChanges {
    const IParameterChangesVtbl* lpVtbl;
};

struct IComponentHandlerVtbl {
    GS_FUNKNOWN_SLOTS(IComponentHandler);
    // One user gesture is a beginEdit, any number of performEdit calls and an endEdit, all with
    // the same id.
    tresult (*beginEdit)(IComponentHandler* self, ParamID id);
    tresult (*performEdit)(IComponentHandler* self, ParamID id, ParamValue valueNormalized);
    tresult (*endEdit)(IComponentHandler* self, ParamID id);
    tresult (*restartComponent)(IComponentHandler* self, int32 flags);
};
struct IComponentHandler {
    const IComponentHandlerVtbl* lpVtbl;
};

#undef GS_FUNKNOWN_SLOTS

// The factory entry point every build exports.
using GetFactoryProc = IPluginFactory3* (*)();
