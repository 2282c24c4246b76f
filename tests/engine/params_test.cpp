/*
 * Checks the parameter tables and the functions that look up, map and adjust values with them. A
 * host's identifier is resolved to a row, a normalized value is mapped to a plain one, and
 * adjusting then rounds and clamps it to what the row allows. Mapping and adjusting are tested
 * apart because mapping lets values outside the range through. Rows built by hand cover the
 * on/off, integer and logarithmic kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <type_traits>

#include "engine/params.h"
#include "host/param_ids.h"

namespace {

TEST(ParameterRows, DescribeTheThreeAutomatablePercentages) {
    const struct {
        uint32 id;
        std::string_view name;
    } rows[] = {{idCutoffLow, "Cutoff low"}, {idCutoffHigh, "Cutoff high"}, {idTone, "Tone"}};
    for (std::size_t i = 0; i < parameterCount; i++) {
        SCOPED_TRACE(i);
        const ParameterRow& row = parameterRows[i];
        EXPECT_EQ(row.id, rows[i].id);
        EXPECT_EQ(row.name, rows[i].name);
        EXPECT_EQ(row.shortName, rows[i].name);
        // Wrapped in a string_view so that the text is compared.
        EXPECT_EQ(std::string_view(row.unit), "%");
        EXPECT_EQ(row.min, 0.0);
        EXPECT_EQ(row.max, 100.0);
        EXPECT_EQ(row.def, 50.0);
        EXPECT_EQ(row.flags, 0u);
        EXPECT_TRUE(row.automatable);
    }
}

TEST(ParameterInData, RowsAreContinuousZeroToHundredJoinedToTheirInfoRows) {
    for (std::size_t i = 0; i < parameterCount; i++) {
        SCOPED_TRACE(i);
        const ParameterData& row = parameterInData[i];
        EXPECT_EQ(row.index, i);
        EXPECT_EQ(row.min, 0.0);
        EXPECT_EQ(row.max, 100.0);
        EXPECT_EQ(row.def, 50.0);
        EXPECT_EQ(row.flags, 0u);
        EXPECT_EQ(row.factor, 0.0);
        // row.index names the info row and this table leads back from it, so the round trip must
        // end on the same data row. A table reordered on one side only fails here.
        EXPECT_EQ(parameterInfoToDataIndex[row.index], i);
        EXPECT_EQ(parameterUnmap(row, row.def), 0.5);
    }
}

TEST(ParameterGetIndexById, FindsExactlyTheThreeIdentifiers) {
    // An optional makes the caller deal with an unknown identifier; a plain number for "not found"
    // could be used as an index by mistake.
    static_assert(!std::is_convertible_v<decltype(parameterGetIndexById(0)), std::size_t>,
                  "the no-row result must not pass for an index");
    for (std::size_t i = 0; i < parameterCount; i++) {
        EXPECT_EQ(parameterGetIndexById(parameterRows[i].id), std::optional<std::size_t>(i));
        EXPECT_EQ(parameterDataRowById(parameterRows[i].id), std::optional<std::size_t>(parameterInfoToDataIndex[i]));
    }
    EXPECT_EQ(parameterGetIndexById(idCutoffHigh), std::optional<std::size_t>(1));
    // 0, 1 and 2 are valid row indexes but not identifiers, so they catch a lookup that confuses
    // the two. The others are a near miss and the largest value.
    for (uint32 other : {0u, 1u, 2u, idCutoffLow + 1, 0xFFFFFFFFu}) {
        EXPECT_FALSE(parameterGetIndexById(other).has_value()) << other;
        EXPECT_FALSE(parameterDataRowById(other).has_value()) << other;
    }
}

TEST(ParameterMapping, PercentRowsMapLinearlyWithoutClamping) {
    const struct {
        double normalized, plain;
    } cases[] = {{0.0, 0.0}, {0.5, 50.0}, {1.0, 100.0}, {1.2, 120.0}, {1.5, 150.0}, {-0.1, -10.0}};
    for (std::size_t row = 0; row < parameterCount; row++) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", " << c.normalized);
            // A product such as 1.2 * 100 may be off in its last bits, hence the tolerance here;
            // the values checked below the loop must come out exact.
            EXPECT_DOUBLE_EQ(parameterMap(row, c.normalized), c.plain);
            EXPECT_DOUBLE_EQ(parameterUnmap(row, c.plain), c.normalized);
        }
        EXPECT_EQ(parameterMap(row, 0.5), 50.0);
        EXPECT_EQ(parameterUnmap(row, 50.0), 0.5);
        EXPECT_EQ(parameterUnmap(row, 150.0), 1.5);
    }
}

TEST(ParameterAdjust, PercentRowsClampWithoutRounding) {
    const struct {
        double in, out;
    } cases[] = {{120.0, 100.0}, {-5.0, 0.0}, {33.3333, 33.3333}, {0.0, 0.0}, {100.0, 100.0}, {99.5, 99.5}};
    for (std::size_t row = 0; row < parameterCount; row++)
        for (const auto& c : cases)
            EXPECT_EQ(parameterAdjust(row, c.in), c.out) << row << ", " << c.in;
    // The two steps in the order a host value takes: 1.2 maps to 120, and only the adjustment
    // brings it down to 100.
    EXPECT_EQ(parameterAdjust(0, parameterMap(0, 1.2)), 100.0);
}

// Rows of kinds that the plug-in's own table does not have.
constexpr ParameterData onOffRow{0, 0.0, 1.0, 0.0, parameterFlagOnOff, 0.0};
constexpr ParameterData onOffAltRow{0, 0.0, 1.0, 0.0, parameterFlagOnOffAlt, 0.0};
constexpr ParameterData integerRow{0, -10.0, 10.0, 0.0, parameterFlagInteger, 0.0};
// Both kinds at once, to show which one decides.
constexpr ParameterData onOffIntegerRow{0, 0.0, 10.0, 0.0, parameterFlagOnOff | parameterFlagInteger, 0.0};
// A range that contains neither 0 nor 1, so the clamp has to change whatever the on/off rounding
// gives.
constexpr ParameterData onOffWideRow{0, 2.0, 10.0, 2.0, parameterFlagOnOff, 0.0};

// On/off rows turn the input into 1 from 0.5 upwards and 0 below; integer rows round halves away
// from zero, so -2.5 gives -3, where floor(x + 0.5) would give -2. The clamp comes last: on the
// wide row 7 becomes 1 and then 2. The inputs of ±1e12 would overflow a conversion to a 32-bit
// integer made before the clamp.
TEST(ParameterAdjust, RoundsOnOffAndIntegerRowsThenClamps) {
    const struct {
        const char* what;
        const ParameterData& row;
        double in, out;
    } cases[] = {
        {"on/off at 0.5", onOffRow, 0.5, 1.0},
        {"on/off below 0.5", onOffRow, 0.49, 0.0},
        {"on/off far above", onOffRow, 7.0, 1.0},
        {"on/off negative", onOffRow, -3.0, 0.0},
        {"second on/off bit", onOffAltRow, 0.5, 1.0},
        {"second on/off bit below", onOffAltRow, 0.2, 0.0},
        {"integer half up", integerRow, 2.5, 3.0},
        {"integer half down", integerRow, -2.5, -3.0},
        {"integer just below half", integerRow, 2.4999, 2.0},
        {"integer negative just above half", integerRow, -2.4999, -2.0},
        {"integer above range", integerRow, 12.0, 10.0},
        {"integer below range", integerRow, -12.7, -10.0},
        {"integer far above the 32-bit range", integerRow, 1e12, 10.0},
        {"integer far below the 32-bit range", integerRow, -1e12, -10.0},
        {"on/off wins over integer", onOffIntegerRow, 2.6, 1.0},
        {"on/off wins over integer, low", onOffIntegerRow, 0.3, 0.0},
        {"on/off result is clamped afterwards", onOffWideRow, 7.0, 2.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parameterAdjust(c.row, c.in), c.out) << c.what;
}

TEST(ParameterMapping, LogarithmicRowSpansItsRangeExponentially) {
    // The last field is ln(20000 / 20) = ln 1000. A value maps to 20 * exp(factor * n), so the
    // middle is the geometric mean, about 632.46, and 2000 maps back to ln 100 / ln 1000 = 2/3.
    const ParameterData row{0, 20.0, 20000.0, 1000.0, parameterFlagLogarithmic, 6.907755278982137};
    EXPECT_DOUBLE_EQ(parameterMap(row, 0.0), 20.0);
    EXPECT_NEAR(parameterMap(row, 1.0), 20000.0, 1e-9);
    EXPECT_NEAR(parameterMap(row, 0.5), std::sqrt(20.0 * 20000.0), 1e-9);
    EXPECT_NEAR(parameterUnmap(row, 2000.0), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(parameterUnmap(row, 20000.0), 1.0, 1e-12);
    // Exact, since the logarithm of 1 is 0; the other points pass through rounded exponentials or
    // logarithms and need a tolerance.
    EXPECT_EQ(parameterUnmap(row, 20.0), 0.0);
    for (double n : {0.1, 0.25, 0.8})
        EXPECT_NEAR(parameterUnmap(row, parameterMap(row, n)), n, 1e-12);
    EXPECT_EQ(parameterAdjust(row, 30000.0), 20000.0); // no rounding: only the clamp
    EXPECT_EQ(parameterAdjust(row, 123.456), 123.456);
}

} // namespace
