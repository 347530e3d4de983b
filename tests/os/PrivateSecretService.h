#pragma once

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace corvath::testing {

// A Secret Service of the test's own: a D-Bus session bus and a GNOME Keyring
// daemon on it, with their home and runtime folders in a temporary folder, so
// no test reads or changes the keyring of whoever runs it. The bus activates
// nothing: only what the fixture starts is on it. While the object lives,
// this process's DBUS_SESSION_BUS_ADDRESS names the bus.
class PrivateSecretService {
  public:
    // The programs are not installed, or the keyring daemon ended on its own
    // at its start (an environment that does not let it run).
    class CannotRun : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    enum class Keyring {
        Unlocked, // a "Login" keyring, unlocked, as the default collection
        None,     // the bus alone, with no Secret Service on it
    };

    explicit PrivateSecretService(Keyring keyring = Keyring::Unlocked);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // Locks the default collection, as a screen lock or the user would.
    void lockDefaultCollection();
    // Ends the keyring daemon, or the whole bus, under a running program.
    void stopKeyring();
    void stopBus();
    // Stops the keyring daemon with SIGSTOP, as a hung one: it keeps its name
    // on the bus and answers nothing. It goes on at thawKeyring() or when the
    // fixture ends.
    void freezeKeyring();
    void thawKeyring();

  private:
    ChildEnvironment childEnvironment() const;
    std::string waitForBusAddress();
    void waitForSecretService();
    bool secretServiceOnBus();

    TempDir folder_{"corvath-keyring"};
    ScopedEnvironment environment_;
    std::string busAddress_;
    std::unique_ptr<SpawnedProcess> bus_;
    std::unique_ptr<SpawnedProcess> keyring_;
    bool frozen_ = false;
};

} // namespace corvath::testing
