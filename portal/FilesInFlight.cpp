/*
 * Keeps the record of unfinished temporary files in step between downloads and a shutdown: one
 * mutex covers creating, renaming and the shutdown's removal together with the entries in paths_
 * and RemoveOnDeath, while stopped_ can be read without it.
 */
#include "portal/FilesInFlight.h"

#include "os/RemoveOnDeath.h"
#include "portal/DocumentErrors.h"

#include <system_error>

namespace corvath::portal {

// Defaulted here, where RemoveOnDeath is a complete type, as the unique_ptr needs to destroy one.
FilesInFlight::FilesInFlight() = default;
FilesInFlight::~FilesInFlight() = default;

os::RemoveOnDeath& FilesInFlight::removeOnDeath() {
    if (!removeOnDeath_) {
        removeOnDeath_ = std::make_unique<os::RemoveOnDeath>();
    }
    return *removeOnDeath_;
}

void FilesInFlight::throwIfStopped() const {
    if (stopped_.load(std::memory_order_acquire)) {
        throw WritingStopped();
    }
}

void FilesInFlight::create(const std::function<std::filesystem::path()>& make) {
    std::lock_guard lock(mutex_);
    throwIfStopped();
    // Fetched before the file is made: if starting it throws, no unrecorded file is left behind.
    auto& guard = removeOnDeath();
    // Announced once it exists: before, its name may still be another's.
    const auto path = make();
    guard.announce(path);
    paths_.insert(path);
}

void FilesInFlight::finish(const std::filesystem::path& path, const std::function<void()>& done) {
    std::lock_guard lock(mutex_);
    throwIfStopped();
    // If the rename throws, the path stays recorded until its owner calls forget.
    done();
    withdraw(path);
}

void FilesInFlight::forget(const std::filesystem::path& path) noexcept {
    std::lock_guard lock(mutex_);
    withdraw(path);
}

void FilesInFlight::withdraw(const std::filesystem::path& path) noexcept {
    if (paths_.erase(path) > 0 && removeOnDeath_) {
        removeOnDeath_->withdraw(path);
    }
}

void FilesInFlight::removeAll() noexcept {
    std::lock_guard lock(mutex_);
    stopped_.store(true, std::memory_order_release);
    for (const auto& path : paths_) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        if (removeOnDeath_) {
            removeOnDeath_->withdraw(path);
        }
    }
    paths_.clear();
}

} // namespace corvath::portal
