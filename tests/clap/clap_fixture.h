// One CLAP plug-in made from the built module through clap_entry and its
// factory, driven through its tables only, as a CLAP host drives it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/blocks.h"
#include "host/clap_host.h"
#include "host/expected_identity.h"
#include "host/param_ids.h"
#include "host/stream.h"

// The parameters have the VST 3 identifiers (host/param_ids.h).
inline constexpr const char* pluginId = expectedClapId;

// init, activate at `sampleRate`, start_processing.
void clapStart(const clap_plugin_t* p, double sampleRate = 48000.0);

// The module loaded through clap_entry and one plug-in made by its factory
// for this host, with its extensions.
struct ClapInstance {
    ClapModule clapModule;
    ClapHost host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;

    void open();
    void close();

    // state.save into a fresh stream, the bytes (empty on failure); state.load.
    std::vector<uint8_t> save(const clap_plugin_t* p = nullptr);
    bool load(const std::vector<uint8_t>& bytes, const clap_plugin_t* p = nullptr);
};

class ClapPlugin : public ::testing::Test, protected ClapInstance {
  protected:
    void SetUp() override { open(); }
    void TearDown() override;

    // A second plug-in of the same module, for comparisons; destroyed with
    // the fixture.
    const clap_plugin_t* another();

    void start(double sampleRate = 48000.0) { clapStart(plugin, sampleRate); }
    static void start(const clap_plugin_t* p, double sampleRate = 48000.0) { clapStart(p, sampleRate); }

    // One mono block through `p` (the fixture's plug-in by default).
    std::vector<float> render(const std::vector<float>& in, const ClapEvents* events = nullptr,
                              const clap_plugin_t* p = nullptr);

    double value(std::uint32_t id, const clap_plugin_t* p = nullptr);
    // get_value of the three parameters, in row order.
    std::vector<double> values(const clap_plugin_t* p = nullptr);

  private:
    std::vector<const clap_plugin_t*> others;
};
