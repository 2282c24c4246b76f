// The controller's setComponentState on streams that fail, lie about their
// length, read short or claim more than they were asked for.  It must accept
// exactly the loads whose stream told at least 12 bytes and delivered them
// (the first 13 of a longer one), with three numbers first, and keep its
// values on every other.
#include <bit>

#include "fuzz_stream.h"
#include "vst3/controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    controller* ctl = controllerAllocate();
    FUZZ_CHECK(ctl);
    auto* c = reinterpret_cast<IEditController*>(ctl);
    FUZZ_CHECK(c->lpVtbl->initialize(c, nullptr) == kResultOk);

    double expected[3] = {0.5, 0.5, 0.5};
    for (int round = 0; round < 4 && !in.empty(); ++round) {
        FuzzStream s;
        fuzzStreamTake(&s, in);
        tresult r = c->lpVtbl->setComponentState(c, s.get());
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);

        bool loadable = s.toldLength >= 12 && s.deliveredUpTo(13);
        float v[3] = {};
        for (int i = 0; i < 3 && loadable; ++i) {
            v[i] = fuzzLoadFloat(s.image + 4 * i);
            loadable = !std::isnan(v[i]);
        }
        FUZZ_CHECK((r == kResultOk) == loadable);
        for (std::size_t i = 0; i < parameterCount; ++i) {
            const ParameterData& row = parameterInData[i];
            if (r == kResultOk) expected[i] = (fuzzClampPercent(v[i]) - row.min) / (row.max - row.min);
            double got = c->lpVtbl->getParamNormalized(c, parameterInfo[i].id);
            FUZZ_CHECK(std::bit_cast<uint64>(got) == std::bit_cast<uint64>(expected[i]));
        }
    }
    FUZZ_CHECK(c->lpVtbl->release(c) == 0);
    return 0;
}
