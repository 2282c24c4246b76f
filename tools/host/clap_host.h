// The host side of CLAP, for the black-box tests and the tools: loads a
// built gs_example_fx_cab.clap through its one export, clap_entry, as a CLAP
// host does, and makes what a host hands in (its clap_host_t, event lists,
// streams, a mono block).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/clap_abi.h"

struct ClapModule {
    void* handle = nullptr; // dlopen handle or HMODULE
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    bool entered = false; // entry->init succeeded and awaits its deinit
    std::string path;     // the file that was opened
};

// The module the black-box tests were pointed at (GS_CLAP_MODULE in the
// environment: the .clap file, or the macOS bundle folder), or null.
const char* clapModuleFromEnvironment();

// Opens the module, takes clap_entry, calls its init with the path and asks
// for the plug-in factory.  On failure nothing stays loaded and `error` (if
// given) says why.
bool loadClapModule(const char* path, ClapModule* module, std::string* error);

// deinit if init succeeded, then closes the module; safe on an empty one.
void unloadClapModule(ClapModule* module);

// A host as the plug-in sees it: a name, no extensions, and counts of the
// requests it made.
struct ClapHost {
    clap_host_t host;
    int restartRequests = 0;
    int processRequests = 0;
    int callbackRequests = 0;

    ClapHost();
    ClapHost(const ClapHost&) = delete;
    ClapHost& operator=(const ClapHost&) = delete;
    const clap_host_t* get() const { return &host; }
};

// An input event list over memory, in the order given.  Entries are value
// events the tests may reshape (space, type, size) into other events; an
// index in `nullAt` is handed out as a null event.
struct ClapEvents {
    clap_input_events_t list;
    std::vector<clap_event_param_value_t> events;
    std::vector<std::uint32_t> nullAt;

    ClapEvents();
    ClapEvents(const ClapEvents&) = delete;
    ClapEvents& operator=(const ClapEvents&) = delete;

    clap_event_param_value_t& add(std::uint32_t paramId, std::uint32_t time, double value);
    void clear() { events.clear(); }
    const clap_input_events_t* get() const { return &list; }
};

// An output event list that takes every event and counts them.
struct ClapOutEvents {
    clap_output_events_t list;
    int pushed = 0;

    ClapOutEvents();
    ClapOutEvents(const ClapOutEvents&) = delete;
    ClapOutEvents& operator=(const ClapOutEvents&) = delete;
    const clap_output_events_t* get() const { return &list; }
};

// Streams over memory with the knobs of a host's stream: at most `chunk`
// bytes per call (0: no limit), and -1 once `failAfter` bytes have moved
// (-1: never).
struct ClapOStream {
    clap_ostream_t stream;
    std::vector<std::uint8_t> bytes;
    std::int64_t chunk = 0;
    std::int64_t failAfter = -1;
    std::int64_t capacity = -1; // most bytes taken in all; beyond, a call moves 0
    int calls = 0;

    ClapOStream();
    ClapOStream(const ClapOStream&) = delete;
    ClapOStream& operator=(const ClapOStream&) = delete;
    const clap_ostream_t* get() const { return &stream; }
};

struct ClapIStream {
    clap_istream_t stream;
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    std::int64_t chunk = 0;
    std::int64_t failAfter = -1;
    int calls = 0;

    explicit ClapIStream(std::vector<std::uint8_t> content = {});
    ClapIStream(const ClapIStream&) = delete;
    ClapIStream& operator=(const ClapIStream&) = delete;
    const clap_istream_t* get() const { return &stream; }
};

// One block through `plugin`: one mono input buffer and one mono output
// buffer (`in` and `out` may be the same memory), the events given (or
// none).  The plug-in's answer.
std::int32_t clapProcessMono(const clap_plugin_t* plugin, const float* in, float* out, std::uint32_t frames,
                             const clap_input_events_t* events, std::int64_t steadyTime = -1);
