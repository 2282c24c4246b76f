// Audio files through libsndfile, a block at a time: every channel of
// anything it reads, or one of them, or their sum; outputs that appear under
// their name only once they are complete, with what the input says about
// itself carried over.  Memory stays bounded by the block, whatever the
// length of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/audio_metadata.h"
#include "common/audio_pipe.h"
#include "common/temp_file.h"

struct sf_private_tag;

class AudioReader {
  public:
    AudioReader() = default;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;
    ~AudioReader();

    // False with a one-line reason if `path` is missing, a folder, not
    // audio, holds no samples, or cannot be read front to back.
    bool open(const std::string& path, std::string* error);
    // What read() gives from here on: every channel (the default), channel
    // `channel` (from 0) alone, or the sum of all of them.
    enum class Take { All, One, Mix };
    void take(Take how, int channel = 0);
    int channelsOut() const { return take_ == Take::All ? channels : 1; }
    // Up to n frames of channelsOut() interleaved samples; the count, 0 at
    // the end or where the file cannot be read on (readError then says
    // why), -1 if the file ended before a single sample (`error` says so).
    std::int64_t read(float* frames, int n, std::string* error);
    // Whether the file ended before its stated length or could not be read
    // to its end; `warning` then says so in a line.
    bool endedEarly(std::string* warning) const;

    int sampleRate = 0;
    int channels = 0;               // channels in the file
    std::int64_t statedFrames = -1; // what the header says, or -1 if it says nothing
    std::int64_t framesRead = 0;
    std::int64_t nonFinite = 0; // NaN or infinite samples read in the channels taken
    std::string readError;
    AudioMetadata metadata;

  private:
    sf_private_tag* file_ = nullptr;
    std::unique_ptr<PipeInput> pipe_; // for input that cannot seek
    std::string path_;
    std::vector<float> interleaved_;
    Take take_ = Take::All;
    int channel_ = 0;
};

class AudioWriter {
  public:
    AudioWriter() = default;
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;
    ~AudioWriter(); // without commit, the temporary file goes

    // A file of `channels` channels for `path` in the format its extension
    // names (.wav, .w64 and .aiff: 32-bit float; .flac: 24-bit), opened as a
    // temporary file beside it that a termination signal also removes, with
    // the metadata the format can hold.  `frames` is the length to come, or
    // -1 if it is not known: a WAV that may pass 4 GiB is written as RF64
    // and stays a plain WAV if it ends smaller; an AIFF that would pass its
    // 4 GiB is refused here.
    bool open(const std::string& path, int sampleRate, int channels, std::int64_t frames, const AudioMetadata& metadata,
              std::string* error);
    // n frames of interleaved samples.  An AIFF whose length was not known
    // stops at its limit: false, with full() true and what came before kept.
    bool write(const float* frames, int n, std::string* error);
    bool full() const { return full_; }
    // Closes the file and renames it to `path`; on failure it is removed
    // and `path` is left as it was.
    bool commit(std::string* error);

    std::int64_t clipped = 0; // samples beyond full scale in a format that clips them
    std::string dropped;      // the kinds of metadata the format cannot hold, or empty

  private:
    sf_private_tag* file_ = nullptr;
    int fd_ = -1;
    bool clips_ = false;
    bool full_ = false;
    int channels_ = 1;
    std::int64_t room_ = -1; // samples an AIFF has room for, or -1 for no limit
    std::string path_;
    TempFile temp_;
};

// The libsndfile format for the extension of `path`, or 0 if none fits.
int audioFormatForPath(const std::string& path);

// The frame count a WAV or AIFF header states, or -1 where it states none
// or the file is of another kind.  libsndfile counts only the frames that
// are there; this is what a truncated file should have held.  A WAV's
// length is its data size over the frame size its channels and sample width
// make, whatever its block-align field says.
std::int64_t headerFrames(const std::string& path);

// Whether the first bytes of a WAV (RIFF, RIFX) are those of one written to
// a pipe, whose writer did not know the length: a data size of 0xFFFFFFFF.
bool statesNoLength(const std::string& head);

// Sets the time stamp of the PEAK chunk of a WAV or AIFF file to 0, so
// that the same samples give the same bytes; true if there is none.
bool clearPeakTime(int fd);
