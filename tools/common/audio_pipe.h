// Audio from a file that cannot seek (a FIFO, standard input): libsndfile
// reads it through a virtual file that goes front to back and keeps its
// first bytes, so that the look at the header and the step back after it
// work as on a disk file.  A step back further than that fails, as it does
// on a pipe; a jump ahead finds the end of the file there, and a step back
// to where the pipe stands reads on.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>

class PipeInput {
  public:
    explicit PipeInput(int fd) : fd_(fd) {}
    ~PipeInput();
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;

    // libsndfile's view of it; `info` as for sf_open.
    SNDFILE* open(SF_INFO* info);

    sf_count_t read(void* to, sf_count_t n);
    sf_count_t seek(sf_count_t offset, int whence);
    sf_count_t tell() const { return pos_; }
    // The first bytes read, as far as they have been read.
    const std::string& head() const { return head_; }

    // The size it gives libsndfile, which no file reaches, so that the sizes
    // in the header rule.
    static constexpr sf_count_t sizeShown = sf_count_t{1} << 62;

  private:
    int fd_;
    std::string head_;       // the first bytes, kept
    std::int64_t pos_ = 0;   // where libsndfile reads next
    std::int64_t taken_ = 0; // bytes taken from the pipe
};
