// The .vstpreset reading rules on any bytes, as a host's file hands them
// in.  The header check on the first 48 bytes refuses exactly what the
// whole check refuses for the header; a preset that is taken has its chunk
// list inside the bytes and its state between the header and the list; and
// the CLAP plug-in takes the state found only when it is 12 bytes of
// numbers, then holding values inside their ranges.
#include <cmath>
#include <cstring>

#include "clap/clap_plugin.h"
#include "engine/preset_file.h"
#include "engine/state.h"
#include "fuzz_input.h"

namespace {

constexpr PresetClassId ours = presetClassIdOf(identityProcessorClass);

bool isHeaderRefusal(PresetRefusal r) {
    return r == PresetRefusal::tooShort || r == PresetRefusal::notVst3 || r == PresetRefusal::version ||
           r == PresetRefusal::otherClass;
}

bool twelveBytesOfNumbers(const uint8_t* bytes, int64 size) {
    if (size != stateSize) return false;
    for (int i = 0; i < 3; ++i)
        if (std::isnan(stateLoadFloat(bytes + 4 * i))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto total = static_cast<int64>(size);
    PresetCheck whole = presetCheck(data, total, ours.text);
    PresetCheck head = presetCheckHeader(data, total < presetHeaderSize ? total : presetHeaderSize, total, ours.text);
    if (head.refusal != PresetRefusal::none)
        FUZZ_CHECK(whole.refusal == head.refusal);
    else
        FUZZ_CHECK(!isHeaderRefusal(whole.refusal));
    if (whole.refusal != PresetRefusal::none) return 0;

    FUZZ_CHECK(std::memcmp(data, "VST3", 4) == 0);
    FUZZ_CHECK(whole.list >= presetHeaderSize && whole.list <= total - 8);
    FUZZ_CHECK(whole.stateOffset >= presetHeaderSize && whole.stateSize >= 0);
    FUZZ_CHECK(whole.stateSize <= whole.list - whole.stateOffset);

    clap_host_t host{};
    const clap_plugin_t* plugin = clapPluginCreate(&host);
    FUZZ_CHECK(plugin && plugin->init(plugin));
    const uint8_t* state = data + whole.stateOffset;
    bool took = clapLoadStateBytes(clapPluginFrom(plugin), state, whole.stateSize);
    FUZZ_CHECK(took == twelveBytesOfNumbers(state, whole.stateSize));
    for (std::size_t row = 0; row < parameterCount; ++row) {
        double v = -1.0;
        FUZZ_CHECK(clapParams.get_value(plugin, parameterRows[row].id, &v));
        FUZZ_CHECK(v >= parameterInData[row].min && v <= parameterInData[row].max);
    }
    plugin->destroy(plugin);
    return 0;
}
