// Preset discovery: a factory of one provider, which tells a host's indexer
// about the factory presets without a plug-in being made.  They live inside
// the module (the table in engine/factory_presets.h), each named by its load
// key, which is its name; the installed .vstpreset files are declared as a
// file type that the plug-in loads too.
#include <cstdlib>
#include <cstring>
#include <new>

#include "clap/clap_plugin.h"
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

// Every preset in one location, told to the host's receiver: inside the
// module, each factory preset with its name as the name and the load key,
// this plug-in's id and the factory flag, until the receiver has enough.
// Files are for the plug-in to load, not for the provider to index.
bool providerGetMetadata(const clap_preset_discovery_provider_t*, uint32 kind, const char*,
                         const clap_preset_discovery_metadata_receiver_t* receiver) {
    if (!receiver) return false;
    if (kind != clapPresetLocationPlugin) {
        if (receiver->on_error)
            receiver->on_error(receiver, 0, "this provider indexes the presets inside the module only");
        return false;
    }
    const clap_universal_plugin_id_t plugin = {.abi = "clap", .id = clapDescriptor.id};
    for (const FactoryPreset& preset : factoryPresets) {
        if (!receiver->begin_preset(receiver, preset.name, preset.name)) break;
        receiver->add_plugin_id(receiver, &plugin);
        receiver->set_flags(receiver, clapPresetIsFactoryContent);
    }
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
