// A function run on a thread of its own until join(): std::thread where the
// toolchain has it, the Windows thread calls where it does not (mingw-w64's
// win32 thread model).
#pragma once

#include <functional>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

class SideThread {
  public:
    explicit SideThread(std::function<void()> body) : body_(std::move(body)) {
#if defined(_WIN32)
        handle_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
#else
        thread_ = std::thread(body_);
#endif
    }
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;
    ~SideThread() { join(); }

    void join() {
#if defined(_WIN32)
        if (!handle_) return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
#else
        if (thread_.joinable()) thread_.join();
#endif
    }

  private:
    std::function<void()> body_;
#if defined(_WIN32)
    HANDLE handle_ = nullptr;
    static DWORD WINAPI run(void* self) {
        static_cast<SideThread*>(self)->body_();
        return 0;
    }
#else
    std::thread thread_;
#endif
};

// Gives the rest of this thread's time slice to others.
inline void yieldThread() {
#if defined(_WIN32)
    SwitchToThread();
#else
    std::this_thread::yield();
#endif
}
