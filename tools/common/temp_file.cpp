#include "common/temp_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// What the signal handler removes: a path of its own, armed only while it
// holds a whole name.
char pendingPath[PATH_MAX + 32];
volatile sig_atomic_t pendingArmed = 0;

constexpr int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingAndDie(int sig) {
    if (pendingArmed) unlink(pendingPath);
    // SA_RESETHAND has put the default action back: the signal, delivered
    // again once this returns, ends the program as it would have.
    raise(sig);
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : cleanupSignals) {
        struct sigaction old{};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started us (nohup, a background job)
        struct sigaction action{};
        action.sa_handler = removePendingAndDie;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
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
        for (int sig : cleanupSignals) sigaddset(&held, sig);
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

}  // namespace

int TempFile::create(const std::string& destination) {
    remove();
    std::string pattern = destination + ".partial-XXXXXX";
    if (pattern.size() >= sizeof pendingPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    installHandlers();
    SignalsHeld held;
    int fd = mkstemp(pattern.data());
    if (fd < 0) return -1;
    // mkstemp makes the file private; give it the mode any new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::memcpy(pendingPath, pattern.c_str(), pattern.size() + 1);
    pendingArmed = 1;
    path_ = pattern;
    destination_ = destination;
    return fd;
}

bool TempFile::keep() {
    SignalsHeld held;
    if (std::rename(path_.c_str(), destination_.c_str()) != 0) return false;
    pendingArmed = 0;
    path_.clear();
    return true;
}

void TempFile::remove() {
    if (path_.empty()) return;
    SignalsHeld held;
    unlink(path_.c_str());
    pendingArmed = 0;
    path_.clear();
}
