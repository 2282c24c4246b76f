// gs_factory_presets DIR: writes the factory presets into DIR, one
// "NAME.vstpreset" per row of the table below (the file name is the name
// hosts show).  Each holds the processor's 12-byte state: the three plain
// values, in percent, as little-endian 32-bit floats, in parameter order.
#include <cstdio>
#include <fstream>
#include <string>

#include "abi/vst3_abi.h"
#include "common/preset.h"
#include "host/stream.h"
#include "host/uid_hex.h"

namespace {

struct FactoryPreset {
    const char* name;
    float cutoffLow;   // 0 %: high-pass at 50 Hz, 100 %: 200 Hz
    float cutoffHigh;  // 0 %: low-pass at 2 kHz, 100 %: 8 kHz
    float tone;        // 0 %: low bump up, high bump down; 100 %: the other way
};

// Whole or half percent only: each value is the same float whether it comes
// from here or from the render tool's percent options.
constexpr FactoryPreset factoryPresets[] = {
    {"Tight Closed Back", 70, 55, 45},
    {"Dark Vintage", 35, 15, 20},
    {"Open Back Bright", 20, 85, 80},
    {"Big 4x12", 10, 60, 40},
    {"Telephone", 100, 0, 62.5f},
};

std::string componentState(const FactoryPreset& p) {
    std::vector<uint8_t> bytes = stateBytes(p.cutoffLow, p.cutoffHigh, p.tone);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gs_factory_presets DIR\n");
        return 2;
    }
    std::string classId = uidHex(dataPluginCID);
    for (const FactoryPreset& p : factoryPresets) {
        std::string path = std::string(argv[1]) + "/" + p.name + ".vstpreset";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << presetBytes(classId, componentState(p));
        if (!out.flush()) {
            std::fprintf(stderr, "gs_factory_presets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
