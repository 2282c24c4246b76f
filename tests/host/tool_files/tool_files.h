// Files and programs for the tools' tests: a private folder per test, audio
// written and read with libsndfile, and the render tool run as a user runs it.
#pragma once

#include <string>
#include <vector>

#include "host/signals.h"

// A fresh, empty folder, removed with everything in it (subfolders too) at
// destruction.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const;
};

// Names of the entries in the folder `path`, sorted; empty if unreadable.
std::vector<std::string> folderEntries(const std::string& path);

// Writes interleaved `samples` with `channels` channels in libsndfile
// `format` (SF_FORMAT_...); true on success.
bool writeAudio(const std::string& path, const std::vector<float>& samples, int channels, int rate, int format);

// The first channel of `path` as floats, and its rate; empty if unreadable.
std::vector<float> readFirstChannel(const std::string& path, int* rate = nullptr);
// Every channel of `path`, one vector each; none if it cannot be read.
std::vector<std::vector<float>> readChannels(const std::string& path, int* rate = nullptr);

// The whole content of a file, or empty.
std::string fileBytes(const std::string& path);

struct ProgramResult {
    int exitCode; // 128 + the signal's number if a signal ended it
    std::string stdoutText;
    std::string stderrText;
    int signal = 0;    // the signal that ended it, or 0
    long maxRssKb = 0; // the largest resident size it reached
};

// A program started with `args` as they stand (no shell), in the folder
// `cwd` if that is not empty, with `path` as its PATH if that is not empty,
// reading nothing, its outputs going to files in the folder `logs`, and
// with each "NAME=VALUE" of `environment` set and each bare "NAME" unset.
struct RunningProgram {
    int pid;
    std::string logs;
};
RunningProgram startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logs,
                            const std::string& cwd = "", const std::string& path = "",
                            const std::vector<std::string>& environment = {});
// Waits for it and collects both outputs.
ProgramResult finishProgram(const RunningProgram& running);

// Starts `program` and waits for it.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& path = "", const std::vector<std::string>& environment = {});

// Runs gs_render so.
ProgramResult runRender(const std::vector<std::string>& args, const std::string& cwd = "");
