// The CLAP process on whatever a host might hand over: 0..8192 frames, any
// number of buffers and channels, null channel arrays and pointers, in-place
// or separate buffers, and event lists of any shape (null entries, other
// spaces and types, sizes short and long, any time, identifier and value),
// with activation, deactivation, reset, flush and state loads between the
// blocks.  Two mono plug-ins and two stereo ones get the same calls, one of
// each with in-place buffers where the script asks for them: the first
// output buffers of each kind must agree.  Every buffer
// sits between guard zones; inputs come back untouched, outputs are finite
// while the inputs are, silent while inactive, a constant mask on one value
// only (and with every sleep), the values stay in 0..100 and the
// floating-point mode bits are as they were.
#include <xmmintrin.h>

#include <cmath>
#include <vector>

#include "clap/clap_plugin.h"
#include "fuzz_input.h"

namespace {

// Counted in floats, so run notices a stray write up to 16 samples before a channel's first sample
// or after its last.
constexpr uint32 guard = 16;
constexpr uint32 guardBits = 0x7FA5A5A5; // a NaN no DSP produces

// Comparing bits lets a NaN equal itself, which the guard check needs, and tells -0.0 from 0.0,
// which a float comparison does not.
uint32 bits(float f) {
    uint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct Channel {
    std::vector<float> memory; // guard, samples, guard
    float* samples() { return memory.data() + guard; }
};

// Events laid out one after another in 8-byte aligned slots of the size
// each claims (at least a header).
struct Events {
    std::vector<std::vector<uint64_t>> slots;
    std::vector<bool> null;
    // The list carries this object's address as its ctx, so an Events must stay where it was
    // built: in a copy, self would still lead to the original.
    clap_input_events_t list{this, size, get};

    static uint32 size(const clap_input_events_t* l) { return static_cast<uint32>(self(l)->slots.size()); }
    static const clap_event_header_t* get(const clap_input_events_t* l, uint32 i) {
        Events* e = self(l);
        // size counts the null entries too, so the plug-in can meet a null pointer at an index
        // below the count.
        if (i >= e->slots.size() || e->null[i]) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(e->slots[i].data());
    }
    static Events* self(const clap_input_events_t* l) { return static_cast<Events*>(l->ctx); }
};

double takeValue(FuzzInput& in) {
    uint8 c = in.take<uint8>();
    // Hundredths from -20.00 to 120.00, on both sides of the 0..100 that checkValues demands.
    // Bytes from 200 up pick a special by their low three bits: 200 gives NaN, 207 gives 50.0.
    if (c < 200) return static_cast<double>(in.range(-2000, 12000)) / 100.0;
    constexpr double special[] = {NAN, INFINITY, -INFINITY, 1e300, -1e300, 1e-310, -0.0, 50.0};
    return special[c & 7];
}

void takeEvents(Events& e, FuzzInput& in, uint32 frames) {
    uint32 n = static_cast<uint32>(in.range(0, 12));
    for (uint32 i = 0; i < n; ++i) {
        // One byte steers the event: bits 0 to 2 pick the size, bit 3 frees the space, bit 4 frees
        // the type, and 0xF0 upwards makes the entry null. Shape 0 is a plain parameter value of
        // 56 bytes.
        uint8 shape = in.take<uint8>();
        constexpr uint32 sizes[] = {56, 56, 56, 56, 16, 24, 48, 64};
        uint32 size = sizes[shape & 7];
        // Whole 8-byte words plus a spare one: 56 bytes take 8 words, 64 bytes take 9. What the
        // copy below leaves unfilled reads as zeros.
        std::vector<uint64_t> slot((size + 7) / 8 + 1, 0);
        clap_event_param_value_t v{};
        v.header.size = size;
        // Times reach up to 16 past the block's end and stay in the order drawn, since nothing
        // sorts them.
        v.header.time = in.flag() ? 0 : static_cast<uint32>(in.range(0, frames + 16));
        v.header.space_id = shape & 0x08 ? static_cast<uint16>(in.range(0, 3)) : clapCoreEventSpaceId;
        v.header.type = shape & 0x10 ? static_cast<uint16>(in.range(0, 12)) : clapEventParamValue;
        uint8 which = in.take<uint8>();
        v.param_id = which < 240 ? parameterRows[which % 3].id : in.take<uint32>();
        v.value = takeValue(in);
        std::memcpy(slot.data(), &v, size < sizeof v ? size : sizeof v);
        e.slots.push_back(std::move(slot));
        e.null.push_back(shape >= 0xF0);
    }
}

// The buffers of one call; `inPlace` lets outputs share input channels.
struct Block {
    uint32 frames = 0;
    std::vector<Channel> pool;
    std::vector<std::vector<float*>> pointers;
    std::vector<clap_audio_buffer_t> inputs, outputs;
    std::vector<Channel*> inputChannels, outputChannels;
    // The input channels' samples one channel after another, in the order of inputChannels; run
    // walks them with a single index.
    std::vector<float> inputCopy;
    bool finite = true;

    // Needs frames set, as it sizes the memory. The pointer it returns holds only while pool does
    // not reallocate.
    Channel* newChannel(float fill) {
        pool.push_back(Channel{});
        Channel& c = pool.back();
        c.memory.assign(frames + 2 * guard, fill);
        for (uint32 i = 0; i < guard; ++i) {
            std::memcpy(&c.memory[i], &guardBits, 4);
            std::memcpy(&c.memory[guard + frames + i], &guardBits, 4);
        }
        return &c;
    }

    void take(FuzzInput& in, bool inPlace) {
        uint8 c = in.take<uint8>();
        frames = c < 200 ? static_cast<uint32>(in.range(0, 64)) : static_cast<uint32>(in.range(0, 8192));
        // The channel lists keep addresses of pool elements, so pool must not grow past this. Two
        // directions of at most two buffers with two channels each need 8 at the most.
        pool.reserve(16);
        pointers.reserve(4);
        // Inputs come first because an in-place output borrows one of their channels.
        for (bool input : {true, false}) {
            uint32 buffers = static_cast<uint32>(in.range(0, 2));
            for (uint32 b = 0; b < buffers; ++b) {
                uint32 channels = static_cast<uint32>(in.range(0, 2));
                // Bit 0 asks for sharing, bits 1 and 2 null the pointers of channels 0 and 1, and
                // bit 3 nulls the whole array while the channel count stays. Shape 5 on an output
                // shares, with channel 1 null.
                uint8 shape = in.take<uint8>();
                pointers.emplace_back();
                for (uint32 k = 0; k < channels; ++k) {
                    Channel* ch = nullptr;
                    if (input) {
                        ch = newChannel(0.0f);
                        for (uint32 i = 0; i < frames; ++i)
                            ch->samples()[i] = takeSample(in);
                        inputChannels.push_back(ch);
                    } else {
                        // Sharing takes no bytes from the script, so a pass with inPlace and one
                        // without read the same values.
                        bool share = inPlace && (shape & 1) && !inputChannels.empty();
                        // With a single input channel the modulo puts both channels of an output
                        // on it. The 0.25 in a fresh one is not silence, so an inactive call that
                        // leaves it unwritten fails the zero check in run.
                        ch = share ? inputChannels[k % inputChannels.size()] : newChannel(0.25f);
                        outputChannels.push_back(ch);
                    }
                    pointers.back().push_back(shape & (2 << k) ? nullptr : ch->samples());
                }
                clap_audio_buffer_t buffer{shape & 8 ? nullptr : pointers.back().data(), nullptr, channels, 0, ~0ull};
                (input ? inputs : outputs).push_back(buffer);
            }
        }
        // Copied before the call, from channels behind null pointers too, so a NaN the plug-in is
        // not shown still clears finite.
        for (Channel* ch : inputChannels)
            for (uint32 i = 0; i < frames; ++i) {
                inputCopy.push_back(ch->samples()[i]);
                finite = finite && std::isfinite(ch->samples()[i]);
            }
    }

    static float takeSample(FuzzInput& in) {
        uint8 c = in.take<uint8>();
        // Scales to -8.0 up to just under 8.0: 4096 becomes 1.0. The specials add denormals,
        // infinities and NaN.
        if (c < 240) return static_cast<float>(in.take<int16>()) * (8.0f / 32768.0f);
        constexpr float special[] = {INFINITY, -INFINITY, NAN, 1e-40f, -1e-41f, 0.0f, -0.0f, 1.0f};
        return special[c & 7];
    }

    bool shared(Channel* c) const {
        for (Channel* o : outputChannels)
            if (o == c) return true;
        return false;
    }
};

struct Side {
    uint8 channels = 1;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
};

// One call; the output buffer that the plug-in writes from an input (the
// first whose first channel is there), or null.
const clap_audio_buffer_t* run(Side& s, Block& b, Events* events, bool active, bool healthy, unsigned csr) {
    clap_process_t process{-1,
                           b.frames,
                           nullptr,
                           b.inputs.empty() ? nullptr : b.inputs.data(),
                           b.outputs.empty() ? nullptr : b.outputs.data(),
                           static_cast<uint32>(b.inputs.size()),
                           static_cast<uint32>(b.outputs.size()),
                           events ? &events->list : nullptr,
                           nullptr};
    unsigned entry = _mm_getcsr();
    _mm_setcsr((entry & ~0x8040u) | csr);
    unsigned before = _mm_getcsr();
    int32 r = s.plugin->process(s.plugin, &process);
    FUZZ_CHECK((_mm_getcsr() & 0xFFC0u) == (before & 0xFFC0u));
    _mm_setcsr(entry);
    FUZZ_CHECK(active ? r == clapProcessContinue || r == clapProcessSleep : r == clapProcessError);
    // The buffer the plug-in writes from its input: a constant mask there
    // says one value, and a sleep comes with it.
    const clap_audio_buffer_t* written = nullptr;
    for (const clap_audio_buffer_t& buffer : b.outputs)
        if (!written && buffer.data32 && buffer.channel_count > 0 && buffer.data32[0]) written = &buffer;
    // A sleep needs every channel of the plug-in at rest.
    if (r == clapProcessSleep)
        FUZZ_CHECK(b.frames > 0 && written && written->constant_mask == (s.channels == 2 ? 3u : 1u));
    for (uint32 c = 0; active && written && c < written->channel_count && c < 2; ++c)
        if (written->constant_mask & (uint64{1} << c))
            for (uint32 i = 0; written->data32[c] && i < b.frames; ++i)
                FUZZ_CHECK(bits(written->data32[c][i]) == bits(written->data32[c][0]));

    for (Channel& c : b.pool)
        for (uint32 i = 0; i < guard; ++i)
            FUZZ_CHECK(bits(c.memory[i]) == guardBits && bits(c.memory[guard + b.frames + i]) == guardBits);
    std::size_t k = 0;
    for (Channel* c : b.inputChannels)
        for (uint32 i = 0; i < b.frames; ++i, ++k)
            if (!b.shared(c)) FUZZ_CHECK(bits(c->samples()[i]) == bits(b.inputCopy[k]));
    for (Channel* c : b.outputChannels)
        for (uint32 i = 0; i < b.frames; ++i) {
            float v = c->samples()[i];
            if (healthy) FUZZ_CHECK(std::isfinite(v));
        }
    if (!active)
        for (const clap_audio_buffer_t& buffer : b.outputs)
            for (uint32 c = 0; buffer.data32 && c < buffer.channel_count; ++c)
                for (uint32 i = 0; buffer.data32[c] && i < b.frames; ++i)
                    FUZZ_CHECK(buffer.data32[c][i] == 0.0f);
    return active ? written : nullptr;
}

// The channels that both sides' plug-ins wrote alike.  A channel whose
// buffer is another output channel's too holds whichever was written last.
void checkSame(const clap_audio_buffer_t* x, const clap_audio_buffer_t* y, uint32 frames, uint8 channels) {
    if (!x || !y) return;
    auto alone = [](const clap_audio_buffer_t* b, uint32 c) {
        for (uint32 o = 0; o < b->channel_count; ++o)
            if (o != c && b->data32[o] == b->data32[c]) return false;
        return true;
    };
    for (uint32 c = 0; c < channels && c < x->channel_count && c < y->channel_count; ++c)
        if (x->data32[c] && y->data32[c] && alone(x, c) && alone(y, c))
            for (uint32 i = 0; i < frames; ++i)
                FUZZ_CHECK(bits(x->data32[c][i]) == bits(y->data32[c][i]));
}

void checkValues(Side& s) {
    for (std::size_t i = 0; i < parameterCount; ++i) {
        // Starts outside the range, so a get_value that reports success without writing is caught;
        // a NaN fails the comparisons too.
        double v = -1.0;
        FUZZ_CHECK(s.params->get_value(s.plugin, parameterRows[i].id, &v));
        FUZZ_CHECK(v >= 0.0 && v <= 100.0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    clap_host_t host{};
    Side a, b, c, d;
    c.channels = d.channels = 2;
    Side* all[] = {&a, &b, &c, &d};
    for (Side* s : all) {
        s->plugin = clapPluginCreate(&host, s->channels);
        FUZZ_CHECK(s->plugin && s->plugin->init(s->plugin));
        s->params = static_cast<const clap_plugin_params_t*>(s->plugin->get_extension(s->plugin, clapExtParams));
        s->state = static_cast<const clap_plugin_state_t*>(s->plugin->get_extension(s->plugin, clapExtState));
    }
    bool active = false, healthy = true;
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        uint8 what = in.take<uint8>();
        switch (what & 7) {
        case 0: {
            constexpr double rates[] = {44100.0, 48000.0, 96000.0, 8000.0, 384000.0, 0.0, -1.0, NAN};
            double rate = rates[(what >> 3) & 7];
            bool good = rate > 0.0;
            for (Side* s : all)
                FUZZ_CHECK(s->plugin->activate(s->plugin, rate, 1, 8192) == (good && !active));
            if (good && !active) healthy = true; // activation clears the filters' memory
            active = active || good;
            continue;
        }
        case 1: {
            uint8 bytes[12];
            for (uint8& byte : bytes)
                byte = in.take<uint8>();
            for (Side* s : all) {
                struct Memory {
                    const uint8* at;
                    uint64 left;
                } m{bytes, 12};
                clap_istream_t stream{&m, [](const clap_istream_t* st, void* buffer, uint64 n) -> int64 {
                                          auto* mm = static_cast<Memory*>(st->ctx);
                                          uint64 k = n < mm->left ? n : mm->left;
                                          std::memcpy(buffer, mm->at, k);
                                          mm->at += k;
                                          mm->left -= k;
                                          return static_cast<int64>(k);
                                      }};
                s->state->load(s->plugin, &stream);
            }
            continue;
        }
        case 2:
            for (Side* s : all)
                s->plugin->deactivate(s->plugin);
            active = false;
            continue;
        case 3: {
            Events events;
            takeEvents(events, in, 64);
            for (Side* s : all)
                s->params->flush(s->plugin, &events.list, nullptr);
            continue;
        }
        case 4:
            for (Side* s : all)
                s->plugin->reset(s->plugin);
            healthy = true; // reset clears the filters' memory too, while active
            continue;
        default:
            break;
        }
        FuzzInput script = in, stereoInPlace = in, stereoSeparate = in;
        Block inPlace, separate;
        inPlace.take(in, true);
        separate.take(script, false);
        Events events;
        bool withEvents = in.flag();
        if (withEvents) takeEvents(events, in, inPlace.frames);
        unsigned csr = (what & 0x08 ? 0x8000u : 0u) | (what & 0x10 ? 0x40u : 0u);
        healthy = healthy && inPlace.finite;
        Events* e = withEvents ? &events : nullptr;
        checkSame(run(a, inPlace, e, active, healthy, csr), run(b, separate, e, active, healthy, csr), inPlace.frames,
                  1);
        // The same blocks again for the stereo plug-ins.
        Block inPlace2, separate2;
        inPlace2.take(stereoInPlace, true);
        separate2.take(stereoSeparate, false);
        checkSame(run(c, inPlace2, e, active, healthy, csr), run(d, separate2, e, active, healthy, csr), inPlace.frames,
                  2);
        for (Side* s : all)
            checkValues(*s);
    }
    for (Side* s : all)
        s->plugin->destroy(s->plugin);
    return 0;
}
