/*
 * Gives tests a temporary folder, small audio files and a way to run the render tool through the
 * shell. The folder's listing also drives its own clean-up, and runRender keeps the tool's error
 * output in such a folder just long enough to read it back. Audio passes through libsndfile as
 * interleaved floats, and a file that cannot be opened gives false or an empty vector.
 */
#include "tool_files.h"

#include <dirent.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so it needs a writable buffer that ends in them. An empty
    // TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gs_tools_test.XXXXXX";
    char* made = mkdtemp(pattern.data());
    path = made ? made : "";
}

ScratchDir::~ScratchDir() {
    for (const std::string& name : entries()) unlink(file(name).c_str());
    rmdir(path.c_str());
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool writeAudio(const std::string& path, const std::vector<float>& samples, int channels, int rate, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // Counts whole frames: 5 samples in 2 channels give 2 frames, and the odd sample is not
    // written.
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    // The close comes first in the condition so that it also runs after a short write.
    return sf_close(f) == 0 && ok;
}

std::vector<float> readFirstChannel(const std::string& path, int* rate) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    if (rate) *rate = info.samplerate;
    std::vector<float> first(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = all[i * static_cast<std::size_t>(info.channels)];
    return first;
}

std::vector<float> noise(std::size_t n, unsigned seed) {
    std::vector<float> out(n);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; divided by 2^24 they stay below 1, so -0.5 can
        // occur but 0.5 cannot.
        v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

ToolResult runRender(const std::vector<std::string>& args) {
    ScratchDir logs;
    std::string command = GS_RENDER;
    for (const std::string& a : args) command += " " + a;
    command += " >/dev/null 2>" + logs.file("stderr");
    int status = std::system(command.c_str());
    std::ifstream in(logs.file("stderr"));
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, text.str()};
}
