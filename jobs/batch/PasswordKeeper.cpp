#include "jobs/batch/PasswordKeeper.h"

namespace corvath::jobs::batch {

std::unique_ptr<PasswordKeeper> PasswordKeeper::openPlatformStore() {
    try {
        return std::make_unique<PasswordKeeper>(os::CredentialStore::open(), std::string());
    } catch (const os::StoreError& failure) {
        return std::make_unique<PasswordKeeper>(
            nullptr,
            std::string("The system's credential store cannot be reached: ") + failure.what());
    }
}

PasswordKeeper::PasswordKeeper(std::unique_ptr<os::CredentialStore> store, std::string whyNoStore)
    : store_(std::move(store)), whyNoStore_(std::move(whyNoStore)) {}

std::optional<std::string> PasswordKeeper::stored(const std::string& portalUser,
                                                  std::string& problem) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        problem = whyNoStore_;
        return std::nullopt;
    }
    try {
        return store_->lookUp(portalUser);
    } catch (const os::StoreError& failure) {
        problem = failure.what();
        return std::nullopt;
    }
}

bool PasswordKeeper::remember(const std::string& portalUser, const std::string& password,
                              std::string& problem) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        problem = whyNoStore_;
        return false;
    }
    try {
        store_->remember(portalUser, password);
        return true;
    } catch (const os::StoreError& failure) {
        problem = failure.what();
        return false;
    }
}

bool PasswordKeeper::forget(const std::string& portalUser, std::string& problem) {
    std::lock_guard lock(mutex_);
    if (!store_) {
        problem = whyNoStore_;
        return false;
    }
    try {
        store_->forget(portalUser);
        return true;
    } catch (const os::StoreError& failure) {
        problem = failure.what();
        return false;
    }
}

} // namespace corvath::jobs::batch
