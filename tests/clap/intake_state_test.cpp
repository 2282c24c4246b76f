// Parameter events in process and flush, and the 12-byte state: the VST 3
// processor's intake and setState answers, through the CLAP tables.
#include <cmath>
#include <limits>

#include "clap/clap_fixture.h"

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
    double before;  // Tone applied before the block (NaN: none)
    double after;   // Tone held after it
};

const IntakeCase intakeCases[] = {
    {"first at 0 before, last after", {{idTone, 0, 20.0}, {idTone, 100, 50.0}, {idTone, 200, 90.0}}, 20.0, 90.0},
    {"one inside the block: after only", {{idTone, 50, 30.0}}, nan, 30.0},
    {"one at 0: before only", {{idTone, 0, 30.0}}, 30.0, 30.0},
    {"the latest of those at 0", {{idTone, 0, 10.0}, {idTone, 0, 30.0}}, 30.0, 30.0},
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
     70.0, 70.0},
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
        events.add(idTone, 0, 1.0);  // handed out as a null event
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

struct LoadCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int64_t chunk;      // bytes per read, 0: all
    int64_t failAfter;  // -1 after this many bytes, -1: never
    bool accepted;
};

TEST_F(ClapState, BadStatesGetTheVst3Answers) {
    std::vector<uint8_t> good = stateBytes(10.0f, 20.0f, 30.0f);
    std::vector<uint8_t> thirteen = good;
    thirteen.push_back(0);
    const LoadCase cases[] = {
        {"twelve bytes", good, 0, -1, true},
        {"one byte a read", good, 1, -1, true},
        {"five bytes a read", good, 5, -1, true},
        {"thirteen bytes", thirteen, 0, -1, false},
        {"thirteen, one a read", thirteen, 1, -1, false},
        {"eleven bytes", std::vector<uint8_t>(good.begin(), good.end() - 1), 0, -1, false},
        {"empty", {}, 0, -1, false},
        {"not a number first", stateBytes(NAN, 20.0f, 30.0f), 0, -1, false},
        {"not a number second", stateBytes(10.0f, -NAN, 30.0f), 0, -1, false},
        {"not a number third", stateBytes(10.0f, 20.0f, NAN), 0, -1, false},
        {"read error at once", good, 0, 0, false},
        {"read error after five bytes", good, 5, 5, false},
        {"read error after all twelve", good, 0, 12, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const clap_plugin_t* p = another();
        ASSERT_TRUE(load(stateBytes(1.0f, 2.0f, 3.0f), p));
        ClapIStream stream(c.bytes);
        stream.chunk = c.chunk;
        stream.failAfter = c.failAfter;
        EXPECT_EQ(state->load(p, stream.get()), c.accepted);
        EXPECT_EQ(save(p), c.accepted ? good : stateBytes(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(values(p), c.accepted ? (std::vector<double>{10.0, 20.0, 30.0}) : (std::vector<double>{1.0, 2.0, 3.0}));
    }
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
        {"all at once", 0, -1, -1, true},
        {"five bytes a write", 5, -1, -1, true},
        {"one byte a write", 1, -1, -1, true},
        {"an error after eight bytes", 0, 8, -1, false},
        {"an error at once", 0, 0, -1, false},
        {"room for eight bytes only", 0, -1, 8, false},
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

}  // namespace
