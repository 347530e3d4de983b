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
// every such password is asked for the sitting only. Thread-safe. No
// password ever reaches its words.
class PasswordKeeper {
  public:
    // Opens the platform's store, or keeps why there is none.
    static std::unique_ptr<PasswordKeeper> openPlatformStore();
    // A store of the caller's, or none with the words saying why.
    PasswordKeeper(std::unique_ptr<os::CredentialStore> store, std::string whyNoStore);

    bool storeReachable() const { return store_ != nullptr; }
    // "The system's credential store cannot be reached: ..." when there is
    // none, else empty.
    const std::string& whyNoStore() const { return whyNoStore_; }

    // The stored password of the portal user, or none (none stored, or the
    // store failed: `problem` then says so in words).
    std::optional<std::string> stored(const std::string& portalUser, std::string& problem);
    // After the portal accepted it. False, with the words, when the store
    // refused it.
    bool remember(const std::string& portalUser, const std::string& password, std::string& problem);
    // After the portal refused it.
    bool forget(const std::string& portalUser, std::string& problem);

  private:
    std::mutex mutex_;
    std::unique_ptr<os::CredentialStore> store_;
    std::string whyNoStore_;
};

} // namespace corvath::jobs::batch
