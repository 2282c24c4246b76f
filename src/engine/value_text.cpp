#include "engine/value_text.h"

#include <bit>
#include <cstdint>

namespace {

// The double nearest one tenth, and 0.1 * 0.1 in doubles: one unit in the
// last place above the double nearest one hundredth.  The digits depend on
// these exact bits.
constexpr double tenth = 0.1;
constexpr double hundredth = 0.010000000000000002;
static_assert(std::bit_cast<std::uint64_t>(tenth) == 0x3FB999999999999Au);
static_assert(std::bit_cast<std::uint64_t>(hundredth) == 0x3F847AE147AE147Cu);

// Writes units into the buffer and refuses any that would leave no room for
// the terminating zero.
struct TextWriter {
    char* text;
    int length;
    bool full;

    void put(char unit) {
        if (length >= valueTextUnits - 1) {
            full = true;
            return;
        }
        text[length++] = unit;
    }
};

// The digit of a quotient, truncated toward zero as through a 32-bit
// integer.  A quotient outside (-1, 10), NaN included, has no digit: its
// truncation would be a unit other than a digit or undefined.
bool digitOf(double quotient, std::int32_t* digit) {
    if (!(quotient > -1.0 && quotient < 10.0)) return false;
    *digit = static_cast<std::int32_t>(quotient);
    return true;
}

// The digits of v >= 1, most significant first, by repeated subtraction of
// the decreasing powers of ten; v keeps what is left below 1.
bool writeIntegerDigits(TextWriter& out, double& v) {
    // Bounded so that NaN, the infinities and integer parts longer than the
    // buffer end the search instead of running on.
    double p = 1.0;
    int count = 0;
    do {
        p = p * 10.0;
        if (++count >= valueTextUnits) return false;
    } while (!(v < p));
    p = p * tenth;
    while (p >= 1.0) {
        std::int32_t d;
        if (!digitOf(v / p, &d)) return false;
        out.put(static_cast<char>('0' + d));
        if (out.full) return false;
        v = v - d * p;
        p = p * tenth;
    }
    return true;
}

bool writeValue(TextWriter& out, double v) {
    if (v < 0.0) {
        out.put('-');
        v = -v;
    }
    if (v < 1.0)
        out.put('0');
    else if (!writeIntegerDigits(out, v))
        return false;
    out.put('.');
    std::int32_t d;
    if (!digitOf(v / tenth, &d)) return false;
    out.put(static_cast<char>('0' + d));
    v = v - d * tenth;
    if (!digitOf(v / hundredth, &d)) return false;
    out.put(static_cast<char>('0' + d));
    return !out.full;
}

template <class Unit> bool isDigit(Unit unit) { return unit >= Unit('0') && unit <= Unit('9'); }

template <class Unit> double parse(const Unit* text) {
    const Unit* at = text;
    bool negative = *at == Unit('-');
    if (negative) ++at;
    double v = 0.0;
    for (; isDigit(*at); ++at)
        v = v * 10.0 + (*at - Unit('0'));
    if (at[0] == Unit('.') && isDigit(at[1])) {
        // The weight of each fraction digit is built by repeated
        // multiplication, so the fifth one weighs 0.1^5 in doubles.
        double scale = 1.0;
        for (++at; isDigit(*at); ++at) {
            scale = scale * tenth;
            v = v + (*at - Unit('0')) * scale;
        }
    }
    return negative ? -v : v;
}

} // namespace

int valueTextWrite(double plain, char* text) {
    TextWriter out{text, 0, false};
    if (!writeValue(out, plain)) {
        out.length = 0;
        out.full = false;
        for (const char* u = valueTextNoDigits; *u; ++u)
            out.put(*u);
    }
    text[out.length] = 0;
    return out.length;
}

double valueTextParse(const char* text) { return parse(text); }
double valueTextParse(const char16_t* text) { return parse(text); }
