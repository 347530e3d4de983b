#pragma once

// The portal passwords the user keeps in the operating system's own store:
// the Windows Credential Manager, or on Linux the Secret Service of the
// desktop session (GNOME Keyring, KWallet) through libsecret.
//
// One entry per portal user name, under names of this program's own, so a
// user can also add or remove one by hand:
//   Windows  a generic credential "Corvath/GST portal/<user>", the password as
//            UTF-16 text (what the Credential Manager window stores);
//   Linux    schema "org.corvath.GstPortal", attribute "portal-user", in the
//            default collection, e.g. with secret-tool (one line):
//              secret-tool store --label="Corvath: GST portal user <user>"
//                xdg:schema org.corvath.GstPortal portal-user <user>
//
// Texts go in and come out as UTF-8. No error text ever holds a password:
// each names the portal user and what the store said.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvath::os {

// The store answered with an error (a refused write, a broken reply).
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No store to ask, so no password can be had from it until the user does
// something about it: there is none (no session bus, no Secret Service),
// the keyring is locked, or the store took longer than a call may wait.
// The words are for the log; the reason says what to tell the user.
class StoreUnavailable : public StoreError {
  public:
    enum class Reason { NoStore, Locked, NotAnswering };
    StoreUnavailable(Reason reason, const std::string& words)
        : StoreError(words), reason_(reason) {}
    Reason reason() const { return reason_; }

  private:
    Reason reason_;
};

class CredentialStore {
  public:
    // How long one call waits for the store before it gives up with
    // Reason::NotAnswering.
    static constexpr std::chrono::milliseconds defaultAnswerTime{3000};

    // Opens this platform's store. Throws StoreUnavailable when none is
    // reachable, it is locked or it does not answer in `answerTime`, which
    // bounds every later call too. The store never shows a prompt of its
    // own: an unattended run must not wait on a dialog nobody sees.
    static std::unique_ptr<CredentialStore>
    open(std::chrono::milliseconds answerTime = defaultAnswerTime);

    virtual ~CredentialStore() = default;
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The stored password, or no value when the user has none.
    // Throws StoreUnavailable when the store got locked since it was opened,
    // rather than pass a locked entry off as a missing one.
    virtual std::optional<std::string> lookUp(const std::string& portalUser) = 0;

    // Stores the password, replacing one the user had.
    virtual void remember(const std::string& portalUser, const std::string& password) = 0;

    // Removes the user's password; no error when there is none.
    virtual void forget(const std::string& portalUser) = 0;

  protected:
    CredentialStore() = default;
};

} // namespace corvath::os
