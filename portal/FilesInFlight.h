#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace corvath::os {
class RemoveOnDeath;
}

namespace corvath::portal {

// The temporary files a download is writing right now, so that the shutdown
// can remove them: the program ends without unwinding, and a temporary file
// that its owner never got to remove would stay behind for good. Each is also
// announced to os::RemoveOnDeath, so a program that dies without any shutdown
// (killed, crashed) leaves none behind either, where the OS allows (POSIX);
// elsewhere the next run's DocumentFile::removeLeftovers finds them.
//
// Thread-safe. create() and finish() run their file operation under the same
// lock as removeAll(), so every temporary file is either removed by
// removeAll() or never comes into being; after removeAll() no new one does.
class FilesInFlight {
  public:
    FilesInFlight();
    ~FilesInFlight();
    FilesInFlight(const FilesInFlight&) = delete;
    FilesInFlight& operator=(const FilesInFlight&) = delete;

    // Runs `make`, which creates a file and answers its path, and records
    // that path. Throws WritingStopped once removeAll() has run.
    void create(const std::function<std::filesystem::path()>& make);
    // Runs `done` (the rename over the target) and forgets the path. Throws
    // WritingStopped once removeAll() has run: the file is gone then.
    void finish(const std::filesystem::path& path, const std::function<void()>& done);
    // The owner removed the file itself.
    void forget(const std::filesystem::path& path) noexcept;
    // Removes every recorded file and refuses new ones from now on. For the
    // shutdown, on any thread.
    void removeAll() noexcept;
    // Cheap enough to ask for every piece of a download.
    bool stopped() const noexcept { return stopped_.load(std::memory_order_acquire); }

  private:
    void throwIfStopped() const;
    // Caller holds the mutex.
    void withdraw(const std::filesystem::path& path) noexcept;
    // Started with the first file: most clients never write one.
    os::RemoveOnDeath& removeOnDeath();

    mutable std::mutex mutex_;
    std::unique_ptr<os::RemoveOnDeath> removeOnDeath_;
    std::set<std::filesystem::path> paths_;
    std::atomic<bool> stopped_{false};
};

} // namespace corvath::portal
