// The processor's setState on streams that fail, lie about their length,
// read short or claim more than they were asked for.  It must accept exactly
// the loads whose stream told 12 bytes and delivered them, in as many reads
// as it took, holding three numbers, keep its values on every other, and
// getState must then write the adjusted values.
#include "fuzz_stream.h"
#include "vst3/processor_ops.h"

namespace {

uint32 bitsOf(float f) {
    uint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    plugin* p = pluginAllocate();
    FUZZ_CHECK(p);
    auto* c = reinterpret_cast<IComponent*>(p);
    FUnknown context{nullptr};
    FUZZ_CHECK(c->lpVtbl->initialize(c, &context) == kResultOk);

    float expected[3] = {50.0f, 50.0f, 50.0f};
    for (int round = 0; round < 4 && !in.empty(); ++round) {
        FuzzStream s;
        fuzzStreamTake(&s, in);
        tresult r = c->lpVtbl->setState(c, s.get());
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);

        bool loadable = s.toldLength == 12 && s.deliveredUpTo(13);
        float v[3] = {};
        for (int i = 0; i < 3 && loadable; ++i) {
            v[i] = fuzzLoadFloat(s.image + 4 * i);
            loadable = !std::isnan(v[i]);
        }
        FUZZ_CHECK((r == kResultOk) == loadable);
        if (r == kResultOk)
            for (int i = 0; i < 3; ++i)
                expected[i] = static_cast<float>(fuzzClampPercent(v[i]));

        FuzzStream out;
        fuzzStreamInit(&out, nullptr, 0, FuzzInput{nullptr, 0});
        FUZZ_CHECK(c->lpVtbl->getState(c, out.get()) == kResultOk);
        FUZZ_CHECK(out.writtenSize == 12);
        for (int i = 0; i < 3; ++i)
            FUZZ_CHECK(bitsOf(fuzzLoadFloat(out.written + 4 * i)) == bitsOf(expected[i]));
    }
    FUZZ_CHECK(c->lpVtbl->release(c) == 0);
    return 0;
}
