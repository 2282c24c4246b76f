// gs_render carries what an input says about itself into the output, as
// far as the output's format holds it, and names in one warning what it
// cannot: text fields and tags, bext with its time reference, cue points
// with their labels, instrument and loops, and iXML.  FLAC tags beyond
// the text fields libsndfile knows get a warning each; a bext's coding
// history is kept as it is, with one line for the render.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "fifo_feed.h"
#include "host/loader.h"
#include "host/tool_files/tool_files.h"

namespace {

// writeWith and expectKept both branch on the kind and treat what they do not name as Ixml, so a
// new kind needs a branch in each. AiffText is Text without the date; AiffMarkers has the cue
// points of Cues, but with the names held in the points themselves.
enum class Kind { Text, AiffText, Bext, Cues, AiffMarkers, Instrument, Ixml };

const char* const ixml = "<BWFXML><IXML_VERSION>1.5</IXML_VERSION><SCENE>12A</SCENE><TAKE>3</TAKE></BWFXML>";
// The high word is not zero and the low word's four bytes all differ, so an output that loses the
// high word or swaps bytes fails in expectKept.
constexpr std::uint32_t timeLow = 0x89ABCDEF, timeHigh = 0x2; // 8.6 G samples: past 32 bits
const char* const history = "A=PCM,F=48000,W=24,M=mono,T=field recorder\r\n";

// Takes `bytes` by value to have a writable buffer for the chunk's non-const data pointer, and
// passes the size along so that zeros inside the chunk count. libsndfile wants its chunks set
// before the first sample is written.
void setChunk(SNDFILE* f, const char* id, std::string bytes) {
    SF_CHUNK_INFO chunk{};
    std::strcpy(chunk.id, id);
    chunk.id_size = 4;
    chunk.data = bytes.data();
    chunk.datalen = static_cast<unsigned>(bytes.size());
    EXPECT_EQ(sf_set_chunk(f, &chunk), SF_ERR_NO_ERROR) << id;
}

// Built byte by byte, so the machine's own byte order does not matter: 12 gives 0C 00 00 00. Used
// for WAV chunks and for the fields of a FLAC's VORBIS_COMMENT alike.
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
        // Without this call an AIFF input has no date, and expectKept then looks for none.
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
        // Leaves out the closing zero. The history is 44 bytes long and fits the 256 the struct is
        // declared with.
        bext.coding_history_size = static_cast<std::uint32_t>(std::strlen(history));
        std::strcpy(bext.coding_history, history);
        if (sf_command(f, SFC_SET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE) return false;
    } else if (kind == Kind::Cues) {
        SF_CUES_VAR(3) cues{};
        cues.cue_count = 3;
        std::uint32_t at[3] = {1200, 7000, 8000};
        for (int i = 0; i < 3; ++i) {
            // Ids count from 1, and the labl entries set below name their cue point by this id.
            // Each entry states 12 bytes: 4 for the id and 8 for the text with its zeros, such as
            // "Verse" and three of them.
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
            // The name travels in the cue point, with no LIST chunk set. Ids, positions and names
            // match those of Cues, which lets expectKept check both kinds in one branch.
            std::strcpy(cues.cue_points[i].name, names[i]);
        }
        if (sf_command(f, SFC_SET_CUE, &cues, sizeof cues) != SF_TRUE) return false;
    } else if (kind == Kind::Instrument) {
        SF_INSTRUMENT inst{};
        inst.basenote = 45;
        inst.velocity_hi = inst.key_hi = 127;
        inst.gain = 1;
        inst.loop_count = 1;
        // Start and end lie inside the 9600 frames written below; expectKept looks for the same
        // two numbers.
        inst.loops[0] = {SF_LOOP_FORWARD, 2000, 6000, 0};
        if (sf_command(f, SFC_SET_INSTRUMENT, &inst, sizeof inst) != SF_TRUE) return false;
    } else {
        setChunk(f, "iXML", ixml);
    }
    // Written after the metadata, which libsndfile has to have before the first sample to put it
    // in the header. 9600 frames are 0.2 s at 48 kHz, enough to hold the last cue point at 8000.
    std::vector<float> samples = noise(9600, 6);
    bool ok = sf_writef_float(f, samples.data(), 9600) == 9600;
    // sf_close stands first so that it runs, and completes the header, even when the samples were
    // written short.
    return sf_close(f) == 0 && ok;
}

// The labels a WAV gives its cue points (LIST/adtl/labl), by id.
std::map<std::uint32_t, std::string> labels(const std::string& wav) {
    std::map<std::uint32_t, std::string> found;
    // Little-endian, taken from the highest byte down: 0C 00 00 00 gives 12.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
        return v;
    };
    // Starts after "RIFF", the size and "WAVE", 12 bytes together, and goes on while a whole
    // 8-byte chunk header is left.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        std::uint32_t size = u32(at + 4);
        if (wav.compare(at, 4, "LIST") == 0 && wav.compare(at + 8, 4, "adtl") == 0)
            for (std::size_t sub = at + 12; sub + 12 <= at + 8 + size;) {
                // `sub` starts behind the LIST header and "adtl". The loop asks for 12 bytes,
                // since the cue point's id is read from behind the entry's 8-byte header.
                std::uint32_t length = u32(sub + 4);
                if (wav.compare(sub, 4, "labl") == 0) {
                    // Text that ends with a zero, within the entry.
                    std::string text = wav.substr(sub + 12, length - 4);
                    // The stated length includes the 4-byte id, so 12 leaves 8 bytes of text, and
                    // c_str() cuts "Verse" at the first of its zeros. A text without a zero is
                    // marked, which makes the comparison with the expected labels fail.
                    found[u32(sub + 8)] = text.find('\0') == std::string::npos ? text + " (no zero)" : text.c_str();
                }
                sub += 8 + length + (length & 1);
            }
        // A chunk of odd size is followed by a byte its size does not count: size 5 moves on by
        // 14. Without this step the next header would be read one byte off.
        at += 8 + size + (size & 1);
    }
    return found;
}

// Whether `path` holds the metadata of `kind` that writeWith gave.
void expectKept(const std::string& path, Kind kind) {
    // The ASSERT macros below return from this function alone, not from the test that calls it.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    if (kind == Kind::Text || kind == Kind::AiffText) {
        // Turns a missing field into "(none)", as a std::string must not be made from null; that
        // also lets the date's absence be checked like a value.
        auto text = [&](int which) {
            const char* s = sf_get_string(f, which);
            return std::string(s ? s : "(none)");
        };
        EXPECT_EQ(text(SF_STR_TITLE), "Take 3, scene 12A");
        EXPECT_EQ(text(SF_STR_ARTIST), "The Grindstave Trio");
        EXPECT_EQ(text(SF_STR_COMMENT), "room mic, left of the amp");
        EXPECT_EQ(text(SF_STR_DATE), kind == Kind::Text ? "2026-05-04" : "(none)");
    } else if (kind == Kind::Bext) {
        // More room than writeWith gave, because the render adds a line of its own to the coding
        // history.
        SF_BROADCAST_INFO_VAR(1024) bext{};
        ASSERT_EQ(sf_command(f, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        EXPECT_STREQ(bext.description, "Scene 12A take 3");
        EXPECT_STREQ(bext.originator, "field recorder");
        // Read by length: the date fills its 10 bytes and the time its 8, which leaves no place
        // for a closing zero.
        EXPECT_EQ(std::string(bext.origination_date, 10), "2026-05-04");
        EXPECT_EQ(std::string(bext.origination_time, 8), "14:03:59");
        EXPECT_EQ(bext.time_reference_low, timeLow);
        EXPECT_EQ(bext.time_reference_high, timeHigh);
        // Position 0 means the output's history starts with the input's; what follows is the
        // render's line, which RenderCodingHistory checks in full.
        EXPECT_EQ(std::string(bext.coding_history, bext.coding_history_size).find(history), 0u);
    } else if (kind == Kind::Cues || kind == Kind::AiffMarkers) {
        // An AIFF's markers come out as a WAV's labelled cue points.
        SF_CUES_VAR(8) cues{};
        // Has room for 8 cue points, so one too many would show in the count.
        ASSERT_EQ(sf_command(f, SFC_GET_CUE, &cues, sizeof cues), SF_TRUE);
        ASSERT_EQ(cues.cue_count, 3u);
        EXPECT_EQ(cues.cue_points[0].position, 1200u);
        EXPECT_EQ(cues.cue_points[1].position, 7000u);
        EXPECT_EQ(cues.cue_points[2].position, 8000u);
        // Read from the file's bytes and not through libsndfile, so that the labels are checked as
        // they stand in the LIST chunk, each under its cue point's id.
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
        // The size has to be asked for first: it fills in datalen, from which the buffer for
        // sf_get_chunk_data is made.
        ASSERT_EQ(sf_get_chunk_size(it, &chunk), SF_ERR_NO_ERROR);
        std::string bytes(chunk.datalen, '\0');
        chunk.data = bytes.data();
        ASSERT_EQ(sf_get_chunk_data(it, &chunk), SF_ERR_NO_ERROR);
        // Compares the start alone, since padding may follow the text in the chunk.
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
        // Clears the count's low 32 bits, where 9600 (0x2580) fills the last two bytes, and the 16
        // bytes of the MD5. The upper half of offset 13 above is kept, as it is part of the sample
        // size.
        for (int i = 14; i < 34; ++i)
            bytes[static_cast<std::size_t>(8 + i)] = 0;
        return bytes;
    }
    const std::string unknown(4, '\xFF');
    bytes.replace(4, 4, unknown);
    // Looks for the data chunk by its id, as metadata chunks of varying size may come before it.
    // Those keep their true sizes, so that a reader can still step over them.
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
    // With a pipe, gs_render gets the FIFO's path and `in` is merely the source of the bytes fed
    // to it.
    std::vector<std::string> args = {"--bundle", bundleDirFromEnvironment(), c.pipe ? dir.file("pipe") : in, "-o", out};
    ProgramResult r;
    if (c.pipe) {
        ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
        // Lives to the end of this block, and so for as long as the render reads.
        FifoFeed feed(dir.file("pipe"), streamed(fileBytes(in)));
        r = runRender(args);
    } else {
        r = runRender(args);
    }
    // Metadata that does not fit is no error: the cases that drop some have to exit with 0 as
    // well.
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readFirstChannel(out).size(), 9600u);
    // An RF64 that ends below 4 GiB is a plain WAV.
    if (std::string(c.output) == "wav") {
        EXPECT_EQ(fileBytes(out).substr(0, 4), "RIFF");
    }
    // The whole of stderr is compared, so there is one warning and nothing else. What the output
    // did keep is not read back in these cases, such as the title when an AIFF loses just the
    // date.
    if (c.dropped) {
        EXPECT_EQ(r.stderrText,
                  "gs_render: warning: " + out + " cannot hold the input's " + c.dropped + "; they are left out\n");
        return;
    }
    EXPECT_EQ(r.stderrText, "");
    expectKept(out, c.kind);
}

// Formats for writing the inputs. The output's format is not passed on: the test gives gs_render a
// file name with the case's extension.
constexpr int wav = SF_FORMAT_WAV | SF_FORMAT_PCM_24, rf64 = SF_FORMAT_RF64 | SF_FORMAT_PCM_24,
              aiff = SF_FORMAT_AIFF | SF_FORMAT_PCM_24, flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;

// By these cases a WAV holds every kind, an AIFF holds iXML and the text fields but the date, a
// FLAC holds the text fields alone, and a W64 holds none of those fields. The three cases that end
// in `true` go through a FIFO.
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

// The stream closes at the end of the statement, so the file is complete when gs_render opens it.
void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// `flac`, a FLAC file, with its VORBIS_COMMENT block holding `tags` ("KEY=value").
std::string withVorbisComments(const std::string& flac, const std::vector<std::string>& tags) {
    // The body is a vendor string and a count, then the tags, each string led by its length. These
    // numbers are little-endian, unlike the block's own length in its header.
    std::string body = le32(6) + "tagger" + le32(static_cast<std::uint32_t>(tags.size()));
    for (const std::string& tag : tags)
        body += le32(static_cast<std::uint32_t>(tag.size())) + tag;
    for (std::size_t at = 4; at + 4 <= flac.size();) {
        auto byte = [&](std::size_t i) { return static_cast<unsigned char>(flac[at + i]); };
        std::size_t length = std::size_t{byte(1)} << 16 | std::size_t{byte(2)} << 8 | byte(3);
        // The mask takes off the last-block bit to leave the type, which is 4 for VORBIS_COMMENT.
        if ((byte(0) & 0x7F) == 4) {
            // Keeps the old first byte with its last-block bit, so that the chain of blocks ends
            // where it did. The new length follows as 24 bits, highest first: a body of 300 bytes
            // gives 00 01 2C.
            std::string head(1, static_cast<char>(byte(0)));
            head += static_cast<char>(body.size() >> 16);
            head += static_cast<char>(body.size() >> 8 & 0xFF);
            head += static_cast<char>(body.size() & 0xFF);
            return flac.substr(0, at) + head + body + flac.substr(at + 4 + length);
        }
        // After the last block come audio frames, which must not be read as block headers.
        if (byte(0) & 0x80) break;
        at += 4 + length;
    }
    // Records a failure without ending the test, which goes on with the file unchanged.
    ADD_FAILURE() << "no VORBIS_COMMENT block";
    return flac;
}

struct TagCase {
    const char* name;
    const char* output; // extension
    std::vector<std::string> tags;
    // A tag is named in the spelling the input has, while repeats are counted without regard to
    // case: Comment, comment and COMMENT give "second comment" and "third COMMENT".
    std::vector<std::string> leftOut; // as the warnings name them, in order
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class RenderTags : public ::testing::TestWithParam<TagCase> {};

// libsndfile hands out the first tag of each of its ten text fields; every
// other tag of a FLAC input gets a warning of its own, naming it.
TEST_P(RenderTags, EachTagLeftOutIsNamed) {
    const TagCase& c = GetParam();
    ScratchDir dir;
    std::string in = dir.file("in.flac"), out = dir.file(std::string("out.") + c.output);
    // Writing text fields gives the file the VORBIS_COMMENT block that is then replaced. The title
    // set here is longer than "Take 3", so finding it in the output would mean the replacement had
    // not worked.
    ASSERT_TRUE(writeWith(in, flac, Kind::Text));
    // The file is read in full before writeBytes opens and empties it, which is what makes
    // rewriting it in place work.
    writeBytes(in, withVorbisComments(fileBytes(in), c.tags));
    ProgramResult r = runRender({"--bundle", bundleDirFromEnvironment(), in, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    std::string warnings;
    for (const std::string& tag : c.leftOut)
        warnings += "gs_render: warning: " + out + " cannot hold the input's " + tag + " tag; it is left out\n";
    EXPECT_EQ(r.stderrText, warnings);
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    const char* title = sf_get_string(f, SF_STR_TITLE);
    const char* comment = sf_get_string(f, SF_STR_COMMENT);
    EXPECT_STREQ(title ? title : "(none)", "Take 3");
    EXPECT_STREQ(comment ? comment : "(none)", "room mic");
    sf_close(f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderTags,
    ::testing::Values(
        TagCase{"ToWav",
                "wav",
                {"TITLE=Take 3", "BPM=96", "COMMENT=room mic", "LYRICIST=A. Grindstave", "COMMENT=left of the amp"},
                {"BPM", "LYRICIST", "second COMMENT"}},
        TagCase{"ToFlac",
                "flac",
                {"title=Take 3", "Comment=room mic", "comment=left of the amp", "COMMENT=take 3", "BPM=96"},
                {"second comment", "third COMMENT", "BPM"}},
        TagCase{"OnlyKnownOnes", "wav", {"TITLE=Take 3", "COMMENT=room mic", "EMPTY="}, {}}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// An ID3v2.3 frame of `id` holding `body`, with the frame `flags`.
std::string id3Frame(const std::string& id, const std::string& body, char flags = 0) {
    // Size as four plain 8-bit bytes, highest first, unlike the 7-bit bytes of the tag's own size.
    // Two flag bytes follow, of which `flags` is the second.
    std::string frame = id;
    for (int i = 3; i >= 0; --i)
        frame += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    return frame + '\0' + flags + body;
}
// The leading zero byte is the text encoding, Latin-1. It is made by count because a "\0" literal
// would turn into an empty string.
std::string id3Text(const std::string& id, const std::string& text) {
    return id3Frame(id, std::string(1, '\0') + text);
}
// After the encoding come a three-letter language, the description closed by a zero, and the text.
// An empty description leaves just its zero.
std::string id3Comment(const std::string& description, const std::string& text) {
    return id3Frame("COMM", std::string(1, '\0') + "eng" + description + '\0' + text);
}

struct Id3Case {
    const char* name;
    std::string frames;
    std::uint32_t size; // the tag's stated size, or 0 for that of `frames`
    std::vector<std::string> leftOut;
    // False where libsndfile is expected to refuse the file, which has to end in exit code 1.
    bool opens = true;
};

void PrintTo(const Id3Case& c, std::ostream* os) { *os << c.name; }

class RenderId3Tags : public ::testing::TestWithParam<Id3Case> {};

// An MP3 input's ID3v2 frames that libsndfile leaves out of its text
// fields get a warning each, naming them; a broken tag gets none.
TEST_P(RenderId3Tags, EachFrameLeftOutIsNamed) {
    const Id3Case& c = GetParam();
    ScratchDir dir;
    std::string in = dir.file("in.mp3"), out = dir.file("out.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    // Without an MP3 encoder in libsndfile there is no input to put a tag on, so the case is
    // skipped and not failed.
    if (!f) GTEST_SKIP() << "libsndfile here writes no MP3";
    std::vector<float> samples = noise(4410, 3);
    ASSERT_EQ(sf_writef_float(f, samples.data(), 4410), 4410);
    ASSERT_EQ(sf_close(f), 0);
    // The zeros count towards the tag's size when the case states none, so the frames are followed
    // by padding inside the tag.
    std::string frames = c.frames + std::string(16, '\0'); // and padding
    std::uint32_t size = c.size ? c.size : static_cast<std::uint32_t>(frames.size());
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    // The tag's size goes out 7 bits to a byte: 300 becomes 00 00 02 2C. The largest it can state,
    // 0x0FFFFFFF, becomes 7F 7F 7F 7F, far past the end of this file.
    for (int i = 3; i >= 0; --i)
        tag += static_cast<char>((size >> (7 * i)) & 0x7F);
    // The tag goes in front of the MP3 data, which is read before the file is opened for writing
    // and emptied.
    writeBytes(in, tag + frames + fileBytes(in));

    ProgramResult r = runRender({"--bundle", bundleDirFromEnvironment(), in, "-o", out});
    // libsndfile does not open a file whose tag runs past its end; that is
    // an error, not a crash.
    ASSERT_EQ(r.exitCode, c.opens ? 0 : 1) << r.stderrText;
    std::string warnings, ours;
    for (const std::string& left : c.leftOut)
        warnings += "gs_render: warning: " + out + " cannot hold the input's " + left + " tag; it is left out\n";
    // The decoder writes notes of its own on frames it skips.
    std::istringstream lines(r.stderrText);
    // Keeps gs_render's warnings and passes over other lines, among them the error of a case that
    // does not open, for which no warning is expected.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("gs_render: warning:", 0) == 0) ours += line + "\n";
    EXPECT_EQ(ours, warnings);
}

// The length 7 is needed for the TXXX body: it starts with a zero, and without a length the string
// would end there. It counts the encoding, "BPM", a zero and "96".
const std::string id3Frames = id3Text("TIT2", "Take 3") + id3Text("TENC", "Desk") + id3Comment("", "room mic") +
                              id3Comment("", "left of the amp") +
                              id3Frame("TXXX", std::string("\0BPM\0"
                                                           "96",
                                                           7));

// A comment is named with its description if it has one, as in 'take'. The TENC frame with '\x80'
// has a format flag set and is still named. In the last case the frame states a size far beyond
// the tag: the render succeeds and no warning comes.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderId3Tags,
    ::testing::Values(
        // libsndfile takes the last comment without a description.
        Id3Case{"ToWav", id3Frames, 0, {"TENC (encoded by)", "COMM (comment)", "TXXX (user text 'BPM')"}},
        Id3Case{"DescribedComment",
                id3Comment("", "room mic") + id3Comment("take", "3") +
                    id3Frame("APIC", std::string("\0image/png\0\3\0xx", 15)) + id3Frame("TENC", "Desk", '\x80'),
                0,
                {"COMM (comment 'take')", "APIC (picture)", "TENC (encoded by)"}},
        Id3Case{
            "OnlyCarriedOnes", id3Text("TIT2", "Take 3") + id3Comment("", "room mic") + id3Text("TPE1", "Band"), 0, {}},
        Id3Case{"SizePastTheFileEnd", id3Text("TIT2", "Take 3"), 0x0FFFFFFF, {}, false},
        Id3Case{"FrameSizePastTheTag",
                id3Text("TIT2", "Take 3") + "TENC\x7F\xFF\xFF\xFF" + std::string(2, '\0') + "x",
                0,
                {}}),
    [](const ::testing::TestParamInfo<Id3Case>& info) { return std::string(info.param.name); });

// The coding history of the bext chunk of `wav`, up to its zero bytes.
std::string codingHistory(const std::string& wav) {
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(wav[at + static_cast<std::size_t>(i)]);
        return v;
    };
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        std::uint32_t size = u32(at + 4);
        // The history starts after 602 bytes of fixed fields; a chunk shorter than that is passed
        // over.
        if (wav.compare(at, 4, "bext") == 0 && size >= 602) {
            std::string history = wav.substr(at + 8 + 602, size - 602);
            // Drops the zero padding. If there is no zero, find gives npos and the whole text is
            // returned.
            return history.substr(0, history.find('\0'));
        }
        at += 8 + size + (size & 1);
    }
    // Differs from the empty string, so that a missing chunk is not taken for a bext with an empty
    // history.
    return "(no bext)";
}

struct HistoryCase {
    const char* name;
    std::string history; // the input's
    int channels;
    // The same as `history`, except where the input's last line has no line break: the render then
    // adds "\r\n" so that its own line starts afresh.
    std::string kept; // what comes before the render's line
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.name; }

class RenderCodingHistory : public ::testing::TestWithParam<HistoryCase> {};

// The input's coding history is kept byte for byte (line breaks, zero
// padding after it aside), and one line says what the render wrote: 32-bit
// float at the input's rate, mono or stereo.
TEST_P(RenderCodingHistory, IsKeptWithOneLineForTheRender) {
    const HistoryCase& c = GetParam();
    ScratchDir dir;
    std::string in = dir.file("in.wav"), out = dir.file("out.wav");
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = c.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    // The chunk as another writer gives it, not through libsndfile's bext
    // writer, which adds its own line.
    std::string bext(602, '\0');
    bext.replace(0, 16, "Scene 12A take 3");
    // The time reference's low word lies behind 256 bytes of description, two fields of 32, a date
    // of 10 and a time of 8, which makes 338. Both replacements keep the length at 602.
    bext.replace(338, 4, le32(timeLow));
    bext += c.history;
    // An even size needs no padding byte in the file. The added zero is not part of the history,
    // and codingHistory cuts it off.
    if (bext.size() & 1) bext += '\0';
    setChunk(f, "bext", bext);
    std::vector<float> samples = noise(4800 * static_cast<std::size_t>(c.channels), 6);
    ASSERT_EQ(sf_writef_float(f, samples.data(), 4800), 4800);
    ASSERT_EQ(sf_close(f), 0);
    // Makes sure the input really carries the history before anything is concluded from the
    // output.
    ASSERT_EQ(codingHistory(fileBytes(in)).substr(0, c.history.size()), c.history.c_str());

    ProgramResult r = runRender({"--bundle", bundleDirFromEnvironment(), in, "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");
    std::string mode = c.channels == 1 ? "mono" : "stereo";
    // The comparison is exact, so nothing may stand between the kept text and the render's line,
    // nor after it. GS_VERSION is a string literal joined to its neighbours at compile time.
    EXPECT_EQ(codingHistory(fileBytes(out)),
              c.kept + "A=PCM,F=44100,W=32,M=" + mode + ",T=gs_render " GS_VERSION "; floating point\r\n");
    f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_TRUE(f);
    SF_BROADCAST_INFO_VAR(1024) read{};
    // Read through libsndfile this time, to show that the fields before the history came through
    // as well.
    ASSERT_EQ(sf_command(f, SFC_GET_BROADCAST_INFO, &read, sizeof read), SF_TRUE);
    EXPECT_STREQ(read.description, "Scene 12A take 3");
    EXPECT_EQ(read.time_reference_low, timeLow);
    sf_close(f);
}

// Covers a history of several lines, one with bare "\n" breaks, which are not turned into "\r\n",
// one whose last line is not ended, and an empty one, where the render's line is all there is.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCodingHistory,
    ::testing::Values(HistoryCase{"TwoLines",
                                  "A=ANALOGUE,M=stereo,T=desk\r\nA=PCM,F=96000,W=24,M=stereo,T=field recorder\r\n", 2,
                                  "A=ANALOGUE,M=stereo,T=desk\r\nA=PCM,F=96000,W=24,M=stereo,T=field recorder\r\n"},
                      HistoryCase{"BareLineBreaks", "A=PCM,F=44100,W=16,M=mono\nT=converter\n", 1,
                                  "A=PCM,F=44100,W=16,M=mono\nT=converter\n"},
                      HistoryCase{"LastLineUnended", "A=PCM,F=44100,W=16,M=mono", 1, "A=PCM,F=44100,W=16,M=mono\r\n"},
                      HistoryCase{"None", "", 1, ""}),
    [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

} // namespace
