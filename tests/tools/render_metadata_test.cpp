// gs_render carries what an input says about itself into the output, as
// far as the output's format holds it, and names in one warning what it
// cannot: text fields and tags, bext with its time reference, cue points
// with their labels, instrument and loops, and iXML.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <map>

#include "fifo_feed.h"
#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

enum class Kind { Text, AiffText, Bext, Cues, AiffMarkers, Instrument, Ixml };

const char* const ixml = "<BWFXML><IXML_VERSION>1.5</IXML_VERSION><SCENE>12A</SCENE><TAKE>3</TAKE></BWFXML>";
constexpr std::uint32_t timeLow = 0x89ABCDEF, timeHigh = 0x2; // 8.6 G samples: past 32 bits
const char* const history = "A=PCM,F=48000,W=24,M=mono,T=field recorder\r\n";

void setChunk(SNDFILE* f, const char* id, std::string bytes) {
    SF_CHUNK_INFO chunk{};
    std::strcpy(chunk.id, id);
    chunk.id_size = 4;
    chunk.data = bytes.data();
    chunk.datalen = static_cast<unsigned>(bytes.size());
    EXPECT_EQ(sf_set_chunk(f, &chunk), SF_ERR_NO_ERROR) << id;
}

std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// An input of `format` with metadata of one kind.
bool writeWith(const std::string& path, int format, Kind kind) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    if (kind == Kind::Text || kind == Kind::AiffText) {
        sf_set_string(f, SF_STR_TITLE, "Take 3, scene 12A");
        sf_set_string(f, SF_STR_ARTIST, "The Grindstave Trio");
        sf_set_string(f, SF_STR_COMMENT, "room mic, left of the amp");
        if (kind == Kind::Text) sf_set_string(f, SF_STR_DATE, "2026-05-04");
    } else if (kind == Kind::Bext) {
        SF_BROADCAST_INFO_VAR(256) bext{};
        std::strcpy(bext.description, "Scene 12A take 3");
        std::strcpy(bext.originator, "field recorder");
        std::strcpy(bext.origination_date, "2026-05-04");
        std::strcpy(bext.origination_time, "14:03:59");
        bext.time_reference_low = timeLow;
        bext.time_reference_high = timeHigh;
        bext.version = 1;
        bext.coding_history_size = static_cast<std::uint32_t>(std::strlen(history));
        std::strcpy(bext.coding_history, history);
        if (sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE) return false;
    } else if (kind == Kind::Cues) {
        SF_CUES_VAR(3) cues{};
        cues.cue_count = 3;
        std::uint32_t at[3] = {1200, 7000, 8000};
        for (int i = 0; i < 3; ++i) {
            cues.cue_points[i].indx = i + 1;
            cues.cue_points[i].position = at[i];
            cues.cue_points[i].fcc_chunk = 0x61746164;
            cues.cue_points[i].sample_offset = at[i];
        }
        if (sf_command(f, SFC_SET_CUE, &cues, sizeof cues) != SF_TRUE) return false;
        // Each label padded to 4 bytes, so that the padding libsndfile gives
        // the chunk is none; one whose length is a multiple of 4 needs 4
        // more for its zero.
        setChunk(f, "LIST",
                 "adtllabl" + le32(12) + le32(1) + "Verse" + std::string(3, '\0') + "labl" + le32(12) + le32(2) +
                     "Chorus" + std::string(2, '\0') + "labl" + le32(12) + le32(3) + "Solo" + std::string(4, '\0'));
    } else if (kind == Kind::AiffMarkers) {
        // An AIFF's markers (its MARK chunk), each with its name.
        SF_CUES_VAR(3) cues{};
        cues.cue_count = 3;
        std::uint32_t at[3] = {1200, 7000, 8000};
        const char* names[3] = {"Verse", "Chorus", "Solo"};
        for (int i = 0; i < 3; ++i) {
            cues.cue_points[i].indx = i + 1;
            cues.cue_points[i].position = at[i];
            cues.cue_points[i].sample_offset = at[i];
            std::strcpy(cues.cue_points[i].name, names[i]);
        }
        if (sf_command(f, SFC_SET_CUE, &cues, sizeof cues) != SF_TRUE) return false;
    } else if (kind == Kind::Instrument) {
        SF_INSTRUMENT inst{};
        inst.basenote = 45;
        inst.velocity_hi = inst.key_hi = 127;
        inst.gain = 1;
        inst.loop_count = 1;
        inst.loops[0] = {SF_LOOP_FORWARD, 2000, 6000, 0};
        if (sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst) != SF_TRUE) return false;
    } else {
        setChunk(f, "iXML", ixml);
    }
    std::vector<float> samples = noise(9600, 6);
    bool ok = sf_writef_float(f, samples.data(), 9600) == 9600;
    return sf_close(f) == 0 && ok;
}

// The labels a WAV gives its cue points (LIST/adtl/labl), by id.
std::map<std::uint32_t, std::string> labels(const std::string& wav) {
    std::map<std::uint32_t, std::string> found;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
        return v;
    };
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        std::uint32_t size = u32(at + 4);
        if (wav.compare(at, 4, "LIST") == 0 && wav.compare(at + 8, 4, "adtl") == 0)
            for (std::size_t sub = at + 12; sub + 12 <= at + 8 + size;) {
                std::uint32_t length = u32(sub + 4);
                if (wav.compare(sub, 4, "labl") == 0) {
                    // Text that ends with a zero, within the entry.
                    std::string text = wav.substr(sub + 12, length - 4);
                    found[u32(sub + 8)] = text.find('\0') == std::string::npos ? text + " (no zero)" : text.c_str();
                }
                sub += 8 + length + (length & 1);
            }
        at += 8 + size + (size & 1);
    }
    return found;
}

// Whether `path` holds the metadata of `kind` that writeWith gave.
void expectKept(const std::string& path, Kind kind) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    if (kind == Kind::Text || kind == Kind::AiffText) {
        auto text = [&](int which) {
            const char* s = sf_get_string(f, which);
            return std::string(s ? s : "(none)");
        };
        EXPECT_EQ(text(SF_STR_TITLE), "Take 3, scene 12A");
        EXPECT_EQ(text(SF_STR_ARTIST), "The Grindstave Trio");
        EXPECT_EQ(text(SF_STR_COMMENT), "room mic, left of the amp");
        EXPECT_EQ(text(SF_STR_DATE), kind == Kind::Text ? "2026-05-04" : "(none)");
    } else if (kind == Kind::Bext) {
        SF_BROADCAST_INFO_VAR(1024) bext{};
        ASSERT_EQ(sf_command(f, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        EXPECT_STREQ(bext.description, "Scene 12A take 3");
        EXPECT_STREQ(bext.originator, "field recorder");
        EXPECT_EQ(std::string(bext.origination_date, 10), "2026-05-04");
        EXPECT_EQ(std::string(bext.origination_time, 8), "14:03:59");
        EXPECT_EQ(bext.time_reference_low, timeLow);
        EXPECT_EQ(bext.time_reference_high, timeHigh);
        EXPECT_EQ(std::string(bext.coding_history, bext.coding_history_size).find(history), 0u);
    } else if (kind == Kind::Cues || kind == Kind::AiffMarkers) {
        // An AIFF's markers come out as a WAV's labelled cue points.
        SF_CUES_VAR(8) cues{};
        ASSERT_EQ(sf_command(f, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
        ASSERT_EQ(cues.cue_count, 3u);
        EXPECT_EQ(cues.cue_points[0].position, 1200u);
        EXPECT_EQ(cues.cue_points[1].position, 7000u);
        EXPECT_EQ(cues.cue_points[2].position, 8000u);
        EXPECT_EQ(labels(fileBytes(path)),
                  (std::map<std::uint32_t, std::string>{{1, "Verse"}, {2, "Chorus"}, {3, "Solo"}}));
    } else if (kind == Kind::Instrument) {
        SF_INSTRUMENT inst{};
        ASSERT_EQ(sf_command(f, SFC_GET_INSTRUMENT, &inst, sizeof inst), SF_TRUE);
        EXPECT_EQ(inst.basenote, 45);
        ASSERT_EQ(inst.loop_count, 1);
        EXPECT_EQ(inst.loops[0].start, 2000u);
        EXPECT_EQ(inst.loops[0].end, 6000u);
    } else {
        SF_CHUNK_INFO want{};
        std::strcpy(want.id, "iXML");
        want.id_size = 4;
        SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(f, &want);
        ASSERT_TRUE(it);
        SF_CHUNK_INFO chunk{};
        ASSERT_EQ(sf_get_chunk_size(it, &chunk), SF_ERR_NO_ERROR);
        std::string bytes(chunk.datalen, '\0');
        chunk.data = bytes.data();
        ASSERT_EQ(sf_get_chunk_data(it, &chunk), SF_ERR_NO_ERROR);
        EXPECT_EQ(bytes.substr(0, std::strlen(ixml)), ixml);
    }
    sf_close(f);
}

struct MetadataCase {
    const char* name;
    Kind kind;
    const char* input; // extension
    int format;
    const char* output;  // extension
    const char* dropped; // what the warning names, or null if it is kept
    bool pipe = false;   // streamed through a FIFO: the length is not known, a WAV goes out as RF64
};

// The bytes of a WAV or FLAC file as a writer to a pipe gives them, before
// it knows the length: a WAV's RIFF and data sizes 0xFFFFFFFF, a FLAC's
// sample count (and the MD5 sum after it) zero.
std::string streamed(std::string bytes) {
    if (bytes.compare(0, 4, "fLaC") == 0) {
        // STREAMINFO from byte 8: the 36-bit count ends at byte 17.
        bytes[8 + 13] = static_cast<char>(bytes[8 + 13] & 0xF0);
        for (int i = 14; i < 34; ++i)
            bytes[static_cast<std::size_t>(8 + i)] = 0;
        return bytes;
    }
    const std::string unknown(4, '\xFF');
    bytes.replace(4, 4, unknown);
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i)
            size = size << 8 | static_cast<unsigned char>(bytes[at + 4 + static_cast<std::size_t>(i)]);
        if (bytes.compare(at, 4, "data") == 0) {
            bytes.replace(at + 4, 4, unknown);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return bytes;
}

void PrintTo(const MetadataCase& c, std::ostream* os) { *os << c.name; }

class RenderMetadata : public ::testing::TestWithParam<MetadataCase> {};

TEST_P(RenderMetadata, IsReadBackFromTheOutputOrNamedAsLeftOut) {
    const MetadataCase& c = GetParam();
    ScratchDir dir;
    std::string in = dir.file(std::string("in.") + c.input);
    ASSERT_TRUE(writeWith(in, c.format, c.kind));
    std::string out = dir.file(std::string("out.") + c.output);
    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment(), c.pipe ? dir.file("pipe") : in, "-o", out};
    ProgramResult r;
    if (c.pipe) {
        ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
        FifoFeed feed(dir.file("pipe"), streamed(fileBytes(in)));
        r = runRender(args);
    } else {
        r = runRender(args);
    }
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readFirstChannel(out).size(), 9600u);
    // An RF64 that ends below 4 GiB is a plain WAV.
    if (std::string(c.output) == "wav") {
        EXPECT_EQ(fileBytes(out).substr(0, 4), "RIFF");
    }
    if (c.dropped) {
        EXPECT_EQ(r.stderrText,
                  "gs_render: warning: " + out + " cannot hold the input's " + c.dropped + "; they are left out\n");
        return;
    }
    EXPECT_EQ(r.stderrText, "");
    expectKept(out, c.kind);
}

constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_24, rf64 = SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
              aiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_24, flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderMetadata,
    ::testing::Values(MetadataCase{"WavTextToWav", Kind::Text, "wav", wav, "wav", nullptr},
                      MetadataCase{"WavTextToAiff", Kind::Text, "wav", wav, "aiff", "text fields (date)"},
                      MetadataCase{"WavTextToFlac", Kind::Text, "wav", wav, "flac", nullptr},
                      MetadataCase{"FlacTagsToWav", Kind::Text, "flac", flac, "wav", nullptr},
                      MetadataCase{"FlacTagsToFlac", Kind::Text, "flac", flac, "flac", nullptr},
                      MetadataCase{"AiffTextToFlac", Kind::AiffText, "aiff", aiff, "flac", nullptr},
                      MetadataCase{"Rf64TextToFlac", Kind::Text, "rf64", rf64, "flac", nullptr},
                      MetadataCase{"FlacTagsThroughAPipeToRf64", Kind::Text, "flac", flac, "wav", nullptr, true},
                      MetadataCase{"WavTextToW64", Kind::Text, "wav", wav, "w64",
                                   "text fields (title, artist, comment, date)"},
                      MetadataCase{"BextToWav", Kind::Bext, "wav", wav, "wav", nullptr},
                      MetadataCase{"Rf64BextToWav", Kind::Bext, "rf64", rf64, "wav", nullptr},
                      MetadataCase{"BextThroughAPipeToRf64", Kind::Bext, "wav", wav, "wav", nullptr, true},
                      MetadataCase{"BextToAiff", Kind::Bext, "wav", wav, "aiff", "bext"},
                      MetadataCase{"BextToFlac", Kind::Bext, "wav", wav, "flac", "bext"},
                      MetadataCase{"CuesToWav", Kind::Cues, "wav", wav, "wav", nullptr},
                      MetadataCase{"CuesToAiff", Kind::Cues, "wav", wav, "aiff", "cue points"},
                      MetadataCase{"CuesToFlac", Kind::Cues, "wav", wav, "flac", "cue points"},
                      MetadataCase{"AiffMarkersToWav", Kind::AiffMarkers, "aiff", aiff, "wav", nullptr},
                      MetadataCase{"AiffMarkersToAiff", Kind::AiffMarkers, "aiff", aiff, "aiff", "cue points"},
                      MetadataCase{"InstrumentToWav", Kind::Instrument, "wav", wav, "wav", nullptr},
                      MetadataCase{"InstrumentToAiff", Kind::Instrument, "wav", wav, "aiff", "instrument and loops"},
                      MetadataCase{"IxmlToWav", Kind::Ixml, "wav", wav, "wav", nullptr},
                      MetadataCase{"IxmlToAiff", Kind::Ixml, "wav", wav, "aiff", nullptr},
                      MetadataCase{"Rf64IxmlToWav", Kind::Ixml, "rf64", rf64, "wav", nullptr},
                      MetadataCase{"IxmlThroughAPipeToRf64", Kind::Ixml, "wav", wav, "wav", nullptr, true},
                      MetadataCase{"IxmlToFlac", Kind::Ixml, "wav", wav, "flac", "iXML"}),
    [](const ::testing::TestParamInfo<MetadataCase>& info) { return std::string(info.param.name); });

} // namespace
