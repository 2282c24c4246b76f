// getParamStringByValue on any double's bit pattern.  The text must end
// within the 128 units of the caller's String128 (a heap block of exactly
// that size), hold only "-", digits and "." before its terminator, and read
// back, for the plain values a host can produce, to the value it shows
// (truncated to hundredths, so at most 0.01 towards zero).  The value
// operations get the same identifier and value.
#include <bit>
#include <cmath>

#include "fuzz_input.h"
#include "vst3/controller.h"
#include "vst3/value_text.h"

namespace {

constexpr char16 fill = 0xFFFF;

bool allowed(char16 u) { return u == u'-' || u == u'.' || (u >= u'0' && u <= u'9'); }

// "-"? digits "." digit digit, without leading zeros.
bool wellFormed(const char16* t, std::size_t n) {
    std::size_t i = t[0] == u'-' ? 1 : 0;
    std::size_t start = i;
    while (i < n && t[i] >= u'0' && t[i] <= u'9')
        ++i;
    std::size_t digits = i - start;
    if (digits == 0 || (digits > 1 && t[start] == u'0')) return false;
    return n == i + 3 && t[i] == u'.' && t[i + 1] >= u'0' && t[i + 1] <= u'9' && t[i + 2] >= u'0' && t[i + 2] <= u'9';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    uint8 which = in.take<uint8>();
    ParamID id = which < 224 ? parameterInfo[which % parameterCount].id : in.take<ParamID>();
    double normalized = in.take<double>();
    if (which & 1) normalized = static_cast<double>(in.take<uint16>()) / 65535.0 * (which & 2 ? -1.0 : 1.0);

    controller* ctl = controllerAllocate();
    FUZZ_CHECK(ctl);
    auto* c = reinterpret_cast<IEditController*>(ctl);
    auto* text = static_cast<char16*>(std::malloc(valueTextUnits * sizeof(char16)));
    FUZZ_CHECK(text);
    for (int i = 0; i < valueTextUnits; ++i)
        text[i] = fill;

    tresult r = c->lpVtbl->getParamStringByValue(c, id, normalized, text);
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row) {
        FUZZ_CHECK(r == kResultFalse);
        for (int i = 0; i < valueTextUnits; ++i)
            FUZZ_CHECK(text[i] == fill);
    } else {
        FUZZ_CHECK(r == kResultOk);
        std::size_t n = 0;
        while (n < valueTextUnits && text[n] != 0) {
            FUZZ_CHECK(allowed(text[n]));
            ++n;
        }
        FUZZ_CHECK(n < valueTextUnits);
        double plain = parameterMap(*row, normalized);
        if (std::isfinite(plain) && std::fabs(plain) < 1e15) FUZZ_CHECK(wellFormed(text, n));
        if (std::isfinite(plain) && std::fabs(plain) <= 100.0) {
            double back = 0.0;
            TCharToD(text, &back);
            double shortfall = std::fabs(plain) - std::fabs(back);
            FUZZ_CHECK(shortfall >= -1e-9 && shortfall <= 0.01 + 1e-9);
            FUZZ_CHECK(back == 0.0 || std::signbit(back) == std::signbit(plain));
        }
    }
    // The value operations with the same identifier read nothing outside the
    // table's rows (a global overflow is caught) and refuse to store for an
    // identifier that is not in it, or a value that is not a number.
    c->lpVtbl->normalizedParamToPlain(c, id, normalized);
    c->lpVtbl->plainParamToNormalized(c, id, normalized);
    c->lpVtbl->getParamNormalized(c, id);
    tresult stored = c->lpVtbl->setParamNormalized(c, id, normalized);
    FUZZ_CHECK(stored == (row && !std::isnan(normalized) ? kResultOk : kResultFalse));
    std::free(text);
    c->lpVtbl->release(c);
    return 0;
}
