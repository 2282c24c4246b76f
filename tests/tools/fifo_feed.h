// Bytes fed into a FIFO from a thread of the test's own, as another program
// would feed them; a reader that goes away early only ends the feed.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

struct FifoFeed {
    std::thread thread;
    FifoFeed(const std::string& path, std::string bytes)
        : thread([path, bytes = std::move(bytes)] {
              sigset_t pipeSignal;
              sigemptyset(&pipeSignal);
              sigaddset(&pipeSignal, SIGPIPE);
              pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
              int fd = open(path.c_str(), O_WRONLY);
              for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
                  ssize_t n = write(fd, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 8192));
                  if (n <= 0) break;
                  at += static_cast<std::size_t>(n);
              }
              if (fd >= 0) close(fd);
          }) {}
    ~FifoFeed() { thread.join(); }
    FifoFeed(const FifoFeed&) = delete;
    FifoFeed& operator=(const FifoFeed&) = delete;
};
