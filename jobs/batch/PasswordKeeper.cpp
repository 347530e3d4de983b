/*
 * Shares one credential store between threads and gives it up once it proves gone or frozen. The
 * lookups and changes go through withStore, which holds the mutex during the call and turns the
 * store's exceptions into false and a problem text. A null store_ means there is no store, with
 * whyNoStore_ and detail_ saying why; the three change together under the lock, and a store given
 * up is not opened again.
 */
#include "jobs/batch/PasswordKeeper.h"

namespace corvath::jobs::batch {

std::string noStoreLine(os::StoreUnavailable::Reason reason) {
    constexpr const char* sittingOnly = "passwords typed now are used for this sitting only.";
    switch (reason) {
    case os::StoreUnavailable::Reason::Locked:
        return std::string("The system's password store is locked (unlock it in the desktop's "
                           "password manager): ") +
               sittingOnly;
    case os::StoreUnavailable::Reason::NotAnswering:
        return std::string("The credential store is not answering: ") + sittingOnly;
    case os::StoreUnavailable::Reason::NoStore:
        break;
    }
    return std::string("The system's password store cannot be reached: ") + sittingOnly;
}

// A store that cannot be opened is no error for the caller, who gets a keeper without a store that
// answers its calls with the reason.
std::unique_ptr<PasswordKeeper>
PasswordKeeper::openPlatformStore(std::chrono::milliseconds answerTime) {
    try {
        return std::make_unique<PasswordKeeper>(os::CredentialStore::open(answerTime),
                                                std::string());
    } catch (const os::StoreUnavailable& failure) {
        return std::make_unique<PasswordKeeper>(nullptr, noStoreLine(failure.reason()),
                                                failure.what());
    } catch (const os::StoreError& failure) {
        return std::make_unique<PasswordKeeper>(
            nullptr, noStoreLine(os::StoreUnavailable::Reason::NoStore), failure.what());
    }
}

PasswordKeeper::PasswordKeeper(std::unique_ptr<os::CredentialStore> store, std::string whyNoStore,
                               std::string detail)
    : store_(std::move(store)), whyNoStore_(std::move(whyNoStore)), detail_(std::move(detail)) {}

bool PasswordKeeper::storeReachable() const {
    std::lock_guard lock(mutex_);
    return store_ != nullptr;
}

std::string PasswordKeeper::whyNoStore() const {
    std::lock_guard lock(mutex_);
    return whyNoStore_;
}

std::string PasswordKeeper::whyNoStoreInDetail() const {
    std::lock_guard lock(mutex_);
    return detail_.empty() ? whyNoStore_ : whyNoStore_ + " (" + detail_ + ")";
}

// Set this before the first call on the store: a loss found earlier is not reported afterwards.
void PasswordKeeper::whenStoreLost(StoreLost told) {
    std::lock_guard lock(mutex_);
    told_ = std::move(told);
}

bool PasswordKeeper::withStore(const std::function<void(os::CredentialStore&)>& call,
                               std::string& problem) {
    StoreLost told;
    {
        std::lock_guard lock(mutex_);
        if (!store_) {
            problem = whyNoStore_;
            return false;
        }
        try {
            // Runs under the lock, so the store sees one call at a time and other threads wait for
            // its answer. The call must not use the keeper's own public methods, as the mutex is
            // not recursive.
            call(*store_);
            return true;
        } catch (const os::StoreUnavailable& failure) {
            problem = failure.what();
            // A locked keyring may be unlocked while the list runs; one that
            // is gone or frozen would cost every later client the wait.
            if (failure.reason() == os::StoreUnavailable::Reason::Locked)
                return false;
            // Later calls find no store and return at once with the status line. This also keeps
            // the loss from being told twice, since this branch needs a store to fail.
            store_.reset();
            whyNoStore_ = noStoreLine(failure.reason());
            detail_ = failure.what();
            // Copied while locked, so that another thread may replace the callback while this copy
            // runs.
            told = told_;
        } catch (const os::StoreError& failure) {
            // Other errors concern this one call, so the store stays for the next.
            problem = failure.what();
            return false;
        }
    }
    // Outside the lock: the window may wait for its own thread to show it.
    if (told)
        told(whyNoStore(), problem);
    return false;
}

std::optional<std::string> PasswordKeeper::stored(const std::string& portalUser,
                                                  std::string& problem) {
    std::optional<std::string> password;
    // The result can be dropped because a failed call leaves the password empty. A success does
    // not touch `problem`, so a caller who passes it in empty can tell "none stored" from a
    // failure.
    withStore([&](os::CredentialStore& store) { password = store.lookUp(portalUser); }, problem);
    return password;
}

bool PasswordKeeper::remember(const std::string& portalUser, const std::string& password,
                              std::string& problem) {
    return withStore([&](os::CredentialStore& store) { store.remember(portalUser, password); },
                     problem);
}

bool PasswordKeeper::forget(const std::string& portalUser, std::string& problem) {
    return withStore([&](os::CredentialStore& store) { store.forget(portalUser); }, problem);
}

} // namespace corvath::jobs::batch
