// Numbers from the command line and from the tools' files, all read by one
// rule: decimal notation, an optional sign, digits with an optional
// fraction, and an optional exponent ("1e-3"), filling the whole field.  No
// hex, no "inf" or "nan", no spaces before, inside or after.
#pragma once

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace number_detail {

inline std::size_t digits(const std::string& text, std::size_t at) {
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// Whether `text` is an optional sign and digits, then (if `decimal`) an
// optional fraction and exponent, and nothing else.
inline bool wellFormed(const std::string& text, bool decimal) {
    std::size_t at = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
    std::size_t whole = digits(text, at);
    bool any = whole > at;
    at = whole;
    if (decimal && at < text.size() && text[at] == '.') {
        std::size_t fraction = digits(text, at + 1);
        any = any || fraction > at + 1;
        at = fraction;
    }
    if (!any) return false;
    if (decimal && at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t sign = at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-') ? at + 2 : at + 1;
        std::size_t exponent = digits(text, sign);
        if (exponent == sign) return false;
        at = exponent;
    }
    return at == text.size();
}

} // namespace number_detail

// A finite number in decimal notation that fills all of `text`; false
// otherwise.  A value too small for a double reads as the tiny number (or
// 0) it rounds to; one too large for it is refused.
inline bool parseNumber(const std::string& text, double* value) {
    if (!number_detail::wellFormed(text, true)) return false;
    errno = 0;
    double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) return false; // beyond the largest double
    *value = v;
    return true;
}

// A whole number in decimal digits with an optional sign, no fraction and
// no exponent, that fills all of `text` and fits in 64 bits.
inline bool parseInteger(const std::string& text, std::int64_t* value) {
    if (!number_detail::wellFormed(text, false)) return false;
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *value = v;
    return true;
}
