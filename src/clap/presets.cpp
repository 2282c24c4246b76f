// Preset discovery: a factory of one provider, which tells a host's indexer
// about the factory presets without a plug-in being made.  They live inside
// the module (the table in engine/factory_presets.h), each named by its load
// key, which is its name.  The .vstpreset file type is declared too: a host
// that indexes files of that type (a user's presets saved by a VST 3 host)
// hears of each one of this plug-in's, by its file name.  Every preset is
// one of both plug-ins, the mono and the stereo one.
#include <cstdlib>
#include <cstring>
#include <new>

#include "clap/clap_plugin.h"
#include "clap/preset_files.h"
#include "engine/factory_presets.h"
#include "engine/identity.h"

namespace {

// Two texts one after the other, made at compile time.
struct joinedText {
    char text[96];
};

constexpr joinedText joined(const char* head, const char* tail) {
    joinedText t{};
    std::size_t n = 0;
    for (const char* part : {head, tail})
        for (std::size_t i = 0; part[i]; ++i)
            t.text[n++] = part[i];
    return t;
}

constexpr joinedText providerId = joined(identityClapId, ".factory-presets");
constexpr joinedText providerName = joined(identityName, " factory presets");

constexpr clap_preset_discovery_provider_descriptor_t providerDescriptor = {
    .clap_version = clapVersion,
    .id = providerId.text,
    .name = providerName.text,
    .vendor = identityVendor,
};

constexpr clap_preset_discovery_filetype_t presetFileType = {
    .name = "VST 3 preset",
    .description = "The three values of the cabinet, as VST 3 hosts save them",
    .file_extension = "vstpreset",
};

constexpr clap_preset_discovery_location_t factoryLocation = {
    .flags = clapPresetIsFactoryContent,
    .name = "Factory presets",
    .kind = clapPresetLocationPlugin,
    .location = nullptr,
};

// A provider and the indexer it was made for.
struct presetProvider {
    clap_preset_discovery_provider_t provider;
    const clap_preset_discovery_indexer_t* indexer; // borrowed
};

// The host expects the file types and locations to be declared to its
// indexer here, and nothing to be asked back of the provider meanwhile.
bool providerInit(const clap_preset_discovery_provider_t* provider) {
    const clap_preset_discovery_indexer_t* indexer = static_cast<presetProvider*>(provider->provider_data)->indexer;
    if (indexer->declare_filetype && !indexer->declare_filetype(indexer, &presetFileType)) return false;
    return indexer->declare_location && indexer->declare_location(indexer, &factoryLocation);
}

void providerDestroy(const clap_preset_discovery_provider_t* provider) { std::free(provider->provider_data); }

#if defined(_WIN32)
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// Every preset is one of both plug-ins, the mono and the stereo one: they
// share the three values.
const clap_universal_plugin_id_t thesePlugins[] = {{.abi = "clap", .id = identityClapId},
                                                   {.abi = "clap", .id = identityClapStereoId}};

void addPluginIds(const clap_preset_discovery_metadata_receiver_t* receiver) {
    for (const clap_universal_plugin_id_t& id : thesePlugins)
        receiver->add_plugin_id(receiver, &id);
}

// Inside the module: each factory preset with its name as the name and the
// load key, the plug-ins' ids and the factory flag, until the receiver has
// enough.
void reportFactoryPresets(const clap_preset_discovery_metadata_receiver_t* receiver) {
    for (const FactoryPreset& preset : factoryPresets) {
        if (!receiver->begin_preset(receiver, preset.name, preset.name)) break;
        addPluginIds(receiver);
        receiver->set_flags(receiver, clapPresetIsFactoryContent);
    }
}

// A file's name without its folder and its extension: a new string to be
// freed, or null when the heap has nothing to give.
char* presetNameOf(const char* path) {
    const char* name = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || (onWindows && *c == '\\')) name = c + 1;
    const char* dot = std::strrchr(name, '.');
    std::size_t n = dot && dot != name ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    auto* text = static_cast<char*>(std::malloc(n + 1));
    if (!text) return nullptr;
    std::memcpy(text, name, n);
    text[n] = 0;
    return text;
}

// One preset of a file location, told as the file's name, with the load key
// `key` (null for the file itself, the file's name in a folder) and the
// plug-ins' ids.  False when the receiver has enough.
bool reportFilePreset(const clap_preset_discovery_metadata_receiver_t* receiver, const char* path, const char* key) {
    char* name = presetNameOf(path);
    if (!name) return true;
    bool more = receiver->begin_preset(receiver, name, key);
    std::free(name);
    if (more) addPluginIds(receiver);
    return more;
}

struct folderListing {
    const char* folder;
    const clap_preset_discovery_metadata_receiver_t* receiver;
};

// One entry of a folder: told if it is a preset file of this plug-in's,
// passed over otherwise (another plug-in's, not a preset, not a file).
bool reportFolderEntry(const char* name, void* context) {
    auto* listing = static_cast<folderListing*>(context);
    char* path = clapFileInFolder(listing->folder, name);
    if (!path) return true;
    float values[parameterCount];
    bool more = true;
    if (!clapReadPresetFile(path, values).message) more = reportFilePreset(listing->receiver, path, name);
    std::free(path);
    return more;
}

// Every preset in one location, told to the host's receiver: inside the
// module, the factory presets; a file location, the .vstpreset file of this
// plug-in that it names (refused with on_error if it is none), or each such
// file in the folder it names.  The files are read here, on the host's
// indexing thread, as the preset-load extension reads them.
bool providerGetMetadata(const clap_preset_discovery_provider_t*, uint32 kind, const char* location,
                         const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (!receiver) return false;
    auto refuse = [receiver](int32 osError, const char* message) {
        if (receiver->on_error) receiver->on_error(receiver, osError, message);
        return false;
    };
    if (kind == clapPresetLocationPlugin) {
        reportFactoryPresets(receiver);
        return true;
    }
    if (kind != clapPresetLocationFile) return refuse(0, "no such location kind");
    if (!location || !*location) return refuse(0, "no file named");
    if (clapIsFolder(location)) {
        folderListing listing = {location, receiver};
        if (!clapEachPresetFileName(location, reportFolderEntry, &listing)) return refuse(0, "cannot list the folder");
        return true;
    }
    float values[parameterCount];
    clapPresetOutcome read = clapReadPresetFile(location, values);
    if (read.message) return refuse(read.osError, read.message);
    reportFilePreset(receiver, location, nullptr);
    return true;
}

const void* providerGetExtension(const clap_preset_discovery_provider_t*, const char*) { return nullptr; }

uint32 factoryCount(const clap_preset_discovery_factory_t*) { return 1; }

const clap_preset_discovery_provider_descriptor_t* factoryGetDescriptor(const clap_preset_discovery_factory_t*,
                                                                        uint32 index) {
    return index == 0 ? &providerDescriptor : nullptr;
}

// A provider for an indexer, by its id; null for another id or when the
// heap has nothing to give.
const clap_preset_discovery_provider_t* factoryCreate(const clap_preset_discovery_factory_t*,
                                                      const clap_preset_discovery_indexer_t* indexer, const char* id) {
    if (!indexer || !id || std::strcmp(id, providerDescriptor.id) != 0) return nullptr;
    void* memory = std::malloc(sizeof(presetProvider));
    if (!memory) return nullptr;
    auto* p = new (memory) presetProvider{};
    p->provider = {
        .desc = &providerDescriptor,
        .provider_data = p,
        .init = providerInit,
        .destroy = providerDestroy,
        .get_metadata = providerGetMetadata,
        .get_extension = providerGetExtension,
    };
    p->indexer = indexer;
    return &p->provider;
}

} // namespace

const clap_preset_discovery_factory_t clapPresetDiscoveryFactory = {
    .count = factoryCount,
    .get_descriptor = factoryGetDescriptor,
    .create = factoryCreate,
};
