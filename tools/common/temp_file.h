// A temporary file beside its destination that does not outlive the
// program unless it is kept: removed by the destructor, and by SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE, after which the signal ends the
// program as usual.
#pragma once

#include <string>

// Whether a file may be written to `destination` by renaming a new one over
// it: nothing is there, or a regular file is, after following links.
// Otherwise false with a one-line reason that names what is there (a folder,
// a device, a FIFO, a socket), which is then left as it is.
bool replaceableDestination(const std::string& destination, std::string* error);

class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { remove(); }

    // Creates "TARGET.partial-XXXXXX", where TARGET is the destination or,
    // if that is a symbolic link, the file it finally points to, so that
    // keeping it writes through the link and leaves the link as it is.  It
    // gets the mode of the file it replaces, or the mode a new file gets.
    // Its descriptor, or -1 with a one-line reason in `error`; what
    // replaceableDestination() refuses is refused.  A few may be pending at
    // once.
    int create(const std::string& destination, std::string* error);
    // Renames it to the destination; afterwards nothing is removed.
    bool keep();
    void remove();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string destination_;
    int slot_ = -1; // in the signal handler's list
};
