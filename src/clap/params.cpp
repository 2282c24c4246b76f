// The parameters extension: the engine's three rows with their
// identifiers, names and plain ranges, the values the audio thread
// publishes, the value text in UTF-8, and flush.
#include <cstring>

#include "clap/clap_plugin.h"
#include "clap/value_text.h"
#include "engine/value_text.h"

namespace {

// `text` (UTF-8) into `capacity` bytes with the terminating zero, cut at a
// character boundary if it does not fit.
void putUtf8(char* out, std::size_t capacity, const char* text) {
    std::size_t n = std::strlen(text);
    if (n >= capacity) {
        n = capacity - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, text, n);
    out[n] = 0;
}

uint32 clapParamsCount(const clap_plugin_t*) { return parameterCount; }

// In the hosts' order: row i of parameterRows.
bool clapParamsGetInfo(const clap_plugin_t*, uint32 index, clap_param_info_t* info) {
    if (index >= parameterCount || !info) return false;
    const ParameterRow& shown = parameterRows[index];
    const ParameterData& data = parameterInData[parameterInfoToDataIndex[index]];
    *info = clap_param_info_t{};
    info->id = shown.id;
    info->flags = 0;
    if (shown.automatable) info->flags |= clapParamIsAutomatable;
    if (data.flags & (parameterFlagOnOff | parameterFlagOnOffAlt | parameterFlagInteger))
        info->flags |= clapParamIsStepped;
    info->cookie = nullptr;
    putUtf8(info->name, sizeof info->name, shown.name);
    info->min_value = data.min;
    info->max_value = data.max;
    info->default_value = data.def;
    return true;
}

bool clapParamsGetValue(const clap_plugin_t* plugin, uint32 id, double* out) {
    std::optional<std::size_t> row = parameterDataRowById(id);
    if (!row || !out) return false;
    *out = clapPluginFrom(plugin)->shown[*row].load(std::memory_order_relaxed);
    return true;
}

// The plain value rounded to the nearest hundredth, in the VST 3
// controller's digits; false when it does not fit with its terminating zero.
bool clapParamsValueToText(const clap_plugin_t*, uint32 id, double value, char* out, uint32 capacity) {
    if (!parameterDataRowById(id) || !out) return false;
    char text[valueTextUnits];
    int length = clapValueTextWrite(value, text);
    if (static_cast<uint32>(length) >= capacity) return false;
    std::memcpy(out, text, static_cast<std::size_t>(length) + 1);
    return true;
}

// The VST 3 parse, giving the plain value (neither adjusted nor clamped),
// of text that holds one number and nothing else; false for any other, so
// that the host refuses what its user typed.
bool clapParamsTextToValue(const clap_plugin_t*, uint32 id, const char* text, double* out) {
    if (!parameterDataRowById(id) || !text || !out) return false;
    return clapValueTextParse(text, out);
}

// Changes without audio: both sides of an empty block, so each parameter
// ends at its last value event, whatever its time.
void clapParamsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t*) {
    clapPlugin* p = clapPluginFrom(plugin);
    clapIntake(p, in, true);
    clapIntake(p, in, false);
}

} // namespace

const clap_plugin_params_t clapParams = {
    .count = clapParamsCount,
    .get_info = clapParamsGetInfo,
    .get_value = clapParamsGetValue,
    .value_to_text = clapParamsValueToText,
    .text_to_value = clapParamsTextToValue,
    .flush = clapParamsFlush,
};
