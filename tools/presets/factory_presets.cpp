// gs_factory_presets DIR: writes the factory presets into DIR, one
// "NAME.vstpreset" per row of the factory preset table
// (src/engine/factory_presets.h, which the LV2 bundle's presets come from too;
// the file name is the name hosts show).  Each holds the processor's 12-byte
// state: the three plain values, in percent, as little-endian 32-bit floats,
// in parameter order.
#include <cstdio>
#include <fstream>
#include <string>

#include "abi/vst3_abi.h"
#include "common/preset.h"
#include "engine/factory_presets.h"
#include "host/stream.h"
#include "host/uid_hex.h"
#include "vst3/tables.h"

namespace {

std::string componentState(const FactoryPreset& p) {
    std::vector<uint8_t> bytes = stateBytes(p.values[0], p.values[1], p.values[2]);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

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
