#include "clap/value_text.h"

#include <bit>
#include <cstdint>

#include "engine/value_text.h"

namespace {

// A count of hundredths as an unsigned integer of 32-bit words, least
// significant first: enough for the largest double times 100.
struct Hundredths {
    static constexpr int capacity = 34;
    std::uint32_t words[capacity] = {};
    int used = 0;

    void trim() {
        while (used > 0 && words[used - 1] == 0)
            --used;
    }

    // `value` shifted left by `shift` bits.
    void set(std::uint64_t value, int shift) {
        int word = shift / 32, bit = shift % 32;
        std::uint64_t low = value << bit;
        std::uint64_t high = bit ? value >> (64 - bit) : 0;
        const std::uint32_t parts[3] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                                        static_cast<std::uint32_t>(high)};
        for (int i = 0; i < 3 && word + i < capacity; ++i)
            words[word + i] = parts[i];
        used = capacity;
        trim();
    }

    // Divides by 10 and gives the remainder.
    int takeDigit() {
        std::uint64_t rest = 0;
        for (int i = used - 1; i >= 0; --i) {
            std::uint64_t part = (rest << 32) | words[i];
            words[i] = static_cast<std::uint32_t>(part / 10);
            rest = part % 10;
        }
        trim();
        return static_cast<int>(rest);
    }
};

// |plain| in hundredths, the exact product rounded to the nearest integer,
// ties away from zero.  A finite double is m * 2^e with an integer m below
// 2^53, so 100 m is below 2^60 and needs no rounding.
Hundredths hundredthsOf(std::uint64_t bits) {
    auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    std::uint64_t scaled = 100 * m;
    Hundredths h;
    if (e >= 0) {
        h.set(scaled, e);
    } else if (e > -64) {
        int k = -e;
        std::uint64_t whole = scaled >> k;
        std::uint64_t rest = scaled & ((std::uint64_t{1} << k) - 1);
        if (rest >= std::uint64_t{1} << (k - 1)) ++whole;
        h.set(whole, 0);
    }
    // Below 2^-64 of 2^60: under one half, so none.
    return h;
}

void writeNoDigits(char* text, int* length) {
    *length = 0;
    for (const char* u = valueTextNoDigits; *u; ++u)
        text[(*length)++] = *u;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int clapValueTextWrite(double plain, char* text) {
    auto bits = std::bit_cast<std::uint64_t>(plain);
    int length = 0;
    if ((bits & 0x7FF0000000000000u) == 0x7FF0000000000000u) {
        writeNoDigits(text, &length);
        text[length] = 0;
        return length;
    }
    Hundredths h = hundredthsOf(bits);
    bool negative = (bits >> 63) != 0 && h.used > 0;

    // The digits, least significant first; at least three, so that a value
    // below 1 has its "0" before the point.
    char digits[400];
    int count = 0;
    while (h.used > 0 || count < 3)
        digits[count++] = static_cast<char>('0' + h.takeDigit());

    int needed = (negative ? 1 : 0) + count + 1; // the point
    if (needed > valueTextUnits - 1) {
        writeNoDigits(text, &length);
    } else {
        if (negative) text[length++] = '-';
        for (int i = count - 1; i >= 2; --i)
            text[length++] = digits[i];
        text[length++] = '.';
        text[length++] = digits[1];
        text[length++] = digits[0];
    }
    text[length] = 0;
    return length;
}

bool clapValueTextParse(const char* text, double* value) {
    const char* at = text;
    if (*at == '-') ++at;
    if (!isDigit(*at) && !(*at == '.' && isDigit(at[1]))) return false;
    while (isDigit(*at))
        ++at;
    if (*at == '.') {
        ++at;
        while (isDigit(*at))
            ++at;
    }
    if (*at != 0) return false;
    double v = valueTextParse(text);
    if ((std::bit_cast<std::uint64_t>(v) & 0x7FF0000000000000u) == 0x7FF0000000000000u) return false;
    *value = v;
    return true;
}
