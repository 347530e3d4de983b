#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace corvath::os {

class CancelToken;

// The lock file could not be opened or locked for a reason other than
// another holder (a folder that cannot be written, say).
class FileLockError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An exclusive lock on a file, held while the object lives: flock on POSIX,
// LockFileEx on Windows. Both lock per open file, so two holders in one
// process exclude each other as two programs do, and the system drops the
// lock of a program that dies.
class FileLock {
  public:
    // Creates the file if missing, then waits for the lock, calling
    // `whileWaiting` once when another holder has it. Cancelled when
    // `cancel` is cancelled meanwhile; FileLockError when the file cannot be
    // opened or locked.
    static FileLock acquire(const std::filesystem::path& file, const CancelToken& cancel,
                            const std::function<void()>& whileWaiting = {});

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

  private:
    // A file descriptor on POSIX, a HANDLE on Windows.
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

} // namespace corvath::os
