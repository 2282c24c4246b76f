// The CLAP value text both ways, through the parameters extension.
// value_to_text on any double's bit pattern and any capacity: it writes only
// when the text and its zero fit, "-", digits and "." in the shape
// "-"? digits "." digit digit (or the no-digits text for a value that has
// none), and for values below 2^45 in magnitude its text reads back, within
// half a hundredth, to a value that shows the same text.  text_to_value on
// any bytes: it accepts exactly one number and nothing else, giving the
// format-neutral parse, and never a value that is not finite.
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "clap/clap_plugin.h"
#include "engine/value_text.h"
#include "fuzz_input.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "-"? digits "." digit digit, without leading zeros.
bool wellFormed(const char* t, std::size_t n) {
    std::size_t i = t[0] == '-' ? 1 : 0;
    std::size_t start = i;
    while (i < n && isDigit(t[i]))
        ++i;
    std::size_t digits = i - start;
    if (digits == 0 || (digits > 1 && t[start] == '0')) return false;
    return n == i + 3 && t[i] == '.' && isDigit(t[i + 1]) && isDigit(t[i + 2]);
}

// "-"? then digits with an optional "." and fraction, or "." and a fraction.
bool oneNumber(const char* t) {
    if (*t == '-') ++t;
    std::size_t digits = 0;
    for (; isDigit(*t); ++t)
        ++digits;
    if (*t == '.')
        for (++t; isDigit(*t); ++t)
            ++digits;
    return *t == 0 && digits > 0;
}

bool isFinite(double v) { return (std::bit_cast<uint64_t>(v) & 0x7FF0000000000000u) != 0x7FF0000000000000u; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    clap_host_t host{};
    const clap_plugin_t* plugin = clapPluginCreate(&host);
    FUZZ_CHECK(plugin && plugin->init(plugin));
    auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, clapExtParams));
    uint32 id = parameterRows[in.range(0, parameterCount - 1)].id;

    // A double: its bits, or a count of thousandths, which lands near the
    // ties between two hundredths.
    uint8 how = in.take<uint8>();
    double value = how & 1 ? static_cast<double>(in.take<int32>()) / 1000.0 : in.take<double>();
    auto capacity = static_cast<uint32>(in.range(0, 160));
    char text[200];
    std::memset(text, 'x', sizeof text);
    bool written = params->value_to_text(plugin, id, value, text, capacity);
    char full[valueTextUnits + 8];
    FUZZ_CHECK(params->value_to_text(plugin, id, value, full, sizeof full));
    std::size_t n = std::strlen(full);
    FUZZ_CHECK(n < valueTextUnits);
    FUZZ_CHECK(written == (n < capacity));
    if (written) FUZZ_CHECK(std::memcmp(text, full, n + 1) == 0 && text[n + 1] == 'x');
    if (!written) FUZZ_CHECK(text[0] == 'x');
    FUZZ_CHECK(wellFormed(full, n) || std::strcmp(full, valueTextNoDigits) == 0);
    if (!isFinite(value)) FUZZ_CHECK(std::strcmp(full, valueTextNoDigits) == 0);
    if (isFinite(value) && std::fabs(value) < 0x1p45) {
        FUZZ_CHECK(wellFormed(full, n));
        double back = 0.0;
        FUZZ_CHECK(params->text_to_value(plugin, id, full, &back));
        double ulp = std::nextafter(std::fabs(value), INFINITY) - std::fabs(value);
        FUZZ_CHECK(std::fabs(back - value) <= 0.005 + 2.0 * ulp);
        char again[valueTextUnits];
        FUZZ_CHECK(params->value_to_text(plugin, id, back, again, sizeof again));
        FUZZ_CHECK(std::strcmp(again, full) == 0);
    }

    // The rest as typed text.
    std::string typed(reinterpret_cast<const char*>(in.data), in.size);
    typed = typed.c_str(); // up to its first zero, as the host hands it
    double v = 12345.0;
    bool accepted = params->text_to_value(plugin, id, typed.c_str(), &v);
    double parsed = valueTextParse(typed.c_str());
    FUZZ_CHECK(accepted == (oneNumber(typed.c_str()) && isFinite(parsed)));
    FUZZ_CHECK(accepted ? std::bit_cast<uint64_t>(v) == std::bit_cast<uint64_t>(parsed) : v == 12345.0);
    plugin->destroy(plugin);
    return 0;
}
