// gs_lv2_ttl DIR: writes the bundle's manifest.ttl, gs_example_fx_cab.ttl
// and presets.ttl into DIR, the control ports straight from the parameter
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

// What a host shows beside each port, in port order.
constexpr const char* portComments[lv2PortCount] = {
    "The signal to shape, mono",
    "The cabinet's sound",
    "Where the low end starts: the high-pass cutoff, 50 Hz at 0 % to 200 Hz at 100 %",
    "Where the top ends: the low-pass cutoff, 2 kHz at 0 % to 8 kHz at 100 %",
    "Tilts the two resonant bumps at the cutoffs from the low one towards the high one",
    "Off passes the input as it is; the change crossfades over 20 ms",
};

// The groups hosts may draw the ports in: the mono input, the mono output,
// and the cabinet's controls.
struct PortGroup {
    const char* symbol;
    const char* classes;
    const char* label;
};
constexpr PortGroup inputGroup = {"input", "pg:InputGroup , pg:MonoGroup", "Input"};
constexpr PortGroup outputGroup = {"output", "pg:OutputGroup , pg:MonoGroup", "Output"};
constexpr PortGroup controlGroup = {"cabinet", "pg:Group", "Cabinet"};

std::string groupUri(const PortGroup& g) { return std::string("<") + lv2PluginUri + "#" + g.symbol + ">"; }

std::string comment(std::uint32_t port) { return std::string("rdfs:comment ") + quoted(portComments[port]); }

std::string audioPort(std::uint32_t index, const char* direction, const char* symbol, const char* name,
                      const PortGroup& group) {
    return block({std::string("a lv2:AudioPort , lv2:") + direction, "lv2:index " + std::to_string(index),
                  std::string("lv2:symbol ") + quoted(symbol), std::string("lv2:name ") + quoted(name), comment(index),
                  "pg:group " + groupUri(group), "lv2:designation pg:center"});
}

bool controlPort(std::size_t info, std::string* out) {
    const ParameterRow& p = parameterRows[info];
    const ParameterData& d = parameterInData[parameterInfoToDataIndex[info]];
    std::string title = p.name;
    const char* unit = unitOf(p.unit);
    if (!unit) {
        std::fprintf(stderr, "gs_lv2_ttl: no LV2 unit for \"%s\" of %s\n", p.unit, title.c_str());
        return false;
    }
    auto index = static_cast<std::uint32_t>(lv2PortFirstControl + info);
    *out = block({"a lv2:InputPort , lv2:ControlPort", "lv2:index " + std::to_string(index),
                  "lv2:symbol " + quoted(symbolOf(title)), "lv2:name " + quoted(title), comment(index),
                  "pg:group " + groupUri(controlGroup), "lv2:default " + decimal(d.def),
                  "lv2:minimum " + decimal(d.min), "lv2:maximum " + decimal(d.max), std::string("units:unit ") + unit});
    return true;
}

// The switch hosts use for their own bypass: a toggle, on by default.  Its
// range is written as numbers, which every host reads as the port's floats.
std::string enablePort() {
    return block({"a lv2:InputPort , lv2:ControlPort", "lv2:index " + std::to_string(lv2PortEnabled),
                  "lv2:symbol \"enabled\"", "lv2:name \"Enabled\"", comment(lv2PortEnabled),
                  "pg:group " + groupUri(controlGroup), "lv2:default 1", "lv2:minimum 0", "lv2:maximum 1",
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

std::string group(const PortGroup& g) {
    return resource(groupUri(g), {std::string("a ") + g.classes, std::string("lv2:symbol ") + quoted(g.symbol),
                                  std::string("rdfs:label ") + quoted(g.label)});
}

constexpr const char* dataFile = "gs_example_fx_cab.ttl";
constexpr const char* presetFile = "presets.ttl";
constexpr const char* licenseUri = "<http://opensource.org/licenses/MIT>";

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gs_lv2_ttl BUNDLE-DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::string uri = std::string("<") + lv2PluginUri + ">";

    std::string minor = "lv2:minorVersion " + std::to_string(GS_LV2_MINOR_VERSION);
    std::string micro = "lv2:microVersion " + std::to_string(GS_LV2_MICRO_VERSION);
    std::string appliesTo = "lv2:appliesTo " + uri;

    std::string manifest = std::string(prefixes) +
                           resource(uri, {"a lv2:Plugin", std::string("lv2:binary <") + identityModuleName + ".so>",
                                          minor, micro, std::string("rdfs:seeAlso <") + dataFile + ">"});
    std::string presets = prefixes;
    for (const FactoryPreset& p : factoryPresets) {
        std::string label = "rdfs:label " + quoted(p.name);
        manifest.append("\n").append(resource(
            presetUri(p), {"a pset:Preset", appliesTo, label, std::string("rdfs:seeAlso <") + presetFile + ">"}));
        if (presets != prefixes) presets += "\n";
        presets += resource(presetUri(p), {"a pset:Preset", appliesTo, label, "lv2:port " + presetPorts(p)});
    }

    std::string ports = audioPort(lv2PortInput, "InputPort", "in", "In", inputGroup) + " , " +
                        audioPort(lv2PortOutput, "OutputPort", "out", "Out", outputGroup);
    for (std::size_t info = 0; info < parameterCount; ++info) {
        std::string port;
        if (!controlPort(info, &port)) return 1;
        ports += " , " + port;
    }
    ports += " , " + enablePort();
    std::string maintainer =
        block({std::string("foaf:name ") + quoted(lv2VendorName), std::string("foaf:homepage <") + lv2VendorUrl + ">",
               std::string("foaf:mbox <mailto:") + lv2VendorEmail + ">"});
    // A doap:Project too, the domain of doap:maintainer; and the project
    // it belongs to, with the same name.
    std::string project = std::string("<") + lv2PluginUri + "#project>";
    std::string plugin =
        std::string(prefixes) +
        resource(uri,
                 {"a lv2:Plugin , lv2:FilterPlugin , doap:Project", "doap:name " + quoted(lv2PluginName),
                  "doap:shortdesc " + quoted(lv2PluginShortName), "rdfs:comment " + quoted(lv2PluginDescription),
                  std::string("doap:license ") + licenseUri, "doap:maintainer " + maintainer, "lv2:project " + project,
                  minor, micro, "lv2:optionalFeature lv2:hardRTCapable", "lv2:port " + ports}) +
        "\n" +
        resource(project, {"a doap:Project", "doap:name " + quoted(lv2PluginName),
                           std::string("doap:license ") + licenseUri, "doap:maintainer " + maintainer}) +
        "\n" + group(inputGroup) + "\n" + group(outputGroup) + "\n" + group(controlGroup);

    for (const auto& [name, text] :
         {std::pair{"manifest.ttl", &manifest}, std::pair{dataFile, &plugin}, std::pair{presetFile, &presets}}) {
        if (!writeFile(dir + "/" + name, *text)) {
            std::fprintf(stderr, "gs_lv2_ttl: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
