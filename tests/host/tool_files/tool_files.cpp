/*
 * Gives tests a temporary folder, audio files to write and read back, and child processes to run
 * and examine. A child's outputs go to files in a log folder, not to pipes, so it can't block on a
 * full pipe while nobody reads. Starting and finishing are separate steps, which lets a test act
 * on the running child in between; runProgram joins the two around a scratch folder of its own.
 * Failures come back as empty or false results or as exit codes.
 */
#include "host/tool_files/tool_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// mkdtemp writes the chosen name over the X's, so it needs a modifiable string. An unset or empty
// TMPDIR means /tmp, and a failed call leaves `path` empty.
ScratchDir::ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gs_tools_test.XXXXXX";
    char* made = mkdtemp(pattern.data());
    path = made ? made : "";
}

ScratchDir::~ScratchDir() {
    if (path.empty()) return;
    auto removeOne = [](const char* entry, const struct stat*, int, FTW*) { return remove(entry); };
    // FTW_DEPTH visits a folder's contents before the folder, which remove() could not delete
    // while it is full. FTW_PHYS does not follow symbolic links, so a link is removed and its
    // target kept.
    nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

std::vector<std::string> ScratchDir::entries() const { return folderEntries(path); }

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting lets a test compare the list directly.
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
    // A frame is one sample of each channel: 6 samples in 2 channels are 3 frames. `channels` must
    // not be 0, and samples short of a whole frame are not written.
    sf_count_t frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
    bool ok = sf_writef_float(f, samples.data(), frames) == frames;
    // The close comes first in the condition so that it happens after a short write too.
    return sf_close(f) == 0 && ok;
}

std::vector<std::vector<float>> readChannels(const std::string& path, int* rate) {
    // libsndfile wants the format field zero when opening for reading, hence the cleared struct.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, all.data(), info.frames);
    sf_close(f);
    if (rate) *rate = info.samplerate;
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(info.channels));
    // Undoes the interleaving: with two channels, samples 0, 2, 4 go to the first vector and 1, 3,
    // 5 to the second.
    for (std::size_t i = 0; i < all.size(); ++i)
        channels[i % channels.size()].push_back(all[i]);
    return channels;
}

std::vector<float> readFirstChannel(const std::string& path, int* rate) {
    std::vector<std::vector<float>> channels = readChannels(path, rate);
    return channels.empty() ? std::vector<float>{} : channels[0];
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

RunningProgram startProgram(const std::string& program, const std::vector<std::string>& args, const std::string& logs,
                            const std::string& cwd, const std::string& path,
                            const std::vector<std::string>& environment) {
    std::string out = logs + "/stdout", err = logs + "/stderr";
    // These pointers borrow the strings of `program` and `args`; the child gets its own copy of
    // that memory at fork, so the caller's strings need not outlive this call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int i = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 tells a failed setup from 127, a failed execv. _exit skips the exit handlers and
        // stdio buffers copied from the test process, which would otherwise run or be written
        // twice.
        if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
        // Comes after the logs are opened, so a relative `logs` is resolved in the test's folder;
        // a relative `program` is resolved in `cwd`.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        // The signals a test sends act as they do for a program started from
        // a terminal, even where this test was started with them ignored.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            signal(sig, SIG_DFL);
        struct rlimit noCore {
            0, 0
        }; // SIGQUIT leaves no core file among the test's files
        setrlimit(RLIMIT_CORE, &noCore);
        // execv does not search PATH, so this affects only what the program looks up itself. A
        // PATH entry in `environment` is applied later and wins.
        if (!path.empty()) setenv("PATH", path.c_str(), 1);
        for (const std::string& e : environment) {
            // Splits at the first '=': "A=b=c" sets A to "b=c", and "A=" sets it to an empty
            // string.
            std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return {pid, logs};
}

ProgramResult finishProgram(const RunningProgram& running) {
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child, and reaps it, so a program can be finished only
    // once. A failed fork arrives here as pid -1.
    if (running.pid < 0 || wait4(running.pid, &status, 0, &usage) != running.pid)
        return {-1, "", "fork or wait failed"};
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child ended by SIGTERM (15) gives code 143 and signal 15; one that itself exits with 143
    // has signal 0.
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + signal;
    return {code, fileBytes(running.logs + "/stdout"), fileBytes(running.logs + "/stderr"), signal, usage.ru_maxrss};
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& path, const std::vector<std::string>& environment) {
    // Must live until finishProgram has read both files into the result; its destructor then
    // deletes them.
    ScratchDir logs;
    return finishProgram(startProgram(program, args, logs.path, cwd, path, environment));
}

ProgramResult runRender(const std::vector<std::string>& args, const std::string& cwd) {
    return runProgram(GS_RENDER, args, cwd);
}
