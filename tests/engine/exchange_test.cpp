// The exchange between the host's threads and the audio thread, on the
// records of every binding that uses it: the VST 3 processor's, the CLAP
// plug-in's (which also shows its values) and, without state calls, a
// record like the LV2 plug-in's.  What lands where while a state call holds
// the lock, who wins afterwards, and what reaches the DSP.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "clap/clap_plugin.h"
#include "engine/exchange.h"
#include "vst3/processor.h"

namespace {

using Values = std::vector<float>;

// What the DSP instance must hold: the defaults, then the values handed on.
struct ExpectedDsp {
    pluginDsp dsp;
    ExpectedDsp() {
        std::memset(&dsp, 0, sizeof dsp);
        pluginDspInit(&dsp);
        for (std::size_t row = 0; row < parameterCount; ++row)
            pluginDspSetParameter(&dsp, row, 50.0f);
    }
    ExpectedDsp& set(std::size_t row, float value) {
        pluginDspSetParameter(&dsp, row, value);
        return *this;
    }
};

template <class R> struct Exchange : ::testing::Test {
    // Value-initialised, as each binding's allocation leaves it, then
    // started as each binding starts it.
    std::unique_ptr<R> record = std::make_unique<R>();
    R* p = record.get();

    void SetUp() override {
        std::memset(static_cast<void*>(&p->dsp), 0, sizeof p->dsp);
        exchangeStartOnDefaults(p);
    }

    Values held() const { return {p->paramValues[0], p->paramValues[1], p->paramValues[2]}; }
    Values shared() const { return {p->paramValuesSync[0], p->paramValuesSync[1], p->paramValuesSync[2]}; }
    Values shown() const {
        if constexpr (exchangeShows<R>) {
            return {p->shown[0].load(), p->shown[1].load(), p->shown[2].load()};
        } else {
            return held();
        }
    }
    bool dspIs(const ExpectedDsp& want) const { return std::memcmp(&p->dsp, &want.dsp, sizeof(pluginDsp)) == 0; }

    // One intake on the audio thread taking `values` (plain, by data row).
    void intake(std::initializer_list<std::pair<std::size_t, double>> values = {}) {
        bool locked = exchangeIntakeBegin(p);
        for (auto [row, value] : values)
            exchangeTake(p, row, value, locked);
        exchangeIntakeEnd(p, locked);
    }
    // As a state call that holds the lock: `synced` at 0.
    void holdAsAStateCall() {
        ASSERT_TRUE(exchangeLockTry(p));
        p->synced = 0;
    }
};

using Records = ::testing::Types<plugin, clapPlugin>;
TYPED_TEST_SUITE(Exchange, Records);

TYPED_TEST(Exchange, StartsOnTheDefaultsWithTheLockFree) {
    EXPECT_EQ(this->held(), (Values{50, 50, 50}));
    EXPECT_EQ(this->shared(), (Values{50, 50, 50}));
    EXPECT_EQ(this->shown(), (Values{50, 50, 50}));
    EXPECT_EQ(this->p->syncLock.held, 0);
    EXPECT_EQ(this->p->synced, 1);
    EXPECT_EQ(this->p->stateChanged, 0);
    EXPECT_EQ(this->p->takenUnlocked, 0);
    EXPECT_TRUE(this->dspIs(ExpectedDsp()));
}

TYPED_TEST(Exchange, AValueTakenWithTheLockIsHeldSharedShownAndHandedOn) {
    this->intake({{0, 80.0}, {2, 120.0}, {1, -5.0}});
    EXPECT_EQ(this->held(), (Values{80, 0, 100})) << "adjusted into 0..100";
    EXPECT_EQ(this->shared(), (Values{80, 0, 100}));
    EXPECT_EQ(this->shown(), (Values{80, 0, 100}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(0, 80).set(2, 100).set(1, 0)));
    EXPECT_EQ(this->p->syncLock.held, 0);
}

TYPED_TEST(Exchange, NotANumberIsPassedOver) {
    this->intake({{1, std::nan("")}});
    EXPECT_EQ(this->held(), (Values{50, 50, 50}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp()));
}

TYPED_TEST(Exchange, ChangesWhileTheLockIsBusyReachTheDspAtTheNextLockedIntake) {
    this->holdAsAStateCall();
    this->intake({{0, 80.0}});
    EXPECT_EQ(this->held(), (Values{80, 50, 50}));
    EXPECT_EQ(this->shown(), (Values{80, 50, 50})) << "shown at once";
    EXPECT_EQ(this->shared(), (Values{50, 50, 50}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp())) << "the DSP keeps the old value";
    EXPECT_EQ(this->p->syncLock.held, 1) << "the audio thread never releases a lock it did not take";

    exchangeLockRelease(this->p);
    this->intake();
    EXPECT_EQ(this->shared(), (Values{80, 50, 50}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(0, 80)));
    EXPECT_EQ(this->p->synced, 1);
}

// The lock held by the audio thread itself, as when its host calls flush
// from inside the intake's own reading of the events: the inner intake
// misses the lock with no state call to mark anything, and what it took
// still reaches the shared values and the DSP at the next intake.
TYPED_TEST(Exchange, ChangesWhileTheAudioThreadHoldsTheLockItselfReachTheDspAtTheNextIntake) {
    bool outer = exchangeIntakeBegin(this->p);
    ASSERT_TRUE(outer);
    this->intake({{1, 70.0}});
    exchangeTake(this->p, 0, 20.0, outer);
    exchangeIntakeEnd(this->p, outer);
    EXPECT_EQ(this->held(), (Values{20, 70, 50}));
    EXPECT_EQ(this->shown(), (Values{20, 70, 50}));
    EXPECT_EQ(this->shared(), (Values{20, 50, 50}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(0, 20)));
    EXPECT_EQ(this->p->synced, 1) << "no state call came";

    this->intake();
    EXPECT_EQ(this->shared(), (Values{20, 70, 50}));
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(0, 20).set(1, 70)));
    EXPECT_EQ(this->p->takenUnlocked, 0);
    EXPECT_EQ(this->p->syncLock.held, 0);
}

TYPED_TEST(Exchange, ALoadedStateWaitsForTheAudioThreadThenReplacesEveryValue) {
    this->intake({{2, 30.0}});
    const float loaded[parameterCount] = {20.0f, 180.0f, -1.0f};
    ASSERT_TRUE(exchangeLoadDecoded(this->p, loaded));
    EXPECT_EQ(this->shared(), (Values{20, 100, 0})) << "adjusted";
    if constexpr (exchangeShows<TypeParam>) {
        EXPECT_EQ(this->shown(), (Values{20, 100, 0})) << "shown at once";
    }
    EXPECT_EQ(this->held(), (Values{50, 50, 30})) << "the audio thread has not yet adopted it";
    EXPECT_EQ(this->p->synced, 0);
    EXPECT_EQ(this->p->stateChanged, 1);
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(2, 30)));

    // A host change in the same block comes after the load, and wins.
    this->intake({{1, 60.0}});
    EXPECT_EQ(this->held(), (Values{20, 60, 0}));
    EXPECT_EQ(this->shared(), (Values{20, 60, 0}));
    EXPECT_EQ(this->p->stateChanged, 0);
    EXPECT_EQ(this->p->synced, 1);
    EXPECT_TRUE(this->dspIs(ExpectedDsp().set(2, 30).set(0, 20).set(1, 100).set(2, 0).set(1, 60)));
}

TYPED_TEST(Exchange, SavingCopiesTheSharedValuesAndMarksThemForReconciliation) {
    this->intake({{0, 10.0}});
    float saved[parameterCount] = {};
    ASSERT_TRUE(exchangeSaveValues(this->p, saved));
    EXPECT_EQ((Values{saved[0], saved[1], saved[2]}), (Values{10, 50, 50}));
    EXPECT_EQ(this->p->synced, 0);
    EXPECT_EQ(this->p->syncLock.held, 0);
}

// The audio thread's own state call (from inside a host callback during
// the intake) would wait on itself: it is refused at once, nothing changed.
TYPED_TEST(Exchange, AStateCallOnTheThreadThatHoldsTheLockIsRefused) {
    ASSERT_TRUE(exchangeIntakeBegin(this->p));
    const float loaded[parameterCount] = {1.0f, 2.0f, 3.0f};
    float saved[parameterCount] = {};
    EXPECT_FALSE(exchangeLoadDecoded(this->p, loaded));
    EXPECT_FALSE(exchangeSaveValues(this->p, saved));
    exchangeIntakeEnd(this->p, true);
    EXPECT_EQ(this->shared(), (Values{50, 50, 50}));
    EXPECT_EQ(this->p->synced, 1);
    EXPECT_EQ(this->p->stateChanged, 0);
}

// A record without state calls (the LV2 plug-in's): no lock, and a change
// reaches the DSP in the call that takes it.
struct Unshared {
    pluginDsp dsp;
    float paramValues[parameterCount];
};
static_assert(!exchangeShares<Unshared> && !exchangeShows<Unshared>);
static_assert(exchangeShares<plugin> && !exchangeShows<plugin>);
static_assert(exchangeShares<clapPlugin> && exchangeShows<clapPlugin>);

TEST(ExchangeUnshared, TakesEveryChangeStraightIntoTheDsp) {
    Unshared u;
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    exchangeStartOnDefaults(&u);
    ExpectedDsp want;
    EXPECT_EQ(std::memcmp(&u.dsp, &want.dsp, sizeof(pluginDsp)), 0);
    exchangeTake(&u, 1, 75.0, false);
    exchangeTake(&u, 2, std::nan(""), false);
    EXPECT_EQ((Values{u.paramValues[0], u.paramValues[1], u.paramValues[2]}), (Values{50, 75, 50}));
    want.set(1, 75);
    EXPECT_EQ(std::memcmp(&u.dsp, &want.dsp, sizeof(pluginDsp)), 0);
}

} // namespace
