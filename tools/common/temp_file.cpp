#include "common/temp_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// What the signal handler removes: paths of its own, each armed only while
// it holds a whole name.  The tools have at most an output and a preset on
// their way at once.
constexpr int slots = 4;
char pendingPath[slots][PATH_MAX + 32];
volatile sig_atomic_t pendingArmed[slots] = {};

constexpr int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

extern "C" void removePendingAndDie(int sig) {
    for (int i = 0; i < slots; ++i)
        if (pendingArmed[i]) unlink(pendingPath[i]);
    // SA_RESETHAND has put the default action back: the signal, delivered
    // again once this returns, ends the program as it would have.
    raise(sig);
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : cleanupSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue; // ignored by whoever started us (nohup, a background job)
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (int other : cleanupSignals)
            sigaddset(&action.sa_mask, other);
        sigaction(sig, &action, nullptr);
    }
}

// Blocks the cleanup signals for its lifetime, so that a file and the
// handler's record of it change together.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : cleanupSignals)
            sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// The file a chain of symbolic links ends at (which need not exist yet);
// `path` itself if it is no link.  False with errno set for a loop.
bool linkTarget(std::string path, std::string* target) {
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n < 0) {
            if (errno != EINVAL && errno != ENOENT) return false;
            *target = path; // not a link, or nothing there
            return true;
        }
        std::string next(buffer, static_cast<std::size_t>(n));
        std::size_t slash = path.find_last_of('/');
        if (next[0] != '/' && slash != std::string::npos) next = path.substr(0, slash + 1) + next;
        path = next;
    }
    errno = ELOOP;
    return false;
}

// What a file of `mode` is, for a refusal.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// replaceableDestination() with the end of the link chain in `target`.
bool replaceable(const std::string& destination, std::string* target, std::string* error) {
    if (!linkTarget(destination, target)) {
        *error = destination + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Nothing there is a new file; a folder that cannot be looked into is
    // for mkstemp to report.
    if (lstat(target->c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (*target == destination)
        *error = destination + ": is " + kindOf(st.st_mode) + ", not a file; it is left as it is";
    else
        *error =
            destination + ": leads to " + kindOf(st.st_mode) + " (" + *target + "), not a file; it is left as it is";
    return false;
}

} // namespace

bool replaceableDestination(const std::string& destination, std::string* error) {
    std::string target;
    return replaceable(destination, &target, error);
}

int TempFile::create(const std::string& destination, std::string* error) {
    remove();
    std::string target;
    if (!replaceable(destination, &target, error)) return -1;
    std::string pattern = target + ".partial-XXXXXX";
    auto fail = [&](int code) {
        *error = destination + ": cannot create a file beside it: " + std::strerror(code);
        return -1;
    };
    if (pattern.size() >= sizeof pendingPath[0]) return fail(ENAMETOOLONG);
    installHandlers();
    SignalsHeld held;
    int slot = 0;
    while (slot < slots && pendingArmed[slot])
        ++slot;
    if (slot == slots) return fail(EMFILE);
    int fd = mkstemp(pattern.data());
    if (fd < 0) return fail(errno);
    // mkstemp makes the file private; give it the mode of the file it
    // replaces, or the mode any new file gets.
    struct stat old {};
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    std::memcpy(pendingPath[slot], pattern.c_str(), pattern.size() + 1);
    pendingArmed[slot] = 1;
    slot_ = slot;
    path_ = pattern;
    destination_ = target;
    return fd;
}

bool TempFile::keep() {
    SignalsHeld held;
    if (std::rename(path_.c_str(), destination_.c_str()) != 0) return false;
    pendingArmed[slot_] = 0;
    path_.clear();
    return true;
}

void TempFile::remove() {
    if (path_.empty()) return;
    SignalsHeld held;
    unlink(path_.c_str());
    pendingArmed[slot_] = 0;
    path_.clear();
}
