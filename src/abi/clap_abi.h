// The CLAP binary interface as this module speaks it, declared from the
// published layouts (major version 1): plain C records of data and function
// pointers, `self` first, in slot order.  This is the only file that knows
// the CLAP byte layouts; the CLAP room, its tests and the host side include
// it.  Sizes are those of 64-bit targets.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Declares the records through which a CLAP host and a plug-in module call each other. Control
// starts at the module's entry record, whose get_factory returns a factory; that factory creates
// plug-in records, and the optional abilities are fetched from these by string id through
// get_extension. Audio and events travel in the process record, which borrows pointers to buffers
// and to event lists read through callbacks. Preset discovery is a second factory with its own
// provider, indexer and metadata receiver. The records hold no behaviour, so member order, width
// and padding are the whole contract, and the assertions at the end pin them at compile time.
struct clap_version_t {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t revision;
};

// Filled in member order, so this reads as major 1, minor 2, revision 0. It goes into the
// clap_version members that open the records exchanged with a host.
inline constexpr clap_version_t clapVersion = {1, 2, 0};

// ---------------------------------------------------------------- entry and factory

inline constexpr const char* clapPluginFactoryId = "clap.plugin-factory";

// The host calls init before it asks for a factory, and deinit when it is done with the module.
// The version takes 12 bytes, so 4 bytes of padding follow and init lands at 16.
struct clap_plugin_entry_t {
    clap_version_t clap_version;
    bool (*init)(const char* plugin_path);
    void (*deinit)(void);
    // The result is untyped because the id decides what it points at: the caller casts it to the
    // factory record belonging to the id it passed. An id the module does not know is answered
    // with null.
    const void* (*get_factory)(const char* factory_id);
};

// The id is the string that create_plugin takes, so it has to stay the same between releases for
// saved projects to find the plug-in. features is an array of strings ended by a null pointer, as
// there is no count member.
struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;
};

// Implemented by the host and handed to create_plugin. The host passes its own address back as the
// first argument of each call, and host_data is its private pointer, not for the plug-in to use.
struct clap_host_t {
    clap_version_t clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    const void* (*get_extension)(const clap_host_t* host, const char* extension_id);
    // The three requests only ask. The host acts on them later, request_callback for instance
    // leading to a call of the plug-in's on_main_thread, so a caller must not count on the effect
    // when the call returns.
    void (*request_restart)(const clap_host_t* host);
    void (*request_process)(const clap_host_t* host);
    void (*request_callback)(const clap_host_t* host);
};

// Declared ahead because the process slot below takes a pointer to it; the full layout needs the
// buffer and event records that come later.
struct clap_process_t;

// One plug-in instance as the host sees it. plugin_data is where an implementation keeps its own
// object, which each callback recovers from the plugin argument. The calls nest: init, activate,
// start_processing, process, stop_processing, deactivate, destroy.
struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    void* plugin_data;
    bool (*init)(const clap_plugin_t* plugin);
    void (*destroy)(const clap_plugin_t* plugin);
    // min_frames and max_frames bound the frames_count of the process calls until deactivate, so
    // memory sized by max_frames here need not grow on the audio thread.
    bool (*activate)(const clap_plugin_t* plugin, double sample_rate, std::uint32_t min_frames,
                     std::uint32_t max_frames);
    void (*deactivate)(const clap_plugin_t* plugin);
    bool (*start_processing)(const clap_plugin_t* plugin);
    void (*stop_processing)(const clap_plugin_t* plugin);
    void (*reset)(const clap_plugin_t* plugin);
    // Returns one of the clapProcess values below. Zero means error here, so a plain "0 for
    // success" return would report a failed block.
    std::int32_t (*process)(const clap_plugin_t* plugin, const clap_process_t* process);
    const void* (*get_extension)(const clap_plugin_t* plugin, const char* id);
    void (*on_main_thread)(const clap_plugin_t* plugin);
};

struct clap_plugin_factory_t {
    std::uint32_t (*get_plugin_count)(const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const clap_plugin_factory_t* factory, std::uint32_t index);
    // The returned instance is not ready for use until its own init has returned true. An unknown
    // plugin_id gives null.
    const clap_plugin_t* (*create_plugin)(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                          const char* plugin_id);
};

// ---------------------------------------------------------------- events

inline constexpr std::uint16_t clapCoreEventSpaceId = 0;
// Numbers event types inside the core space only. Another space may use 5 for something else, so
// space_id has to be compared as well as type.
inline constexpr std::uint16_t clapEventParamValue = 5;

// Common head of the events in a list. A reader gets a pointer to this record, checks space_id and
// type, and only then casts to the full event; events it does not know are passed over.
struct clap_event_header_t {
    std::uint32_t size; // of the whole event
    std::uint32_t time; // sample offset in the block
    std::uint16_t space_id;
    std::uint16_t type;
    std::uint32_t flags;
};

// The header must stay the first member, since the list hands out header pointers that are cast to
// this type. After key ends at 42, 6 bytes of padding bring value to offset 48.
struct clap_event_param_value_t {
    clap_event_header_t header;
    std::uint32_t param_id;
    // The pointer the plug-in gave in clap_param_info_t for this parameter, handed back to spare a
    // lookup by id. It can be null, so param_id has to remain a sufficient way to find the
    // parameter.
    void* cookie;
    // In this and the next three members -1 is a wildcard. With all four at -1 the value is for
    // the parameter as a whole, not for one note or channel.
    std::int32_t note_id;
    std::int16_t port_index;
    std::int16_t channel;
    std::int16_t key;
    double value; // plain, in the parameter's [min, max]
};

// A list owned by the caller and read by index from 0 to size - 1, in order of time. The pointers
// from get belong to the list, so values needed after the call have to be copied out.
struct clap_input_events_t {
    void* ctx;
    std::uint32_t (*size)(const clap_input_events_t* list);
    const clap_event_header_t* (*get)(const clap_input_events_t* list, std::uint32_t index);
};

struct clap_output_events_t {
    void* ctx;
    // False means the event was not taken, for instance because the list is full; the caller must
    // be ready for that.
    bool (*try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// ---------------------------------------------------------------- process

inline constexpr std::int32_t clapProcessError = 0;
// From here on the values tell the host whether to keep calling: go on, go on until the output
// falls quiet, go on for the tail, or sleep until an event or new input arrives.
inline constexpr std::int32_t clapProcessContinue = 1;
inline constexpr std::int32_t clapProcessContinueIfNotQuiet = 2;
inline constexpr std::int32_t clapProcessTail = 3;
inline constexpr std::int32_t clapProcessSleep = 4;

// Left incomplete: the process record holds just a pointer to it, so its layout is not needed
// here. Code that wants to read the transport has to declare the members first.
struct clap_event_transport_t;

// One port's audio, not interleaved: data32[c][i] is frame i of channel c. data32 and data64 are
// alternatives for the two sample widths, and the one not in use may be null.
struct clap_audio_buffer_t {
    float** data32;
    double** data64;
    std::uint32_t channel_count;
    std::uint32_t latency;
    // Two constant stereo channels give the mask 3. It is a hint: the samples themselves are still
    // filled, so a reader may ignore it, but a writer that leaves a stale bit set on an output
    // misleads the host.
    std::uint64_t constant_mask; // bit k: channel k holds one value for the whole block
};

// Everything one process call works on, valid for the duration of that call. audio_inputs and
// audio_outputs are arrays with one buffer per port, their lengths given by the two counts further
// down.
struct clap_process_t {
    // A running sample counter, or -1 when the host has none to offer, hence the signed type.
    std::int64_t steady_time;
    std::uint32_t frames_count;
    // Null when the host runs without a transport, so it needs a check before use.
    const clap_event_transport_t* transport;
    const clap_audio_buffer_t* audio_inputs;
    // Not const, unlike the inputs, because the plug-in also writes each output buffer's
    // constant_mask and not just the samples.
    clap_audio_buffer_t* audio_outputs;
    std::uint32_t audio_inputs_count;
    std::uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// ---------------------------------------------------------------- extensions

inline constexpr const char* clapExtAudioPorts = "clap.audio-ports";
inline constexpr const char* clapExtParams = "clap.params";
inline constexpr const char* clapExtState = "clap.state";
inline constexpr const char* clapExtLatency = "clap.latency";

// A bit for the flags of a port, not an index or a port id.
inline constexpr std::uint32_t clapAudioPortIsMain = 1;
// All 32 bits set, the id that names nothing. In in_place_pair it says that the port has no
// partner to share a buffer with.
inline constexpr std::uint32_t clapInvalidId = 0xFFFFFFFF;
inline constexpr const char* clapPortMono = "mono";
inline constexpr const char* clapPortStereo = "stereo";

// Filled in by the plug-in in memory the caller owns. The name is stored inside the record, so it
// holds at most 255 bytes and the terminating zero; port_type is a pointer and must outlive the
// call.
struct clap_audio_port_info_t {
    std::uint32_t id;
    char name[256];
    std::uint32_t flags;
    std::uint32_t channel_count;
    const char* port_type;
    std::uint32_t in_place_pair;
};

// Inputs and outputs are numbered separately: index 0 with is_input true and index 0 with it false
// are two different ports.
struct clap_plugin_audio_ports_t {
    std::uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
    bool (*get)(const clap_plugin_t* plugin, std::uint32_t index, bool is_input, clap_audio_port_info_t* info);
};

// The parameter flags are single bits to be combined with or: stepped and automatable together
// give 1 + 32 = 33. The gaps between the values are bits this header does not name.
inline constexpr std::uint32_t clapParamIsStepped = 1;
inline constexpr std::uint32_t clapParamIsHidden = 4;
inline constexpr std::uint32_t clapParamIsReadonly = 8;
inline constexpr std::uint32_t clapParamIsAutomatable = 32;
inline constexpr std::uint32_t clapParamIsModulatable = 1024;

// name and module are arrays inside the record, so longer texts have to be cut to 255 and 1023
// bytes plus the zero. The three doubles are plain values, in the same units as the value of a
// parameter event.
struct clap_param_info_t {
    std::uint32_t id;
    std::uint32_t flags;
    void* cookie;
    char name[256];
    char module[1024];
    double min_value;
    double max_value;
    double default_value;
};

// get_info takes a position from 0 to count - 1, whereas the other calls take the id which that
// info reported. The two agree only if a plug-in happens to number its ids that way.
struct clap_plugin_params_t {
    std::uint32_t (*count)(const clap_plugin_t* plugin);
    bool (*get_info)(const clap_plugin_t* plugin, std::uint32_t param_index, clap_param_info_t* info);
    bool (*get_value)(const clap_plugin_t* plugin, std::uint32_t param_id, double* out_value);
    // The capacity counts the terminating zero, so a buffer of 16 holds 15 bytes of text.
    bool (*value_to_text)(const clap_plugin_t* plugin, std::uint32_t param_id, double value, char* out_buffer,
                          std::uint32_t out_buffer_capacity);
    bool (*text_to_value)(const clap_plugin_t* plugin, std::uint32_t param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter events when no process call is there to do it, and is not run at the same
    // time as process. An implementation can handle both lists just as process does.
    void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
};

// read may deliver less than was asked without being at the end, so a loader loops: asked for 12
// bytes and given 5, it asks again for 7 at buffer + 5 until it has them all or gets 0 or -1.
struct clap_istream_t {
    void* ctx;
    std::int64_t (*read)(const clap_istream_t* stream, void* buffer, std::uint64_t size); // 0 end, -1 error
};

// As with reading, a positive result may be smaller than size, and the rest has to be written by
// further calls.
struct clap_ostream_t {
    void* ctx;
    std::int64_t (*write)(const clap_ostream_t* stream, const void* buffer, std::uint64_t size); // -1 error
};

struct clap_plugin_state_t {
    bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

// The latency is in samples, the unit the host needs to line this plug-in up with parallel tracks.
struct clap_plugin_latency_t {
    std::uint32_t (*get)(const clap_plugin_t* plugin);
};

// ---------------------------------------------------------------- what the host offers

// Rescan flags: the values changed (the host reads get_value and the texts
// again), the texts changed, the infos changed, everything (deactivated only).
inline constexpr std::uint32_t clapParamRescanValues = 1;
// The rescan flags are bits, so values and texts together are 1 + 2 = 3. The clear flags below
// reuse the same small numbers with other meanings and must not be mixed up with them.
inline constexpr std::uint32_t clapParamRescanText = 2;
inline constexpr std::uint32_t clapParamRescanInfo = 4;
inline constexpr std::uint32_t clapParamRescanAll = 8;

// Clear flags: all, automation, modulation.
inline constexpr std::uint32_t clapParamClearAll = 1;
inline constexpr std::uint32_t clapParamClearAutomations = 2;
inline constexpr std::uint32_t clapParamClearModulations = 4;

// "clap.params" of the host: rescan and clear on the main thread,
// request_flush on any thread but the audio thread.
struct clap_host_params_t {
    void (*rescan)(const clap_host_t* host, std::uint32_t flags);
    void (*clear)(const clap_host_t* host, std::uint32_t param_id, std::uint32_t flags);
    void (*request_flush)(const clap_host_t* host);
};

// "clap.state" of the host: mark_dirty on the main thread, for a change the
// host did not make.
struct clap_host_state_t {
    void (*mark_dirty)(const clap_host_t* host);
};

// ---------------------------------------------------------------- presets

// The discovery factory, asked of clap_entry.get_factory without a plug-in;
// hosts may ask the draft id instead.
inline constexpr const char* clapPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
// A get_factory that compares with one id alone stays invisible to hosts asking for the other, so
// both strings have to be tested.
inline constexpr const char* clapPresetDiscoveryFactoryIdDraft = "clap.preset-discovery-factory/draft-2";

// Location kinds: a file or folder on disk (the location is its path), or
// presets inside the plug-in module (no location; a load key names each).
inline constexpr std::uint32_t clapPresetLocationFile = 0;
inline constexpr std::uint32_t clapPresetLocationPlugin = 1;

// Location and preset flags.
inline constexpr std::uint32_t clapPresetIsFactoryContent = 1;
inline constexpr std::uint32_t clapPresetIsUserContent = 2;
inline constexpr std::uint32_t clapPresetIsDemoContent = 4;
inline constexpr std::uint32_t clapPresetIsFavorite = 8;

struct clap_universal_plugin_id_t {
    const char* abi; // "clap"
    const char* id;
};

// Implemented by the host and called by the provider during get_metadata. begin_preset opens a
// preset, and the calls after it describe that one until the next begin_preset, so the order of
// calls decides which preset receives a piece of metadata.
struct clap_preset_discovery_metadata_receiver_t {
    void* receiver_data;
    void (*on_error)(const clap_preset_discovery_metadata_receiver_t* receiver, std::int32_t os_error,
                     const char* error_message);
    // False asks the provider to stop reporting presets. The load_key is what later comes back
    // through from_location to pick one preset out of a container.
    bool (*begin_preset)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                         const char* load_key);
    void (*add_plugin_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                          const clap_universal_plugin_id_t* plugin_id);
    void (*set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* soundpack_id);
    void (*set_flags)(const clap_preset_discovery_metadata_receiver_t* receiver, std::uint32_t flags);
    void (*add_creator)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* creator);
    void (*set_description)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* description);
    // Both times are in seconds since the Unix epoch, with 0 standing for unknown.
    void (*set_timestamps)(const clap_preset_discovery_metadata_receiver_t* receiver, std::uint64_t creation_time,
                           std::uint64_t modification_time);
    void (*add_feature)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* feature);
    void (*add_extra_info)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* key,
                           const char* value);
};

struct clap_preset_discovery_filetype_t {
    const char* name;
    const char* description;    // optional
    const char* file_extension; // without the dot; empty or null: every file
};

// flags and kind are 4 bytes each and stand before pointers, so each is followed by 4 bytes of
// padding: name is at 8, kind at 16, location at 24.
struct clap_preset_discovery_location_t {
    std::uint32_t flags;
    const char* name;
    std::uint32_t kind;
    const char* location; // a path for a file location; null inside the module
};

// Incomplete on purpose of use: declare_soundpack needs the pointer type to fill its slot, and
// nothing in this header looks inside.
struct clap_preset_discovery_soundpack_t;

struct clap_preset_discovery_provider_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};

// Made by the factory's create and ended by its own destroy. Its init declares file types and
// locations to the indexer; afterwards the host calls get_metadata for the locations or files it
// wants described.
struct clap_preset_discovery_provider_t {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    bool (*init)(const clap_preset_discovery_provider_t* provider);
    void (*destroy)(const clap_preset_discovery_provider_t* provider);
    bool (*get_metadata)(const clap_preset_discovery_provider_t* provider, std::uint32_t location_kind,
                         const char* location, const clap_preset_discovery_metadata_receiver_t* metadata_receiver);
    const void* (*get_extension)(const clap_preset_discovery_provider_t* provider, const char* extension_id);
};

// The host's side of discovery, passed to create. A provider has to keep this pointer, since init
// receives only the provider itself and makes its declarations through it.
struct clap_preset_discovery_indexer_t {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool (*declare_filetype)(const clap_preset_discovery_indexer_t* indexer,
                             const clap_preset_discovery_filetype_t* filetype);
    bool (*declare_location)(const clap_preset_discovery_indexer_t* indexer,
                             const clap_preset_discovery_location_t* location);
    bool (*declare_soundpack)(const clap_preset_discovery_indexer_t* indexer,
                              const clap_preset_discovery_soundpack_t* soundpack);
    const void* (*get_extension)(const clap_preset_discovery_indexer_t* indexer, const char* extension_id);
};

// Works like the plug-in factory: descriptors are listed by index, and create takes the id from a
// descriptor together with the host's indexer.
struct clap_preset_discovery_factory_t {
    std::uint32_t (*count)(const clap_preset_discovery_factory_t* factory);
    const clap_preset_discovery_provider_descriptor_t* (*get_descriptor)(const clap_preset_discovery_factory_t* factory,
                                                                         std::uint32_t index);
    const clap_preset_discovery_provider_t* (*create)(const clap_preset_discovery_factory_t* factory,
                                                      const clap_preset_discovery_indexer_t* indexer,
                                                      const char* provider_id);
};

// Loading a preset the provider reported, on the main thread: the plug-in's
// extension, and the host's, which hears how each load ended.
inline constexpr const char* clapExtPresetLoad = "clap.preset-load/2";
// The draft id names the same extension, so a get_extension on either side that knows one id
// should match the other with the same record.
inline constexpr const char* clapExtPresetLoadDraft = "clap.preset-load.draft/2";

// Takes the kind, location and load key in the form discovery reported them. For a preset inside
// the module location is null, so the kind must be checked before the path is used.
struct clap_plugin_preset_load_t {
    bool (*from_location)(const clap_plugin_t* plugin, std::uint32_t location_kind, const char* location,
                          const char* load_key);
};

// loaded repeats the same three values that from_location received, which lets the host match the
// outcome to the preset in its browser; on_error adds a system error number and a message.
struct clap_host_preset_load_t {
    void (*on_error)(const clap_host_t* host, std::uint32_t location_kind, const char* location, const char* load_key,
                     std::int32_t os_error, const char* msg);
    void (*loaded)(const clap_host_t* host, std::uint32_t location_kind, const char* location, const char* load_key);
};

} // extern "C"

// ---------------------------------------------------------------- layouts (64-bit)

static_assert(sizeof(void*) == 8, "the CLAP layouts are declared for 64-bit targets");
// Three 4-byte members with 4-byte alignment. Being 12 and not 16, the version leaves a gap before
// a pointer that follows it, which the offsets of 16 below confirm.
static_assert(sizeof(clap_version_t) == 12);
static_assert(sizeof(clap_plugin_entry_t) == 40);
static_assert(offsetof(clap_plugin_entry_t, init) == 16);
static_assert(offsetof(clap_plugin_entry_t, get_factory) == 32);
static_assert(sizeof(clap_plugin_factory_t) == 24);
// 16 bytes for the padded version and nine pointers of 8 make 88; features, the ninth, starts at
// 16 + 64 = 80.
static_assert(sizeof(clap_plugin_descriptor_t) == 88);
static_assert(offsetof(clap_plugin_descriptor_t, id) == 16);
static_assert(offsetof(clap_plugin_descriptor_t, features) == 80);
static_assert(sizeof(clap_host_t) == 88);
static_assert(offsetof(clap_host_t, host_data) == 16);
static_assert(offsetof(clap_host_t, get_extension) == 56);
static_assert(offsetof(clap_host_t, request_callback) == 80);
static_assert(sizeof(clap_plugin_t) == 96);
static_assert(offsetof(clap_plugin_t, init) == 16);
// Counting slots finds a swapped or lost member: desc and plugin_data, then init to reset, are
// nine pointers, so process is at 9 * 8 = 72. The size alone would not notice two slots exchanged.
static_assert(offsetof(clap_plugin_t, process) == 72);
static_assert(offsetof(clap_plugin_t, on_main_thread) == 88);
static_assert(sizeof(clap_process_t) == 64);
static_assert(offsetof(clap_process_t, frames_count) == 8);
static_assert(offsetof(clap_process_t, transport) == 16);
static_assert(offsetof(clap_process_t, audio_inputs) == 24);
static_assert(offsetof(clap_process_t, audio_outputs) == 32);
static_assert(offsetof(clap_process_t, audio_inputs_count) == 40);
static_assert(offsetof(clap_process_t, audio_outputs_count) == 44);
static_assert(offsetof(clap_process_t, in_events) == 48);
static_assert(offsetof(clap_process_t, out_events) == 56);
static_assert(sizeof(clap_audio_buffer_t) == 32);
static_assert(offsetof(clap_audio_buffer_t, channel_count) == 16);
static_assert(offsetof(clap_audio_buffer_t, constant_mask) == 24);
static_assert(sizeof(clap_event_header_t) == 16);
static_assert(offsetof(clap_event_header_t, time) == 4);
static_assert(offsetof(clap_event_header_t, space_id) == 8);
static_assert(offsetof(clap_event_header_t, type) == 10);
static_assert(offsetof(clap_event_header_t, flags) == 12);
static_assert(sizeof(clap_event_param_value_t) == 56);
static_assert(offsetof(clap_event_param_value_t, param_id) == 16);
static_assert(offsetof(clap_event_param_value_t, cookie) == 24);
static_assert(offsetof(clap_event_param_value_t, note_id) == 32);
static_assert(offsetof(clap_event_param_value_t, port_index) == 36);
static_assert(offsetof(clap_event_param_value_t, channel) == 38);
static_assert(offsetof(clap_event_param_value_t, key) == 40);
static_assert(offsetof(clap_event_param_value_t, value) == 48);
// The offset checks matter most where members differ in width; a record of pointers alone, like
// this one, is 8 bytes times their number.
static_assert(sizeof(clap_input_events_t) == 24);
static_assert(sizeof(clap_output_events_t) == 16);
static_assert(sizeof(clap_plugin_audio_ports_t) == 16);
// The 256-byte name runs from 4 to 260 and needs no alignment of its own. in_place_pair ends at
// 284, and the record is rounded up to 288 because port_type makes its alignment 8.
static_assert(sizeof(clap_audio_port_info_t) == 288);
static_assert(offsetof(clap_audio_port_info_t, name) == 4);
static_assert(offsetof(clap_audio_port_info_t, flags) == 260);
static_assert(offsetof(clap_audio_port_info_t, channel_count) == 264);
static_assert(offsetof(clap_audio_port_info_t, port_type) == 272);
static_assert(offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_plugin_params_t) == 48);
// 16 bytes of head, 256 of name and 1024 of module put min_value at 1296; three doubles end the
// record at 1320. Changing either array length moves the members after it.
static_assert(sizeof(clap_param_info_t) == 1320);
static_assert(offsetof(clap_param_info_t, cookie) == 8);
static_assert(offsetof(clap_param_info_t, name) == 16);
static_assert(offsetof(clap_param_info_t, module) == 272);
static_assert(offsetof(clap_param_info_t, min_value) == 1296);
static_assert(offsetof(clap_param_info_t, max_value) == 1304);
static_assert(offsetof(clap_param_info_t, default_value) == 1312);
static_assert(sizeof(clap_istream_t) == 16);
static_assert(sizeof(clap_ostream_t) == 16);
static_assert(sizeof(clap_plugin_state_t) == 16);
static_assert(sizeof(clap_plugin_latency_t) == 8);
static_assert(sizeof(clap_host_params_t) == 24);
static_assert(offsetof(clap_host_params_t, clear) == 8);
static_assert(offsetof(clap_host_params_t, request_flush) == 16);
static_assert(sizeof(clap_host_state_t) == 8);
static_assert(sizeof(clap_universal_plugin_id_t) == 16);
// One data pointer and ten function pointers, 11 * 8 = 88. set_flags is the sixth member, hence 5
// * 8 = 40.
static_assert(sizeof(clap_preset_discovery_metadata_receiver_t) == 88);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, on_error) == 8);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, begin_preset) == 16);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_plugin_id) == 24);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, set_flags) == 40);
static_assert(offsetof(clap_preset_discovery_metadata_receiver_t, add_extra_info) == 80);
static_assert(sizeof(clap_preset_discovery_filetype_t) == 24);
static_assert(sizeof(clap_preset_discovery_location_t) == 32);
static_assert(offsetof(clap_preset_discovery_location_t, name) == 8);
static_assert(offsetof(clap_preset_discovery_location_t, kind) == 16);
static_assert(offsetof(clap_preset_discovery_location_t, location) == 24);
static_assert(sizeof(clap_preset_discovery_provider_descriptor_t) == 40);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, id) == 16);
static_assert(offsetof(clap_preset_discovery_provider_descriptor_t, vendor) == 32);
static_assert(sizeof(clap_preset_discovery_provider_t) == 48);
static_assert(offsetof(clap_preset_discovery_provider_t, init) == 16);
static_assert(offsetof(clap_preset_discovery_provider_t, get_metadata) == 32);
static_assert(offsetof(clap_preset_discovery_provider_t, get_extension) == 40);
// The padded version takes 16 bytes, four strings bring indexer_data to 48, and the four calls
// fill 56 to 88. declare_soundpack has to keep its slot at 72 even if unused, or get_extension
// would leave 80.
static_assert(sizeof(clap_preset_discovery_indexer_t) == 88);
static_assert(offsetof(clap_preset_discovery_indexer_t, indexer_data) == 48);
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_filetype) == 56);
static_assert(offsetof(clap_preset_discovery_indexer_t, declare_location) == 64);
static_assert(offsetof(clap_preset_discovery_indexer_t, get_extension) == 80);
static_assert(sizeof(clap_preset_discovery_factory_t) == 24);
static_assert(sizeof(clap_plugin_preset_load_t) == 8);
static_assert(sizeof(clap_host_preset_load_t) == 16);
static_assert(offsetof(clap_host_preset_load_t, loaded) == 8);
