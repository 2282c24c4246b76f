// Parameter events in process and flush, and the 12-byte state: the VST 3
// processor's intake and setState answers, through the CLAP tables.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "clap/clap_fixture.h"
#include "host/state_cases.h"

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Event {
    uint32_t id;
    uint32_t time;
    double value;
    uint16_t space = clapCoreEventSpaceId;
    uint16_t type = clapEventParamValue;
    uint32_t size = sizeof(clap_event_param_value_t);
};

struct IntakeCase {
    const char* what;
    std::vector<Event> events;
    double before; // Tone applied before the block (NaN: none)
    double after;  // Tone held after it
};

// 10000 value events of Tone at time 0: (7 i) mod 100 for i from 0, the
// last 93.
std::vector<Event> manyAtZero() {
    std::vector<Event> events;
    for (uint32_t i = 0; i < 10000; ++i)
        events.push_back({idTone, 0, static_cast<double>(7 * i % 100)});
    return events;
}

const IntakeCase intakeCases[] = {
    {"first at 0 before, last after", {{idTone, 0, 20.0}, {idTone, 100, 50.0}, {idTone, 200, 90.0}}, 20.0, 90.0},
    {"one inside the block: after only", {{idTone, 50, 30.0}}, nan, 30.0},
    {"one at 0: before only", {{idTone, 0, 30.0}}, 30.0, 30.0},
    {"the latest of those at 0", {{idTone, 0, 10.0}, {idTone, 0, 30.0}}, 30.0, 30.0},
    // A host's breach, in which the formats differ: events are applied in
    // order, so the last at 0 wins here, where a VST 3 queue gives its first
    // point (bb_intake_test.cpp).
    {"of 80 then 10 at 0, the 10", {{idTone, 0, 80.0}, {idTone, 0, 10.0}}, 10.0, 10.0},
    {"of 10000 at 0, the last", manyAtZero(), 93.0, 93.0},
    {"beyond the range: clamped", {{idTone, 0, 130.0}, {idTone, 9, -20.0}}, 100.0, 0.0},
    {"not a number: skipped", {{idTone, 0, nan}, {idTone, 10, nan}}, nan, 50.0},
    {"identifiers not in the table", {{0, 0, 10.0}, {0x4C2D6AF3, 5, 20.0}}, nan, 50.0},
    {"other spaces, types and sizes are skipped",
     {{idTone, 0, 10.0, 1},
      {idTone, 0, 11.0, clapCoreEventSpaceId, 6},
      {idTone, 0, 12.0, clapCoreEventSpaceId, 0},
      {idTone, 0, 13.0, clapCoreEventSpaceId, clapEventParamValue, 48},
      {idTone, 0, 70.0},
      {idTone, 40, 14.0, clapCoreEventSpaceId, 7}},
     70.0,
     70.0},
    // A record too short for a value event is no value, even as the latest
    // one at 0 or the last one of the block.
    {"a short record, the latest at 0, is skipped",
     {{idTone, 0, 30.0}, {idTone, 0, 13.0, clapCoreEventSpaceId, clapEventParamValue, 48}},
     30.0,
     30.0},
    {"a short record, the last, is skipped",
     {{idTone, 10, 40.0}, {idTone, 20, 99.0, clapCoreEventSpaceId, clapEventParamValue, 48}},
     nan,
     40.0},
    {"a short record alone is skipped", {{idTone, 0, 13.0, clapCoreEventSpaceId, clapEventParamValue, 55}}, nan, 50.0},
};

void fill(ClapEvents& list, const std::vector<Event>& events) {
    for (const Event& e : events) {
        clap_event_param_value_t& v = list.add(e.id, e.time, e.value);
        v.header.space_id = e.space;
        v.header.type = e.type;
        v.header.size = e.size;
    }
}

using ClapIntake = ClapPlugin;

// The block's audio is a reference plug-in's with the value given at 0 (or
// none); the next block's is the reference's with the held value given at 0.
TEST_F(ClapIntake, EventsReachTheDspAtTheBlocksEdgesLikeVst3Queues) {
    for (const IntakeCase& c : intakeCases) {
        SCOPED_TRACE(c.what);
        const clap_plugin_t* p = another();
        const clap_plugin_t* reference = another();
        start(p);
        start(reference);
        ClapEvents events, before, after;
        fill(events, c.events);
        events.nullAt.push_back(static_cast<uint32_t>(events.events.size()));
        events.add(idTone, 0, 1.0); // handed out as a null event
        if (!std::isnan(c.before)) before.add(idTone, 0, c.before);
        after.add(idTone, 0, c.after);
        std::vector<float> block = testSignal(256, 2), next = testSignal(256, 3);
        EXPECT_EQ(render(block, &events, p), render(block, &before, reference));
        EXPECT_EQ(value(idTone, p), c.after);
        EXPECT_EQ(render(next, nullptr, p), render(next, &after, reference));
        EXPECT_EQ(value(idCutoffLow, p), 50.0);
    }
}

TEST_F(ClapIntake, FlushLeavesEachParameterAtItsLastEvent) {
    ASSERT_TRUE(plugin->init(plugin));
    ClapEvents events;
    events.add(idTone, 0, 10.0);
    events.add(idCutoffLow, 7, 20.0);
    events.add(idTone, 5, 30.0);
    events.add(idTone, 0, 40.0);
    events.add(idCutoffHigh, 0, nan);
    events.add(idCutoffHigh, 3, 60.0);
    params->flush(plugin, events.get(), nullptr);
    EXPECT_EQ(values(), (std::vector<double>{20.0, 60.0, 40.0}));
    params->flush(plugin, nullptr, nullptr);
    EXPECT_EQ(values(), (std::vector<double>{20.0, 60.0, 40.0}));
}

// While active and not processing, flush on the audio thread hands the
// values on as a block would at its start.
TEST_F(ClapIntake, FlushWhileActiveIsABlockStartWithoutAudio) {
    const clap_plugin_t* reference = another();
    start();
    start(reference);
    plugin->stop_processing(plugin);
    ClapEvents events;
    events.add(idCutoffHigh, 12, 90.0);
    events.add(idTone, 0, 15.0);
    params->flush(plugin, events.get(), nullptr);
    ASSERT_TRUE(plugin->start_processing(plugin));
    ClapEvents atStart;
    atStart.add(idCutoffHigh, 0, 90.0);
    atStart.add(idTone, 0, 15.0);
    std::vector<float> in = testSignal(1000, 6);
    EXPECT_EQ(render(in), render(in, &atStart, reference));
}

using ClapState = ClapPlugin;

TEST_F(ClapState, TwelveBytesOfThePlainValues) {
    EXPECT_EQ(save(), (std::vector<uint8_t>{0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x48, 0x42}));
    ASSERT_TRUE(load(stateBytes(1000000.0f, -5.0f, 42.5f)));
    EXPECT_EQ(save(), (std::vector<uint8_t>{0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2A, 0x42}));
    EXPECT_EQ(values(), (std::vector<double>{100.0, 0.0, 42.5}));
    ASSERT_TRUE(load(stateBytes(-INFINITY, INFINITY, 0.25f)));
    EXPECT_EQ(save(), stateBytes(0.0f, 100.0f, 0.25f));
}

// The states every format meets (host/state_cases.h), as the VST 3
// processor answers them: exactly 12 bytes taken, anything else refused
// whole.
TEST_F(ClapState, EachSharedStateCaseGetsTheVst3ProcessorsAnswer) {
    const std::vector<uint8_t> before = stateBytes(stateCaseBefore[0], stateCaseBefore[1], stateCaseBefore[2]);
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.what);
        const clap_plugin_t* p = another();
        ASSERT_TRUE(load(before, p));
        // A CLAP stream has no length: one that stops is one that ends, or
        // fails, where it stops.
        ClapIStream stream(c.stopsAfter < 0 ? c.bytes
                                            : std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + c.stopsAfter));
        stream.chunk = c.chunk;
        stream.failAfter = c.stopsWithError ? c.stopsAfter : -1;
        const bool taken = c.outcome == StateOutcome::taken;
        EXPECT_EQ(state->load(p, stream.get()), taken);
        EXPECT_EQ(save(p), taken ? stateBytes(c.values[0], c.values[1], c.values[2]) : before);
        const float* v = taken ? c.values : stateCaseBefore;
        EXPECT_EQ(values(p), (std::vector<double>{v[0], v[1], v[2]}));
    }
}

// Only a CLAP stream can fail after the twelfth byte: without a length, the
// plug-in reads on to find the state's end.
TEST_F(ClapState, AReadErrorAfterTheTwelfthByteOrANullStreamIsRefused) {
    const clap_plugin_t* p = another();
    ASSERT_TRUE(load(stateBytes(1.0f, 2.0f, 3.0f), p));
    ClapIStream stream(stateBytes(10.0f, 20.0f, 30.0f));
    stream.failAfter = 12;
    EXPECT_FALSE(state->load(p, stream.get()));
    EXPECT_EQ(save(p), stateBytes(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(values(p), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_FALSE(state->load(plugin, nullptr));
    EXPECT_FALSE(state->save(plugin, nullptr));
}

struct SaveCase {
    const char* what;
    int64_t chunk, failAfter, capacity;
    bool saved;
};

TEST_F(ClapState, SavingLoopsOverShortWritesAndFailsWithTheStream) {
    const SaveCase cases[] = {
        {"all at once", 0, -1, -1, true},      {"five bytes a write", 5, -1, -1, true},
        {"one byte a write", 1, -1, -1, true}, {"an error after eight bytes", 0, 8, -1, false},
        {"an error at once", 0, 0, -1, false}, {"room for eight bytes only", 0, -1, 8, false},
    };
    ASSERT_TRUE(load(stateBytes(10.0f, 20.0f, 30.0f)));
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.what);
        ClapOStream stream;
        stream.chunk = c.chunk;
        stream.failAfter = c.failAfter;
        stream.capacity = c.capacity;
        EXPECT_EQ(state->save(plugin, stream.get()), c.saved);
        if (c.saved) {
            EXPECT_EQ(stream.bytes, stateBytes(10.0f, 20.0f, 30.0f));
        }
    }
}

// A loaded state reaches the DSP at the start of the next block, as values
// sent at time 0 of that block do.
TEST_F(ClapState, ALoadedStateReachesTheNextBlock) {
    const clap_plugin_t* reference = another();
    start();
    start(reference);
    std::vector<float> first = testSignal(128, 1), second = testSignal(700, 2);
    EXPECT_EQ(render(first), render(first, nullptr, reference));
    ASSERT_TRUE(load(stateBytes(10.0f, 80.0f, 30.0f)));
    ClapEvents atStart;
    atStart.add(idCutoffLow, 0, 10.0);
    atStart.add(idCutoffHigh, 0, 80.0);
    atStart.add(idTone, 0, 30.0);
    EXPECT_EQ(render(second), render(second, &atStart, reference));
    EXPECT_EQ(save(), save(reference));
}

// A state loaded while inactive is where the next activation starts: load
// -> activate -> process is the settled render of the same values (given
// by flush before the activation), bit for bit, for two seconds.
struct SettledCase {
    const char* what;
    std::function<void(const clap_plugin_t*)> beforeActivation; // ends inactive
    std::vector<float> values;                                  // the values the render must start settled on
    double rate;
};

TEST_F(ClapState, AStateLoadedBeforeActivationStartsSettledOnIt) {
    std::vector<uint8_t> loaded = stateBytes(20.0f, 80.0f, 70.0f);
    auto loadIt = [&](const clap_plugin_t* p) { ASSERT_TRUE(load(loaded, p)); };
    const SettledCase cases[] = {
        {"fresh: init, load",
         [&](const clap_plugin_t* p) {
             ASSERT_TRUE(p->init(p));
             loadIt(p);
         },
         {20.0f, 80.0f, 70.0f},
         48000.0},
        {"load before init",
         [&](const clap_plugin_t* p) {
             loadIt(p);
             ASSERT_TRUE(p->init(p));
         },
         {20.0f, 80.0f, 70.0f},
         44100.0},
        {"after a run on other values",
         [&](const clap_plugin_t* p) {
             start(p);
             ClapEvents other;
             other.add(idCutoffLow, 0, 90.0);
             other.add(idTone, 0, 5.0);
             render(testSignal(3000, 4), &other, p);
             p->stop_processing(p);
             p->deactivate(p);
             loadIt(p);
         },
         {20.0f, 80.0f, 70.0f},
         48000.0},
        {"loaded while active, not processed since",
         [&](const clap_plugin_t* p) {
             start(p);
             render(testSignal(500, 5), nullptr, p);
             loadIt(p);
             p->stop_processing(p);
             p->deactivate(p);
         },
         {20.0f, 80.0f, 70.0f},
         48000.0},
        {"loaded, then one value flushed",
         [&](const clap_plugin_t* p) {
             ASSERT_TRUE(p->init(p));
             loadIt(p);
             ClapEvents tone;
             tone.add(idTone, 3, 30.0);
             params->flush(p, tone.get(), nullptr);
         },
         {20.0f, 80.0f, 30.0f},
         96000.0},
    };
    for (const SettledCase& c : cases) {
        SCOPED_TRACE(c.what);
        const clap_plugin_t* p = another();
        const clap_plugin_t* settled = another();
        c.beforeActivation(p);
        ASSERT_TRUE(settled->init(settled));
        ClapEvents values;
        for (int row = 0; row < 3; ++row)
            values.add(parameterIds[row], 0, c.values[static_cast<std::size_t>(row)]);
        params->flush(settled, values.get(), nullptr);
        for (const clap_plugin_t* q : {p, settled}) {
            ASSERT_TRUE(q->activate(q, c.rate, 1, 8192));
            ASSERT_TRUE(q->start_processing(q));
        }
        std::vector<float> in = testSignal(static_cast<std::size_t>(2 * c.rate), 7);
        EXPECT_TRUE(render(in, nullptr, p) == render(in, nullptr, settled)) << "not the settled render";
        EXPECT_EQ(save(p), save(settled));
    }
}

// A host that offers its parameters extension, and records what it was
// asked and each rescan: its flags, whether it came from inside the
// host's state call, and the values get_value gave then.
struct ParamsHost : ClapHost {
    struct Rescan {
        uint32_t flags;
        bool insideStateCall;
        std::vector<double> values;
    };
    clap_host_params_t params{};
    std::vector<std::string> asked;
    std::vector<Rescan> rescans;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* pluginParams = nullptr;
    bool insideStateCall = false;

    ParamsHost() {
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            ParamsHost* self = of(h);
            self->asked.push_back(id ? id : "(null)");
            return id && std::strcmp(id, clapExtParams) == 0 ? &self->params : nullptr;
        };
        params.rescan = [](const clap_host_t* h, uint32_t flags) {
            ParamsHost* self = of(h);
            std::vector<double> values;
            for (uint32_t id : parameterIds) {
                double v = -1.0;
                self->pluginParams->get_value(self->plugin, id, &v);
                values.push_back(v);
            }
            self->rescans.push_back({flags, self->insideStateCall, values});
        };
        params.clear = [](const clap_host_t*, uint32_t, uint32_t) { FAIL() << "clear"; };
        params.request_flush = [](const clap_host_t*) { FAIL() << "request_flush"; };
    }
    static ParamsHost* of(const clap_host_t* h) {
        return static_cast<ParamsHost*>(static_cast<ClapHost*>(h->host_data));
    }
};

// A loaded state changes values the host did not set: the plug-in tells it
// with one rescan of the values, from inside state.load, with the new values
// readable then.  A refused state and the host's own changes call nothing.
TEST_F(ClapState, ALoadedStateIsAnnouncedWithARescanOfTheValues) {
    ParamsHost h;
    h.plugin = clapModule.factory->create_plugin(clapModule.factory, h.get(), pluginId);
    ASSERT_NE(h.plugin, nullptr);
    h.pluginParams = params;
    const clap_plugin_t* p = h.plugin;
    EXPECT_TRUE(h.asked.empty()) << "asked before init";
    ASSERT_TRUE(p->init(p));
    // The parameters, and the preset-load extension under either id.
    EXPECT_EQ(h.asked, (std::vector<std::string>{clapExtParams, clapExtPresetLoad, clapExtPresetLoadDraft}));

    auto loadInside = [&](const std::vector<uint8_t>& bytes) {
        h.insideStateCall = true;
        bool accepted = load(bytes, p);
        h.insideStateCall = false;
        return accepted;
    };
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<double> announced; // empty: no rescan
    };
    ClapEvents events;
    events.add(idTone, 0, 12.0);
    const Step steps[] = {
        {"loaded while inactive",
         [&] { ASSERT_TRUE(loadInside(stateBytes(20.0f, 80.0f, 70.0f))); },
         {20.0, 80.0, 70.0}},
        {"the same values again",
         [&] { ASSERT_TRUE(loadInside(stateBytes(20.0f, 80.0f, 70.0f))); },
         {20.0, 80.0, 70.0}},
        {"clamped on loading", [&] { ASSERT_TRUE(loadInside(stateBytes(-5.0f, 500.0f, 1.0f))); }, {0.0, 100.0, 1.0}},
        {"refused", [&] { ASSERT_FALSE(loadInside(stateBytes(1.0f, NAN, 2.0f))); }, {}},
        {"too short",
         [&] {
             ASSERT_FALSE(loadInside({1, 2, 3}));
         },
         {}},
        {"saved", [&] { ASSERT_EQ(save(p).size(), 12u); }, {}},
        {"flushed by the host", [&] { params->flush(p, events.get(), nullptr); }, {}},
        {"activated, processed",
         [&] {
             ASSERT_TRUE(p->activate(p, 48000.0, 1, 8192));
             ASSERT_TRUE(p->start_processing(p));
             render(testSignal(64), &events, p);
         },
         {}},
        {"loaded while active", [&] { ASSERT_TRUE(loadInside(stateBytes(30.0f, 40.0f, 50.0f))); }, {30.0, 40.0, 50.0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        h.rescans.clear();
        step.run();
        if (step.announced.empty()) {
            EXPECT_TRUE(h.rescans.empty());
            continue;
        }
        ASSERT_EQ(h.rescans.size(), 1u);
        EXPECT_EQ(h.rescans[0].flags, clapParamRescanValues);
        EXPECT_TRUE(h.rescans[0].insideStateCall);
        EXPECT_EQ(h.rescans[0].values, step.announced);
    }
    EXPECT_EQ(h.asked.size(), 3u) << "asked again after init";
    p->destroy(p);
}

} // namespace
