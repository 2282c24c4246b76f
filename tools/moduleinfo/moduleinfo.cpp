// gs_moduleinfo BUNDLE OUTPUT: writes the bundle's moduleinfo.json from what
// the built module's own factory answers, so that the file and the factory
// cannot disagree.  Hosts read the file to list the classes without loading
// the module; this program loads it once, at build time, to ask.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "host/loader.h"
#include "host/uid_hex.h"

namespace {

// Members in the order hosts' own files list them.
using Json = nlohmann::ordered_json;

std::string utf8(const char16* text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i]; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string text8(const char8* text, std::size_t capacity) {
    std::string out;
    for (std::size_t i = 0; i < capacity && text[i]; ++i)
        out += text[i];
    return out;
}

// "Fx|Filter" as the list ["Fx", "Filter"]; an empty text is an empty list.
Json subCategoryList(const std::string& joined) {
    Json list = Json::array();
    std::size_t start = 0;
    while (!joined.empty()) {
        std::size_t bar = joined.find('|', start);
        list.push_back(joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return list;
}

std::string bundleName(std::string dir) {
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    std::size_t slash = dir.find_last_of("/\\");
    std::string name = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".vst3") == 0) name.resize(name.size() - 5);
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gs_moduleinfo BUNDLE_DIR OUTPUT.json\n");
        return 2;
    }
    LoadedModule module;
    std::string error;
    if (!loadBundle(argv[1], &module, &error)) {
        std::fprintf(stderr, "gs_moduleinfo: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    IPluginFactory3* f = module.factory;
    PFactoryInfo factoryInfo{};
    f->lpVtbl->getFactoryInfo(f, &factoryInfo);
    std::string vendor = text8(factoryInfo.vendor, sizeof factoryInfo.vendor);

    Json classes = Json::array();
    std::string version;
    int32 count = f->lpVtbl->countClasses(f);
    for (int32 i = 0; i < count; ++i) {
        PClassInfoW info{};
        if (f->lpVtbl->getClassInfoUnicode(f, i, &info) != kResultOk) {
            std::fprintf(stderr, "gs_moduleinfo: the factory gives no record for class %d\n", i);
            unloadBundle(&module);
            return 1;
        }
        std::string classVendor = utf8(info.vendor, 64);
        std::string classVersion = utf8(info.version, 64);
        if (version.empty()) version = classVersion;
        classes.push_back({
            {"CID", uidHex(info.cid)},
            {"Category", text8(info.category, sizeof info.category)},
            {"Name", utf8(info.name, 64)},
            // A class without a vendor of its own is the factory vendor's, as hosts show it.
            {"Vendor", classVendor.empty() ? vendor : classVendor},
            {"Version", classVersion},
            {"SDKVersion", utf8(info.sdkVersion, 64)},
            {"Sub Categories", subCategoryList(text8(info.subCategories, sizeof info.subCategories))},
            {"Class Flags", info.classFlags},
            {"Cardinality", info.cardinality},
            {"Snapshots", Json::array()},
        });
    }
    unloadBundle(&module);

    Json moduleInfo = {
        {"Name", bundleName(argv[1])},
        {"Version", version},
        {"Factory Info",
         {
             {"Vendor", vendor},
             {"URL", text8(factoryInfo.url, sizeof factoryInfo.url)},
             {"E-Mail", text8(factoryInfo.email, sizeof factoryInfo.email)},
             {"Flags",
              {
                  {"Unicode", (factoryInfo.flags & kUnicode) != 0},
                  {"Classes Discardable", (factoryInfo.flags & kClassesDiscardable) != 0},
                  {"Component Non Discardable", (factoryInfo.flags & kComponentNonDiscardable) != 0},
              }},
         }},
        {"Compatibility", Json::array()},
        {"Classes", classes},
    };
    // Text that is not valid UTF-8 (a lone surrogate in a record) is written
    // with replacement characters rather than refused.
    std::string json = moduleInfo.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    std::string temp = std::string(argv[2]) + ".partial";
    FILE* out = std::fopen(temp.c_str(), "wb");
    bool ok = out && std::fwrite(json.data(), 1, json.size(), out) == json.size();
    if (out && std::fclose(out) != 0) ok = false;
#if defined(_WIN32)
    // The Windows C runtime's rename does not replace an existing file.
    if (ok) std::remove(argv[2]);
#endif
    if (!ok || std::rename(temp.c_str(), argv[2]) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "gs_moduleinfo: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
