// Audio files through libsndfile, a block at a time: the first channel of
// anything it reads, and outputs that appear under their name only once
// they are complete.  Memory stays bounded by the block, whatever the
// length of the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/temp_file.h"

struct sf_private_tag;

class AudioReader {
  public:
    AudioReader() = default;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;
    ~AudioReader();

    // False with a one-line reason if `path` is missing, a folder, not
    // audio, or holds no samples.
    bool open(const std::string& path, std::string* error);
    // Up to n samples of the first channel; the count, 0 at the end or
    // where the file cannot be read on (readError then says why).
    std::int64_t read(float* samples, int n);
    // Whether the file ended before its stated length or could not be read
    // to its end; `warning` then says so in a line.
    bool endedEarly(std::string* warning) const;

    int sampleRate = 0;
    int channels = 0;               // channels in the file; only the first is read
    std::int64_t statedFrames = -1; // what the header says, or -1 if it says nothing
    std::int64_t framesRead = 0;
    std::int64_t nonFinite = 0;     // NaN or infinite samples read
    std::string readError;

  private:
    sf_private_tag* file_ = nullptr;
    std::string path_;
    std::vector<float> interleaved_;
};

class AudioWriter {
  public:
    AudioWriter() = default;
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;
    ~AudioWriter();  // without commit, the temporary file goes

    // A mono file for `path` in the format its extension names (.wav and
    // .aiff: 32-bit float; .flac: 24-bit), opened as a temporary file beside
    // it that a termination signal also removes.
    bool open(const std::string& path, int sampleRate, std::string* error);
    bool write(const float* samples, int n, std::string* error);
    // Closes the file and renames it to `path`; on failure it is removed
    // and `path` is left as it was.
    bool commit(std::string* error);

    std::int64_t clipped = 0;  // samples beyond full scale in a format that clips them

  private:
    sf_private_tag* file_ = nullptr;
    int fd_ = -1;
    bool clips_ = false;
    std::string path_;
    TempFile temp_;
};

// The libsndfile format for the extension of `path`, or 0 if none fits.
int audioFormatForPath(const std::string& path);

// The frame count a WAV or AIFF header states, or -1 where it states none
// or the file is of another kind.  libsndfile counts only the frames that
// are there; this is what a truncated file should have held.
std::int64_t headerFrames(const std::string& path);

// Sets the time stamp of the PEAK chunk of a WAV or AIFF file to 0, so
// that the same samples give the same bytes; true if there is none.
bool clearPeakTime(int fd);
