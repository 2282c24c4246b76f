// The module as a CLAP host first meets it: clap_entry, the factory, the
// descriptor, the ports and the parameters with their texts.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "clap/clap_fixture.h"

namespace {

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

// The mono plug-in first, as in the releases before the stereo one.
TEST_F(ClapEntry, TwoPluginsMonoAndStereoWithTheirDescriptors) {
    const clap_plugin_factory_t* f = clapModule.factory;
    ASSERT_EQ(f->get_plugin_count(f), 2u);
    EXPECT_EQ(f->get_plugin_descriptor(f, 2), nullptr);
    EXPECT_EQ(f->get_plugin_descriptor(f, 0xFFFFFFFFu), nullptr);
    const struct {
        const char* id;
        const char* name;
        const char* channels;
    } expected[] = {{pluginId, expectedName, "mono"}, {expectedClapStereoId, expectedStereoName, "stereo"}};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].id);
        const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->clap_version.major, 1u);
        EXPECT_STREQ(d->id, expected[i].id);
        EXPECT_STREQ(d->name, expected[i].name);
        EXPECT_STREQ(d->vendor, expectedVendor);
        EXPECT_STREQ(d->url, expectedVendorUrl);
        EXPECT_STREQ(d->version, expectedVersion);
        ASSERT_TRUE(d->manual_url && d->support_url && d->description);
        std::vector<std::string> features;
        for (const char* const* feature = d->features; *feature; ++feature)
            features.push_back(*feature);
        EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "filter", expected[i].channels}));
        const clap_plugin_t* made = f->create_plugin(f, host.get(), expected[i].id);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->desc, d);
        made->destroy(made);
    }
    EXPECT_EQ(plugin->desc, f->get_plugin_descriptor(f, 0));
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
        EXPECT_EQ(info.id, parameterIds[i]);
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

struct TextCase {
    double plain;
    const char* text;
};

// The plain value rounded to the nearest hundredth, ties away from zero, in
// the VST 3 controller's digits; where the VST 3 text differs, it is named.
const TextCase textCases[] = {
    {0.0, "0.00"},
    {-0.0, "0.00"},
    {5.0, "5.00"},
    {50.0, "50.00"},
    {100.0, "100.00"},
    {0.5, "0.50"},
    {0.3, "0.30"},                 // VST 3: "0.29"
    {3.25, "3.25"},                // VST 3: "3.24"
    {-3.25, "-3.25"},              // VST 3: "-3.24"
    {12.34, "12.34"},              // VST 3: "12.33"
    {12.3456, "12.35"},            // VST 3: "12.34"
    {28.999999999999996, "29.00"}, // VST 3: "28.99"
    {100.0 / 3.0, "33.33"},
    {99.99, "99.99"}, // VST 3: "99.98"
    {3.0303030303030303, "3.03"},
    {50.25, "50.25"}, // VST 3: "50.24"
    {0.125, "0.13"},  // exactly half a hundredth: away from zero
    {-0.125, "-0.13"},
    {0.375, "0.38"},
    {2.675, "2.67"}, // the double lies below 2.675
    {0.335, "0.34"}, // and this one above 0.335
    {1.005, "1.00"},
    {0.005, "0.01"},
    {-0.005, "-0.01"},
    {-0.004, "0.00"}, // rounds to zero: no sign
    {99.995, "100.00"},
    {170.0, "170.00"},
    {-250.0, "-250.00"},
    {1e15 + 0.125, "1000000000000000.13"},
    {9007199254740992.0, "9007199254740992.00"},
    {1e22, "10000000000000000000000.00"},
    {1e124, "99999999999999994835318744673121432143947683772820873519605146130849290704870274192525374490890208838852"
            "00422613425626021888.00"}, // 127 bytes, the most there is room for
    {-1e124, "--.--"},
    {1e125, "--.--"},
    {DBL_MAX, "--.--"},
    {std::numeric_limits<double>::denorm_min(), "0.00"},
    {std::numeric_limits<double>::quiet_NaN(), "--.--"},
    {std::numeric_limits<double>::infinity(), "--.--"},
    {-std::numeric_limits<double>::infinity(), "--.--"},
};

TEST_F(ClapEntry, ValueTextIsTheValueRoundedToTheNearestHundredth) {
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.text);
        for (uint32_t id : parameterIds) {
            char text[256];
            ASSERT_TRUE(params->value_to_text(plugin, id, c.plain, text, sizeof text));
            EXPECT_EQ(std::string(text), c.text);
        }
        // Exactly the text and its zero fit; one byte less does not, and the
        // buffer is left as it was.
        auto capacity = static_cast<uint32_t>(std::strlen(c.text) + 1);
        char exact[256];
        std::memset(exact, 'x', sizeof exact);
        ASSERT_TRUE(params->value_to_text(plugin, idTone, c.plain, exact, capacity));
        EXPECT_EQ(std::string(exact), c.text);
        EXPECT_EQ(exact[capacity], 'x');
        char shorter[256];
        std::memset(shorter, 'x', sizeof shorter);
        EXPECT_FALSE(params->value_to_text(plugin, idTone, c.plain, shorter, capacity - 1));
        EXPECT_EQ(shorter[0], 'x');
    }
    char text[16] = "kept";
    EXPECT_FALSE(params->value_to_text(plugin, 0x12345678, 50.0, text, sizeof text));
    EXPECT_STREQ(text, "kept");
    EXPECT_FALSE(params->value_to_text(plugin, idTone, 50.0, text, 0));
}

// The text of k hundredths, written from the integer.
std::string hundredthsText(long long k) {
    std::string digits = std::to_string(k < 0 ? -k : k);
    while (digits.size() < 3)
        digits.insert(digits.begin(), '0');
    digits.insert(digits.end() - 2, '.');
    return (k < 0 ? "-" : "") + digits;
}

// What a host does with a value: shows it, takes the shown text back, shows
// that.  The two texts are the same, and the value taken back is the
// hundredth shown.
TEST_F(ClapEntry, TextToValueToTextGivesTheSameText) {
    auto text = [&](double v) {
        char out[256];
        EXPECT_TRUE(params->value_to_text(plugin, idCutoffHigh, v, out, sizeof out));
        return std::string(out);
    };
    auto roundTrip = [&](double v, const std::string& shown) {
        double back = -12345.0;
        ASSERT_TRUE(params->text_to_value(plugin, idCutoffHigh, shown.c_str(), &back)) << shown;
        ASSERT_EQ(text(back), shown) << "from " << v;
        // Half a hundredth, and what the nearest double to the text adds.
        double ulp = std::nextafter(std::fabs(v), INFINITY) - std::fabs(v);
        ASSERT_LE(std::fabs(back - v), 0.005 + 2.0 * ulp) << shown << " from " << v;
    };
    // Every hundredth from -2000 to 2000, and the doubles beside it.
    for (long long k = -200000; k <= 200000; ++k) {
        double v = static_cast<double>(k) / 100.0;
        ASSERT_EQ(text(v), hundredthsText(k)) << v;
        for (double w : {v, std::nextafter(v, -INFINITY), std::nextafter(v, INFINITY)})
            roundTrip(w, text(w));
    }
    // Values of every size below 2^45 (3.5e13; from there on the parse's
    // sums are too coarse for the hundredths), random in their low bits.
    uint64_t state = 77;
    for (int i = 0; i < 200000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        double scale = std::ldexp(1.0, static_cast<int>(state >> 58) - 18); // 2^-18 .. 2^45
        double v = scale * static_cast<double>(state >> 11) / 9007199254740992.0;
        if (state & 1024) v = -v;
        roundTrip(v, text(v));
    }
}

struct ParseCase {
    std::string text;
    bool accepted;
    double value; // the VST 3 parse's, when accepted
};

// Text that is one number and nothing else is the VST 3 parse of it; any
// other is refused, as is a number too large to be finite.
TEST_F(ClapEntry, TextToValueRefusesTextThatIsNotOneNumber) {
    const std::string nines(200000, '9');
    const ParseCase cases[] = {
        {"50", true, 50.0},
        {"50.00", true, 50.0},
        {"12.34", true, std::bit_cast<double>(uint64_t{0x4028AE147AE147AE})},
        {"0.01", true, 0.010000000000000002}, // 0.1 * 0.1, as the VST 3 parse gives it
        {"5.", true, 5.0},
        {".5", true, 0.5},
        {"-.5", true, -0.5},
        {"-20", true, -20.0},
        {"150", true, 150.0},
        {"-0.00", true, -0.0},
        {"0.00001", true, std::bit_cast<double>(uint64_t{0x3EE4F8B588E368F3})},
        {"1" + std::string(308, '0'), true, std::bit_cast<double>(uint64_t{0x7FE1CCF385EBC89F})}, // one below 1e308
        {"", false, 0},
        {"abc", false, 0},
        {"+5", false, 0},
        {" 5", false, 0},
        {"e3", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"-.", false, 0},
        {"--5", false, 0},
        {"--.--", false, 0}, // the text of a value that has no digits
        {"\xff\xfe", false, 0},
        {"\xc3\x28", false, 0},
        {"5\x80", false, 0},
        {"1e3", false, 0},
        {"5 ", false, 0},
        {"50 %", false, 0},
        {"50%", false, 0},
        {"1,5", false, 0},
        {"12.34.5", false, 0},
        {"5..", false, 0},
        {nines, false, 0},       // infinite
        {"-" + nines, false, 0}, // minus infinity
        {"1" + std::string(309, '0'), false, 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20) + (c.text.size() > 20 ? "..." : ""));
        for (uint32_t id : parameterIds) {
            double v = 12345.0;
            ASSERT_EQ(params->text_to_value(plugin, id, c.text.c_str(), &v), c.accepted);
            if (c.accepted)
                EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(c.value)) << v;
            else
                EXPECT_EQ(v, 12345.0);
        }
    }
    double v = 12345.0;
    EXPECT_FALSE(params->text_to_value(plugin, 0x12345678, "50", &v));
    EXPECT_FALSE(params->text_to_value(plugin, idTone, nullptr, &v));
    EXPECT_EQ(v, 12345.0);
}

} // namespace
