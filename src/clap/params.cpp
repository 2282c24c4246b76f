// The parameters extension: the three rows of the shared tables with their
// VST 3 identifiers, names and plain ranges, the values the audio thread
// publishes, the value text in UTF-8, and flush.
#include <cstring>

#include "clap/clap_plugin.h"
#include "clap/value_text.h"
#include "engine/value_text.h"

namespace {

// The title in UTF-8 (`capacity` bytes with the terminating zero); the
// tables' titles are in the Basic Multilingual Plane.
void putUtf8(char* out, std::size_t capacity, const char16* text) {
    std::size_t n = 0;
    for (; *text; ++text) {
        char32_t c = *text;
        std::size_t need = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (n + need >= capacity) break;
        if (need == 1) {
            out[n++] = static_cast<char>(c);
        } else if (need == 2) {
            out[n++] = static_cast<char>(0xC0 | (c >> 6));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xE0 | (c >> 12));
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
}

uint32 clapParamsCount(const clap_plugin_t*) { return parameterCount; }

// In the VST 3 controller's order: row i of parameterInfo.
bool clapParamsGetInfo(const clap_plugin_t*, uint32 index, clap_param_info_t* info) {
    if (index >= parameterCount || !info) return false;
    const ParameterInfo& shown = parameterInfo[index];
    const ParameterData& data = parameterInData[parameterInfoToDataIndex[index]];
    *info = clap_param_info_t{};
    info->id = shown.id;
    info->flags = 0;
    if (shown.flags & kCanAutomate) info->flags |= clapParamIsAutomatable;
    if (shown.flags & kIsReadOnly) info->flags |= clapParamIsReadonly;
    if (shown.flags & kIsHidden) info->flags |= clapParamIsHidden;
    if (shown.stepCount > 0) info->flags |= clapParamIsStepped;
    info->cookie = nullptr;
    putUtf8(info->name, sizeof info->name, shown.title);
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

}  // namespace

const clap_plugin_params_t clapParams = {
    .count = clapParamsCount,
    .get_info = clapParamsGetInfo,
    .get_value = clapParamsGetValue,
    .value_to_text = clapParamsValueToText,
    .text_to_value = clapParamsTextToValue,
    .flush = clapParamsFlush,
};
