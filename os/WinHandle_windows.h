#pragma once

#include <windows.h>

#include <utility>

namespace corvath::os {

// Owns a Windows kernel handle (a process, a thread, a pipe end, a job
// object) and closes it when it goes. Null and INVALID_HANDLE_VALUE both
// stand for none.
class WinHandle {
  public:
    WinHandle() = default;
    explicit WinHandle(HANDLE h) : handle_(h) {}
    WinHandle(WinHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    WinHandle& operator=(WinHandle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    WinHandle(const WinHandle&) = delete;
    WinHandle& operator=(const WinHandle&) = delete;
    ~WinHandle() { reset(); }

    HANDLE get() const { return handle_; }
    // For a call that hands a new handle out through a pointer.
    HANDLE* out() { return &handle_; }
    void reset() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = nullptr;
    }

  private:
    HANDLE handle_ = nullptr;
};

} // namespace corvath::os
