// The module as a CLAP host first meets it: clap_entry, the factory, the
// descriptor, the ports and the parameters with their texts.
#include <bit>
#include <cstring>
#include <string>

#include "clap/clap_fixture.h"
#include "controller/value_text_cases.h"

namespace {

std::string narrow(const char16_t* s) {
    std::string out;
    for (; *s; ++s) out.push_back(static_cast<char>(*s));
    return out;
}

using ClapEntry = ClapPlugin;

TEST_F(ClapEntry, EntryGivesThePluginFactoryOnly) {
    EXPECT_EQ(clapModule.entry->clap_version.major, 1u);
    EXPECT_EQ(clapModule.entry->get_factory("clap.preset-discovery-factory"), nullptr);
    EXPECT_EQ(clapModule.entry->get_factory(""), nullptr);
    EXPECT_EQ(clapModule.entry->get_factory(nullptr), nullptr);
    // A host may init the entry once per load of the module, and loads twice.
    EXPECT_TRUE(clapModule.entry->init(clapModule.path.c_str()));
    EXPECT_EQ(clapModule.entry->get_factory(clapPluginFactoryId), clapModule.factory);
    clapModule.entry->deinit();
}

TEST_F(ClapEntry, OnePluginWithItsDescriptor) {
    ASSERT_EQ(clapModule.factory->get_plugin_count(clapModule.factory), 1u);
    EXPECT_EQ(clapModule.factory->get_plugin_descriptor(clapModule.factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = clapModule.factory->get_plugin_descriptor(clapModule.factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(plugin->desc, d);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, pluginId);
    EXPECT_STREQ(d->name, "Grindstave cab simulator example");
    EXPECT_STREQ(d->vendor, "Velmarix");
    EXPECT_STREQ(d->url, "https://www.velmarix.example");
    EXPECT_STREQ(d->version, GS_VERSION);
    ASSERT_TRUE(d->manual_url && d->support_url && d->description);
    std::vector<std::string> features;
    for (const char* const* f = d->features; *f; ++f) features.push_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "filter", "mono"}));
}

TEST_F(ClapEntry, CreatesOnlyItsOwnIdForAHost) {
    const clap_plugin_factory_t* f = clapModule.factory;
    EXPECT_EQ(f->create_plugin(f, host.get(), "example.velmarix.other"), nullptr);
    EXPECT_EQ(f->create_plugin(f, host.get(), ""), nullptr);
    EXPECT_EQ(f->create_plugin(f, host.get(), nullptr), nullptr);
    EXPECT_EQ(f->create_plugin(f, nullptr, pluginId), nullptr);
}

TEST_F(ClapEntry, ExtensionsOfASimpleEffect) {
    for (const char* id : {clapExtAudioPorts, clapExtParams, clapExtState, clapExtLatency})
        EXPECT_NE(plugin->get_extension(plugin, id), nullptr) << id;
    for (const char* id : {"clap.gui", "clap.note-ports", "clap.audio-ports.", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << (id ? id : "null");
    auto latency = static_cast<const clap_plugin_latency_t*>(plugin->get_extension(plugin, clapExtLatency));
    start();
    EXPECT_EQ(latency->get(plugin), 0u);
}

TEST_F(ClapEntry, OneMonoMainPortEachWayAsAnInPlacePair) {
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(ports->count(plugin, input), 1u);
        clap_audio_port_info_t info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_TRUE(ports->get(plugin, 0, input, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_STREQ(info.name, input ? "Input" : "Output");
        EXPECT_EQ(info.flags, clapAudioPortIsMain);
        EXPECT_EQ(info.channel_count, 1u);
        EXPECT_STREQ(info.port_type, "mono");
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_FALSE(ports->get(plugin, 1, input, &info));
    }
}

TEST_F(ClapEntry, ThreeAutomatableParametersInPercentWithTheVst3Ids) {
    const char* names[3] = {"Cutoff low", "Cutoff high", "Tone"};
    ASSERT_EQ(params->count(plugin), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        clap_param_info_t info;
        std::memset(&info, 0xA5, sizeof info);
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        EXPECT_EQ(info.id, paramIds[i]);
        EXPECT_EQ(info.flags, clapParamIsAutomatable);
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 100.0);
        EXPECT_EQ(info.default_value, 50.0);
        EXPECT_EQ(value(info.id), 50.0);
    }
    clap_param_info_t info{};
    EXPECT_FALSE(params->get_info(plugin, 3, &info));
    double v = 12.0;
    EXPECT_FALSE(params->get_value(plugin, 0, &v));
    EXPECT_EQ(v, 12.0);
}

// The VST 3 controller's texts, for the plain value of each normalized one.
TEST_F(ClapEntry, ValueTextIsTheVst3TextInUtf8) {
    for (const FormatCase& c : formatCases) {
        std::string want = narrow(c.text);
        SCOPED_TRACE(want);
        for (uint32_t id : paramIds) {
            char text[64];
            ASSERT_TRUE(params->value_to_text(plugin, id, 100.0 * c.normalized, text, sizeof text));
            EXPECT_EQ(std::string(text), want);
        }
        // Exactly the text and its zero fit; one byte less does not, and the
        // buffer is left as it was.
        auto capacity = static_cast<uint32_t>(want.size() + 1);
        char exact[64];
        std::memset(exact, 'x', sizeof exact);
        ASSERT_TRUE(params->value_to_text(plugin, idTone, 100.0 * c.normalized, exact, capacity));
        EXPECT_EQ(std::string(exact), want);
        EXPECT_EQ(exact[capacity], 'x');
        char shorter[64];
        std::memset(shorter, 'x', sizeof shorter);
        EXPECT_FALSE(params->value_to_text(plugin, idTone, 100.0 * c.normalized, shorter, capacity - 1));
        EXPECT_EQ(shorter[0], 'x');
    }
    char text[16] = "kept";
    EXPECT_FALSE(params->value_to_text(plugin, 0x12345678, 50.0, text, sizeof text));
    EXPECT_STREQ(text, "kept");
    EXPECT_FALSE(params->value_to_text(plugin, idTone, 50.0, text, 0));
}

// The VST 3 parse, giving the plain value itself.
TEST_F(ClapEntry, TextToValueIsTheVst3ParseOfThePlainValue) {
    for (const ParseCase& c : parseCases) {
        std::string text = narrow(c.text);
        for (uint32_t id : paramIds) {
            double v = 12345.0;
            ASSERT_TRUE(params->text_to_value(plugin, id, text.c_str(), &v)) << text;
            EXPECT_EQ(std::bit_cast<uint64_t>(v), c.bits) << text << " gave " << v;
        }
    }
    double v = 12345.0;
    EXPECT_FALSE(params->text_to_value(plugin, 0x12345678, "50", &v));
    EXPECT_FALSE(params->text_to_value(plugin, idTone, nullptr, &v));
    EXPECT_EQ(v, 12345.0);
}

}  // namespace
