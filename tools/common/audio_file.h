// Audio files through libsndfile: the first channel of anything it reads,
// and outputs that appear under their name only once they are complete.
#pragma once

#include <string>
#include <vector>

struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
    int channels = 0;  // channels in the file; only the first is kept
};

// Reads `path`; false with a one-line reason in `error` if the file is
// missing, unreadable, or holds no samples.
bool readMonoAudio(const std::string& path, MonoAudio* audio, std::string* error);

// Writes `samples` as a mono file at `path` in the format its extension
// names (.wav and .aiff: 32-bit float; .flac: 24-bit).  The samples go to a
// temporary file beside `path`, which is renamed to `path` only after it
// has been written and closed; on any failure it is removed and `path` is
// left as it was.
bool writeMonoAudio(const std::string& path, const std::vector<float>& samples, int sampleRate, std::string* error);

// The libsndfile format for the extension of `path`, or 0 if none fits.
int audioFormatForPath(const std::string& path);
