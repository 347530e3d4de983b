#pragma once

#include "os/CredentialStore.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace corvath::jobs::batch {

// The clients' passwords kept in the system's credential store, for the rows
// of a clients file whose password cell is empty. Without a reachable store
// every such password is asked for the sitting only; a store that stops
// answering during the run is given up the same way. Thread-safe. No
// password ever reaches its words.
class PasswordKeeper {
  public:
    // Tells the user, in one line, and the log, in the store's own words,
    // that the store is given up.
    using StoreLost = std::function<void(const std::string& line, const std::string& detail)>;

    // Opens the platform's store, or keeps why there is none.
    static std::unique_ptr<PasswordKeeper> openPlatformStore(
        std::chrono::milliseconds answerTime = os::CredentialStore::defaultAnswerTime);
    // A store of the caller's, or none with the words saying why.
    PasswordKeeper(std::unique_ptr<os::CredentialStore> store, std::string whyNoStore,
                   std::string detail = {});

    bool storeReachable() const;
    // One plain line for the status line when there is no store ("The
    // system's password store cannot be reached: passwords typed now are
    // used for this sitting only."), else empty.
    std::string whyNoStore() const;
    // The store's own words for the log, with the technical detail.
    std::string whyNoStoreInDetail() const;

    // Called, from the thread of the call that found it, when a store that
    // was reachable stops answering or goes away.
    void whenStoreLost(StoreLost told);

    // The stored password of the portal user, or none (none stored, or the
    // store failed: `problem` then says so in words).
    std::optional<std::string> stored(const std::string& portalUser, std::string& problem);
    // After the portal accepted it. False, with the words, when the store
    // refused it.
    bool remember(const std::string& portalUser, const std::string& password, std::string& problem);
    // After the portal refused it.
    bool forget(const std::string& portalUser, std::string& problem);

  private:
    // Runs a call on the store; false, with `problem`, when there is none or
    // it failed. A store that cannot be reached any more is let go.
    bool withStore(const std::function<void(os::CredentialStore&)>& call, std::string& problem);

    mutable std::mutex mutex_;
    std::unique_ptr<os::CredentialStore> store_;
    std::string whyNoStore_;
    std::string detail_;
    StoreLost told_;
};

// The status line's words for a store that is unavailable for `reason`.
std::string noStoreLine(os::StoreUnavailable::Reason reason);

} // namespace corvath::jobs::batch
