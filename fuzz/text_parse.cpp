// TCharToD and getParamValueByString on any zero-terminated UTF-16 text.
// The parse is compared bit for bit with the textbook reading (optional
// "-", digits, "." and digits weighted by repeated tenths); the text sits
// in a heap block of exactly its length, so a read past the terminator is
// caught.
#include <bit>
#include <vector>

#include "fuzz_input.h"
#include "vst3/controller.h"
#include "vst3/value_text.h"

namespace {

bool digit(char16 u) { return u >= u'0' && u <= u'9'; }

double referenceParse(const char16* t) {
    std::size_t i = 0;
    bool negative = t[0] == u'-';
    if (negative) i = 1;
    double value = 0.0;
    for (; digit(t[i]); ++i) {
        value = value * 10.0;
        value = value + static_cast<double>(t[i] - u'0');
    }
    if (t[i] == u'.' && digit(t[i + 1])) {
        double scale = 1.0;
        for (++i; digit(t[i]); ++i) {
            scale = scale * 0.1;
            double weighted = static_cast<double>(t[i] - u'0') * scale;
            value = value + weighted;
        }
    }
    return negative ? -value : value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    uint8 which = in.take<uint8>();
    ParamID id = which < 224 ? parameterInfo[which % parameterCount].id : in.take<ParamID>();
    std::size_t units = in.size / 2;
    std::vector<char16> text(units + 1, 0);
    std::memcpy(text.data(), in.data, units * 2);
    // Units of the grammar are likelier than arbitrary ones: map a few.
    for (char16& u : text)
        if (u >= 0xFF00 && u < 0xFF10) u = u"0123456789.-.- \0"[u - 0xFF00];

    double parsed = -1.0;
    TCharToD(text.data(), &parsed);
    FUZZ_CHECK(std::bit_cast<uint64>(parsed) == std::bit_cast<uint64>(referenceParse(text.data())));

    controller* ctl = controllerAllocate();
    FUZZ_CHECK(ctl);
    auto* c = reinterpret_cast<IEditController*>(ctl);
    constexpr double untouched = 12345.678;
    double normalized = untouched;
    tresult r = c->lpVtbl->getParamValueByString(c, id, text.data(), &normalized);
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row) {
        FUZZ_CHECK(r == kResultFalse);
        FUZZ_CHECK(std::bit_cast<uint64>(normalized) == std::bit_cast<uint64>(untouched));
    } else {
        FUZZ_CHECK(r == kResultOk);
        const ParameterData& d = parameterInData[*row];
        double expected = (parsed - d.min) / (d.max - d.min);
        FUZZ_CHECK(std::bit_cast<uint64>(normalized) == std::bit_cast<uint64>(expected));
    }
    c->lpVtbl->release(c);
    return 0;
}
