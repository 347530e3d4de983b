#include "portal/FilesInFlight.h"

#include "portal/DocumentErrors.h"

#include <system_error>

namespace corvath::portal {

void FilesInFlight::throwIfStopped() const {
    if (stopped_.load(std::memory_order_acquire)) {
        throw WritingStopped();
    }
}

void FilesInFlight::create(const std::function<std::filesystem::path()>& make) {
    std::lock_guard lock(mutex_);
    throwIfStopped();
    paths_.insert(make());
}

void FilesInFlight::finish(const std::filesystem::path& path, const std::function<void()>& done) {
    std::lock_guard lock(mutex_);
    throwIfStopped();
    done();
    paths_.erase(path);
}

void FilesInFlight::forget(const std::filesystem::path& path) noexcept {
    std::lock_guard lock(mutex_);
    paths_.erase(path);
}

void FilesInFlight::removeAll() noexcept {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
    for (const auto& path : paths_) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    paths_.clear();
}

} // namespace corvath::portal
