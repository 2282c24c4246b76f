// What an audio file says about itself beside its samples, carried from the
// input to the output as far as libsndfile and the output's format allow:
// the text fields (a WAV's LIST/INFO, an AIFF's text chunks, FLAC's tags),
// a WAV's broadcast extension (bext, with the time reference that places
// the take on a timeline), cue points with their labels, the instrument
// chunk with its loops, and iXML.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CuePoint {
    std::int32_t id;
    std::uint32_t position; // in frames
    std::string label;      // empty if it has none
};

struct AudioMetadata {
    std::vector<std::pair<int, std::string>> strings; // SF_STR_... and its text
    std::vector<unsigned char> broadcast;             // an SF_BROADCAST_INFO of any history length, or empty
    std::vector<CuePoint> cues;
    bool hasInstrument = false;
    SF_INSTRUMENT instrument{};
    std::string ixml; // the iXML chunk, or empty
    // Tags of the input that libsndfile does not hand out, so that no output
    // gets them, as a warning names each: "BPM", "second COMMENT".
    std::vector<std::string> tagsLeftOut;

    bool empty() const {
        return strings.empty() && broadcast.empty() && cues.empty() && !hasInstrument && ixml.empty();
    }
    std::size_t bytes() const; // about what it takes in a file
};

// What the open input `file` holds; `path` for the cue labels of a WAV,
// which libsndfile does not hand out.
void readMetadata(SNDFILE* file, const std::string& path, AudioMetadata* metadata);

// Sets `metadata` on `file`, opened for writing in libsndfile `format` at
// `sampleRate` with `channels`, and not yet written to.  A bext chunk keeps
// the input's coding history as it is, with one line added for this
// output.  The kinds the format cannot hold, as "bext, cue points", or
// empty.
std::string writeMetadata(SNDFILE* file, int format, int sampleRate, int channels, const AudioMetadata& metadata);

// The line a bext coding history gets for an output of libsndfile `format`
// written by gs_render, without its line break.
std::string codingHistoryLine(int format, int sampleRate, int channels);

// The labels of a WAV's cue points (LIST/adtl/labl), by cue point id.
std::vector<std::pair<std::int32_t, std::string>> cueLabels(const std::string& path);
// The body of a LIST/adtl chunk that gives `cues` their labels, or empty
// if none has one.
std::string cueLabelChunk(const std::vector<CuePoint>& cues);
// A FLAC file's tags (its Vorbis comments) in their order, as key and
// value; none if `path` is empty or no FLAC file.
std::vector<std::pair<std::string, std::string>> flacTags(const std::string& path);

// A frame of an ID3v2 tag: its id ("TENC"), the description of a COMM,
// USLT, TXXX or WXXX, and its text as UTF-8 ("picture" for an APIC);
// `readable` false where its content is compressed or encrypted, and
// left unread.
struct Id3Frame {
    std::string id, description, value;
    bool readable = false;
};
// The frames of the ID3v2 tag (version 2.3 or 2.4) at the start of the
// file at `path`, in their order; none if it has none.
std::vector<Id3Frame> id3Frames(const std::string& path);
