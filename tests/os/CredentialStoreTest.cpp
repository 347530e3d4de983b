// The system's password store as the batch will use it, against the real
// store: on Linux a GNOME Keyring on a D-Bus session bus of the test's own
// (each test in a process of its own, see KeyringScenario.h), on Windows
// (under wine too) the Credential Manager of the logged-on user.

#include "os/CredentialStore.h"

#ifndef _WIN32
#include "tests/os/KeyringScenario.h"
#endif

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using corvath::os::CredentialStore;

namespace {

struct User {
    const char* what;
    std::string name;
};

// Names that a store keyed on text could mix up or bend: one the prefix of
// another, letters outside ASCII with quotes, and the characters the
// store's own names are built with.
const std::vector<User> users = {
    {"plain", "alice.gst@example.in"},
    {"prefix of the plain one", "alice"},
    {"non-ASCII with quotes", "Zo\xC3\xAB \"Q\" O'Brien \xE2\x82\xB9 \xE0\xA4\x95"}, // Zoë ₹ क
    {"the store's separators", "a/b\\c:d"},
};
const std::string neverStored = "corvath-test nobody";

std::string passwordOf(std::size_t user, int round) {
    return "p\xC3\xA4sswort \"\xE2\x82\xB9\" '" + std::to_string(round) + "-" +
           std::to_string(user); // pässwort "₹"
}

class CredentialStoreTest : public ::testing::Test {
  protected:
#ifndef _WIN32
    void SetUp() override {
        SKIP_WITHOUT_KEYRING();
    }

    static void withStore(const std::function<void()>& scenario) {
        corvath::testing::inFreshProcess([&] {
            corvath::testing::PrivateSecretService keyring;
            scenario();
        });
    }
#else
    // The Windows store outlives the test (under wine, the prefix keeps it):
    // no run may find what an earlier one left.
    static void withStore(const std::function<void()>& scenario) {
        forgetTestUsers();
        scenario();
        forgetTestUsers();
    }

  private:
    static void forgetTestUsers() {
        const auto store = CredentialStore::open();
        for (const auto& user : users)
            store->forget(user.name);
        store->forget(neverStored);
    }
#endif
};

TEST_F(CredentialStoreTest, KeepsOnePasswordForEachUserThroughReplaceAndForget) {
    withStore([] {
        {
            const auto store = CredentialStore::open();
            for (std::size_t i = 0; i < users.size(); ++i)
                store->remember(users[i].name, passwordOf(i, 1));
            for (std::size_t i = 0; i < users.size(); ++i)
                store->remember(users[i].name, passwordOf(i, 2));
        }
        // A store opened afresh reads what the other one wrote.
        const auto store = CredentialStore::open();
        for (std::size_t i = 0; i < users.size(); ++i) {
            SCOPED_TRACE(users[i].what);
            EXPECT_EQ(store->lookUp(users[i].name), passwordOf(i, 2));
        }

        store->forget(users[0].name);
        EXPECT_NO_THROW(store->forget(users[0].name)) << "a second forget finds nothing";
        EXPECT_EQ(store->lookUp(users[0].name), std::nullopt);
        for (std::size_t i = 1; i < users.size(); ++i) {
            SCOPED_TRACE(users[i].what);
            EXPECT_EQ(store->lookUp(users[i].name), passwordOf(i, 2));
        }
    });
}

TEST_F(CredentialStoreTest, AUserNeverStoredHasNoPasswordAndForgettingThemIsNoError) {
    withStore([] {
        const auto store = CredentialStore::open();
        EXPECT_EQ(store->lookUp(neverStored), std::nullopt);
        EXPECT_NO_THROW(store->forget(neverStored));
        store->remember(users[0].name, passwordOf(0, 1));
        EXPECT_EQ(store->lookUp(neverStored), std::nullopt) << "another user's entry is no match";
    });
}

} // namespace
