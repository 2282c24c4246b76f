// gs_render: plays an audio file (or the built-in demo riff) through the
// cabinet plug-in, loaded from its bundle as a DAW loads it, and writes the
// result, a block at a time.  Every failure is one line on stderr and a
// non-zero exit, and the output file appears only when it is complete.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/audio_file.h"
#include "common/temp_file.h"
#include "render/demo.h"
#include "render/options.h"
#include "render/presets.h"
#include "render/render.h"

namespace {

constexpr int minRate = 22050; // the high cutoff reaches 8 kHz; it must stay well below Nyquist
constexpr int maxRate = 384000;
constexpr double progressSeconds = 20.0; // shorter files render too fast for a bar to help

// A read-only file stays, although renaming over it would replace it.  The
// superuser may write anything, so for it a file without any write
// permission is read-only.
bool writable(const std::string& path, const struct stat& st) {
    if (geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return access(path.c_str(), W_OK) == 0;
}

// Whether `a` and `b` name the same existing file, by any spelling or link.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Refuses a file to write that would replace the input (by any path to the
// same file), anything but a regular file (a folder, a device, a FIFO, a
// socket: directly or through links) or a read-only file, or any file at
// all under --no-clobber.
void checkDestination(const Options& o, const std::string& path) {
    if (!o.input.empty() && sameFile(path, o.input)) die(path + " is the input file; name another file to write", 2);
    struct stat st {};
    if (o.noClobber && lstat(path.c_str(), &st) == 0) die(path + " exists; --no-clobber leaves it as it is", 2);
    std::string error;
    if (!replaceableDestination(path, &error)) die(error, 2);
    if (stat(path.c_str(), &st) != 0) return; // a new file
    if (!writable(path, st)) die(path + " is read-only; it is left as it is", 2);
}

// A preset gives the starting values, as the plug-in reads them from it; a
// value given as an option too stays as given.  --save-preset takes the
// settings then in force: the bytes of that preset.
void takePresets(Options* o, std::string* presetToSave) {
    std::string error;
    double* settings[3] = {&o->render.cutoffLow, &o->render.cutoffHigh, &o->render.tone};
    if (!o->preset.empty()) {
        double values[3];
        if (!loadPreset(o->render.bundle, o->preset, values, &error)) die(error);
        for (int i = 0; i < 3; ++i)
            if (!(o->valuesGiven & (1u << i))) *settings[i] = values[i];
    }
    if (!o->savePreset.empty()) {
        double values[3] = {*settings[0], *settings[1], *settings[2]};
        if (!makePreset(o->render.bundle, values, presetToSave, &error)) die(error);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o = parseOptions(argc, argv);
    if (!o.renderAudio && !o.render.automation.empty())
        die("a preset holds start values only; --save-preset alone takes no automation", 2);
    requireBundle(o.render.bundle);
    // Every argument is checked before anything is written, and what is
    // written (beside its destination) takes its name only once the render
    // has succeeded.
    if (o.renderAudio) {
        if (!audioFormatForPath(o.output))
            die(o.output + ": unknown output format (use .wav, .w64, .aiff or .flac)", 2);
        checkDestination(o, o.output);
    }
    if (!o.savePreset.empty()) {
        if (o.renderAudio && sameFile(o.savePreset, o.output))
            die(o.savePreset + " is the output file; name another preset to save", 2);
        checkDestination(o, o.savePreset);
    }
    std::string presetToSave;
    takePresets(&o, &presetToSave);
    PendingPreset preset;
    std::string error;
    if (!o.renderAudio) {
        // A return, not die(): the temporary file goes with `preset`.
        if (!writePreset(&preset, o.savePreset, presetToSave, &error) || !keepPreset(&preset, &error))
            return complain(error);
        return 0;
    }

    AudioReader reader;
    std::vector<float> demo;
    int sampleRate = demoSampleRate;
    std::int64_t length = 0;
    if (o.input.empty()) {
        demo = demoRiff();
        length = static_cast<std::int64_t>(demo.size());
    } else {
        if (!reader.open(o.input, &error)) die(error);
        sampleRate = reader.sampleRate;
        length = reader.statedFrames;
    }
    if (sampleRate < minRate || sampleRate > maxRate)
        die(o.input + ": unsupported sample rate " + std::to_string(sampleRate) + " Hz (renders " +
            std::to_string(minRate) + " to " + std::to_string(maxRate) + " Hz)");
    if (int have = std::max(reader.channels, 1); o.channel > have)
        die((o.input.empty() ? "the demo riff" : o.input) + " has " + std::to_string(have) +
            (have == 1 ? " channel" : " channels") + ", no channel " + std::to_string(o.channel));
    if (o.channel) reader.take(AudioReader::Take::One, o.channel - 1);
    if (o.mix) reader.take(AudioReader::Take::Mix);
    int channels = o.input.empty() ? 1 : reader.channelsOut();
    std::vector<std::string> warnings;
    std::string repeated = dropRepeatedPoints(&o.render.automation, sampleRate);
    if (!repeated.empty()) warnings.push_back(repeated);

    std::size_t demoAt = 0;
    SampleReader read = [&](float* samples, int n, std::string* why) -> std::int64_t {
        if (!o.input.empty()) return reader.read(samples, n, why);
        std::size_t count = std::min(demo.size() - demoAt, static_cast<std::size_t>(n));
        std::copy_n(demo.begin() + static_cast<std::ptrdiff_t>(demoAt), count, samples);
        demoAt += count;
        return static_cast<std::int64_t>(count);
    };
    AudioWriter writer;
    SampleWriter write = [&](const float* samples, int n, std::string* why) { return writer.write(samples, n, why); };

    o.render.progress = isatty(STDERR_FILENO) && length > progressSeconds * sampleRate;
    std::int64_t frames = length < 0 ? -1 : length + tailFrames(o.render, sampleRate);
    // From here on every way out returns, so that the temporary files go.
    if (!writer.open(o.output, sampleRate, channels, frames, reader.metadata, &error) ||
        (!o.savePreset.empty() && !writePreset(&preset, o.savePreset, presetToSave, &error)))
        return complain(error);
    if (!renderStream(o.render, sampleRate, channels, length, read, write, &error)) {
        // An AIFF from a stream that reached the format's limit keeps what it
        // holds, a valid file; the preset goes.
        std::string closing;
        if (writer.full() && !writer.commit(&closing)) return complain(closing);
        return complain(error);
    }
    if (!writer.commit(&error) || (!o.savePreset.empty() && !keepPreset(&preset, &error))) return complain(error);
    if (!writer.dropped.empty())
        warnings.push_back(o.output + " cannot hold the input's " + writer.dropped + "; they are left out");
    for (const std::string& tag : reader.metadata.tagsLeftOut)
        warnings.push_back(o.output + " cannot hold the input's " + tag + " tag; it is left out");

    // Points after the last sample rendered (the input's, then the tail's)
    // were never reached.
    std::int64_t rendered =
        (o.input.empty() ? static_cast<std::int64_t>(demoAt) : reader.framesRead) + tailFrames(o.render, sampleRate);
    std::string past = dropPointsPast(&o.render.automation, sampleRate, rendered);
    if (!past.empty()) warnings.push_back(past);
    std::string warning;
    if (reader.endedEarly(&warning)) warnings.push_back(warning);
    if (reader.nonFinite > 0)
        warnings.push_back(o.input + ": " + std::to_string(reader.nonFinite) +
                           " input samples are not finite (NaN or infinity)");
    // The float formats keep peaks above full scale; FLAC holds integers.
    if (writer.clipped > 0)
        warnings.push_back(std::to_string(writer.clipped) + " samples beyond full scale were clipped in " + o.output);
    for (const std::string& w : warnings)
        complain("warning: " + w);
    return 0;
}
