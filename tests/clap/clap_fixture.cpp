/*
 * Loads the built module, makes a plug-in through its factory, and gives the tests short calls for
 * audio, state and values. open must succeed first, since it fills the extension tables the other
 * calls use. Those tables come from the fixture's plug-in but also serve one passed as p, because
 * their functions take the plug-in as an argument; a null p means the fixture's own.
 */
#include "clap/clap_fixture.h"

#include <string>

void ClapInstance::open() {
    const char* path = clapModuleFromEnvironment();
    ASSERT_NE(path, nullptr) << "GS_CLAP_MODULE is not set";
    std::string error;
    ASSERT_TRUE(loadClapModule(path, &clapModule, &error)) << error;
    plugin = clapModule.factory->create_plugin(clapModule.factory, host.get(), pluginId);
    ASSERT_NE(plugin, nullptr);
    params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, clapExtParams));
    state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, clapExtState));
    ports = static_cast<const clap_plugin_audio_ports_t*>(plugin->get_extension(plugin, clapExtAudioPorts));
    ASSERT_TRUE(params && state && ports);
}

void ClapInstance::close() {
    // The plug-in goes first, as its code lives in the module; it is null when open stopped before
    // making one.
    if (plugin) plugin->destroy(plugin);
    plugin = nullptr;
    unloadClapModule(&clapModule);
}

void ClapPlugin::TearDown() {
    // These must go before close unloads the module.
    for (const clap_plugin_t* p : others)
        p->destroy(p);
    close();
}

const clap_plugin_t* ClapPlugin::another() {
    const clap_plugin_t* p = clapModule.factory->create_plugin(clapModule.factory, host.get(), pluginId);
    if (p) others.push_back(p);
    return p;
}

void clapStart(const clap_plugin_t* p, double sampleRate) {
    ASSERT_TRUE(p->init(p));
    ASSERT_TRUE(p->activate(p, sampleRate, 1, 8192));
    ASSERT_TRUE(p->start_processing(p));
}

std::vector<float> ClapPlugin::render(const std::vector<float>& in, const ClapEvents* events, const clap_plugin_t* p) {
    // The fill of 7 lets samples that processing leaves unwritten show up in comparisons.
    std::vector<float> out(in.size(), 7.0f);
    clapProcessMono(p ? p : plugin, in.data(), out.data(), static_cast<uint32_t>(in.size()),
                    events ? events->get() : nullptr);
    return out;
}

std::vector<uint8_t> ClapInstance::save(const clap_plugin_t* p) {
    ClapOStream stream;
    if (!state->save(p ? p : plugin, stream.get())) return {};
    return stream.bytes;
}

bool ClapInstance::load(const std::vector<uint8_t>& bytes, const clap_plugin_t* p) {
    ClapIStream stream(bytes);
    return state->load(p ? p : plugin, stream.get());
}

double ClapPlugin::value(std::uint32_t id, const clap_plugin_t* p) {
    // Outside the parameters' 0 to 100, so a failed read cannot pass for a value.
    double v = -1.0;
    EXPECT_TRUE(params->get_value(p ? p : plugin, id, &v));
    return v;
}

std::vector<double> ClapPlugin::values(const clap_plugin_t* p) {
    return {value(idCutoffLow, p), value(idCutoffHigh, p), value(idTone, p)};
}
