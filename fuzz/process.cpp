// process() on whatever ProcessData a host might hand over: any number of
// buses and channels, null channel pointers (a null entry, or no channel
// array at all) on active and inactive buses alike, 0..8192 samples,
// in-place or separate buffers, parameter queues with any identifiers,
// offsets, counts and values, and sample rates that cannot work.  Two
// processors get the same calls: one in the cabinet's fast schedule, with
// in-place buffers where the script asks for them, and the reference, with
// separate buffers, on the plain per-sample loop (gs_cab_set_plain): their
// first outputs must agree bit for bit.  Every buffer sits between guard
// zones; inputs must come back untouched, outputs finite while the inputs
// are finite, silent while processing is off, and the two floating-point
// mode bits as they were.  Where the processor has AVX2, the fast one takes
// the gliding filters' two lane widths in turn, from call to call (which
// one first changes from input to input), so that each width is held to
// the plain loop, and a change of width between two calls too.
#include <xmmintrin.h>

#include <cmath>
#include <vector>

#include "dsp/gs_cab_fast.h"
#include "dsp/gs_cpu.h"
#include "fuzz_changes.h"
#include "fuzz_stream.h"
#include "vst3/processor_ops.h"

namespace {

constexpr int32 guard = 16;
constexpr uint32 guardBits = 0x7FA5A5A5; // a NaN no DSP produces

struct Channel {
    std::vector<float> memory; // guard, samples, guard
    float* samples() { return memory.data() + guard; }
};

struct Bus {
    std::vector<Channel*> channels; // null: a null entry in the channel array
    std::vector<float*> pointers;
    AudioBusBuffers buffers{};
};

struct Block {
    int32 numSamples = 0;
    std::vector<Channel> pool; // every buffer of the call, inputs first
    std::vector<Bus> inputs, outputs;
    std::vector<AudioBusBuffers> inputRecords, outputRecords;
    std::vector<float> inputCopy; // the inputs as handed over
    bool finiteInput = true;
};

uint32 bits(float f) {
    uint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float takeSample(FuzzInput& in) {
    uint8 c = in.take<uint8>();
    if (c < 240) return static_cast<float>(in.take<int16>()) * (8.0f / 32768.0f);
    constexpr float special[] = {INFINITY, -INFINITY, NAN, 1e-40f, -1e-41f, 0.0f, -0.0f, 1.0f};
    return special[c & 7];
}

int32 takeNumSamples(FuzzInput& in) {
    switch (in.range(0, 7)) {
    case 6:
        return static_cast<int32>(in.range(0, 8192));
    case 7:
        return in.flag() ? 8192 : 0;
    case 4:
    case 5:
        return static_cast<int32>(in.range(0, 512));
    default:
        return static_cast<int32>(in.range(0, 64));
    }
}

// The channel count of a bus and its pointers: most bytes give buffers, the
// top ones a null first entry or no channel array (numChannels kept).
enum class Pointers { buffers, nullFirst, noArray };

int32 takeChannels(FuzzInput& in, Pointers* pointers) {
    uint8 c = in.take<uint8>();
    *pointers = c < 232 ? Pointers::buffers : c < 244 ? Pointers::nullFirst : Pointers::noArray;
    return c % 5 - 1;
}

// The buffers of one call; `inPlace` lets outputs share input buffers where
// the script says so.
void takeBlock(Block& b, FuzzInput& in, bool inPlace) {
    b.numSamples = takeNumSamples(in);
    int32 numIn = static_cast<int32>(in.range(0, 2));
    int32 numOut = static_cast<int32>(in.range(0, 2));
    b.inputs.resize(numIn);
    b.outputs.resize(numOut);
    b.pool.reserve(32);
    auto newChannel = [&](float fill) {
        b.pool.push_back(Channel{});
        Channel& c = b.pool.back();
        c.memory.assign(static_cast<std::size_t>(b.numSamples + 2 * guard), fill);
        for (int32 i = 0; i < guard; ++i) {
            std::memcpy(&c.memory[i], &guardBits, 4);
            std::memcpy(&c.memory[guard + b.numSamples + i], &guardBits, 4);
        }
        return &c;
    };
    std::vector<Channel*> inputChannels;
    Pointers pointers;
    for (Bus& bus : b.inputs) {
        int32 n = takeChannels(in, &pointers);
        for (int32 c = 0; c < n && pointers != Pointers::noArray; ++c) {
            if (c == 0 && pointers == Pointers::nullFirst) {
                bus.channels.push_back(nullptr);
                continue;
            }
            Channel* ch = newChannel(0.0f);
            for (int32 i = 0; i < b.numSamples; ++i)
                ch->samples()[i] = takeSample(in);
            bus.channels.push_back(ch);
            inputChannels.push_back(ch);
        }
        bus.buffers.numChannels = n;
    }
    for (Bus& bus : b.outputs) {
        int32 n = takeChannels(in, &pointers);
        for (int32 c = 0; c < n && pointers != Pointers::noArray; ++c) {
            if (c == 0 && pointers == Pointers::nullFirst) {
                bus.channels.push_back(nullptr);
                continue;
            }
            uint8 alias = in.take<uint8>();
            bool share = inPlace && alias < 128 && !inputChannels.empty();
            bus.channels.push_back(share ? inputChannels[alias % inputChannels.size()] : newChannel(0.25f));
        }
        bus.buffers.numChannels = n;
    }
    for (std::vector<Bus>* side : {&b.inputs, &b.outputs})
        for (Bus& bus : *side) {
            for (Channel* c : bus.channels)
                bus.pointers.push_back(c ? c->samples() : nullptr);
            bus.buffers.channelBuffers32 = bus.pointers.empty() ? nullptr : bus.pointers.data();
        }
    for (Channel* c : inputChannels)
        for (int32 i = 0; i < b.numSamples; ++i) {
            b.inputCopy.push_back(c->samples()[i]);
            b.finiteInput = b.finiteInput && std::isfinite(c->samples()[i]);
        }
    for (Bus& bus : b.inputs)
        b.inputRecords.push_back(bus.buffers);
    for (Bus& bus : b.outputs)
        b.outputRecords.push_back(bus.buffers);
}

bool guardsIntact(Block& b) {
    for (Channel& c : b.pool)
        for (int32 i = 0; i < guard; ++i)
            if (bits(c.memory[i]) != guardBits || bits(c.memory[guard + b.numSamples + i]) != guardBits) return false;
    return true;
}

struct Side {
    plugin* p = nullptr;
    bool eightLanes = false; // taken only where the processor has AVX2
    bool plain = false;      // the plain per-sample loop, the reference
    IComponent* component() { return reinterpret_cast<IComponent*>(p); }
    IAudioProcessor* processor() { return reinterpret_cast<IAudioProcessor*>(&p->vtblIAudioProcessor); }
};

// Runs one call on `side`; returns the first gathered output channel, if any.
// `healthy`: every input since the last activation was finite.
float* runBlock(Side& side, Block& b, FuzzChanges* changes, bool enabled, bool healthy, unsigned csr) {
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = b.numSamples;
    data.numInputs = static_cast<int32>(b.inputs.size());
    data.numOutputs = static_cast<int32>(b.outputs.size());
    data.inputs = b.inputRecords.empty() ? nullptr : b.inputRecords.data();
    data.outputs = b.outputRecords.empty() ? nullptr : b.outputRecords.data();
    data.inputParameterChanges = changes ? &changes->iface : nullptr;

    unsigned entry = _mm_getcsr();
    _mm_setcsr((entry & ~0x8040u) | csr);
    unsigned before = _mm_getcsr();
    gs_cab_set_avx2(side.eightLanes);
    gs_cab_set_plain(side.plain);
    FUZZ_CHECK(side.processor()->lpVtbl->process(side.processor(), &data) == kResultOk);
    unsigned after = _mm_getcsr();
    FUZZ_CHECK((after & 0xFFC0u) == (before & 0xFFC0u));
    _mm_setcsr(entry);

    FUZZ_CHECK(guardsIntact(b));
    float* first = nullptr;
    for (Bus& bus : b.outputs)
        for (Channel* c : bus.channels) {
            if (!c) continue;
            if (!first) first = c->samples();
            for (int32 i = 0; i < b.numSamples; ++i) {
                float v = c->samples()[i];
                if (!enabled) FUZZ_CHECK(v == 0.0f);
                if (healthy) FUZZ_CHECK(std::isfinite(v));
            }
        }
    std::size_t k = 0;
    for (Bus& bus : b.inputs)
        for (Channel* c : bus.channels) {
            if (!c) continue;
            bool shared = false;
            for (Bus& o : b.outputs)
                for (Channel* oc : o.channels)
                    shared = shared || oc == c;
            for (int32 i = 0; i < b.numSamples; ++i, ++k)
                if (!shared) FUZZ_CHECK(bits(c->samples()[i]) == bits(b.inputCopy[k]));
        }
    bool hasInput = false;
    for (Bus& bus : b.inputs)
        for (Channel* c : bus.channels)
            hasInput = hasInput || c;
    return hasInput ? first : nullptr;
}

struct Rate {
    double hz;
    bool setUp;  // false: no setupProcessing, the processor keeps the rate it has
    bool usable; // false: refused, and the processor keeps the rate it has too
};

void setActive(Side& s, bool in, bool out, Rate rate) {
    ProcessSetup setup{kRealtime, kSample32, 8192, rate.hz};
    if (rate.setUp)
        FUZZ_CHECK(s.processor()->lpVtbl->setupProcessing(s.processor(), &setup) ==
                   (rate.usable ? kResultOk : kInvalidArgument));
    s.component()->lpVtbl->activateBus(s.component(), kAudio, kInput, 0, in);
    s.component()->lpVtbl->activateBus(s.component(), kAudio, kOutput, 0, out);
    FUZZ_CHECK(s.component()->lpVtbl->setActive(s.component(), 1) == kResultOk);
}

Rate takeRate(FuzzInput& in) {
    constexpr double rates[] = {44100.0, 48000.0, 96000.0, 192000.0, 8000.0, 22050.0, 384000.0, 88200.0};
    constexpr double unusable[] = {0.0, -48000.0, NAN, INFINITY, -INFINITY, 1e39, 1e-50, -0.0};
    uint8 c = in.take<uint8>();
    if (c < 200) return {rates[c & 7], true, true};
    if (c >= 248) return {unusable[c & 7], true, false};
    return {static_cast<double>(in.range(8000, 384000)), true, true};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Side fast, ref;
    fast.eightLanes = (size & 1) == 0;
    ref.plain = true;
    Side* sides[] = {&fast, &ref};
    for (Side* s : sides)
        s->p = pluginAllocate();
    FUZZ_CHECK(fast.p && ref.p);
    FUnknown context{nullptr};
    for (Side* s : sides)
        FUZZ_CHECK(s->component()->lpVtbl->initialize(s->component(), &context) == kResultOk);

    bool enabled = false, healthy = true;
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        uint8 what = in.take<uint8>();
        if ((what & 7) == 0) {
            bool inOn = (what & 0x30) != 0x30, outOn = (what & 0xC0) != 0xC0;
            Rate rate = what & 0x08 ? Rate{0.0, false, false} : takeRate(in);
            for (Side* s : sides)
                setActive(*s, inOn, outOn, rate);
            enabled = inOn && outOn;
            healthy = true; // activation clears the filters' memory
            continue;
        }
        if ((what & 7) == 2) { // deactivation keeps what the last activation decided
            for (Side* s : sides)
                FUZZ_CHECK(s->component()->lpVtbl->setActive(s->component(), 0) == kResultOk);
            continue;
        }
        if ((what & 7) == 1) { // a state from the host thread, between calls
            uint8 state[12];
            for (uint8& byte : state)
                byte = in.take<uint8>();
            for (Side* s : sides) {
                FuzzStream stream;
                fuzzStreamInit(&stream, state, 12, FuzzInput{nullptr, 0});
                s->component()->lpVtbl->setState(s->component(), stream.get());
            }
            continue;
        }
        FuzzInput script = in;
        Block inPlace, separate;
        takeBlock(inPlace, in, true);
        takeBlock(separate, script, false);
        FuzzChanges changes;
        bool withChanges = fuzzChangesTake(&changes, in, inPlace.numSamples);
        unsigned csr = (what & 0x08 ? 0x8000u : 0u) | (what & 0x10 ? 0x40u : 0u);
        healthy = healthy && inPlace.finiteInput;
        float* outFast = runBlock(fast, inPlace, withChanges ? &changes : nullptr, enabled, healthy, csr);
        float* outRef = runBlock(ref, separate, withChanges ? &changes : nullptr, enabled, healthy, csr);
        if (outFast && outRef)
            for (int32 i = 0; i < inPlace.numSamples; ++i)
                FUZZ_CHECK(bits(outFast[i]) == bits(outRef[i]));
        fast.eightLanes = !fast.eightLanes;
    }
    gs_cab_set_plain(false);
    for (Side* s : sides)
        s->component()->lpVtbl->release(s->component());
    return 0;
}
