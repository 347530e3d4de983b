/*
 * Takes an exclusive flock on a file by trying every 50 ms until it succeeds, fails for good or is
 * cancelled. The returned object owns the open descriptor, and with it the lock.
 */
#include "os/FileLock.h"

#include "os/CancelToken.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace corvath::os {

FileLock FileLock::acquire(const std::filesystem::path& file, const CancelToken& cancel,
                           const std::function<void()>& whileWaiting) {
    cancel.throwIfCancelled();
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileLockError("cannot open the lock file " + printablePath(file) + ": " +
                            systemErrorWithNumber(lastSystemError()));
    // Owns the descriptor before anything below can throw, so an error, a cancel or a throwing
    // callback still closes it.
    FileLock lock(fd);
    // Polled rather than blocking in flock: a close of the program must be
    // able to end the wait.
    for (bool told = false;; told = true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return lock;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw FileLockError("cannot lock " + printablePath(file) + ": " +
                                systemErrorWithNumber(lastSystemError()));
        if (!told && whileWaiting)
            whileWaiting();
        cancel.sleep(std::chrono::milliseconds(50));
    }
}

// The -1 keeps the moved-from object's destructor from closing the descriptor, which would drop
// the new owner's lock.
FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
    // Closing the file releases the lock.
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

} // namespace corvath::os
