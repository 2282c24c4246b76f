// The factory presets as a CLAP host finds and loads them: the discovery
// factory of clap_entry with its one provider, and the plug-in's preset-load
// extension, by load key and by the path of a .vstpreset file, with what the
// plug-in tells the host after each load.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "clap/clap_fixture.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#if defined(_WIN32)
// Sets what the folder case of the refusal table expects: a system error number where opening a
// folder fails outright, none where the folder opens and is refused afterwards.
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// The build must define the macro as a string. Users append "/" and the file name themselves, so
// it needs no trailing slash.
const std::string presetDir = GS_PRESET_DIR;

// The factory presets in the order the provider reports them.
const std::vector<std::string> factoryNames = {"Tight Closed Back", "Dark Vintage", "Open Back Bright", "Big 4x12",
                                               "Telephone"};

// A file that cannot be opened gives an empty string and no error of its own, so callers check the
// size before they use any offset. Binary mode keeps Windows from translating line ends and
// shifting those offsets.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary that closes at the end of the statement, so the whole content is in
// the file before a caller passes its path on.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Writes the lowest byte first, whatever the machine's byte order: put(b, 72, 80, 8) stores 0x50
// at 72 and zeros at 73 to 79. It overwrites in place and does not grow the string, so at + size
// must lie within it.
void put(std::string* bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i)
        (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The three values of a factory preset file from the build tree: its
// 12-byte state stands at 48.
std::vector<double> fileValues(const std::string& name) {
    // The 88 bytes are a header of 48, the state of 12 and a chunk list of 28. The offsets here
    // and in the spoilt files of the refusal test depend on this exact layout.
    std::string bytes = fileBytes(presetDir + "/" + name + ".vstpreset");
    EXPECT_EQ(bytes.size(), 88u) << name;
    std::vector<double> values;
    // The size is tested again because EXPECT_EQ does not leave the function. A file of another
    // size gives an empty vector, which then fails the caller's comparison, and nothing is read
    // past the end.
    for (int i = 0; i < 3 && bytes.size() == 88; ++i) {
        float v;
        // Copies the floats at 48, 52 and 56. memcpy is used because a position in a char buffer
        // need not be aligned for a float.
        std::memcpy(&v, bytes.data() + 48 + 4 * i, 4);
        // Widening a float to double is exact, so tests can compare these values with == and need
        // no tolerance.
        values.push_back(v);
    }
    return values;
}

// A .vstpreset of the state (a, b, c) for the processor class `classDigits`
// (ours in upper case by default), with a chunk of other data before the
// state when `chunkBefore`, as a host's own chunks may come first.
const char* const ourClass = "5E3A9C1742B84D069F7EB21C8D4A6F93";

std::string presetBytes(float a, float b, float c, const char* classDigits = ourClass, bool chunkBefore = false) {
    std::vector<uint8_t> state = stateBytes(a, b, c);
    const std::string other = "host!!";
    std::size_t comp = 48 + (chunkBefore ? other.size() : 0), list = comp + state.size();
    std::size_t entries = chunkBefore ? 2 : 1;
    std::string bytes(list + 8 + 20 * entries, '\0');
    bytes.replace(0, 4, "VST3");
    put(&bytes, 4, 1, 4);
    bytes.replace(8, 32, classDigits);
    put(&bytes, 40, list, 8);
    if (chunkBefore) bytes.replace(48, other.size(), other);
    bytes.replace(comp, state.size(), std::string(state.begin(), state.end()));
    bytes.replace(list, 4, "List");
    put(&bytes, list + 4, entries, 4);
    std::size_t entry = list + 8;
    if (chunkBefore) {
        bytes.replace(entry, 4, "Info");
        put(&bytes, entry + 4, 48, 8);
        put(&bytes, entry + 12, other.size(), 8);
        entry += 20;
    }
    bytes.replace(entry, 4, "Comp");
    put(&bytes, entry + 4, comp, 8);
    put(&bytes, entry + 12, state.size(), 8);
    return bytes;
}

// A folder of the test's own, removed with everything in it.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        // create_directory answers false when the folder already exists, and the next number is
        // tried. Creating the folder is itself the claim on the name, so two test runs at the same
        // time do not end up sharing one. Other errors throw, so the loop does not spin on an
        // unwritable temp folder.
        for (int n = 0;; ++n) {
            path = fs::temp_directory_path() / ("gs_clap_presets_" + std::to_string(n));
            if (fs::create_directory(path)) break;
        }
    }
    ~ScratchFolder() { fs::remove_all(path); }
    std::string file(const char* name) const { return (path / name).string(); }
};

// ---------------------------------------------------------------- discovery

// The host's indexer: what the provider declared.
struct Indexer {
    clap_preset_discovery_indexer_t indexer{};
    std::vector<std::string> fileTypes;                   // extensions
    std::vector<clap_preset_discovery_location_t> places; // as declared
    std::vector<std::string> placeNames;

    Indexer() {
        // indexer_data holds the address of this object and the callbacks find their way back
        // through it, so an Indexer must stay where it was built and outlive the provider made for
        // it.
        indexer = {
            .clap_version = clapVersion,
            .name = "gs test indexer",
            .vendor = "Velmarix",
            .url = "https://www.velmarix.example",
            .version = "1",
            .indexer_data = this,
            .declare_filetype =
                [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* t) {
                    // A null extension is recorded as text, since building a std::string from null
                    // is undefined; the comparison in the test then fails and shows it.
                    of(i)->fileTypes.push_back(t->file_extension ? t->file_extension : "(null)");
                    return true;
                },
            .declare_location =
                [](const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
                    // This copy is shallow: its name and location still point into the provider's
                    // memory. That is why the name is also copied as a string on the next line,
                    // and why the test checks the location only for null.
                    of(i)->places.push_back(*l);
                    of(i)->placeNames.push_back(l->name ? l->name : "(null)");
                    return true;
                },
            .declare_soundpack =
                [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) {
                    // A non-fatal failure, because the fatal assertions of GoogleTest return
                    // without a value and cannot stand in a callback that returns bool.
                    ADD_FAILURE() << "declare_soundpack";
                    return false;
                },
            .get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; },
        };
    }
    static Indexer* of(const clap_preset_discovery_indexer_t* i) { return static_cast<Indexer*>(i->indexer_data); }
};

// Every preset, the factory's and the files', is one of both plug-ins.
const std::vector<std::string> bothPluginIds = {std::string("clap:") + pluginId,
                                                std::string("clap:") + expectedClapStereoId};

// The host's metadata receiver: each preset begun and what was said of it.
struct Receiver {
    // Ids and flags are kept as lists and not as single values, so a provider that reports one of
    // them twice for a preset fails the comparison with a one-element vector.
    struct Preset {
        std::string name, key;
        std::vector<std::string> pluginIds; // "abi:id"
        std::vector<uint32_t> flags;
    };
    clap_preset_discovery_metadata_receiver_t receiver{};
    std::vector<Preset> presets;
    std::vector<std::string> errors;
    std::size_t stopAt = 1000; // begin_preset answers false for this one

    Receiver() {
        // As in Indexer, receiver_data ties the callbacks to this object's address. Callbacks with
        // an empty body accept optional metadata that the tests do not check.
        receiver = {
            .receiver_data = this,
            .on_error = [](const clap_preset_discovery_metadata_receiver_t* r, int32_t,
                           const char* message) { of(r)->errors.push_back(message ? message : "(null)"); },
            .begin_preset =
                [](const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
                    Receiver* self = of(r);
                    self->presets.push_back({name ? name : "(null)", key ? key : "(null)", {}, {}});
                    // The preset is recorded before the answer is given, so stopAt counts from 1
                    // and the refused preset is in the list too. With stopAt = 2 the first call
                    // compares 1 with 2 and answers true, the second compares 2 with 2 and answers
                    // false. The default of 1000 lies far above the five factory presets and does
                    // not stop them.
                    return self->presets.size() != self->stopAt;
                },
            .add_plugin_id =
                [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
                    of(r)->current().pluginIds.push_back(std::string(id->abi) + ":" + id->id);
                },
            .set_soundpack_id = [](const clap_preset_discovery_metadata_receiver_t*,
                                   const char*) { ADD_FAILURE() << "set_soundpack_id"; },
            .set_flags = [](const clap_preset_discovery_metadata_receiver_t* r,
                            uint32_t flags) { of(r)->current().flags.push_back(flags); },
            .add_creator = [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
            .set_description = [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
            .set_timestamps = [](const clap_preset_discovery_metadata_receiver_t*, uint64_t, uint64_t) {},
            .add_feature = [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
            .add_extra_info = [](const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {},
        };
    }
    // The preset that metadata belongs to is the one begun last. If none was begun, the failure is
    // recorded and an empty preset added, because back() on an empty vector is undefined.
    Preset& current() {
        if (presets.empty()) {
            ADD_FAILURE() << "metadata before begin_preset";
            presets.push_back({});
        }
        return presets.back();
    }
    static Receiver* of(const clap_preset_discovery_metadata_receiver_t* r) {
        return static_cast<Receiver*>(r->receiver_data);
    }
};

using ClapDiscovery = ClapPlugin;

// get_factory returns an untyped pointer. A null passes through the cast unchanged, so callers
// must check the result before they use it.
const clap_preset_discovery_factory_t* discoveryFactory(const clap_plugin_entry_t* entry, const char* id) {
    return static_cast<const clap_preset_discovery_factory_t*>(entry->get_factory(id));
}

TEST_F(ClapDiscovery, EntryGivesOneRecordForBothIdsWithOneProvider) {
    const clap_preset_discovery_factory_t* f = discoveryFactory(clapModule.entry, "clap.preset-discovery-factory/2");
    ASSERT_NE(f, nullptr);
    // The same pointer is expected, not just an equal record: a host that asks by the draft id
    // gets the very same factory.
    EXPECT_EQ(discoveryFactory(clapModule.entry, "clap.preset-discovery-factory/draft-2"), f);
    // The two factories have unrelated types, so they can be compared only as void pointers.
    EXPECT_NE(static_cast<const void*>(f), static_cast<const void*>(clapModule.factory));
    ASSERT_EQ(f->count(f), 1u);
    // With a count of 1, index 1 is the first one out of range.
    EXPECT_EQ(f->get_descriptor(f, 1), nullptr);
    const clap_preset_discovery_provider_descriptor_t* d = f->get_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->clap_version.major, 1u);
    EXPECT_STREQ(d->id, expectedClapPresetProviderId);
    EXPECT_STREQ(d->vendor, expectedVendor);
    ASSERT_NE(d->name, nullptr);
    EXPECT_NE(std::string(d->name), "");

    Indexer indexer;
    // The plug-in's own id is a real id of this module but not the provider's, so create must
    // compare with the provider's id. The same goes for a null id, and a null indexer is refused
    // even with the right id.
    EXPECT_EQ(f->create(f, &indexer.indexer, expectedClapId), nullptr);
    EXPECT_EQ(f->create(f, &indexer.indexer, nullptr), nullptr);
    EXPECT_EQ(f->create(f, nullptr, d->id), nullptr);
    // None of the refused calls may have declared anything to the indexer on the way.
    EXPECT_TRUE(indexer.places.empty() && indexer.fileTypes.empty());
}

// Made for an indexer, the provider declares in init the .vstpreset file
// type and one location: the factory content inside the module, which has
// no path.
TEST_F(ClapDiscovery, ProviderDeclaresTheFileTypeAndTheModuleAsTheFactoryLocation) {
    const clap_preset_discovery_factory_t* f = discoveryFactory(clapModule.entry, "clap.preset-discovery-factory/2");
    ASSERT_NE(f, nullptr);
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = f->create(f, &indexer.indexer, f->get_descriptor(f, 0)->id);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->desc, f->get_descriptor(f, 0));
    // create may keep the indexer but not call it yet; the declarations belong to init, which
    // follows.
    EXPECT_TRUE(indexer.places.empty()) << "declared before init";
    ASSERT_TRUE(provider->init(provider));
    EXPECT_EQ(indexer.fileTypes, std::vector<std::string>{"vstpreset"});
    ASSERT_EQ(indexer.places.size(), 1u);
    EXPECT_EQ(indexer.places[0].flags, clapPresetIsFactoryContent);
    EXPECT_EQ(indexer.places[0].kind, clapPresetLocationPlugin);
    EXPECT_EQ(indexer.places[0].location, nullptr);
    EXPECT_NE(indexer.placeNames[0], "");
    EXPECT_EQ(provider->get_extension(provider, "clap.preset-discovery-factory/2"), nullptr);
    provider->destroy(provider);
}

// Each factory preset: its name as name and load key, this plug-in's id and
// the factory flag; a factory preset file of that name is in the build
// tree.  A receiver that has enough stops the reports.  Given as a file
// location, such a file is one preset of its file name, without a key or
// flags.
TEST_F(ClapDiscovery, MetadataNamesEachFactoryPresetWithItsKeyPluginAndFlag) {
    const clap_preset_discovery_factory_t* f = discoveryFactory(clapModule.entry, "clap.preset-discovery-factory/2");
    ASSERT_NE(f, nullptr);
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = f->create(f, &indexer.indexer, f->get_descriptor(f, 0)->id);
    ASSERT_NE(provider, nullptr);
    ASSERT_TRUE(provider->init(provider));

    Receiver all;
    ASSERT_TRUE(provider->get_metadata(provider, clapPresetLocationPlugin, nullptr, &all.receiver));
    EXPECT_TRUE(all.errors.empty());
    std::vector<std::string> names;
    for (const Receiver::Preset& p : all.presets) {
        SCOPED_TRACE(p.name);
        names.push_back(p.name);
        EXPECT_EQ(p.key, p.name);
        EXPECT_EQ(p.pluginIds, bothPluginIds);
        EXPECT_EQ(p.flags, std::vector<uint32_t>{clapPresetIsFactoryContent});
        EXPECT_TRUE(fs::is_regular_file(presetDir + "/" + p.name + ".vstpreset"));
    }
    EXPECT_EQ(names, factoryNames);

    Receiver two;
    two.stopAt = 2;
    EXPECT_TRUE(provider->get_metadata(provider, clapPresetLocationPlugin, nullptr, &two.receiver));
    ASSERT_EQ(two.presets.size(), 2u);
    EXPECT_TRUE(two.presets[1].pluginIds.empty()) << "reported after the receiver said stop";

    Receiver files;
    std::string telephone = presetDir + "/Telephone.vstpreset";
    EXPECT_TRUE(provider->get_metadata(provider, clapPresetLocationFile, telephone.c_str(), &files.receiver));
    ASSERT_EQ(files.presets.size(), 1u);
    EXPECT_EQ(files.presets[0].name, "Telephone");
    EXPECT_EQ(files.presets[0].key, "(null)");
    EXPECT_EQ(files.presets[0].pluginIds, bothPluginIds);
    EXPECT_TRUE(files.presets[0].flags.empty());
    EXPECT_TRUE(files.errors.empty());
    provider->destroy(provider);
}

// The provider made and initialised for `indexer`; null after a failure.
const clap_preset_discovery_provider_t* madeProvider(const clap_plugin_entry_t* entry, Indexer* indexer) {
    const clap_preset_discovery_factory_t* f = discoveryFactory(entry, "clap.preset-discovery-factory/2");
    if (!f) return nullptr;
    const clap_preset_discovery_provider_t* provider = f->create(f, &indexer->indexer, f->get_descriptor(f, 0)->id);
    if (provider && !provider->init(provider)) {
        provider->destroy(provider);
        return nullptr;
    }
    return provider;
}

// The .vstpreset files a VST 3 host saved for this plug-in, in a folder
// with files that are not (another plug-in's, not a preset, a folder, a
// preset under another extension).  Each file location of ours is one
// preset, named by its file name; anything else is refused with on_error.
struct FileLocationCase {
    const char* what;
    const char* file;
    bool ours;
    const char* name;
    bool systemSays = false;
};

void writeFolderOfPresets(const ScratchFolder& dir) {
    writeBytes(dir.file("Mine.vstpreset"), presetBytes(10.0f, 20.0f, 30.0f));
    writeBytes(dir.file("Quiet room.VSTPRESET"),
               presetBytes(40.0f, 50.0f, 60.0f, "5e3a9c1742b84d069f7eb21c8d4a6f93", true));
    writeBytes(dir.file("other.vstpreset"), presetBytes(1.0f, 2.0f, 3.0f, "6E3A9C1742B84D069F7EB21C8D4A6F93"));
    writeBytes(dir.file("notes.vstpreset"), "cutoff low 10, cutoff high 20, tone 30\n");
    writeBytes(dir.file("Mine.bak"), presetBytes(10.0f, 20.0f, 30.0f));
    fs::create_directory(dir.file("sub.vstpreset"));
}

TEST_F(ClapDiscovery, AFileLocationOfOursIsOnePresetOfItsFileName) {
    ScratchFolder dir;
    writeFolderOfPresets(dir);
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = madeProvider(clapModule.entry, &indexer);
    ASSERT_NE(provider, nullptr);
    const FileLocationCase cases[] = {
        {"ours", "Mine.vstpreset", true, "Mine"},
        {"ours, the class in lower case, another chunk first", "Quiet room.VSTPRESET", true, "Quiet room"},
        {"another extension is read as well", "Mine.bak", true, "Mine"},
        {"another plug-in's", "other.vstpreset", false, nullptr},
        {"not a preset", "notes.vstpreset", false, nullptr},
        {"missing", "missing.vstpreset", false, nullptr, true},
    };
    for (const FileLocationCase& c : cases) {
        SCOPED_TRACE(c.what);
        Receiver r;
        std::string path = dir.file(c.file);
        EXPECT_EQ(provider->get_metadata(provider, clapPresetLocationFile, path.c_str(), &r.receiver), c.ours);
        if (c.ours) {
            ASSERT_EQ(r.presets.size(), 1u);
            EXPECT_EQ(r.presets[0].name, c.name);
            EXPECT_EQ(r.presets[0].key, "(null)");
            EXPECT_EQ(r.presets[0].pluginIds, bothPluginIds);
            EXPECT_TRUE(r.errors.empty());
        } else {
            EXPECT_TRUE(r.presets.empty());
            EXPECT_EQ(r.errors.size(), 1u);
        }
    }
    Receiver none;
    EXPECT_FALSE(provider->get_metadata(provider, clapPresetLocationFile, nullptr, &none.receiver));
    EXPECT_EQ(none.errors.size(), 1u);
    provider->destroy(provider);
}

// A folder location: each .vstpreset file of ours in it is one preset, named
// by its file name without the extension, with the file name as its load
// key; the rest is passed over.  The module's own presets stay in their
// container only.
TEST_F(ClapDiscovery, AFolderLocationIsEachPresetFileOfOursInIt) {
    ScratchFolder dir;
    writeFolderOfPresets(dir);
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = madeProvider(clapModule.entry, &indexer);
    ASSERT_NE(provider, nullptr);
    Receiver r;
    std::string folder = dir.path.string();
    ASSERT_TRUE(provider->get_metadata(provider, clapPresetLocationFile, folder.c_str(), &r.receiver));
    EXPECT_TRUE(r.errors.empty());
    std::vector<std::pair<std::string, std::string>> got;
    for (const Receiver::Preset& p : r.presets) {
        got.push_back({p.name, p.key});
        EXPECT_EQ(p.pluginIds, bothPluginIds) << p.name;
        EXPECT_TRUE(p.flags.empty()) << p.name;
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"Mine", "Mine.vstpreset"},
                                                                     {"Quiet room", "Quiet room.VSTPRESET"}}));

    Receiver one;
    one.stopAt = 1;
    ASSERT_TRUE(provider->get_metadata(provider, clapPresetLocationFile, folder.c_str(), &one.receiver));
    ASSERT_EQ(one.presets.size(), 1u);
    EXPECT_TRUE(one.presets[0].pluginIds.empty()) << "reported after the receiver said stop";

    Receiver module;
    ASSERT_TRUE(provider->get_metadata(provider, clapPresetLocationPlugin, nullptr, &module.receiver));
    EXPECT_EQ(module.presets.size(), factoryNames.size());
    provider->destroy(provider);
}

// ---------------------------------------------------------------- loading

// A host that offers its parameters and its preset-load extension (under
// `loadId`) and records, in order, each call the plug-in makes of them.
struct PresetHost : ClapHost {
    clap_host_params_t params{};
    clap_host_preset_load_t presetLoad{};
    const char* loadId = clapExtPresetLoad;
    std::vector<std::string> calls;
    std::vector<int32_t> osErrors;

    PresetHost() {
        // Replaces the host's get_extension so that the plug-in finds these two extensions. loadId
        // is read at each query, not at construction, so a test can change it after building the
        // host, as long as it does so before the plug-in asks.
        host.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
            PresetHost* self = of(h);
            if (id && std::strcmp(id, clapExtParams) == 0) return &self->params;
            if (id && std::strcmp(id, self->loadId) == 0) return &self->presetLoad;
            return nullptr;
        };
        params.rescan = [](const clap_host_t* h, uint32_t flags) {
            // The flags go into the record as a decimal number, so a rescan with any further flag
            // set gives a different string than the expected "rescan 1".
            of(h)->calls.push_back("rescan " + std::to_string(flags));
        };
        // A preset load must reach the host as a rescan alone; a call of clear or request_flush
        // fails the test at once.
        params.clear = [](const clap_host_t*, uint32_t, uint32_t) { ADD_FAILURE() << "clear"; };
        params.request_flush = [](const clap_host_t*) { ADD_FAILURE() << "request_flush"; };
        presetLoad.on_error = [](const clap_host_t* h, uint32_t kind, const char* location, const char* key,
                                 int32_t osError, const char* message) {
            of(h)->calls.push_back("on_error " + said(kind, location, key));
            of(h)->osErrors.push_back(osError);
            EXPECT_TRUE(message && *message);
        };
        presetLoad.loaded = [](const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
            of(h)->calls.push_back("loaded " + said(kind, location, key));
        };
    }
    // Gives one comparable line for a location: the key Telephone inside the module becomes "1
    // (null) Telephone". The refusal test builds its expected text with this function too, so both
    // sides write a null pointer the same way.
    static std::string said(uint32_t kind, const char* location, const char* key) {
        return std::to_string(kind) + " " + (location ? location : "(null)") + " " + (key ? key : "(null)");
    }
    static PresetHost* of(const clap_host_t* h) {
        // host_data is read as a ClapHost pointer first, since a void pointer may only be cast
        // back to the type it was made from; the step down to PresetHost follows from there.
        return static_cast<PresetHost*>(static_cast<ClapHost*>(h->host_data));
    }
};

class ClapPresetLoad : public ClapPlugin {
  protected:
    // A plug-in of `h`, initialised, destroyed with the fixture.
    const clap_plugin_t* pluginOf(PresetHost& h) {
        const clap_plugin_t* p = clapModule.factory->create_plugin(clapModule.factory, h.get(), pluginId);
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        // Recorded before init, so the plug-in is destroyed in TearDown even when init fails. A
        // test must not destroy a plug-in it got from here, or that would happen twice.
        made.push_back(p);
        EXPECT_TRUE(p->init(p));
        return p;
    }
    bool fromLocation(const clap_plugin_t* p, uint32_t kind, const char* location, const char* key) {
        auto* load = static_cast<const clap_plugin_preset_load_t*>(p->get_extension(p, clapExtPresetLoad));
        // A missing extension makes the call answer false, which a test of a refusal would take
        // for success; this check makes it fail all the same.
        EXPECT_NE(load, nullptr);
        return load && load->from_location(p, kind, location, key);
    }
    void TearDown() override {
        for (const clap_plugin_t* p : made)
            p->destroy(p);
        ClapPlugin::TearDown();
    }

  private:
    std::vector<const clap_plugin_t*> made;
};

TEST_F(ClapPresetLoad, TheExtensionUnderBothIds) {
    const void* load = plugin->get_extension(plugin, "clap.preset-load/2");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(plugin->get_extension(plugin, "clap.preset-load.draft/2"), load);
    // The id without its version is not accepted: ids are matched whole, not by their beginning.
    EXPECT_EQ(plugin->get_extension(plugin, "clap.preset-load"), nullptr);
}

// By its load key, each factory preset gives the values of its file, which
// get_value shows; the host hears a rescan of the values, then loaded.  A
// host that offers only the draft extension hears the same.
TEST_F(ClapPresetLoad, AFactoryKeyAppliesThatPresetsValuesAndTellsTheHost) {
    for (const char* hostId : {clapExtPresetLoad, clapExtPresetLoadDraft}) {
        for (const std::string& name : factoryNames) {
            SCOPED_TRACE(std::string(hostId) + ": " + name);
            // Each of the ten rounds has a host and plug-in of its own, so the recorded calls
            // start empty and no value is left over from the preset before.
            PresetHost h;
            h.loadId = hostId;
            const clap_plugin_t* p = pluginOf(h);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(fromLocation(p, clapPresetLocationPlugin, nullptr, name.c_str()));
            EXPECT_EQ(values(p), fileValues(name));
            // The exact list proves the order, rescan before loaded, and that each came once. The
            // location is "(null)" because a preset inside the module has no path.
            EXPECT_EQ(h.calls, (std::vector<std::string>{"rescan 1", "loaded 1 (null) " + name}));
        }
    }
}

// Loaded before activation, a preset is where the render starts: the
// settled render of its values (given by flush before activation), bit for
// bit.  Loaded while active, it reaches the next block as values sent at
// its time 0 do: they glide in from the old values, as automation does.
TEST_F(ClapPresetLoad, LoadedInactiveStartsSettledLoadedActiveGlides) {
    for (const std::string& name : factoryNames) {
        SCOPED_TRACE(name);
        std::vector<double> v = fileValues(name);
        ASSERT_EQ(v.size(), 3u);
        ClapEvents atZero;
        // Pairs the values of the file with parameterIds by position, so both must keep the same
        // order of parameters.
        for (int row = 0; row < 3; ++row)
            atZero.add(parameterIds[row], 0, v[static_cast<std::size_t>(row)]);
        PresetHost h;
        const clap_plugin_t* loaded = pluginOf(h);
        const clap_plugin_t* settled = another();
        const clap_plugin_t* gliding = another();
        ASSERT_TRUE(loaded && settled && gliding);
        ASSERT_TRUE(fromLocation(loaded, clapPresetLocationPlugin, nullptr, name.c_str()));
        ASSERT_TRUE(settled->init(settled));
        // Sent while the plug-in is inactive, so the activation below settles these values and no
        // glide is left when rendering starts.
        params->flush(settled, atZero.get(), nullptr);
        // Both get the same rate and block limits, so any difference in the render can come only
        // from how the values arrived.
        for (const clap_plugin_t* q : {loaded, settled}) {
            ASSERT_TRUE(q->activate(q, 48000.0, 1, 8192));
            ASSERT_TRUE(q->start_processing(q));
        }
        std::vector<float> in = testSignal(96000, 7);
        EXPECT_TRUE(render(in, nullptr, loaded) == render(in, nullptr, settled)) << "not the settled render";

        const clap_plugin_t* reference = another();
        start(gliding);
        start(reference);
        std::vector<float> first = testSignal(256, 3), second = testSignal(4800, 4);
        // Both plug-ins first render the same signal at the values they started with. That gives
        // them equal filter memory and the same old values to glide from, so the second render
        // compares the glides alone.
        render(first, nullptr, gliding);
        render(first, nullptr, reference);
        ASSERT_TRUE(fromLocation(gliding, clapPresetLocationPlugin, nullptr, name.c_str()));
        EXPECT_TRUE(render(second, nullptr, gliding) == render(second, &atZero, reference))
            << "not as values sent at the block's start";
    }
}

// The factory preset files of the build tree, given by path, load the
// values they hold, and the host hears as for a key.
TEST_F(ClapPresetLoad, AVstpresetFileOfOursLoadsItsState) {
    for (const std::string& name : factoryNames) {
        SCOPED_TRACE(name);
        std::string path = presetDir + "/" + name + ".vstpreset";
        PresetHost h;
        const clap_plugin_t* p = pluginOf(h);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(fromLocation(p, clapPresetLocationFile, path.c_str(), nullptr));
        EXPECT_EQ(values(p), fileValues(name));
        // The same two calls as for a key, but now the path is given back as the location and the
        // key is null.
        EXPECT_EQ(h.calls, (std::vector<std::string>{"rescan 1", "loaded 0 " + path + " (null)"}));
    }
}

// Files a VST 3 host saved: the class digits in either case, other chunks
// before the state.  Each loads its state, by its path and, as the provider
// reports a folder's presets, by the folder and its file name as the key.
TEST_F(ClapPresetLoad, AVstpresetFileOfOursLoadsFromWhereTheStateChunkIs) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the class in lower case", presetBytes(11.0f, 22.0f, 33.0f, "5e3a9c1742b84d069f7eb21c8d4a6f93")},
        {"the class in mixed case", presetBytes(11.0f, 22.0f, 33.0f, "5E3a9C1742b84D069f7EB21c8d4A6f93")},
        {"another chunk before the state", presetBytes(11.0f, 22.0f, 33.0f, ourClass, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        writeBytes(dir.file("Saved.vstpreset"), c.bytes);
        std::string path = dir.file("Saved.vstpreset"), folder = dir.path.string();
        PresetHost h;
        const clap_plugin_t* byPath = pluginOf(h);
        ASSERT_NE(byPath, nullptr);
        ASSERT_TRUE(fromLocation(byPath, clapPresetLocationFile, path.c_str(), nullptr));
        EXPECT_EQ(values(byPath), (std::vector<double>{11.0, 22.0, 33.0}));
        EXPECT_EQ(h.calls, (std::vector<std::string>{"rescan 1", "loaded 0 " + path + " (null)"}));

        PresetHost k;
        const clap_plugin_t* byKey = pluginOf(k);
        ASSERT_NE(byKey, nullptr);
        ASSERT_TRUE(fromLocation(byKey, clapPresetLocationFile, folder.c_str(), "Saved.vstpreset"));
        EXPECT_EQ(values(byKey), (std::vector<double>{11.0, 22.0, 33.0}));
        EXPECT_EQ(k.calls, (std::vector<std::string>{"rescan 1", "loaded 0 " + folder + " Saved.vstpreset"}));
    }
}

// Anything else is refused with on_error alone, and changes nothing.
struct Refusal {
    // Each case names one request and what on_error must carry. The location is a function because
    // its file can be made only once the case has its own scratch folder; leaving it null passes a
    // null pointer, which is a different request from an empty path.
    const char* what;
    uint32_t kind;
    std::function<std::string(const ScratchFolder&)> location; // null: no location
    const char* key;
    bool systemSays; // on_error carries the system's error number
};

TEST_F(ClapPresetLoad, AnythingElseIsRefusedWithOnErrorAndChangesNothing) {
    const std::string telephone = fileBytes(presetDir + "/Telephone.vstpreset");
    ASSERT_EQ(telephone.size(), 88u);
    auto spoilt = [&](const char* file, std::function<void(std::string*)> spoil) {
        return [=](const ScratchFolder& dir) {
            std::string bytes = telephone;
            spoil(&bytes);
            writeBytes(dir.file(file), bytes);
            return dir.file(file);
        };
    };
    const Refusal cases[] = {
        {"an unknown key", clapPresetLocationPlugin, nullptr, "Bright Nonsense", false},
        {"a key in other letters", clapPresetLocationPlugin, nullptr, "telephone", false},
        {"no key inside the module", clapPresetLocationPlugin, nullptr, nullptr, false},
        {"a key with a kind of no location", 2, nullptr, "Telephone", false},
        {"a key with the file kind and no location", clapPresetLocationFile, nullptr, "Telephone", false},
        {"an empty path", clapPresetLocationFile, [](const ScratchFolder&) { return std::string(); }, nullptr, false},
        {"a missing file", clapPresetLocationFile, [](const ScratchFolder& d) { return d.file("missing.vstpreset"); },
         nullptr, true},
        // Windows does not open a folder as a file at all.
        {"a folder", clapPresetLocationFile,
         [](const ScratchFolder& d) {
             fs::create_directory(d.file("folder.vstpreset"));
             return d.file("folder.vstpreset");
         },
         nullptr, onWindows},
        {"a key naming no file in the folder", clapPresetLocationFile,
         [](const ScratchFolder& d) { return d.path.string(); }, "missing.vstpreset", true},
        {"a key that is no plain file name", clapPresetLocationFile,
         [=](const ScratchFolder& d) {
             fs::create_directory(d.file("inner"));
             writeBytes(d.file("Telephone.vstpreset"), telephone);
             return d.file("inner");
         },
         "../Telephone.vstpreset", false},
        {"a file that is no preset", clapPresetLocationFile,
         [](const ScratchFolder& d) {
             writeBytes(d.file("notes.vstpreset"), "Telephone: cutoff low 100, cutoff high 0, tone 62.5 percent\n");
             return d.file("notes.vstpreset");
         },
         nullptr, false},
        {"an empty file", clapPresetLocationFile, spoilt("empty.vstpreset", [](std::string* b) { b->clear(); }),
         nullptr, false},
        {"another plug-in's preset", clapPresetLocationFile,
         spoilt("other.vstpreset", [](std::string* b) { (*b)[8] = '6'; }), nullptr, false},
        {"a preset of format version 2", clapPresetLocationFile,
         spoilt("v2.vstpreset", [](std::string* b) { put(b, 4, 2, 4); }), nullptr, false},
        {"a truncated preset", clapPresetLocationFile, spoilt("cut.vstpreset", [](std::string* b) { b->resize(70); }),
         nullptr, false},
        {"a state beyond the chunk list", clapPresetLocationFile,
         spoilt("far.vstpreset", [](std::string* b) { put(b, 72, 80, 8); }), nullptr, false},
        {"a state of 11 bytes", clapPresetLocationFile,
         spoilt("short.vstpreset", [](std::string* b) { put(b, 80, 11, 8); }), nullptr, false},
        {"a state that is not a number", clapPresetLocationFile,
         spoilt("nan.vstpreset", [](std::string* b) { put(b, 56, 0x7FC00000u, 4); }), nullptr, false},
        // Refused from its size, before it is read: 1 GiB, sparse.
        {"a preset larger than any", clapPresetLocationFile,
         [=](const ScratchFolder& d) {
             writeBytes(d.file("huge.vstpreset"), telephone);
             fs::resize_file(d.file("huge.vstpreset"), std::uintmax_t{1} << 30);
             return d.file("huge.vstpreset");
         },
         nullptr, false},
#if !defined(_WIN32)
        // Not waited on: a FIFO without a writer is refused at once.
        {"a FIFO", clapPresetLocationFile,
         [](const ScratchFolder& d) {
             EXPECT_EQ(mkfifo(d.file("fifo.vstpreset").c_str(), 0600), 0);
             return d.file("fifo.vstpreset");
         },
         nullptr, false},
#endif
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        std::string location = c.location ? c.location(dir) : std::string();
        const char* where = c.location ? location.c_str() : nullptr;
        PresetHost h;
        const clap_plugin_t* p = pluginOf(h);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(load(stateBytes(1.0f, 2.0f, 3.0f), p));
        h.calls.clear();
        EXPECT_FALSE(fromLocation(p, c.kind, where, c.key));
        EXPECT_EQ(h.calls, std::vector<std::string>{"on_error " + PresetHost::said(c.kind, where, c.key)});
        ASSERT_EQ(h.osErrors.size(), 1u);
        EXPECT_EQ(h.osErrors[0] != 0, c.systemSays) << h.osErrors[0];
        EXPECT_EQ(values(p), (std::vector<double>{1.0, 2.0, 3.0}));
        EXPECT_EQ(save(p), stateBytes(1.0f, 2.0f, 3.0f));
    }
}

} // namespace
