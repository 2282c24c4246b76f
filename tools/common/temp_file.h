// A temporary file beside its destination that does not outlive the
// program unless it is kept: removed by the destructor, and by SIGINT,
// SIGTERM and SIGHUP, after which the signal ends the program as usual.
#pragma once

#include <string>

class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { remove(); }

    // Creates "DESTINATION.partial-XXXXXX" with the mode a new file gets;
    // its descriptor, or -1 with errno set.  One at a time per program.
    int create(const std::string& destination);
    // Renames it to the destination; afterwards nothing is removed.
    bool keep();
    void remove();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::string destination_;
};
