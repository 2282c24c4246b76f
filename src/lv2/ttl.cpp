// gs_lv2_ttl DIR: writes the bundle's manifest.ttl, gs_example_fx_cab.ttl
// (the mono plug-in), gs_example_fx_cab_stereo.ttl (the stereo one) and
// presets.ttl (the presets of both) into DIR, the control ports straight from the parameter
// tables and the presets from the factory preset table, so that the LV2
// plug-in and the VST 3 one cannot disagree on names, ranges, defaults,
// units or presets.  Run at build time.
//
// GS_LV2_MINOR_VERSION and GS_LV2_MICRO_VERSION are the project's version as
// LV2 counts it (the build works them out); both are written in the
// manifest too, so that a host that finds two copies of the bundle takes the
// newer one whole.
#include <lv2/presets/presets.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/factory_presets.h"
#include "lv2/lv2_plugin.h"

namespace {

constexpr const char* prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                 "@prefix pset:  <" LV2_PRESETS_PREFIX "> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// What a user types: "Cutoff low" is cutoff_low.
std::string symbolOf(const std::string& title) {
    std::string out;
    for (char c : title) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
        else
            out += alnum ? c : '_';
    }
    return out;
}

// A decimal literal with its point; 17 digits give back any double.
std::string decimal(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// The units the tables use; an unknown one stops the build.
const char* unitOf(const std::string& units) { return units == "%" ? "units:pc" : nullptr; }

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// A resource in brackets, the object of a statement: its own statements one
// a line.
std::string block(std::initializer_list<std::string> statements) {
    std::string out = "[\n";
    std::size_t left = statements.size();
    for (const std::string& s : statements)
        out += "        " + s + (--left ? " ;\n" : "\n");
    return out + "    ]";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// What a host shows beside each control port, in parameterRows order, and
// beside the switch.
constexpr const char* controlComments[parameterCount] = {
    "Where the low end starts: the high-pass cutoff, 50 Hz at 0 % to 200 Hz at 100 %",
    "Where the top ends: the low-pass cutoff, 2 kHz at 0 % to 8 kHz at 100 %",
    "Tilts the two resonant bumps at the cutoffs from the low one towards the high one",
};
constexpr const char* enableComment = "Off passes the input as it is; the change crossfades over 20 ms";

// The groups hosts may draw the ports in: the input, the output (mono or
// stereo), and the cabinet's controls.
struct PortGroup {
    const char* symbol;
    const char* classes;
    const char* label;
};
constexpr PortGroup inputGroup = {"input", "pg:InputGroup , pg:MonoGroup", "Input"};
constexpr PortGroup outputGroup = {"output", "pg:OutputGroup , pg:MonoGroup", "Output"};
constexpr PortGroup stereoInputGroup = {"input", "pg:InputGroup , pg:StereoGroup", "Input"};
constexpr PortGroup stereoOutputGroup = {"output", "pg:OutputGroup , pg:StereoGroup", "Output"};
constexpr PortGroup controlGroup = {"cabinet", "pg:Group", "Cabinet"};

// An audio port: its symbol, name, comment and place in its group.
struct AudioPort {
    const char* symbol;
    const char* name;
    const char* comment;
    const char* designation;
};

// One of the bundle's two plug-ins: who it is, its ports and its file.
struct PluginText {
    const char* uri;
    const char* name;
    const char* shortName;
    const char* description;
    const char* file;
    const lv2PortLayout* layout;
    AudioPort inputs[2], outputs[2]; // by channel
    const PortGroup* inputGroup;
    const PortGroup* outputGroup;
};

constexpr PluginText monoPlugin = {lv2PluginUri,
                                   lv2PluginName,
                                   lv2PluginShortName,
                                   lv2PluginDescription,
                                   "gs_example_fx_cab.ttl",
                                   &lv2MonoLayout,
                                   {{"in", "In", "The signal to shape, mono", "pg:center"}, {}},
                                   {{"out", "Out", "The cabinet's sound", "pg:center"}, {}},
                                   &inputGroup,
                                   &outputGroup};

constexpr PluginText stereoPlugin = {lv2StereoPluginUri,
                                     lv2StereoPluginName,
                                     lv2StereoPluginShortName,
                                     lv2StereoPluginDescription,
                                     "gs_example_fx_cab_stereo.ttl",
                                     &lv2StereoLayout,
                                     {{"in_l", "In left", "The left signal to shape", "pg:left"},
                                      {"in_r", "In right", "The right signal to shape", "pg:right"}},
                                     {{"out_l", "Out left", "The cabinet's sound of the left signal", "pg:left"},
                                      {"out_r", "Out right", "The cabinet's sound of the right signal", "pg:right"}},
                                     &stereoInputGroup,
                                     &stereoOutputGroup};

std::string groupUri(const PluginText& plugin, const PortGroup& g) {
    return std::string("<") + plugin.uri + "#" + g.symbol + ">";
}

std::string comment(const char* text) { return std::string("rdfs:comment ") + quoted(text); }

std::string audioPort(const PluginText& plugin, std::uint32_t index, const char* direction, const AudioPort& port,
                      const PortGroup& group) {
    return block({std::string("a lv2:AudioPort , lv2:") + direction, "lv2:index " + std::to_string(index),
                  std::string("lv2:symbol ") + quoted(port.symbol), std::string("lv2:name ") + quoted(port.name),
                  comment(port.comment), "pg:group " + groupUri(plugin, group),
                  std::string("lv2:designation ") + port.designation});
}

bool controlPort(const PluginText& plugin, std::size_t info, std::string* out) {
    const ParameterRow& p = parameterRows[info];
    const ParameterData& d = parameterInData[parameterInfoToDataIndex[info]];
    std::string title = p.name;
    const char* unit = unitOf(p.unit);
    if (!unit) {
        std::fprintf(stderr, "gs_lv2_ttl: no LV2 unit for \"%s\" of %s\n", p.unit, title.c_str());
        return false;
    }
    auto index = static_cast<std::uint32_t>(plugin.layout->firstControl + info);
    *out = block({"a lv2:InputPort , lv2:ControlPort", "lv2:index " + std::to_string(index),
                  "lv2:symbol " + quoted(symbolOf(title)), "lv2:name " + quoted(title), comment(controlComments[info]),
                  "pg:group " + groupUri(plugin, controlGroup), "lv2:default " + decimal(d.def),
                  "lv2:minimum " + decimal(d.min), "lv2:maximum " + decimal(d.max), std::string("units:unit ") + unit});
    return true;
}

// The switch hosts use for their own bypass: a toggle, on by default.  Its
// range is written as numbers, which every host reads as the port's floats.
std::string enablePort(const PluginText& plugin) {
    return block({"a lv2:InputPort , lv2:ControlPort", "lv2:index " + std::to_string(plugin.layout->enabled),
                  "lv2:symbol \"enabled\"", "lv2:name \"Enabled\"", comment(enableComment),
                  "pg:group " + groupUri(plugin, controlGroup), "lv2:default 1", "lv2:minimum 0", "lv2:maximum 1",
                  "lv2:designation lv2:enabled", "lv2:portProperty lv2:toggled"});
}

// A described resource: its statements one a line, then the full stop.
std::string resource(const std::string& subject, std::initializer_list<std::string> statements) {
    std::string out = subject + "\n";
    std::size_t left = statements.size();
    for (const std::string& s : statements)
        out += "    " + s + (--left ? " ;\n" : " .\n");
    return out;
}

std::string group(const PluginText& plugin, const PortGroup& g) {
    return resource(groupUri(plugin, g), {std::string("a ") + g.classes, std::string("lv2:symbol ") + quoted(g.symbol),
                                          std::string("rdfs:label ") + quoted(g.label)});
}

constexpr const char* presetFile = "presets.ttl";
constexpr const char* licenseUri = "<http://opensource.org/licenses/MIT>";

// The presets keep the URIs under the mono plug-in's that they had before
// the stereo one came, and apply to both.
std::string presetUri(const FactoryPreset& p) { return std::string("<") + lv2PluginUri + "#" + symbolOf(p.name) + ">"; }

// A preset sets the three controls; the switch is the host's.
std::string presetPorts(const FactoryPreset& p) {
    std::string ports;
    for (std::size_t info = 0; info < parameterCount; ++info) {
        std::string symbol = symbolOf(parameterRows[info].name);
        double value = p.values[parameterInfoToDataIndex[info]];
        ports += (info ? " , " : "") + block({"lv2:symbol " + quoted(symbol), "pset:value " + decimal(value)});
    }
    return ports;
}

// A plug-in's description: the plug-in, its project and its port groups.
bool describe(const PluginText& p, const std::string& minor, const std::string& micro, std::string* out) {
    const lv2PortLayout& layout = *p.layout;
    std::string ports;
    for (std::uint32_t c = 0; c < layout.channels; ++c)
        ports += (c ? " , " : "") + audioPort(p, layout.inputs[c], "InputPort", p.inputs[c], *p.inputGroup);
    for (std::uint32_t c = 0; c < layout.channels; ++c)
        ports += " , " + audioPort(p, layout.outputs[c], "OutputPort", p.outputs[c], *p.outputGroup);
    for (std::size_t info = 0; info < parameterCount; ++info) {
        std::string port;
        if (!controlPort(p, info, &port)) return false;
        ports += " , " + port;
    }
    ports += " , " + enablePort(p);
    std::string maintainer =
        block({std::string("foaf:name ") + quoted(lv2VendorName), std::string("foaf:homepage <") + lv2VendorUrl + ">",
               std::string("foaf:mbox <mailto:") + lv2VendorEmail + ">"});
    // A doap:Project too, the domain of doap:maintainer; and the project
    // it belongs to, the mono plug-in's name (the same for both plug-ins).
    std::string project = std::string("<") + lv2PluginUri + "#project>";
    std::string uri = std::string("<") + p.uri + ">";
    *out = std::string(prefixes) +
           resource(uri, {"a lv2:Plugin , lv2:FilterPlugin , doap:Project", "doap:name " + quoted(p.name),
                          "doap:shortdesc " + quoted(p.shortName), "rdfs:comment " + quoted(p.description),
                          std::string("doap:license ") + licenseUri, "doap:maintainer " + maintainer,
                          "lv2:project " + project, minor, micro, "lv2:optionalFeature lv2:hardRTCapable",
                          "lv2:port " + ports}) +
           "\n" +
           resource(project, {"a doap:Project", "doap:name " + quoted(lv2PluginName),
                              std::string("doap:license ") + licenseUri, "doap:maintainer " + maintainer}) +
           "\n" + group(p, *p.inputGroup) + "\n" + group(p, *p.outputGroup) + "\n" + group(p, controlGroup);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gs_lv2_ttl BUNDLE-DIR\n");
        return 2;
    }
    std::string dir = argv[1];

    std::string minor = "lv2:minorVersion " + std::to_string(GS_LV2_MINOR_VERSION);
    std::string micro = "lv2:microVersion " + std::to_string(GS_LV2_MICRO_VERSION);
    std::string appliesTo = std::string("lv2:appliesTo <") + monoPlugin.uri + "> , <" + stereoPlugin.uri + ">";

    std::string manifest = prefixes;
    std::string mono, stereo;
    for (auto [plugin, text] : {std::pair{&monoPlugin, &mono}, std::pair{&stereoPlugin, &stereo}}) {
        if (!describe(*plugin, minor, micro, text)) return 1;
        if (manifest != prefixes) manifest += "\n";
        manifest += resource(std::string("<") + plugin->uri + ">",
                             {"a lv2:Plugin", std::string("lv2:binary <") + identityModuleName + ".so>", minor, micro,
                              std::string("rdfs:seeAlso <") + plugin->file + ">"});
    }
    std::string presets = prefixes;
    for (const FactoryPreset& p : factoryPresets) {
        std::string label = "rdfs:label " + quoted(p.name);
        manifest.append("\n").append(resource(
            presetUri(p), {"a pset:Preset", appliesTo, label, std::string("rdfs:seeAlso <") + presetFile + ">"}));
        if (presets != prefixes) presets += "\n";
        presets += resource(presetUri(p), {"a pset:Preset", appliesTo, label, "lv2:port " + presetPorts(p)});
    }

    for (const auto& [name, text] : {std::pair{"manifest.ttl", &manifest}, std::pair{monoPlugin.file, &mono},
                                     std::pair{stereoPlugin.file, &stereo}, std::pair{presetFile, &presets}}) {
        if (!writeFile(dir + "/" + name, *text)) {
            std::fprintf(stderr, "gs_lv2_ttl: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
