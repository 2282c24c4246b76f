// Parameter intake on the audio thread: the host's events read for one
// side of the block, each value through the engine's exchange.
#include "clap/clap_plugin.h"
#include "engine/exchange.h"

namespace {

// The parameter-value event at `index` and its data row; null for every
// other event: another space or type, a record too short to be one, an
// identifier that is not in the table.
const clap_event_param_value_t* valueEventAt(const clap_input_events_t* events, uint32 index, std::size_t* row) {
    const clap_event_header_t* header = events->get(events, index);
    if (!header || header->space_id != clapCoreEventSpaceId || header->type != clapEventParamValue ||
        header->size < sizeof(clap_event_param_value_t))
        return nullptr;
    auto* event = reinterpret_cast<const clap_event_param_value_t*>(header);
    std::optional<std::size_t> found = parameterDataRowById(event->param_id);
    if (!found) return nullptr;
    *row = *found;
    return event;
}

} // namespace

// The event values are plain already; only the adjustment to the row is
// left, as after the mapping of a VST 3 host's normalized value.
void clapIntake(clapPlugin* p, const clap_input_events_t* events, bool atBlockStart) {
    bool locked = exchangeIntakeBegin(p);

    if (events) {
        const clap_event_param_value_t* chosen[parameterCount] = {};
        uint32 n = events->size(events);
        for (uint32 i = 0; i < n; ++i) {
            std::size_t row = 0;
            const clap_event_param_value_t* event = valueEventAt(events, i, &row);
            if (event && (!atBlockStart || event->header.time == 0)) chosen[row] = event;
        }
        for (std::size_t row = 0; row < parameterCount; ++row) {
            const clap_event_param_value_t* event = chosen[row];
            if (event && (atBlockStart || event->header.time > 0)) exchangeTake(p, row, event->value, locked);
        }
    }

    exchangeIntakeEnd(p, locked);
}
