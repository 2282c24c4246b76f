// gs_lv2_ttl DIR: writes the bundle's manifest.ttl and gs_example_fx_cab.ttl
// into DIR, the control ports straight from the parameter tables, so that
// the LV2 plug-in and the VST 3 one cannot disagree on names, ranges,
// defaults or units.  Run at build time.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

#include "lv2/lv2_plugin.h"

namespace {

constexpr const char* prefixes = "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// The tables hold ASCII text in their UTF-16 fields.
std::string ascii(const char16* text) {
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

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

std::string audioPort(std::uint32_t index, const char* direction, const char* symbol, const char* name) {
    return block({std::string("a lv2:AudioPort , lv2:") + direction, "lv2:index " + std::to_string(index),
                  std::string("lv2:symbol ") + quoted(symbol), std::string("lv2:name ") + quoted(name)});
}

bool controlPort(std::size_t info, std::string* out) {
    const ParameterInfo& p = parameterInfo[info];
    const ParameterData& d = parameterInData[parameterInfoToDataIndex[info]];
    std::string title = ascii(p.title);
    const char* unit = unitOf(ascii(p.units));
    if (!unit) {
        std::fprintf(stderr, "gs_lv2_ttl: no LV2 unit for \"%s\" of %s\n", ascii(p.units).c_str(), title.c_str());
        return false;
    }
    *out = block({"a lv2:InputPort , lv2:ControlPort", "lv2:index " + std::to_string(lv2PortFirstControl + info),
                  "lv2:symbol " + quoted(symbolOf(title)), "lv2:name " + quoted(title), "lv2:default " + decimal(d.def),
                  "lv2:minimum " + decimal(d.min), "lv2:maximum " + decimal(d.max), std::string("units:unit ") + unit});
    return true;
}

// A described resource: its statements one a line, then the full stop.
std::string resource(const std::string& subject, std::initializer_list<std::string> statements) {
    std::string out = subject + "\n";
    std::size_t left = statements.size();
    for (const std::string& s : statements)
        out += "    " + s + (--left ? " ;\n" : " .\n");
    return out;
}

constexpr const char* dataFile = "gs_example_fx_cab.ttl";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gs_lv2_ttl BUNDLE-DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    std::string uri = std::string("<") + lv2PluginUri + ">";

    std::string manifest =
        std::string(prefixes) + resource(uri, {"a lv2:Plugin", std::string("lv2:binary <") + lv2ModuleFile + ">",
                                               std::string("rdfs:seeAlso <") + dataFile + ">"});

    std::string ports =
        audioPort(lv2PortInput, "InputPort", "in", "In") + " , " + audioPort(lv2PortOutput, "OutputPort", "out", "Out");
    for (std::size_t info = 0; info < parameterCount; ++info) {
        std::string port;
        if (!controlPort(info, &port)) return 1;
        ports += " , " + port;
    }
    std::string maintainer =
        block({std::string("foaf:name ") + quoted(lv2VendorName), std::string("foaf:homepage <") + lv2VendorUrl + ">"});
    // A doap:Project too, the domain of doap:maintainer.
    std::string plugin =
        std::string(prefixes) +
        resource(uri, {"a lv2:Plugin , lv2:FilterPlugin , doap:Project", "doap:name " + quoted(lv2PluginName),
                       "doap:maintainer " + maintainer, "lv2:optionalFeature lv2:hardRTCapable", "lv2:port " + ports});

    for (const auto& [name, text] : {std::pair{"manifest.ttl", &manifest}, std::pair{dataFile, &plugin}}) {
        if (!writeFile(dir + "/" + name, *text)) {
            std::fprintf(stderr, "gs_lv2_ttl: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
