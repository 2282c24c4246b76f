// Which points of the host's queues reach the sound, and when: the first at
// offset 0 before the block, the last after offset 0 after it, none between.
#include <cctype>
#include <limits>
#include <string>

#include "host/bb_fixture.h"
#include "host/param_changes.h"
#include "host/reference_dsp.h"

namespace {

// NaN compares false with both ends of a range, so a clamp need not stop it: the cases expect it
// to leave the held value standing, while the infinities clamp to 0 or 100 percent.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct QueuePoints {
    ParamID id;
    std::vector<HostParamPoint> points;
    // Index of the point whose getPoint call fails, -1 for none. With two points, 0 loses the
    // value before the block and 1 the value after it.
    int32 failGetPointAt = -1;
};

struct Applied {
    // Row 0 is the low cutoff, 1 the high cutoff, 2 the tone, the same order as in `saved`.
    std::size_t row;
    float percent;
};

struct IntakeCase {
    const char* what;
    std::vector<QueuePoints> queues;
    std::vector<Applied> before, after; // what the DSP must be given on each side of the block
    std::vector<float> saved;           // the state after the block
};

// 10000 points of one queue at offset 0: 0.30, then (7 i) mod 100 percent.
std::vector<HostParamPoint> manyAtZero() {
    // The last point is 7 * 9999 mod 100 = 93 percent, so taking the last instead of the first
    // would show as 93 against 30.
    std::vector<HostParamPoint> points{{0, 0.3}};
    for (int i = 1; i < 10000; ++i)
        points.push_back({0, (7 * i % 100) / 100.0});
    return points;
}

// Queue values run from 0 to 1, expected ones in percent; a control no queue moves stays at 50. In
// the first case tone 0.2 at offset 0 gives 20 before the block, 0.9 at 200 gives 90 after it, and
// 0.5 at 100 shows up nowhere.
const IntakeCase intakeCases[] = {
    {"first at 0 before, last after, middle never",
     {{idTone, {{0, 0.2}, {100, 0.5}, {200, 0.9}}}},
     {{2, 20.0f}},
     {{2, 90.0f}},
     {50.0f, 50.0f, 90.0f}},
    {"one point after 0 counts only after", {{idCutoffHigh, {{50, 0.75}}}}, {}, {{1, 75.0f}}, {50.0f, 75.0f, 50.0f}},
    {"one point at 0 counts only before", {{idCutoffLow, {{0, 0.25}}}}, {{0, 25.0f}}, {}, {25.0f, 50.0f, 50.0f}},
    {"beyond the range is clamped",
     {{idCutoffLow, {{0, 1.3}}}, {idCutoffHigh, {{0, -0.2}}}, {idTone, {{0, inf}, {3, -inf}}}},
     {{0, 100.0f}, {1, 0.0f}, {2, 100.0f}},
     {{2, 0.0f}},
     {100.0f, 0.0f, 0.0f}},
    {"the held value again changes nothing", {{idTone, {{0, 0.5}, {9, 0.5}}}}, {}, {}, {50.0f, 50.0f, 50.0f}},
    {"not a number is no value",
     {{idTone, {{0, nan}, {9, nan}}}, {idCutoffLow, {{0, 0.4}, {9, nan}}}},
     {{0, 40.0f}},
     {},
     {40.0f, 50.0f, 50.0f}},
    {"an unknown identifier is skipped",
     {{0, {{0, 0.9}}}, {0x12345678, {{0, 0.1}, {5, 0.2}}}, {idTone, {{0, 0.6}}}},
     {{2, 60.0f}},
     {},
     {50.0f, 50.0f, 60.0f}},
    {"a failing getPoint skips that side only",
     {{idTone, {{0, 0.1}, {20, 0.3}}, 0}, {idCutoffHigh, {{0, 0.2}, {20, 0.4}}, 1}},
     {{1, 20.0f}},
     {{2, 30.0f}},
     {50.0f, 20.0f, 30.0f}},
    // A host's breach, in which the formats differ: a queue's points are
    // ordered by offset, so of several at 0 the first is taken, where CLAP
    // takes the last event at time 0 (tests/clap/intake_state_test.cpp).
    {"of 80 then 10 at 0, the 80", {{idTone, {{0, 0.8}, {0, 0.1}}}}, {{2, 80.0f}}, {}, {50.0f, 50.0f, 80.0f}},
    {"of 10000 at 0, the first", {{idTone, manyAtZero()}}, {{2, 30.0f}}, {}, {50.0f, 50.0f, 30.0f}},
    {"later queues of the same parameter follow earlier ones",
     {{idTone, {{0, 0.1}}}, {idTone, {{0, 0.7}, {4, 0.8}}}},
     {{2, 10.0f}, {2, 70.0f}},
     {{2, 80.0f}},
     {50.0f, 50.0f, 80.0f}},
};

void PrintTo(const IntakeCase& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds just the parameter, since the fixture base already is a gtest Test.
class Intake : public BlackBoxProcessor, public ::testing::WithParamInterface<IntakeCase> {
  protected:
    void SetUp() override {
        BlackBoxProcessor::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check start() would still run on a half-made fixture.
        if (!HasFatalFailure()) start();
    }
};

TEST_P(Intake, ReachesTheSoundAtTheBlockBoundaries) {
    const IntakeCase& c = GetParam();
    HostParamChanges changes;
    // Each case also carries this entry and, behind its own queues, a high cutoff queue without
    // points; the expected values allow for neither.
    changes.addNull();
    for (const QueuePoints& q : c.queues)
        changes.add(q.id, q.points).failGetPointAt = q.failGetPointAt;
    changes.add(idCutoffHigh, {});

    // One reference runs through both blocks, so its filter history carries over. The `after`
    // values must be set between the two process calls: earlier they would colour the first block.
    ReferenceDsp reference(48000.0f);
    std::vector<float> first = testSignal(256), second = testSignal(256, 9);
    for (Applied a : c.before)
        reference.set(a.row, a.percent);
    std::vector<float> expectedFirst = reference.process(first);
    for (Applied a : c.after)
        reference.set(a.row, a.percent);
    std::vector<float> expectedSecond = reference.process(second);

    EXPECT_EQ(render(first, changes.get()), expectedFirst);
    // Rendered without changes, so the `after` values can only come from what the first block left
    // behind.
    EXPECT_EQ(render(second), expectedSecond);
    EXPECT_EQ(saveState(), stateBytes(c.saved[0], c.saved[1], c.saved[2]));
}

// gtest allows only letters, digits and underscores here and wants unique names, so two
// descriptions must differ in more than punctuation. The cast keeps isalnum defined for negative
// chars.
std::string caseName(const ::testing::TestParamInfo<IntakeCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Intake, ::testing::ValuesIn(intakeCases), caseName);

TEST_F(BlackBoxProcessor, NoChangesOrNoQueuesAreNotErrors) {
    start();
    ReferenceDsp reference(48000.0f);
    std::vector<float> signal = testSignal(64);
    for (int32 count : {0, -3}) {
        HostParamChanges changes;
        changes.add(idTone, {{0, 0.9}});
        // The tone queue is there but the list reports 0 or -3 queues, so its 0.9 must not be
        // heard or saved.
        changes.reportCount(count);
        EXPECT_EQ(render(signal, changes.get()), reference.process(signal));
    }
    EXPECT_EQ(render(signal, nullptr), reference.process(signal));
    EXPECT_EQ(saveState(), stateBytes(50.0f, 50.0f, 50.0f));
}

} // namespace
