#include "common/audio_pipe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Room for any header libsndfile looks at before it steps back.
constexpr std::int64_t headBytes = 1 << 20;

} // namespace

PipeInput::~PipeInput() { close(fd_); }

SNDFILE* PipeInput::open(SF_INFO* info) {
    static SF_VIRTUAL_IO io = {
        [](void*) { return sizeShown; },
        [](sf_count_t offset, int whence, void* self) { return static_cast<PipeInput*>(self)->seek(offset, whence); },
        [](void* to, sf_count_t n, void* self) { return static_cast<PipeInput*>(self)->read(to, n); },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* self) { return static_cast<PipeInput*>(self)->tell(); },
    };
    return sf_open_virtual(&io, SFM_READ, info, this);
}

sf_count_t PipeInput::read(void* to, sf_count_t n) {
    // After a jump ahead the file seems to end there: libsndfile looks past
    // the sound data for more chunks, finds none and comes back.
    if (pos_ > taken_) return 0;
    auto* out = static_cast<char*>(to);
    sf_count_t done = 0;
    // What was kept first, then the pipe.
    if (pos_ < static_cast<std::int64_t>(head_.size())) {
        done = std::min<sf_count_t>(n, static_cast<sf_count_t>(head_.size()) - pos_);
        std::memcpy(out, head_.data() + pos_, static_cast<std::size_t>(done));
        pos_ += done;
    }
    if (pos_ < taken_) return done; // behind what was let go
    while (done < n) {
        ssize_t got = ::read(fd_, out + done, static_cast<std::size_t>(n - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (taken_ < headBytes)
            head_.append(out + done, static_cast<std::size_t>(std::min<std::int64_t>(got, headBytes - taken_)));
        taken_ += got;
        pos_ += got;
        done += got;
    }
    return done;
}

sf_count_t PipeInput::seek(sf_count_t offset, int whence) {
    std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? pos_ + offset : -1;
    // Back into the kept head, to where the pipe stands, or ahead of it.
    if (to < 0 || (to < taken_ && to >= static_cast<std::int64_t>(head_.size()))) return -1;
    pos_ = to;
    return pos_;
}
