#include "common/audio_metadata.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// The coding history of a bext chunk may run to any length; libsndfile
// hands out what fits the buffer it is given.
constexpr std::size_t historyRoom = 1 << 16;

// The struct declares a history of fixed length, but the real one may be longer or shorter, so
// sizes are counted from where the history starts.
std::size_t broadcastSize(std::size_t history) { return offsetof(SF_BROADCAST_INFO, coding_history) + history; }

bool chunkThere(SNDFILE* file, const char* id) {
    SF_CHUNK_INFO info{};
    std::strncpy(info.id, id, sizeof info.id - 1);
    info.id_size = static_cast<unsigned>(std::strlen(id));
    return sf_get_chunk_iterator(file, &info) != nullptr;
}

// Takes the first chunk with this id in two steps: the size is asked for, then chunk.data is
// pointed at a buffer of that size for the contents. An absent, empty or unreadable chunk gives an
// empty string alike.
std::string chunkBytes(SNDFILE* file, const char* id) {
    SF_CHUNK_INFO info{};
    std::strncpy(info.id, id, sizeof info.id - 1);
    info.id_size = static_cast<unsigned>(std::strlen(id));
    SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &info);
    if (!it) return "";
    SF_CHUNK_INFO chunk{};
    if (sf_get_chunk_size(it, &chunk) != SF_ERR_NO_ERROR || chunk.datalen == 0) return "";
    std::string bytes(chunk.datalen, '\0');
    chunk.data = bytes.data();
    if (sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR) return "";
    return bytes;
}

bool setChunk(SNDFILE* file, const char* id, const std::string& bytes) {
    SF_CHUNK_INFO chunk{};
    std::strncpy(chunk.id, id, sizeof chunk.id - 1);
    chunk.id_size = static_cast<unsigned>(std::strlen(id));
    std::string copy = bytes;
    chunk.data = copy.data();
    chunk.datalen = static_cast<unsigned>(copy.size());
    return sf_set_chunk(file, &chunk) == SF_ERR_NO_ERROR;
}

// The text fields libsndfile writes in each format: all of them in FLAC,
// all but the licence in a WAV's LIST/INFO, five in AIFF, none in W64.
bool holdsText(int type, int kind) {
    switch (type) {
    case SF_FORMAT_FLAC:
        return true;
    case SF_FORMAT_WAV:
    case SF_FORMAT_RF64:
        return kind != SF_STR_LICENSE;
    case SF_FORMAT_AIFF:
        return kind == SF_STR_TITLE || kind == SF_STR_COPYRIGHT || kind == SF_STR_SOFTWARE || kind == SF_STR_ARTIST ||
               kind == SF_STR_COMMENT;
    default:
        return false;
    }
}

const char* textName(int kind) {
    switch (kind) {
    case SF_STR_TITLE:
        return "title";
    case SF_STR_COPYRIGHT:
        return "copyright";
    case SF_STR_SOFTWARE:
        return "software";
    case SF_STR_ARTIST:
        return "artist";
    case SF_STR_COMMENT:
        return "comment";
    case SF_STR_DATE:
        return "date";
    case SF_STR_ALBUM:
        return "album";
    case SF_STR_LICENSE:
        return "licence";
    case SF_STR_TRACKNUMBER:
        return "track number";
    case SF_STR_GENRE:
        return "genre";
    default:
        return "text";
    }
}

// The Vorbis comment key libsndfile reads for each text field.
const char* flacKey(int kind) {
    switch (kind) {
    case SF_STR_LICENSE:
        return "license";
    case SF_STR_TRACKNUMBER:
        return "tracknumber";
    default:
        return textName(kind);
    }
}

bool sameKey(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "second" for 2 and so on.
std::string ordinal(std::size_t n) {
    static const char* const words[] = {"", "first", "second", "third", "fourth", "fifth"};
    if (n < std::size(words)) return words[n];
    return std::to_string(n) + "th";
}

// The FLAC tags that libsndfile leaves out of `strings`: those of other
// keys, and every one after the first of a key it reads.
std::vector<std::string> tagsLeftOut(const std::vector<std::pair<std::string, std::string>>& tags,
                                     const std::vector<std::pair<int, std::string>>& strings) {
    std::vector<std::string> left;
    std::vector<std::pair<std::string, std::size_t>> seen; // key in upper case, and its count
    for (const auto& [key, value] : tags) {
        std::string upper = key;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::size_t n = 1;
        for (auto& [k, count] : seen)
            if (k == upper) n = ++count;
        if (n == 1) seen.emplace_back(upper, 1);
        bool carried = false;
        for (const auto& [kind, text] : strings)
            if (sameKey(key, flacKey(kind))) carried = n == 1 && text == value;
        if (!carried && !value.empty()) left.push_back(n == 1 ? key : ordinal(n) + " " + key);
    }
    return left;
}

// The text field libsndfile fills from an ID3v2 frame, or -1.
int id3Kind(const std::string& id) {
    static const std::pair<const char*, int> kinds[] = {
        {"TIT2", SF_STR_TITLE},       {"TCOP", SF_STR_COPYRIGHT}, {"TSSE", SF_STR_SOFTWARE}, {"TPE1", SF_STR_ARTIST},
        {"COMM", SF_STR_COMMENT},     {"TDRC", SF_STR_DATE},      {"TYER", SF_STR_DATE},     {"TALB", SF_STR_ALBUM},
        {"TRCK", SF_STR_TRACKNUMBER}, {"TCON", SF_STR_GENRE},
    };
    for (const auto& [name, kind] : kinds)
        if (id == name) return kind;
    return -1;
}

// How a warning names an ID3v2 frame: "TENC (encoded by)", "COMM (comment
// 'desc')".
std::string id3Name(const Id3Frame& frame) {
    static const std::pair<const char*, const char*> names[] = {
        {"TALB", "album"},
        {"TBPM", "BPM"},
        {"TCOM", "composer"},
        {"TCON", "genre"},
        {"TCOP", "copyright"},
        {"TDRC", "recording time"},
        {"TENC", "encoded by"},
        {"TEXT", "lyricist"},
        {"TIT1", "grouping"},
        {"TIT2", "title"},
        {"TIT3", "subtitle"},
        {"TKEY", "key"},
        {"TLAN", "language"},
        {"TLEN", "length"},
        {"TPE1", "artist"},
        {"TPE2", "band"},
        {"TPE3", "conductor"},
        {"TPE4", "remixed by"},
        {"TPOS", "part of set"},
        {"TPUB", "publisher"},
        {"TRCK", "track number"},
        {"TSRC", "ISRC"},
        {"TSSE", "encoder settings"},
        {"TYER", "year"},
        {"TXXX", "user text"},
        {"WXXX", "user link"},
        {"COMM", "comment"},
        {"USLT", "lyrics"},
        {"APIC", "picture"},
    };
    std::string what = frame.id[0] == 'W' ? "link" : "text";
    for (const auto& [id, name] : names)
        if (frame.id == id) what = name;
    if (!frame.description.empty()) what += " '" + frame.description + "'";
    return frame.id + " (" + what + ")";
}

// The frames of an ID3v2 tag that carry a value and that libsndfile leaves
// out of `strings`: those of no text field, and of each text field all but
// the one whose value it took.  Text fields the output cannot hold get a
// warning of their own.
std::vector<std::string> id3TagsLeftOut(const std::vector<Id3Frame>& frames,
                                        const std::vector<std::pair<int, std::string>>& strings) {
    std::vector<std::size_t> carried; // for each text field, the last frame of its value
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int kind = id3Kind(frames[i].id);
        if (kind < 0 || !frames[i].readable) continue;
        for (const auto& [k, text] : strings)
            if (k == kind && text == frames[i].value) {
                carried.erase(std::remove_if(carried.begin(), carried.end(),
                                             [&](std::size_t j) { return id3Kind(frames[j].id) == kind; }),
                              carried.end());
                carried.push_back(i);
            }
    }
    std::vector<std::string> left;
    std::vector<std::pair<std::string, std::size_t>> seen; // name, and its count
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Id3Frame& frame = frames[i];
        bool tag =
            frame.id[0] == 'T' || frame.id[0] == 'W' || frame.id == "COMM" || frame.id == "USLT" || frame.id == "APIC";
        if (!tag || std::find(carried.begin(), carried.end(), i) != carried.end()) continue;
        if (frame.readable && frame.value.empty()) continue;
        std::string name = id3Name(frame);
        std::size_t n = 1;
        for (auto& [k, count] : seen)
            if (k == name) n = ++count;
        if (n == 1) seen.emplace_back(name, 1);
        left.push_back(n == 1 ? name : ordinal(n) + " " + name);
    }
    return left;
}

// The body of a bext chunk: the fields of `broadcast` (an
// SF_BROADCAST_INFO of any history length), its coding history up to its
// first zero byte, and `line` with a line break after it.
std::string broadcastChunk(const std::vector<unsigned char>& broadcast, const std::string& line) {
    SF_BROADCAST_INFO head;
    std::memcpy(&head, broadcast.data(), sizeof head);
    std::string out;
    auto text = [&](const char* field, std::size_t n) { out.append(field, n); };
    auto number = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    text(head.description, sizeof head.description);
    text(head.originator, sizeof head.originator);
    text(head.originator_reference, sizeof head.originator_reference);
    text(head.origination_date, sizeof head.origination_date);
    text(head.origination_time, sizeof head.origination_time);
    number(head.time_reference_low, 4);
    number(head.time_reference_high, 4);
    number(static_cast<std::uint16_t>(head.version), 2);
    text(head.umid, sizeof head.umid);
    for (std::int16_t v : {head.loudness_value, head.loudness_range, head.max_true_peak_level,
                           head.max_momentary_loudness, head.max_shortterm_loudness})
        number(static_cast<std::uint16_t>(v), 2);
    text(head.reserved, sizeof head.reserved);
    std::size_t at = offsetof(SF_BROADCAST_INFO, coding_history);
    std::size_t room =
        std::min<std::size_t>(head.coding_history_size, broadcast.size() - std::min(at, broadcast.size()));
    std::string history(reinterpret_cast<const char*>(broadcast.data()) + at, room);
    history.resize(std::strlen(history.c_str()));
    out += history;
    if (!history.empty() && history.back() != '\n') out += "\r\n";
    return out + line + "\r\n";
}

void add(std::string* list, const char* kind) {
    if (!list->empty()) *list += ", ";
    *list += kind;
}

} // namespace

std::string codingHistoryLine(int format, int sampleRate, int channels) {
    const char* mode = channels == 1 ? "mono" : channels == 2 ? "stereo" : "multichannel";
    int sub = format & SF_FORMAT_SUBMASK;
    int bits = sub == SF_FORMAT_PCM_16 ? 16 : sub == SF_FORMAT_PCM_24 ? 24 : sub == SF_FORMAT_DOUBLE ? 64 : 32;
    bool floating = sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
    return "A=PCM,F=" + std::to_string(sampleRate) + ",W=" + std::to_string(bits) + ",M=" + mode +
           ",T=gs_render " GS_VERSION + (floating ? "; floating point" : "");
}

std::size_t AudioMetadata::bytes() const {
    std::size_t n = broadcast.size() + 128 + ixml.size() + sizeof instrument + 64 * cues.size();
    for (const auto& [kind, text] : strings)
        n += 16 + text.size();
    for (const CuePoint& cue : cues)
        n += cue.label.size();
    return n;
}

void readMetadata(SNDFILE* file, const std::string& path, AudioMetadata* metadata) {
    for (int kind = SF_STR_FIRST; kind <= SF_STR_LAST; ++kind)
        if (const char* text = sf_get_string(file, kind); text && *text) metadata->strings.emplace_back(kind, text);

    std::vector<unsigned char> broadcast(broadcastSize(historyRoom), 0);
    if (sf_command(file, SFC_GET_BROADCAST_INFO, broadcast.data(), static_cast<int>(broadcast.size())) == SF_TRUE) {
        SF_BROADCAST_INFO head;
        std::memcpy(&head, broadcast.data(), sizeof head);
        // Never shorter than the struct, which libsndfile may read whole.
        broadcast.resize(std::max(broadcastSize(std::min<std::size_t>(head.coding_history_size, historyRoom)),
                                  sizeof(SF_BROADCAST_INFO)));
        metadata->broadcast = std::move(broadcast);
    }

    std::uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) == SF_TRUE && count > 0) {
        std::vector<unsigned char> cues(sizeof(std::uint32_t) + count * sizeof(SF_CUE_POINT));
        if (sf_command(file, SFC_GET_CUE, cues.data(), static_cast<int>(cues.size())) == SF_TRUE) {
            std::uint32_t got = 0;
            std::memcpy(&got, cues.data(), sizeof got);
            auto labels = cueLabels(path);
            for (std::uint32_t i = 0; i < std::min(got, count); ++i) {
                SF_CUE_POINT point;
                std::memcpy(&point, cues.data() + sizeof(std::uint32_t) + i * sizeof point, sizeof point);
                point.name[sizeof point.name - 1] = 0;
                CuePoint cue{point.indx, point.sample_offset, point.name};
                for (const auto& [id, label] : labels)
                    if (id == cue.id && cue.label.empty()) cue.label = label;
                metadata->cues.push_back(cue);
            }
        }
    }

    metadata->hasInstrument =
        sf_command(file, SFC_GET_INSTRUMENT, &metadata->instrument, sizeof metadata->instrument) == SF_TRUE;
    if (chunkThere(file, "iXML")) metadata->ixml = chunkBytes(file, "iXML");
    metadata->tagsLeftOut = tagsLeftOut(flacTags(path), metadata->strings);
    for (std::string& tag : id3TagsLeftOut(id3Frames(path), metadata->strings))
        metadata->tagsLeftOut.push_back(std::move(tag));
}

std::string writeMetadata(SNDFILE* file, int format, int sampleRate, int channels, const AudioMetadata& metadata) {
    int type = format & SF_FORMAT_TYPEMASK;
    // What libsndfile writes of each kind, by format: text in all but W64;
    // bext in WAV and RF64; cue points and the instrument only in a plain
    // WAV (its AIFF writer takes them and writes nothing); other chunks in
    // WAV, RF64 and AIFF.
    bool wav = type == SF_FORMAT_WAV, rf64 = type == SF_FORMAT_RF64, aiff = type == SF_FORMAT_AIFF;
    std::string dropped, lostText;
    for (const auto& [kind, text] : metadata.strings)
        if (!holdsText(type, kind) || sf_set_string(file, kind, text.c_str()) != SF_ERR_NO_ERROR)
            add(&lostText, textName(kind));
    if (!lostText.empty()) dropped = "text fields (" + lostText + ")";

    // libsndfile's own bext writer adds a line of its own to the coding
    // history (with the sample width of its integer formats) and changes
    // its line breaks; the chunk is written as it is instead.
    if (!metadata.broadcast.empty() &&
        (!(wav || rf64) ||
         !setChunk(file, "bext", broadcastChunk(metadata.broadcast, codingHistoryLine(format, sampleRate, channels)))))
        add(&dropped, "bext");
    if (!metadata.cues.empty()) {
        std::vector<unsigned char> bytes(sizeof(std::uint32_t) + metadata.cues.size() * sizeof(SF_CUE_POINT));
        auto count = static_cast<std::uint32_t>(metadata.cues.size());
        std::memcpy(bytes.data(), &count, sizeof count);
        for (std::size_t i = 0; i < metadata.cues.size(); ++i) {
            const CuePoint& cue = metadata.cues[i];
            SF_CUE_POINT point{};
            point.indx = cue.id;
            point.position = cue.position;
            point.fcc_chunk = 0x61746164; // "data"
            point.sample_offset = cue.position;
            std::strncpy(point.name, cue.label.c_str(), sizeof point.name - 1);
            std::memcpy(bytes.data() + sizeof count + i * sizeof point, &point, sizeof point);
        }
        std::string labels = cueLabelChunk(metadata.cues);
        if (!wav || sf_command(file, SFC_SET_CUE, bytes.data(), static_cast<int>(bytes.size())) != SF_TRUE ||
            (!labels.empty() && !setChunk(file, "LIST", labels)))
            add(&dropped, "cue points");
    }
    if (metadata.hasInstrument) {
        SF_INSTRUMENT instrument = metadata.instrument;
        if (!wav || sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
            add(&dropped, "instrument and loops");
    }
    if (!metadata.ixml.empty() && (!(wav || rf64 || aiff) || !setChunk(file, "iXML", metadata.ixml)))
        add(&dropped, "iXML");
    return dropped;
}
