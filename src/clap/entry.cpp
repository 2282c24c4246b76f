// The CLAP module's one export, clap_entry, and the plug-in factory behind
// it: two plug-ins, the mono one and the stereo one, each made for any host
// that asks for its id.  The preset
// discovery factory stands beside it (clap/presets.cpp).
#include <cstring>
#include <iterator>

#include "clap/clap_plugin.h"

#if defined(_WIN32)
#define GS_CLAP_EXPORT // exports come from the .def file
#else
#define GS_CLAP_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// In the factory's order: the index of each is its channel count less one.
const clap_plugin_descriptor_t* const clapDescriptors[] = {&clapDescriptor, &clapStereoDescriptor};

uint32 clapFactoryGetPluginCount(const clap_plugin_factory_t*) { return std::size(clapDescriptors); }

const clap_plugin_descriptor_t* clapFactoryGetPluginDescriptor(const clap_plugin_factory_t*, uint32 index) {
    return index < std::size(clapDescriptors) ? clapDescriptors[index] : nullptr;
}

const clap_plugin_t* clapFactoryCreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    if (!host || !id) return nullptr;
    for (uint32 i = 0; i < std::size(clapDescriptors); ++i)
        if (std::strcmp(id, clapDescriptors[i]->id) == 0) return clapPluginCreate(host, static_cast<uint8>(i + 1));
    return nullptr;
}

constexpr clap_plugin_factory_t clapFactory = {
    .get_plugin_count = clapFactoryGetPluginCount,
    .get_plugin_descriptor = clapFactoryGetPluginDescriptor,
    .create_plugin = clapFactoryCreatePlugin,
};

// Nothing to set up or to give back: the factory and the descriptor are
// static, each plug-in owns its record.
bool clapEntryInit(const char*) { return true; }

void clapEntryDeinit() {}

const void* clapEntryGetFactory(const char* id) {
    if (!id) return nullptr;
    if (std::strcmp(id, clapPluginFactoryId) == 0) return &clapFactory;
    if (std::strcmp(id, clapPresetDiscoveryFactoryId) == 0 || std::strcmp(id, clapPresetDiscoveryFactoryIdDraft) == 0)
        return &clapPresetDiscoveryFactory;
    return nullptr;
}

} // namespace

extern "C" GS_CLAP_EXPORT const clap_plugin_entry_t clap_entry;

const clap_plugin_entry_t clap_entry = {
    .clap_version = clapVersion,
    .init = clapEntryInit,
    .deinit = clapEntryDeinit,
    .get_factory = clapEntryGetFactory,
};
