// The module through the sequence Apple's validator walks: the component's
// codes and version, open and close, the default formats, every property
// with good and bad scopes, elements and sizes, parameter info and value
// strings, ClassInfo round trips and refusals, the presets and the channel
// grid.  The renders are in au_render_test.cpp.
#include <cmath>
#include <cstdio>
#include <limits>

#include "au/au_host.h"
#include "engine/identity.h"
#include "host/expected_identity.h"

namespace {

// Most of the checking here is table driven: a row holds the arguments of one call and the status
// it must give, and a test runs the rows on an open instance and then reads the state back. The
// AuValidator fixture surrounds the tests with a count of live CoreFoundation objects, so a
// reference the unit hands out has to be released by the test that asked for it. Saved state
// travels as a ClassInfo dictionary whose twelve data bytes are built by stateOf, and values reads
// the parameters in the same order. These IDs give that order.
constexpr uint32 idLow = 0x2F749FE2, idHigh = 0x1075B514, idTone = 0x4C2D6AF2;
// The order matters: the ParameterList property must return the IDs like this, and values and the
// state bytes follow it.
constexpr uint32 ids[] = {idLow, idHigh, idTone};
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The counters belong to the whole program, so they are compared with their values at SetUp and
// not with zero. An instance local to a test body is closed before TearDown runs, so whatever it
// failed to free is counted.
class AuValidator : public ::testing::Test {
  protected:
    long liveBefore = 0, faultsBefore = 0;
    void SetUp() override {
        liveBefore = cfStandinLiveObjects();
        faultsBefore = cfStandinFaults();
    }
    void TearDown() override {
        EXPECT_EQ(cfStandinLiveObjects(), liveBefore) << "CoreFoundation objects leaked";
        EXPECT_EQ(cfStandinFaults(), faultsBefore) << "a CoreFoundation object released or used too often";
    }
    // Returns the low, high and tone values in that order. The starting -1 lies outside the range
    // of 0 to 100, so a call that reports success without writing a value is seen.
    std::vector<float> values(AuInstance& au) {
        std::vector<float> v;
        for (uint32 id : ids) {
            float x = -1.0f;
            EXPECT_EQ(au.getParameter(id, &x), noErr);
            v.push_back(x);
        }
        return v;
    }
};

TEST_F(AuValidator, TheComponentCodesNameAndVersionAreWhatHostsAccept) {
    bool upper = false;
    // One upper-case letter anywhere in the four is enough for the manufacturer. The subtype below
    // is held to a stricter pattern, a capital followed by three lower-case letters.
    for (int i = 0; i < 4; ++i)
        upper = upper || (identityAuManufacturer[i] >= 'A' && identityAuManufacturer[i] <= 'Z');
    EXPECT_TRUE(upper) << "the manufacturer code needs an upper-case letter";
    EXPECT_TRUE(identityAuSubtype[0] >= 'A' && identityAuSubtype[0] <= 'Z');
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(identityAuSubtype[i] >= 'a' && identityAuSubtype[i] <= 'z') << identityAuSubtype;
    EXPECT_EQ(std::string(identityAuName), std::string(expectedVendor) + ": " + expectedName);
    unsigned major = 0, minor = 0, patch = 0;
    // All three numbers must be read, or the comparison below would use zeros for the missing
    // ones.
    ASSERT_EQ(std::sscanf(expectedVersion, "%u.%u.%u", &major, &minor, &patch), 3);
    // The version is packed with a byte each for minor and patch, so 1.2.3 would be 0x010203. The
    // shifts bind tighter than the ors, so no brackets are needed.
    EXPECT_EQ(identityAuVersion, major << 16 | minor << 8 | patch);
}

TEST_F(AuValidator, OpensAndClosesAgainAndAgainAndAnswersTheEffectsSelectorsOnly) {
    // Three rounds in one process show that closing an instance leaves nothing behind that stops
    // the next from opening.
    for (int round = 0; round < 3; ++round) {
        AuInstance au;
        ASSERT_EQ(au.openStatus, noErr);
        for (int16 selector = 0; selector <= 0x20; ++selector) {
            // The selectors the unit must answer are 0x01 to 0x07, 0x09 to 0x0B and 0x0E to 0x12.
            // The rest of the range up to 0x20 must give a null method, since a host takes a
            // pointer as a promise that the call works.
            bool effect = (selector >= 0x01 && selector <= 0x07) || (selector >= 0x09 && selector <= 0x0B) ||
                          (selector >= 0x0E && selector <= 0x12);
            EXPECT_EQ(au.plugin->Lookup(selector) != nullptr, effect) << "selector " << selector;
        }
        EXPECT_EQ(au.plugin->reserved, nullptr);
        EXPECT_EQ(au.initialize(), noErr);
    }
}

TEST_F(AuValidator, DefaultFormatsAreMonoAt44100OnOneBusEachWay) {
    AuInstance au;
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output}) {
        AudioStreamBasicDescription f{};
        ASSERT_EQ(au.getValue(kAudioUnitProperty_StreamFormat, scope, &f), noErr);
        AudioStreamBasicDescription want = canonicalFormat(44100.0, 1);
        // The description is one double and eight 32-bit fields, 40 bytes with no padding, so
        // comparing memory compares exactly its fields.
        EXPECT_EQ(std::memcmp(&f, &want, sizeof f), 0);
        uint32 buses = 0;
        EXPECT_EQ(au.getValue(kAudioUnitProperty_ElementCount, scope, &buses), noErr);
        EXPECT_EQ(buses, 1u);
    }
    EXPECT_EQ(au.initialize(), noErr) << "the default formats are a declared configuration";
}

// One property query and its expected answer. A refused query still has to write its outputs, as
// size 0 and not writable, so these rows carry 0 and false.
struct InfoCase {
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    // For ParameterInfo this holds a parameter ID and not a bus number, which is why some rows put
    // idTone here and why 0 is refused there as a bad parameter.
    AudioUnitElement element;
    OSStatus status;
    // In bytes. ParameterList, for example, is 12 in the global scope, three IDs of 4 bytes, and 0
    // in the input scope, which exists but has no parameters.
    uint32 size;
    bool writable;
};

constexpr OSStatus badProperty = kAudioUnitErr_InvalidProperty, badScope = kAudioUnitErr_InvalidScope,
                   badElement = kAudioUnitErr_InvalidElement, badParameter = kAudioUnitErr_InvalidParameter;
constexpr AudioUnitScope G = kAudioUnitScope_Global, I = kAudioUnitScope_Input, O = kAudioUnitScope_Output,
                         Grp = kAudioUnitScope_Group;

// Which error comes back depends on the property. A known one in the wrong scope mostly gives
// badScope, while bypass and in-place give badProperty outside the global scope, and bypass
// accepts any element tried here. Scopes 5 and 9 and property 64000 stand for values the unit does
// not know.
constexpr InfoCase infoCases[] = {
    {kAudioUnitProperty_ClassInfo, G, 0, noErr, 8, true},
    {kAudioUnitProperty_ClassInfo, I, 0, badScope, 0, false},
    {kAudioUnitProperty_ClassInfo, G, 1, badElement, 0, false},
    {kAudioUnitProperty_MakeConnection, I, 0, noErr, 16, true},
    {kAudioUnitProperty_MakeConnection, I, 1, badElement, 0, false},
    {kAudioUnitProperty_MakeConnection, O, 0, badScope, 0, false},
    {kAudioUnitProperty_SampleRate, I, 0, noErr, 8, true},
    {kAudioUnitProperty_SampleRate, O, 0, noErr, 8, true},
    {kAudioUnitProperty_SampleRate, O, 1, badElement, 0, false},
    {kAudioUnitProperty_ParameterList, G, 0, noErr, 12, false},
    {kAudioUnitProperty_ParameterList, I, 0, noErr, 0, false},
    {kAudioUnitProperty_ParameterList, 9, 0, badScope, 0, false},
    {kAudioUnitProperty_ParameterInfo, G, idTone, noErr, 104, false},
    {kAudioUnitProperty_ParameterInfo, G, 0, badParameter, 0, false},
    {kAudioUnitProperty_ParameterInfo, I, idTone, badParameter, 0, false},
    {kAudioUnitProperty_StreamFormat, I, 0, noErr, 40, true},
    {kAudioUnitProperty_StreamFormat, O, 0, noErr, 40, true},
    {kAudioUnitProperty_StreamFormat, G, 0, noErr, 40, true},
    {kAudioUnitProperty_StreamFormat, I, 1, badElement, 0, false},
    {kAudioUnitProperty_StreamFormat, Grp, 0, badScope, 0, false},
    {kAudioUnitProperty_ElementCount, G, 0, noErr, 4, false},
    {kAudioUnitProperty_ElementCount, Grp, 0, noErr, 4, false},
    {kAudioUnitProperty_ElementCount, 5, 0, badScope, 0, false},
    {kAudioUnitProperty_Latency, G, 0, noErr, 8, false},
    {kAudioUnitProperty_Latency, I, 0, badScope, 0, false},
    {kAudioUnitProperty_SupportedNumChannels, G, 0, noErr, 12, false},
    {kAudioUnitProperty_MaximumFramesPerSlice, G, 0, noErr, 4, true},
    {kAudioUnitProperty_MaximumFramesPerSlice, G, 1, badElement, 0, false},
    {kAudioUnitProperty_ParameterValueStrings, G, idTone, badProperty, 0, false},
    {kAudioUnitProperty_TailTime, G, 0, noErr, 8, false},
    {kAudioUnitProperty_BypassEffect, G, 0, noErr, 4, true},
    {kAudioUnitProperty_BypassEffect, G, 3, noErr, 4, true},
    {kAudioUnitProperty_BypassEffect, I, 0, badProperty, 0, false},
    {kAudioUnitProperty_LastRenderError, G, 0, noErr, 4, false},
    {kAudioUnitProperty_SetRenderCallback, I, 0, noErr, 16, true},
    {kAudioUnitProperty_SetRenderCallback, G, 0, noErr, 16, true},
    {kAudioUnitProperty_SetRenderCallback, O, 0, badScope, 0, false},
    {kAudioUnitProperty_FactoryPresets, G, 0, noErr, 8, false},
    {kAudioUnitProperty_FactoryPresets, O, 0, badScope, 0, false},
    {kAudioUnitProperty_InPlaceProcessing, G, 0, noErr, 4, true},
    {kAudioUnitProperty_InPlaceProcessing, O, 0, badProperty, 0, false},
    {kAudioUnitProperty_ParameterStringFromValue, G, 0, noErr, 24, false},
    {kAudioUnitProperty_PresentPreset, G, 0, noErr, 16, true},
    {kAudioUnitProperty_PresentPreset, G, 2, badElement, 0, false},
    {kAudioUnitProperty_ParameterValueFromString, G, 0, noErr, 24, false},
    {kAudioUnitProperty_ShouldAllocateBuffer, O, 0, noErr, 4, true},
    {kAudioUnitProperty_ShouldAllocateBuffer, G, 0, badScope, 0, false},
    {kAudioUnitProperty_CocoaUI, G, 0, badProperty, 0, false},
    {kAudioUnitProperty_CurrentPreset, G, 0, badProperty, 0, false},
    {kAudioUnitProperty_AudioChannelLayout, O, 0, badProperty, 0, false},
    {kAudioUnitProperty_FastDispatch, G, 1, badProperty, 0, false},
    {64000, G, 0, badProperty, 0, false},
};

TEST_F(AuValidator, EveryPropertyAnswersItsScopesSizesAndWritabilityAndRefusesTheRest) {
    AuInstance au;
    for (const InfoCase& c : infoCases) {
        SCOPED_TRACE(testing::Message() << "property " << c.id << " scope " << c.scope << " element " << c.element);
        // 99 and 7 are answers no row expects, so an output left unwritten fails the comparison,
        // in refused queries too.
        uint32 size = 99;
        Boolean writable = 7;
        EXPECT_EQ(au.info(c.id, c.scope, c.element, &size, &writable), c.status);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(writable != 0, c.writable);
        // Both outputs are optional, and leaving them out must not change the status.
        EXPECT_EQ(au.info(c.id, c.scope, c.element, nullptr, nullptr), c.status);
        // GetProperty: the same refusals, sizes to a NULL buffer, and no size at all refused.
        uint32 asked = 0;
        // A null buffer turns GetProperty into a question about the size, so the answer has to
        // agree with GetPropertyInfo.
        EXPECT_EQ(au.get(c.id, c.scope, c.element, nullptr, &asked), c.status);
        if (c.status == noErr) {
            EXPECT_EQ(asked, c.size);
        }
        // Large enough for the largest value in the table, the 104 bytes of ParameterInfo, and
        // aligned for the doubles and pointers some values contain.
        alignas(8) uint8 buffer[128] = {};
        // The missing size is reported even for rows whose property, scope or element is bad, so
        // the unit has to look at its arguments before it looks at the property.
        EXPECT_EQ(au.get(c.id, c.scope, c.element, buffer, nullptr), kAudio_ParamError);
        // A set with its data and size out of step.
        EXPECT_EQ(au.set(c.id, c.scope, c.element, nullptr, 4), kAudio_ParamError);
        EXPECT_EQ(au.set(c.id, c.scope, c.element, buffer, 0), kAudio_ParamError);
        if (c.status != noErr) {
            // With well-formed arguments the refusal is the same one the query gave.
            EXPECT_EQ(au.set(c.id, c.scope, c.element, buffer, 8), c.status);
        } else if (!c.writable) {
            // Eight or forty bytes make no difference here, because a read-only property is
            // refused before its data matters. A row of size 0 sends 4 instead, since a size of 0
            // would be answered with kAudio_ParamError. Writable properties are not set here, as
            // the zeros in the buffer could change the instance.
            EXPECT_EQ(au.set(c.id, c.scope, c.element, buffer, c.size ? c.size : 4), kAudioUnitErr_PropertyNotWritable);
        }
    }
}

TEST_F(AuValidator, ReadOnlyValuesAreWhatAnEffectWithoutLatencyOrTailReports) {
    AuInstance au;
    // Starting at -1 shows that the zeros expected below were really written.
    double latency = -1, tail = -1;
    EXPECT_EQ(au.getValue(kAudioUnitProperty_Latency, G, &latency), noErr);
    EXPECT_EQ(au.getValue(kAudioUnitProperty_TailTime, G, &tail), noErr);
    EXPECT_EQ(latency, 0.0);
    EXPECT_EQ(tail, 0.0);
    AUChannelInfo configs[3] = {};
    // On the way in the size is the room in the buffer, and on the way out the bytes written, so
    // it is set again before each call.
    uint32 size = sizeof configs;
    ASSERT_EQ(au.get(kAudioUnitProperty_SupportedNumChannels, G, 0, configs, &size), noErr);
    const AUChannelInfo want[3] = {{1, 1}, {1, 2}, {2, 2}};
    EXPECT_EQ(std::memcmp(configs, want, sizeof want), 0);
    // A buffer shorter than the value gets what fits, and the count written.
    AUChannelInfo first = {};
    size = sizeof first;
    EXPECT_EQ(au.get(kAudioUnitProperty_SupportedNumChannels, G, 0, &first, &size), noErr);
    // One AUChannelInfo is two 16-bit counts, 4 bytes, so only the first of the three pairs fits.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(first.inChannels, 1);
    uint32 list[3] = {};
    size = sizeof list;
    ASSERT_EQ(au.get(kAudioUnitProperty_ParameterList, G, 0, list, &size), noErr);
    EXPECT_EQ(std::vector<uint32>(list, list + 3), std::vector<uint32>(ids, ids + 3));
    uint32 maxFrames = 0, inPlace = 9, bypass = 9;
    EXPECT_EQ(au.getValue(kAudioUnitProperty_MaximumFramesPerSlice, G, &maxFrames), noErr);
    // The maximum of a unit that has not been told another. Two further tests depend on this
    // number, one to show that refused sets change nothing and one to set an unchanged value.
    EXPECT_EQ(maxFrames, 1156u);
    EXPECT_EQ(au.getValue(kAudioUnitProperty_InPlaceProcessing, G, &inPlace), noErr);
    EXPECT_EQ(inPlace, 1u);
    EXPECT_EQ(au.getValue(kAudioUnitProperty_BypassEffect, G, &bypass), noErr);
    EXPECT_EQ(bypass, 0u);
}

// One SetProperty call that must fail. The value is kept as raw bytes so that a row can also have
// a wrong length. The element is 0 for all rows.
struct SetCase {
    const char* what;
    AudioUnitPropertyID id;
    AudioUnitScope scope;
    std::vector<uint8> data;
    OSStatus status;
};

// Copies a value's bytes into a vector of the given length, cut off or filled with zeros at the
// end: bytesOf(48000.0, 7) is a double without its last byte. It uses memcpy, so T has to be a
// plain type.
template <class T> std::vector<uint8> bytesOf(const T& v, std::size_t size = sizeof(T)) {
    std::vector<uint8> b(size);
    std::memcpy(b.data(), &v, std::min(size, sizeof(T)));
    return b;
}

// Starts from a valid mono format and spoils it in one respect. The base rate of 48000 differs
// from the unit's default of 44100, so a format taken by mistake shows when the formats are read
// back. The parameter is a plain function pointer, so the lambdas passed cannot capture.
AudioStreamBasicDescription withChange(void (*change)(AudioStreamBasicDescription&)) {
    AudioStreamBasicDescription f = canonicalFormat(48000.0, 1);
    change(f);
    return f;
}

TEST_F(AuValidator, SetsWithBadSizesOrValuesAreRefusedAndChangeNothing) {
    const SetCase cases[] = {
        {"rate of 7 bytes", kAudioUnitProperty_SampleRate, I, bytesOf(48000.0, 7), kAudioUnitErr_InvalidPropertyValue},
        {"rate below 1 Hz", kAudioUnitProperty_SampleRate, I, bytesOf(0.5), kAudioUnitErr_FormatNotSupported},
        {"rate NaN", kAudioUnitProperty_SampleRate, O, bytesOf(std::nan("")), kAudioUnitErr_FormatNotSupported},
        {"format of 35 bytes", kAudioUnitProperty_StreamFormat, I, bytesOf(canonicalFormat(48000.0, 1), 35),
         kAudioUnitErr_InvalidPropertyValue},
        {"16-bit integers", kAudioUnitProperty_StreamFormat, I, bytesOf(withChange([](AudioStreamBasicDescription& f) {
             // Flags, bit depth and frame size change together, so the format is consistent in
             // itself, 16 bits in 2 bytes, and can only be refused for what it is.
             f.mFormatFlags = 0x2C;
             f.mBitsPerChannel = 16;
             f.mBytesPerFrame = f.mBytesPerPacket = 2;
         })),
         kAudioUnitErr_FormatNotSupported},
        {"big-endian floats", kAudioUnitProperty_StreamFormat, O,
         bytesOf(withChange([](AudioStreamBasicDescription& f) { f.mFormatFlags |= kAudioFormatFlagIsBigEndian; })),
         kAudioUnitErr_FormatNotSupported},
        {"interleaved stereo", kAudioUnitProperty_StreamFormat, O,
         bytesOf(withChange([](AudioStreamBasicDescription& f) {
             f.mFormatFlags = 0x9;
             // Two interleaved channels of 4 bytes make a frame of 8, again a consistent format.
             f.mChannelsPerFrame = 2;
             f.mBytesPerFrame = f.mBytesPerPacket = 8;
         })),
         kAudioUnitErr_FormatNotSupported},
        {"not PCM", kAudioUnitProperty_StreamFormat, I,
         bytesOf(withChange([](AudioStreamBasicDescription& f) { f.mFormatID = auFourCharCode("aac "); })),
         kAudioUnitErr_FormatNotSupported},
        {"no channels", kAudioUnitProperty_StreamFormat, I,
         bytesOf(withChange([](AudioStreamBasicDescription& f) { f.mChannelsPerFrame = 0; })),
         kAudioUnitErr_FormatNotSupported},
        {"max frames of 8 bytes", kAudioUnitProperty_MaximumFramesPerSlice, G, bytesOf(uint64{512}),
         kAudioUnitErr_InvalidPropertyValue},
        {"max frames 0", kAudioUnitProperty_MaximumFramesPerSlice, G, bytesOf(uint32{0}),
         kAudioUnitErr_InvalidPropertyValue},
        {"bypass of 2 bytes", kAudioUnitProperty_BypassEffect, G, bytesOf(uint16{1}),
         kAudioUnitErr_InvalidPropertyValue},
        {"in place of 8 bytes", kAudioUnitProperty_InPlaceProcessing, G, bytesOf(uint64{0}),
         kAudioUnitErr_InvalidPropertyValue},
        {"preset of 8 bytes", kAudioUnitProperty_PresentPreset, G, bytesOf(uint64{1}),
         kAudioUnitErr_InvalidPropertyValue},
        {"preset 5", kAudioUnitProperty_PresentPreset, G, bytesOf(AUPreset{5, nullptr}),
         kAudioUnitErr_InvalidPropertyValue},
        {"preset 2^31-1", kAudioUnitProperty_PresentPreset, G, bytesOf(AUPreset{2147483647, nullptr}),
         kAudioUnitErr_InvalidPropertyValue},
        {"user preset without a name", kAudioUnitProperty_PresentPreset, G, bytesOf(AUPreset{-1, nullptr}),
         kAudioUnitErr_InvalidPropertyValue},
        {"class info of 4 bytes", kAudioUnitProperty_ClassInfo, G, bytesOf(uint32{0}),
         kAudioUnitErr_InvalidPropertyValue},
        {"class info null", kAudioUnitProperty_ClassInfo, G, bytesOf(static_cast<const void*>(nullptr)),
         kAudioUnitErr_InvalidPropertyValue},
        {"callback of 8 bytes", kAudioUnitProperty_SetRenderCallback, I, bytesOf(uint64{1}),
         kAudioUnitErr_InvalidPropertyValue},
        {"connection to input 1", kAudioUnitProperty_MakeConnection, I, bytesOf(AudioUnitConnection{nullptr, 0, 1}),
         kAudioUnitErr_InvalidElement},
        {"should allocate of 1 byte", kAudioUnitProperty_ShouldAllocateBuffer, I, bytesOf(uint8{0}),
         kAudioUnitErr_InvalidPropertyValue},
        {"element count", kAudioUnitProperty_ElementCount, I, bytesOf(uint32{2}), kAudioUnitErr_PropertyNotWritable},
    };
    AuInstance au;
    // A value other than the default, so a refused set that fell back to defaults would show in
    // the state compared below.
    au.setParameter(idTone, 31.0f);
    CFPropertyListRef before = nullptr;
    // The state before the refused sets. The unit hands over a reference, which the test releases
    // at the end together with the later one.
    ASSERT_EQ(au.getValue(kAudioUnitProperty_ClassInfo, G, &before), noErr);
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(au.set(c.id, c.scope, 0, c.data.data(), static_cast<uint32>(c.data.size())), c.status);
    }
    AudioStreamBasicDescription in{}, out{};
    au.getValue(kAudioUnitProperty_StreamFormat, I, &in);
    au.getValue(kAudioUnitProperty_StreamFormat, O, &out);
    AudioStreamBasicDescription want = canonicalFormat(44100.0, 1);
    EXPECT_EQ(std::memcmp(&in, &want, sizeof in), 0);
    EXPECT_EQ(std::memcmp(&out, &want, sizeof out), 0);
    uint32 maxFrames = 0, bypass = 9;
    au.getValue(kAudioUnitProperty_MaximumFramesPerSlice, G, &maxFrames);
    au.getValue(kAudioUnitProperty_BypassEffect, G, &bypass);
    EXPECT_EQ(maxFrames, 1156u);
    EXPECT_EQ(bypass, 0u);
    CFPropertyListRef after = nullptr;
    ASSERT_EQ(au.getValue(kAudioUnitProperty_ClassInfo, G, &after), noErr);
    // Takes the state bytes out of a ClassInfo dictionary. What valueFor returns is not released
    // here, so the dictionary must still be alive when this is called.
    auto data = [](CFPropertyListRef d) {
        auto bytes = static_cast<CFDataRef>(valueFor(static_cast<CFDictionaryRef>(d), "data"));
        return std::vector<uint8>(CFDataGetBytePtr(bytes), CFDataGetBytePtr(bytes) + CFDataGetLength(bytes));
    };
    EXPECT_EQ(data(before), data(after));
    // The name of a new instance, which shows that none of the refused presets left a name behind.
    EXPECT_EQ(stringOf(static_cast<CFStringRef>(valueFor(static_cast<CFDictionaryRef>(after), "name"))), "Untitled");
    CFRelease(before);
    CFRelease(after);
}

TEST_F(AuValidator, FormatsMaxFramesAndBuffersAreFixedWhileInitialised) {
    AuInstance au;
    // The maximum and formats are set before Initialize, which is the only time the unit takes new
    // ones.
    ASSERT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, uint32{4096}), noErr);
    ASSERT_EQ(au.setFormats(96000.0, 1, 1), noErr);
    ASSERT_EQ(au.initialize(), noErr);
    EXPECT_EQ(au.setValue(kAudioUnitProperty_StreamFormat, O, canonicalFormat(96000.0, 1)), noErr)
        << "the format in use is taken";
    // The refusal codes differ: a new format or rate is not writable, while the maximum and the
    // buffer setting answer that the unit is initialised.
    EXPECT_EQ(au.setValue(kAudioUnitProperty_StreamFormat, O, canonicalFormat(48000.0, 1)),
              kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(au.setValue(kAudioUnitProperty_SampleRate, I, 44100.0), kAudioUnitErr_PropertyNotWritable);
    EXPECT_EQ(au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, uint32{512}), kAudioUnitErr_Initialized);
    EXPECT_EQ(au.setValue(kAudioUnitProperty_ShouldAllocateBuffer, I, uint32{0}), kAudioUnitErr_Initialized);
    EXPECT_EQ(au.uninitialize(), noErr);
    // Only the input changes, so the output stays at 96000. The unit accepts this step, because a
    // host has to set the two sides one after the other, and judges the pair at Initialize.
    EXPECT_EQ(au.setValue(kAudioUnitProperty_SampleRate, I, 44100.0), noErr);
    EXPECT_EQ(au.initialize(), kAudioUnitErr_FormatNotSupported) << "input and output rates differ";
}

// Writes down the property IDs in the order they are announced. The refCon has to be the vector
// the test registered, and it has to outlive the registration.
void listener(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope, AudioUnitElement) {
    static_cast<std::vector<AudioUnitPropertyID>*>(refCon)->push_back(id);
}

TEST_F(AuValidator, ListenersHearOfSetsAndOfActualFormatChangesOnly) {
    AuInstance au;
    std::vector<AudioUnitPropertyID> heard;
    auto add = au.method<AudioUnitAddPropertyListenerProc>(kAudioUnitAddPropertyListenerSelect);
    for (AudioUnitPropertyID id : {kAudioUnitProperty_StreamFormat, kAudioUnitProperty_MaximumFramesPerSlice,
                                   kAudioUnitProperty_PresentPreset, kAudioUnitProperty_BypassEffect})
        ASSERT_EQ(add(au.plugin, id, listener, &heard), noErr);
    au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, uint32{1156}); // unchanged
    // This is the default format already, so nothing is to be announced.
    au.setValue(kAudioUnitProperty_StreamFormat, I, canonicalFormat(44100.0, 1));
    // No listener is registered for the sample rate. The set is heard as a change of StreamFormat,
    // since the rate is part of the format, and that is the first entry expected.
    au.setValue(kAudioUnitProperty_SampleRate, O, 48000.0);
    au.setValue(kAudioUnitProperty_MaximumFramesPerSlice, G, uint32{64});
    au.setValue(kAudioUnitProperty_PresentPreset, G, AUPreset{1, nullptr});
    au.setValue(kAudioUnitProperty_BypassEffect, G, uint32{1});
    const std::vector<AudioUnitPropertyID> want = {kAudioUnitProperty_StreamFormat,
                                                   kAudioUnitProperty_MaximumFramesPerSlice,
                                                   kAudioUnitProperty_PresentPreset, kAudioUnitProperty_BypassEffect};
    // Comparing the whole list checks the order and that no announcement came twice.
    EXPECT_EQ(heard, want);
    auto remove =
        au.method<AudioUnitRemovePropertyListenerWithUserDataProc>(kAudioUnitRemovePropertyListenerWithUserDataSelect);
    EXPECT_EQ(remove(au.plugin, kAudioUnitProperty_BypassEffect, listener, &heard), noErr);
    // Turning bypass off again is a real change, so an unchanged list proves that the listener is
    // gone.
    au.setValue(kAudioUnitProperty_BypassEffect, G, uint32{0});
    EXPECT_EQ(heard, want);
}

TEST_F(AuValidator, ParameterInfoNamesUnitsRangesAndFlags) {
    AuInstance au;
    const char* names[] = {"Cutoff low", "Cutoff high", "Tone"};
    for (int i = 0; i < 3; ++i) {
        AudioUnitParameterInfo info{};
        uint32 size = sizeof info;
        ASSERT_EQ(au.get(kAudioUnitProperty_ParameterInfo, G, ids[i], &info, &size), noErr);
        EXPECT_STREQ(info.name, names[i]);
        // The name comes twice, as characters in the record and as a CFString, and both have to
        // agree.
        EXPECT_EQ(stringOf(info.cfNameString), names[i]);
        EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Percent);
        EXPECT_EQ(info.minValue, 0.0f);
        EXPECT_EQ(info.maxValue, 100.0f);
        EXPECT_EQ(info.defaultValue, 50.0f);
        EXPECT_EQ(info.flags, 0xCAA00010u) << "readable, writable, CF name (released by the host), strings, "
                                              "high resolution, can ramp";
        // Each successful query hands over a reference to the name, so it is released once per
        // parameter.
        CFRelease(info.cfNameString);
        // Too short for the record (and the name it hands over).
        size = 80;
        // 80 bytes are less than the record's 104, and the call is refused as a whole.
        // SupportedNumChannels cuts its list to what fits, but a cut record could leave the caller
        // without the flags that tell it to release the name.
        EXPECT_EQ(au.get(kAudioUnitProperty_ParameterInfo, G, ids[i], &info, &size),
                  kAudioUnitErr_InvalidPropertyValue);
    }
}

// The arguments of one SetParameter call and the status it must give. The buffer offset is not
// part of it and is 0 in the test.
struct ParameterCall {
    uint32 id;
    AudioUnitScope scope;
    AudioUnitElement element;
    float value;
    OSStatus status;
};

TEST_F(AuValidator, ParametersRetainMinimumMaximumDefaultAcrossResetAndInitialiseAndRefuseBadCalls) {
    AuInstance au;
    // The 12.5 comes last on purpose, as it is the value the checks after this loop expect to find
    // in the high and tone parameters.
    for (float v : {0.0f, 100.0f, 50.0f, 12.5f}) {
        for (uint32 id : ids)
            ASSERT_EQ(au.setParameter(id, v), noErr);
        EXPECT_EQ(values(au), std::vector<float>(3, v));
        au.initialize();
        au.reset();
        au.uninitialize();
        // Initialize, Reset and Uninitialize may clear the sound's memory but not the parameter
        // values.
        EXPECT_EQ(values(au), std::vector<float>(3, v));
    }
    EXPECT_EQ(au.setParameter(idLow, 250.0f), noErr);
    EXPECT_EQ(values(au)[0], 100.0f) << "clamped into the range, as every format does";
    // The finite rows try to set 50, which none of the parameters holds at this point, so a
    // refused call that still wrote its value shows below. A known scope without parameters gives
    // a bad parameter, an unknown scope such as 17 a bad scope.
    const ParameterCall bad[] = {
        {0x12345678, G, 0, 50, kAudioUnitErr_InvalidParameter},
        {idLow, I, 0, 50, kAudioUnitErr_InvalidParameter},
        {idLow, 17, 0, 50, kAudioUnitErr_InvalidScope},
        {idLow, G, 1, 50, kAudioUnitErr_InvalidElement},
        {idLow, G, 0, nan, kAudioUnitErr_InvalidParameterValue},
        {idLow, G, 0, std::numeric_limits<float>::infinity(), kAudioUnitErr_InvalidParameterValue},
    };
    for (const ParameterCall& c : bad)
        EXPECT_EQ(au.setParameter(c.id, c.value, 0, c.scope, c.element), c.status);
    EXPECT_EQ(values(au), (std::vector<float>{100.0f, 12.5f, 12.5f}));
    auto get = au.method<AudioUnitGetParameterProc>(kAudioUnitGetParameterSelect);
    float v = 0;
    EXPECT_EQ(get(au.plugin, idLow, G, 0, nullptr), kAudio_ParamError);
    EXPECT_EQ(get(au.plugin, 7, G, 0, &v), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(get(au.plugin, idLow, G, 2, &v), kAudioUnitErr_InvalidElement);
}

TEST_F(AuValidator, ValueStringsAreTheOtherFormatsDigitsAndReadBack) {
    AuInstance au;
    // As a float 33.3 is slightly below 33.3, and the expected text is 33.29, so the digits are
    // cut off and not rounded.
    au.setParameter(idHigh, 33.3f);
    const struct {
        // A null pointer asks for the text of the parameter's current value, which is the 33.3 set
        // above. The other rows point to a value of their own, which must not have to be the
        // current one.
        const float* value;
        const char* text;
    } cases[] = {{nullptr, "33.29"},
                 {new float(50.0f), "50.00"},
                 {new float(0.0f), "0.00"},
                 {new float(100.0f), "100.00"},
                 {new float(nan), "--.--"}};
    for (const auto& c : cases) {
        AudioUnitParameterStringFromValue r{idHigh, c.value, nullptr};
        uint32 size = sizeof r;
        ASSERT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, G, 0, &r, &size), noErr);
        EXPECT_EQ(stringOf(r.outString), c.text);
        // The string is handed over with a reference, so the test releases it. Deleting the null
        // pointer of the first row does nothing.
        CFRelease(r.outString);
        delete c.value;
    }
    // The texts with a number use values that are exact in binary, so they can be compared with
    // ==. The -3 comes back as it is: reading a text does not clamp, only setting a parameter
    // does.
    const struct {
        const char* text;
        OSStatus status;
        float value;
    } back[] = {{"50.00", noErr, 50.0f},
                {"12.5", noErr, 12.5f},
                {"-3", noErr, -3.0f},
                {"loud", kAudioUnitErr_InvalidPropertyValue, 0.0f},
                {"", kAudioUnitErr_InvalidPropertyValue, 0.0f}};
    for (const auto& c : back) {
        // The test creates this string and keeps owning it through the call, so it releases it on
        // success and on refusal alike.
        CFStringRef s = CFStringCreateWithCString(nullptr, c.text, kCFStringEncodingUTF8);
        AudioUnitParameterValueFromString r{idTone, s, -1.0f};
        uint32 size = sizeof r;
        EXPECT_EQ(au.get(kAudioUnitProperty_ParameterValueFromString, G, 0, &r, &size), c.status) << c.text;
        if (c.status == noErr) {
            EXPECT_EQ(r.outValue, c.value) << c.text;
        }
        CFRelease(s);
    }
    AudioUnitParameterStringFromValue unknown{99, nullptr, nullptr};
    uint32 size = sizeof unknown;
    EXPECT_EQ(au.get(kAudioUnitProperty_ParameterStringFromValue, G, 0, &unknown, &size),
              kAudioUnitErr_InvalidParameter);
    AudioUnitParameterValueFromString noText{idTone, nullptr, 0};
    size = sizeof noText;
    EXPECT_EQ(au.get(kAudioUnitProperty_ParameterValueFromString, G, 0, &noText, &size),
              kAudioUnitErr_InvalidPropertyValue);
}

// Builds the state as the unit saves it: three 32-bit floats at bytes 0, 4 and 8 for low, high and
// tone, without a header. Several refusal cases start from these bytes and spoil them.
std::vector<uint8> stateOf(float a, float b, float c) {
    std::vector<uint8> bytes(12);
    for (int i = 0; i < 3; ++i) {
        float v = i == 0 ? a : i == 1 ? b : c;
        std::memcpy(bytes.data() + 4 * i, &v, 4); // the test machines are little-endian
    }
    return bytes;
}

TEST_F(AuValidator, ClassInfoCarriesTheTwelveStateBytesAndTheNameToAFreshInstance) {
    CFPropertyListRef saved = nullptr;
    {
        // This instance is closed before its saved state is read, so the dictionary has to stand
        // on its own.
        AuInstance au;
        au.setParameter(idLow, 10.0f);
        au.setParameter(idHigh, 62.5f);
        au.setParameter(idTone, 99.0f);
        CFStringRef name = CFStringCreateWithCString(nullptr, "My cab", kCFStringEncodingUTF8);
        // A preset number of -1 with a name marks a user preset. It names the current state and
        // leaves the parameters alone, as the data bytes checked below confirm.
        ASSERT_EQ(au.setValue(kAudioUnitProperty_PresentPreset, G, AUPreset{-1, name}), noErr);
        // The test gives up its reference straight away, so the name can only appear in the saved
        // state if the unit has kept its own.
        CFRelease(name);
        ASSERT_EQ(au.getValue(kAudioUnitProperty_ClassInfo, G, &saved), noErr);
    }
    auto dict = static_cast<CFDictionaryRef>(saved);
    // Reads a number as 64 bits so that the four-character codes are compared as positive values.
    // The -1 stays in place if the number cannot be read.
    auto number = [&](const char* key) {
        int64 v = -1;
        CFNumberGetValue(static_cast<CFNumberRef>(valueFor(dict, key)), kCFNumberSInt64Type, &v);
        return v;
    };
    EXPECT_EQ(number("version"), 0);
    EXPECT_EQ(number("type"), int64{auFourCharCode("aufx")});
    EXPECT_EQ(number("subtype"), int64{auFourCharCode(identityAuSubtype)});
    EXPECT_EQ(number("manufacturer"), int64{auFourCharCode(identityAuManufacturer)});
    auto data = static_cast<CFDataRef>(valueFor(dict, "data"));
    EXPECT_EQ(std::vector<uint8>(CFDataGetBytePtr(data), CFDataGetBytePtr(data) + CFDataGetLength(data)),
              stateOf(10.0f, 62.5f, 99.0f));
    EXPECT_EQ(stringOf(static_cast<CFStringRef>(valueFor(dict, "name"))), "My cab");

    AuInstance fresh;
    ASSERT_EQ(fresh.setValue(kAudioUnitProperty_ClassInfo, G, saved), noErr);
    // Released right after loading, so the values and the name checked below cannot depend on the
    // caller's dictionary.
    CFRelease(saved);
    EXPECT_EQ(values(fresh), (std::vector<float>{10.0f, 62.5f, 99.0f}));
    AUPreset present{};
    ASSERT_EQ(fresh.getValue(kAudioUnitProperty_PresentPreset, G, &present), noErr);
    EXPECT_EQ(present.presetNumber, -1);
    EXPECT_EQ(stringOf(present.presetName), "My cab");
    // The present preset's name is also handed over with a reference.
    CFRelease(present.presetName);
}

// A label and a function that fills an empty dictionary. It is a plain function pointer, so the
// lambdas capture nothing and use only functions and constants of this namespace.
struct ClassInfoCase {
    const char* what;
    void (*build)(CFMutableDictionaryRef);
};

// Fills in a complete dictionary that the unit accepts, as the end of the refusal test shows.
// Cases call it first and then put a key again, which replaces the entry. The values 1, 2 and 3
// differ from those the instance holds, so a wrong acceptance is seen.
void standard(CFMutableDictionaryRef d) {
    putNumber(d, "version", 0);
    putNumber(d, "type", static_cast<int32>(auFourCharCode("aufx")));
    putNumber(d, "subtype", static_cast<int32>(auFourCharCode(identityAuSubtype)));
    putNumber(d, "manufacturer", static_cast<int32>(auFourCharCode(identityAuManufacturer)));
    putData(d, "data", stateOf(1, 2, 3));
    putString(d, "name", "Loaded");
}

// The first three cases lack a key and are therefore built from nothing. The others start from the
// standard dictionary and change one entry, so a refusal can have only that one cause.
const ClassInfoCase badClassInfo[] = {
    {"no data",
     [](CFMutableDictionaryRef d) {
         putNumber(d, "version", 0);
         putNumber(d, "subtype", static_cast<int32>(auFourCharCode(identityAuSubtype)));
         putNumber(d, "manufacturer", static_cast<int32>(auFourCharCode(identityAuManufacturer)));
     }},
    {"no version",
     [](CFMutableDictionaryRef d) {
         putNumber(d, "subtype", static_cast<int32>(auFourCharCode(identityAuSubtype)));
         putNumber(d, "manufacturer", static_cast<int32>(auFourCharCode(identityAuManufacturer)));
         putData(d, "data", stateOf(1, 2, 3));
     }},
    {"no subtype or manufacturer",
     [](CFMutableDictionaryRef d) {
         putNumber(d, "version", 0);
         putData(d, "data", stateOf(1, 2, 3));
     }},
    {"version 1",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putNumber(d, "version", 1);
     }},
    {"version NaN",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putFloatNumber(d, "version", nan);
     }},
    {"version 0.5",
     [](CFMutableDictionaryRef d) {
         standard(d);
         // Converted to an integer this would become 0 and pass for the right version, so it has
         // to be judged as the number it is.
         putFloatNumber(d, "version", 0.5f);
     }},
    {"another maker",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putNumber(d, "manufacturer", static_cast<int32>(auFourCharCode("Acme")));
     }},
    {"another subtype",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putNumber(d, "subtype", static_cast<int32>(auFourCharCode("Xmpl")));
     }},
    {"a part",
     [](CFMutableDictionaryRef d) {
         standard(d);
         // The key's mere presence is refused, even with the value 0.
         putNumber(d, "part", 0);
     }},
    {"data a string",
     [](CFMutableDictionaryRef d) {
         standard(d);
         // The text has twelve characters, the length of valid state, so only its type gives it
         // away.
         putString(d, "data", "twelve bytes");
     }},
    {"version a string",
     [](CFMutableDictionaryRef d) {
         standard(d);
         // The text reads as the right version, but a string is not accepted in place of a number.
         putString(d, "version", "0");
     }},
    {"type a string",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putString(d, "type", "aufx");
     }},
    {"name a number",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putNumber(d, "name", 3);
     }},
    {"11 bytes",
     [](CFMutableDictionaryRef d) {
         standard(d);
         std::vector<uint8> b = stateOf(1, 2, 3);
         // One byte short, and the next case is one too long: the length has to be exactly 12.
         b.pop_back();
         putData(d, "data", b);
     }},
    {"13 bytes",
     [](CFMutableDictionaryRef d) {
         standard(d);
         std::vector<uint8> b = stateOf(1, 2, 3);
         b.push_back(0);
         putData(d, "data", b);
     }},
    {"empty data",
     [](CFMutableDictionaryRef d) {
         standard(d);
         putData(d, "data", {});
     }},
    {"a NaN value",
     [](CFMutableDictionaryRef d) {
         standard(d);
         // Only the middle value is bad. The first and third must not be loaded either.
         putData(d, "data", stateOf(1, nan, 3));
     }},
};

TEST_F(AuValidator, ClassInfoWithMissingKeysWrongTypesBadDataOrNaNIsRefusedAndChangesNothing) {
    AuInstance au;
    // With tone at 70 the instance differs from both its defaults and the standard dictionary, so
    // either of them showing up below is an error.
    au.setParameter(idTone, 70.0f);
    for (const ClassInfoCase& c : badClassInfo) {
        CFMutableDictionaryRef d = makeDictionary();
        c.build(d);
        // setValue passes the address and size of its argument, so the property's value is this
        // pointer and not the dictionary's contents.
        CFPropertyListRef info = d;
        EXPECT_EQ(au.setValue(kAudioUnitProperty_ClassInfo, G, info), kAudioUnitErr_InvalidPropertyValue) << c.what;
        CFRelease(d);
        EXPECT_EQ(values(au), (std::vector<float>{50.0f, 50.0f, 70.0f})) << c.what;
    }
    CFStringRef notADictionary = CFStringCreateWithCString(nullptr, "state", kCFStringEncodingUTF8);
    CFPropertyListRef info = notADictionary;
    EXPECT_EQ(au.setValue(kAudioUnitProperty_ClassInfo, G, info), kAudioUnitErr_InvalidPropertyValue);
    CFRelease(notADictionary);
    // The standard dictionary itself loads; out-of-range values are clamped as in every format.
    CFMutableDictionaryRef d = makeDictionary();
    standard(d);
    // Replaces the data: -5 becomes 0, 2 stays and 300 becomes 100. A value out of range is thus
    // mended, while a NaN makes the unit refuse the whole state.
    putData(d, "data", stateOf(-5, 2, 300));
    info = d;
    EXPECT_EQ(au.setValue(kAudioUnitProperty_ClassInfo, G, info), noErr);
    CFRelease(d);
    EXPECT_EQ(values(au), (std::vector<float>{0.0f, 2.0f, 100.0f}));
}

TEST_F(AuValidator, FactoryPresetsAreTheFiveOfEveryFormatAndSelectingOneSetsItsValues) {
    AuInstance au;
    CFArrayRef presets = nullptr;
    ASSERT_EQ(au.getValue(kAudioUnitProperty_FactoryPresets, G, &presets), noErr);
    ASSERT_EQ(CFArrayGetCount(presets), 5);
    const struct {
        const char* name;
        std::vector<float> values;
    } want[] = {{"Tight Closed Back", {70, 55, 45}},
                {"Dark Vintage", {35, 15, 20}},
                {"Open Back Bright", {20, 85, 80}},
                {"Big 4x12", {10, 60, 40}},
                {"Telephone", {100, 0, 62.5f}}};
    for (int i = 0; i < 5; ++i) {
        // The array's entries point to presets that belong to the array, so they and their names
        // are used only until the array is released and are not released singly.
        auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
        EXPECT_EQ(preset->presetNumber, i);
        EXPECT_EQ(stringOf(preset->presetName), want[i].name);
        ASSERT_EQ(au.setValue(kAudioUnitProperty_PresentPreset, G, *preset), noErr);
        // Compared with ==, which works because these values are all exact as floats.
        EXPECT_EQ(values(au), want[i].values) << want[i].name;
        AUPreset present{};
        ASSERT_EQ(au.getValue(kAudioUnitProperty_PresentPreset, G, &present), noErr);
        EXPECT_EQ(present.presetNumber, i);
        EXPECT_EQ(stringOf(present.presetName), want[i].name);
        // Unlike the names in the array, this one was handed over with a reference of its own.
        CFRelease(present.presetName);
    }
    CFRelease(presets);
    EXPECT_EQ(au.setValue(kAudioUnitProperty_PresentPreset, G, AUPreset{7, nullptr}),
              kAudioUnitErr_InvalidPropertyValue);
    // The refused preset leaves the last one selected in the loop, number 4, with its values.
    EXPECT_EQ(values(au), want[4].values);
}

TEST_F(AuValidator, TheChannelGridInitialisesTheDeclaredConfigurationsOnly) {
    for (uint32 in = 1; in <= 8; ++in)
        for (uint32 out = 1; out <= 8; ++out) {
            AuInstance au;
            // The unit takes any of the 64 pairs here, since the two sides are set separately and
            // a pair may be incomplete in between. Two inputs into one output, for example, pass
            // this line and are refused by Initialize.
            ASSERT_EQ(au.setFormats(44100.0, in, out), noErr) << in << "-" << out;
            // The same three pairs that SupportedNumChannels reports, so what the unit declares
            // and what it accepts have to agree.
            bool declared = (in == 1 && out == 1) || (in == 1 && out == 2) || (in == 2 && out == 2);
            EXPECT_EQ(au.initialize(), declared ? noErr : kAudioUnitErr_FormatNotSupported) << in << "-" << out;
        }
}

} // namespace
