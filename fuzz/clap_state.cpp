// The CLAP state extension on streams that end early or late, fail, move a
// byte at a time, or claim to have moved more than they were asked for.
// load must accept exactly the streams that delivered 12 bytes holding three
// numbers and then ended, keep its values on every other; save must write
// the adjusted values, and fail exactly when its stream does.
#include <cmath>

#include "clap/clap_plugin.h"
#include "engine/state.h"
#include "fuzz_input.h"

namespace {

// Each call's answer from the script: a count up to what was asked, 0, -1,
// or a count beyond what was asked.
struct Stream {
    FuzzInput script;
    uint8 content[20] = {};
    uint64 size = 0, pos = 0;
    bool failed = false, lied = false, ended = false;
    uint8 written[16] = {};
    uint64 writtenSize = 0;

    int64 answer(uint64 asked, uint64 available) {
        uint8 c = script.take<uint8>();
        if (c >= 250) {
            failed = true;
            return -1;
        }
        if (c >= 245) {
            lied = true;
            return static_cast<int64>(asked) + 1 + (c & 3);
        }
        uint64 n = available < asked ? available : asked;
        if (c >= 128 && n > 1) n = 1 + c % n; // a short move
        return static_cast<int64>(n);
    }
};

int64 readFrom(const clap_istream_t* s, void* buffer, uint64 size) {
    auto* t = static_cast<Stream*>(s->ctx);
    int64 n = t->answer(size, t->size - t->pos);
    if (n == 0) t->ended = true;
    if (n > 0 && static_cast<uint64>(n) <= size) {
        std::memcpy(buffer, t->content + t->pos, static_cast<size_t>(n));
        t->pos += static_cast<uint64>(n);
    }
    return n;
}

int64 writeTo(const clap_ostream_t* s, const void* buffer, uint64 size) {
    auto* t = static_cast<Stream*>(s->ctx);
    int64 n = t->answer(size, sizeof t->written - t->writtenSize);
    if (n == 0) t->ended = true;
    if (n > 0 && static_cast<uint64>(n) <= size) {
        std::memcpy(t->written + t->writtenSize, buffer, static_cast<size_t>(n));
        t->writtenSize += static_cast<uint64>(n);
    }
    return n;
}

uint32 bitsOf(float f) {
    uint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float clampPercent(float v) { return v < 0.0f ? 0.0f : v > 100.0f ? 100.0f : v; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    clap_host_t host{};
    const clap_plugin_t* plugin = clapPluginCreate(&host);
    FUZZ_CHECK(plugin && plugin->init(plugin));
    auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, clapExtState));
    auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, clapExtParams));

    float expected[3] = {50.0f, 50.0f, 50.0f};
    for (int round = 0; round < 4 && !in.empty(); ++round) {
        Stream s;
        s.size = static_cast<uint64>(in.range(0, 20));
        for (uint64 i = 0; i < s.size; ++i)
            s.content[i] = in.take<uint8>();
        s.script = FuzzInput{in.data, in.size < 24 ? in.size : 24};
        in.data += s.script.size;
        in.size -= s.script.size;
        clap_istream_t stream{&s, readFrom};
        bool loaded = state->load(plugin, &stream);

        bool loadable = !s.failed && !s.lied && s.ended && s.pos == stateSize;
        float v[3] = {};
        for (int i = 0; i < 3 && loadable; ++i) {
            v[i] = stateLoadFloat(s.content + 4 * i);
            loadable = !std::isnan(v[i]);
        }
        FUZZ_CHECK(loaded == loadable);
        if (loaded)
            for (int i = 0; i < 3; ++i)
                expected[i] = clampPercent(v[i]);
        for (int i = 0; i < 3; ++i) {
            double shown = -1.0;
            FUZZ_CHECK(params->get_value(plugin, parameterRows[i].id, &shown));
            FUZZ_CHECK(shown == expected[i]);
        }

        Stream out;
        out.script = FuzzInput{in.data, in.size < 8 ? in.size : 8};
        in.data += out.script.size;
        in.size -= out.script.size;
        clap_ostream_t ostream{&out, writeTo};
        bool saved = state->save(plugin, &ostream);
        FUZZ_CHECK(saved == (!out.failed && !out.lied && !out.ended && out.writtenSize == stateSize));
        for (uint64 i = 0; i + 4 <= out.writtenSize; i += 4)
            FUZZ_CHECK(bitsOf(stateLoadFloat(out.written + i)) == bitsOf(expected[i / 4]));
    }
    plugin->destroy(plugin);
    return 0;
}
