// Files and programs for the tools' tests: a private folder per test, audio
// written and read with libsndfile, and the render tool run as a user runs it.
#pragma once

#include <string>
#include <vector>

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

// A deterministic noise signal in -0.5..0.5.
std::vector<float> noise(std::size_t n, unsigned seed);

struct ToolResult {
    int exitCode;
    std::string stderrText;
};

// Runs gs_render with `args` (no shell quoting needed: the arguments hold no
// spaces or quotes), stdout discarded, stderr captured.
ToolResult runRender(const std::vector<std::string>& args);

struct ProgramResult {
    int exitCode;  // 128 + the signal's number if a signal ended it
    std::string stdoutText;
    std::string stderrText;
};

// Runs `program` with `args` as they stand (no shell), in the folder `cwd`,
// with `path` as its PATH if that is not empty; both outputs captured.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& path = "");
