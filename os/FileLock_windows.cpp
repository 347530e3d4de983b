/*
 * Takes an exclusive LockFileEx lock on a file by trying every 50 ms until it succeeds, fails for
 * good or is cancelled. The returned object owns the open handle, and with it the lock.
 */
#include "os/FileLock.h"

#include "os/CancelToken.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace corvath::os {

namespace {
HANDLE asHandle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}
} // namespace

FileLock FileLock::acquire(const std::filesystem::path& file, const CancelToken& cancel,
                           const std::function<void()>& whileWaiting) {
    cancel.throwIfCancelled();
    // Sharing is allowed so that a second holder can open the file and wait at the lock; without
    // it, this open would already fail with a sharing violation.
    const HANDLE handle = ::CreateFileW(file.wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileLockError("cannot open the lock file " + printablePath(file) + ": " +
                            systemErrorWithNumber(::GetLastError()));
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    // Polled rather than waiting in LockFileEx: a close of the program must
    // be able to end the wait.
    for (bool told = false;; told = true) {
        // Offset zero with both halves of the length at their maximum makes all holders compete
        // for the same bytes, even in an empty file, since a range may reach past the end.
        OVERLAPPED whole{};
        if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                         MAXDWORD, &whole))
            return lock;
        const DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            throw FileLockError("cannot lock " + printablePath(file) + ": " +
                                systemErrorWithNumber(error));
        if (!told && whileWaiting)
            whileWaiting();
        cancel.sleep(std::chrono::milliseconds(50));
    }
}

// The invalid value left behind keeps the moved-from object from closing the handle under the new
// owner.
FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE))) {
}

FileLock::~FileLock() {
    // Closing the handle releases the lock.
    if (asHandle(handle_) != INVALID_HANDLE_VALUE && asHandle(handle_) != nullptr)
        ::CloseHandle(asHandle(handle_));
}

} // namespace corvath::os
