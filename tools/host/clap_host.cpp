/*
 * Loads a CLAP module and plays the host's part towards its plug-in, all in memory. Each helper
 * struct stores its own address in the C struct it hands out (host_data or ctx), and the callbacks
 * cast that pointer back to reach the vectors and counters, so a helper must stay where it is
 * while the plug-in can call it. Loading goes from opening the file through clap_entry and init to
 * the factory, and unloading undoes only the steps that were reached.
 */
#include "host/clap_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/loader.h"

namespace {

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The file inside a macOS bundle folder; elsewhere the module is the file.
std::string clapModuleFile(const char* path) {
    std::string p = path;
#if defined(__APPLE__)
    // Trailing slashes go first, so a folder given with or without one leads to the same path.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    p += "/Contents/MacOS/gs_example_fx_cab";
#endif
    return p;
}

ClapHost* hostOf(const clap_host_t* h) { return static_cast<ClapHost*>(h->host_data); }
const void* hostGetExtension(const clap_host_t*, const char*) { return nullptr; }
void hostRequestRestart(const clap_host_t* h) { ++hostOf(h)->restartRequests; }
void hostRequestProcess(const clap_host_t* h) { ++hostOf(h)->processRequests; }
void hostRequestCallback(const clap_host_t* h) { ++hostOf(h)->callbackRequests; }

ClapEvents* eventsOf(const clap_input_events_t* l) { return static_cast<ClapEvents*>(l->ctx); }
uint32_t eventsSize(const clap_input_events_t* l) { return static_cast<uint32_t>(eventsOf(l)->events.size()); }
const clap_event_header_t* eventsGet(const clap_input_events_t* l, uint32_t index) {
    ClapEvents* e = eventsOf(l);
    if (index >= e->events.size()) return nullptr;
    // An index listed here still counts in eventsSize, so the plug-in is told of an event and then
    // gets null for it.
    if (std::find(e->nullAt.begin(), e->nullAt.end(), index) != e->nullAt.end()) return nullptr;
    // This points into the vector, so it holds only until events are added or cleared.
    return &e->events[index].header;
}

bool outTryPush(const clap_output_events_t* l, const clap_event_header_t*) {
    ++static_cast<ClapOutEvents*>(l->ctx)->pushed;
    return true;
}

// How many of `size` bytes one call moves: the chunk limit, then -1 once
// `failAfter` bytes have moved.
int64_t allowed(int64_t moved, uint64_t size, int64_t chunk, int64_t failAfter) {
    // Tested before the limits below, so the call that reaches `failAfter` still succeeds and the
    // next one fails. With a chunk of 4 and failAfter 10, calls of 8 bytes move 4, 4 and 2, then
    // give -1.
    if (failAfter >= 0 && moved >= failAfter) return -1;
    // The cap of 1 GiB comes before the conversion to a signed type, so a huge `size` cannot turn
    // negative.
    int64_t n = static_cast<int64_t>(std::min<uint64_t>(size, 1u << 30));
    if (chunk > 0) n = std::min(n, chunk);
    if (failAfter >= 0) n = std::min(n, failAfter - moved);
    return n;
}

int64_t oWrite(const clap_ostream_t* s, const void* buffer, uint64_t size) {
    auto* o = static_cast<ClapOStream*>(s->ctx);
    ++o->calls;
    int64_t n = allowed(static_cast<int64_t>(o->bytes.size()), size, o->chunk, o->failAfter);
    if (n < 0) return -1;
    // A full stream answers 0, not -1: with a capacity of 10 and 8 bytes held, a write of 4 takes
    // 2 and the next one takes 0.
    if (o->capacity >= 0) n = std::min<int64_t>(n, o->capacity - static_cast<int64_t>(o->bytes.size()));
    auto* from = static_cast<const uint8_t*>(buffer);
    o->bytes.insert(o->bytes.end(), from, from + n);
    return n;
}

int64_t iRead(const clap_istream_t* s, void* buffer, uint64_t size) {
    auto* in = static_cast<ClapIStream*>(s->ctx);
    ++in->calls;
    int64_t n = allowed(static_cast<int64_t>(in->pos), size, in->chunk, in->failAfter);
    if (n < 0) return -1;
    // At the end of the content this gives 0, which a CLAP reader takes as end of file. The copy
    // is then skipped, as an empty vector's data pointer may be null.
    n = std::min<int64_t>(n, static_cast<int64_t>(in->bytes.size() - in->pos));
    if (n > 0) std::memcpy(buffer, in->bytes.data() + in->pos, static_cast<size_t>(n));
    in->pos += static_cast<size_t>(n);
    return n;
}

} // namespace

const char* clapModuleFromEnvironment() {
    const char* path = std::getenv("GS_CLAP_MODULE");
    // A variable that is set but empty counts as not set.
    return path && *path ? path : nullptr;
}

bool loadClapModule(const char* path, ClapModule* module, std::string* error) {
    *module = ClapModule{};
    std::string file = clapModuleFile(path);
    if (!openModuleFile(file, &module->handle, error)) return false;
    module->path = file;
    module->entry = static_cast<const clap_plugin_entry_t*>(moduleFileSymbol(module->handle, "clap_entry"));
    if (!module->entry) {
        setError(error, "module lacks clap_entry");
        unloadClapModule(module);
        return false;
    }
    // init gets the path as the caller gave it, which on macOS is the bundle folder and not the
    // file inside it.
    if (!module->entry->init(path)) {
        setError(error, "clap_entry.init returned false");
        unloadClapModule(module);
        return false;
    }
    // Set before the factory is asked for, so that a failure from here on still gets its deinit
    // from unloadClapModule.
    module->entered = true;
    module->factory = static_cast<const clap_plugin_factory_t*>(module->entry->get_factory(clapPluginFactoryId));
    if (!module->factory) {
        setError(error, "clap_entry.get_factory gave no plug-in factory");
        unloadClapModule(module);
        return false;
    }
    return true;
}

void unloadClapModule(ClapModule* module) {
    // deinit is code inside the module, so it has to run before the module is closed.
    if (module->entered) module->entry->deinit();
    closeModuleFile(module->handle);
    *module = ClapModule{};
}

ClapHost::ClapHost()
    : host{clapVersion,
           this,
           "gs test host",
           "Velmarix",
           "https://www.velmarix.example",
           "1",
           hostGetExtension,
           hostRequestRestart,
           hostRequestProcess,
           hostRequestCallback} {}

ClapEvents::ClapEvents() : list{this, eventsSize, eventsGet} {}

// Note, port, channel and key are set to -1, CLAP's wildcard, so the value applies to the
// parameter as a whole. The returned reference lasts only until the next add, which may move the
// vector's storage.
clap_event_param_value_t& ClapEvents::add(uint32_t paramId, uint32_t time, double value) {
    clap_event_param_value_t e{};
    e.header = {sizeof(clap_event_param_value_t), time, clapCoreEventSpaceId, clapEventParamValue, 0};
    e.param_id = paramId;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    events.push_back(e);
    return events.back();
}

ClapOutEvents::ClapOutEvents() : list{this, outTryPush} {}

ClapOStream::ClapOStream() : stream{this, oWrite} {}

ClapIStream::ClapIStream(std::vector<uint8_t> content) : stream{this, iRead}, bytes(std::move(content)) {}

int32_t clapProcessMono(const clap_plugin_t* plugin, const float* in, float* out, uint32_t frames,
                        const clap_input_events_t* events, int64_t steadyTime) {
    // CLAP's buffer struct has no const form for inputs, hence the cast.
    float* inputs[1] = {const_cast<float*>(in)};
    float* outputs[1] = {out};
    clap_audio_buffer_t input{inputs, nullptr, 1, 0, 0};
    clap_audio_buffer_t output{outputs, nullptr, 1, 0, 0};
    // Stands in when `events` is null, so the plug-in gets a valid list of size 0.
    ClapEvents none;
    ClapOutEvents sink;
    clap_process_t process{steadyTime, frames, nullptr, &input, &output, 1, 1, events ? events : none.get(),
                           sink.get()};
    return plugin->process(plugin, &process);
}
