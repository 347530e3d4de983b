// The Linux store's failures, each provoked for real on a D-Bus session of
// the test's own: no bus, a bus without a Secret Service, a locked keyring,
// a keyring or bus that goes away under a running program. Each must come
// as StoreUnavailable or StoreError with words, and no error text may hold
// a password. Each scenario runs in a process of its own (KeyringScenario.h).

#include "os/CredentialStore.h"
#include "tests/os/KeyringScenario.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <glib.h>
#include <thread>

using corvath::os::CredentialStore;
using corvath::os::StoreError;
using corvath::os::StoreUnavailable;
using corvath::testing::inFreshProcess;
using corvath::testing::PrivateSecretService;
using Reason = StoreUnavailable::Reason;
using Keyring = PrivateSecretService::Keyring;

namespace {

// Runs `action` and returns the StoreUnavailable it must throw.
std::optional<StoreUnavailable> unavailableFrom(const std::function<void()>& action) {
    // Any exception other than StoreUnavailable passes through to the caller, so a failure of the
    // wrong type is not mistaken for the expected one.
    try {
        action();
    } catch (const StoreUnavailable& unavailable) {
        return unavailable;
    }
    // ADD_FAILURE records the failure and lets the function go on; FAIL holds a bare return and
    // would not compile in a function that returns a value. Callers must check the optional before
    // they dereference it.
    ADD_FAILURE() << "no StoreUnavailable was thrown";
    return std::nullopt;
}

// Both scenarios end in the same reason, NoStore, so the reason alone cannot tell them apart. The
// text does: "no D-Bus session bus" for the first, "no Secret Service" for the second.
TEST(SecretServiceTest, OpenTellsWhyNoStoreIsReachable) {
    SKIP_WITHOUT_KEYRING();
    inFreshProcess([] {
        SCOPED_TRACE("no session bus");
        // The folder is declared before `environment`, so it is destroyed after it:
        // XDG_RUNTIME_DIR is set to a folder that exists as long as the changed environment does.
        corvath::testing::TempDir emptyRuntime("corvath-no-bus");
        corvath::testing::ScopedEnvironment environment;
        // GLib would also find a bus in the runtime folder, or start one for
        // an X display.
        environment.remove("DBUS_SESSION_BUS_ADDRESS")
            .remove("DISPLAY")
            .set("XDG_RUNTIME_DIR", emptyRuntime.path().string());
        const auto unavailable = unavailableFrom([] { CredentialStore::open(); });
        // ASSERT_TRUE returns from this lambda only, before the empty optional would be
        // dereferenced.
        ASSERT_TRUE(unavailable);
        EXPECT_EQ(unavailable->reason(), Reason::NoStore);
        EXPECT_NE(std::string(unavailable->what()).find("no D-Bus session bus"), std::string::npos)
            << unavailable->what();
    });
    // GLib shares one session bus connection within a process, so this scenario needs a process
    // that has not tried to connect before.
    inFreshProcess([] {
        SCOPED_TRACE("a bus with no Secret Service on it");
        PrivateSecretService busOnly(Keyring::None);
        const auto unavailable = unavailableFrom([] { CredentialStore::open(); });
        ASSERT_TRUE(unavailable);
        EXPECT_EQ(unavailable->reason(), Reason::NoStore);
        EXPECT_NE(std::string(unavailable->what()).find("no Secret Service"), std::string::npos)
            << unavailable->what();
    });
}

// "alice" is stored and "bob" is not, yet both look-ups must fail alike. An empty answer for
// either would read as "no password stored", though the keyring was never searched.
TEST(SecretServiceTest, ALockedKeyringIsUnavailableAndNeverPassedOffAsEmpty) {
    SKIP_WITHOUT_KEYRING();
    inFreshProcess([] {
        PrivateSecretService keyring;
        const auto store = CredentialStore::open();
        store->remember("alice", "before the lock");
        // The lock comes after the store was opened and written to, so `store` meets it in the
        // middle of its use. The "open" entry below covers a store opened when the keyring is
        // already locked.
        keyring.lockDefaultCollection();

        const std::pair<const char*, std::function<void()>> calls[] = {
            {"open", [] { CredentialStore::open(); }},
            {"look up a stored user", [&] { store->lookUp("alice"); }},
            {"look up a user never stored", [&] { store->lookUp("bob"); }},
            {"remember", [&] { store->remember("bob", "after the lock"); }},
        };
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(what);
            const auto unavailable = unavailableFrom(call);
            // A call that does not throw ends the whole scenario here, so the later entries of the
            // table are then not tried.
            ASSERT_TRUE(unavailable);
            EXPECT_EQ(unavailable->reason(), Reason::Locked);
            EXPECT_NE(std::string(unavailable->what()).find("locked"), std::string::npos)
                << unavailable->what();
        }
    });
}

// GLib ends a program whose shared session bus closes, unless told not to,
// once the program's main loop runs; the window's Qt event loop runs GLib's
// default main context.
void runTheDefaultMainContextAWhile() {
    // The steady clock does not jump when the system time is set, so the wait stays half a second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) {
        // A null context means the default one, and FALSE means do not block. The call returns
        // true while it dispatches something, so this inner loop drains what is pending; the
        // deadline is looked at only between drains.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        // The news of a closed connection takes a moment to arrive, so one drain right after the
        // loss could miss it. The pause also keeps the loop from using a whole core.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Both losses must give NoStore for a read and for a write. If GLib ended the process on the
// closed bus, the calls after the loss would never run.
TEST(SecretServiceTest, AKeyringOrBusThatGoesAwayFailsTheCallsNotTheProgram) {
    const std::pair<const char*, void (PrivateSecretService::*)()> losses[] = {
        {"the keyring daemon ends", &PrivateSecretService::stopKeyring},
        {"the session bus ends", &PrivateSecretService::stopBus},
    };
    SKIP_WITHOUT_KEYRING();
    for (const auto& [what, lose] : losses) {
        SCOPED_TRACE(what);
        // The init-capture makes a plain copy of `lose`, because C++17 does not let a lambda
        // capture a structured binding by its name alone.
        inFreshProcess([lose = lose] {
            PrivateSecretService keyring;
            const auto store = CredentialStore::open();
            store->remember("alice", "kept");
            (keyring.*lose)();
            // This must stand between the loss and the calls: GLib acts on a closed bus only when
            // the main context runs, so without it the test would not reach the point where a
            // program could be ended.
            runTheDefaultMainContextAWhile();
            for (const auto& call : std::vector<std::function<void()>>{
                     [&] { store->lookUp("alice"); }, [&] { store->remember("alice", "new"); }}) {
                const auto unavailable = unavailableFrom(call);
                ASSERT_TRUE(unavailable);
                EXPECT_EQ(unavailable->reason(), Reason::NoStore) << unavailable->what();
            }
        });
    }
}

// A frozen keyring must be told apart from one that has ended: the reason here is NotAnswering,
// where the test above expects NoStore.
TEST(SecretServiceTest, AFrozenKeyringFailsEachCallWithinTheAnswerTime) {
    SKIP_WITHOUT_KEYRING();
    inFreshProcess([] {
        PrivateSecretService keyring;
        constexpr auto answerTime = std::chrono::milliseconds(500);
        // The time given to `open` also has to bound the later calls on this store, which take no
        // limit of their own.
        const auto store = CredentialStore::open(answerTime);
        // Stored before the freeze, so that the last look-up, after the thaw, has an entry to
        // find.
        store->remember("alice", "kept");
        keyring.freezeKeyring();

        const std::pair<const char*, std::function<void()>> calls[] = {
            {"open", [&] { CredentialStore::open(answerTime); }},
            {"look up", [&] { store->lookUp("alice"); }},
            {"remember", [&] { store->remember("bob", "new"); }},
            {"forget", [&] { store->forget("bob"); }},
        };
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(what);
            // The clock starts anew for each call, so the limit holds for one call and not for the
            // four together. With an answer time of 0.5 seconds, 8 seconds leaves sixteen times
            // that.
            const auto started = std::chrono::steady_clock::now();
            const auto unavailable = unavailableFrom(call);
            // Far below D-Bus's own 25 seconds, with room for a busy machine.
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
            ASSERT_TRUE(unavailable);
            EXPECT_EQ(unavailable->reason(), Reason::NotAnswering) << unavailable->what();
            EXPECT_NE(std::string(unavailable->what()).find("not answering"), std::string::npos)
                << unavailable->what();
        }

        // The same `store` object is used again, so a timed-out call must not leave it unusable.
        // Only the absence of an exception is checked, not the password found.
        keyring.thawKeyring();
        EXPECT_NO_THROW(store->lookUp("alice")) << "the store answers again once it goes on";
    });
}

TEST(SecretServiceTest, ErrorTextsNameTheUserButNeverThePassword) {
    // A two-byte UTF-8 letter and quotation marks: the error text must hold the name byte for
    // byte, neither escaped nor cut.
    const std::string user = "Zo\xC3\xAB \"Q\"";
    // The hyphen also ends the hex escape before it; a hex digit directly after \xB9 would be read
    // as part of the escape.
    const std::string password = "Secret-\xE2\x82\xB9-9731";
    // The byte 0xFF occurs nowhere in valid UTF-8, so this is refused for the password itself and
    // not for the state of the keyring.
    const std::string notUtf8 = "Secret-\xFF-9731";
    // `arrange` breaks the keyring after a password was stored in it, and `fail` is the call that
    // must then throw.
    struct Case {
        const char* what;
        std::function<void(PrivateSecretService&)> arrange;
        std::function<void(CredentialStore&)> fail;
    };
    const Case cases[] = {
        {"remember into a locked keyring",
         [](PrivateSecretService& keyring) { keyring.lockDefaultCollection(); },
         [&](CredentialStore& store) { store.remember(user, password); }},
        {"look up a stored password in a locked keyring",
         [](PrivateSecretService& keyring) { keyring.lockDefaultCollection(); },
         [&](CredentialStore& store) { store.lookUp(user); }},
        {"remember after the keyring ended",
         [](PrivateSecretService& keyring) { keyring.stopKeyring(); },
         [&](CredentialStore& store) { store.remember(user, password); }},
        {"look up after the bus ended", [](PrivateSecretService& keyring) { keyring.stopBus(); },
         [&](CredentialStore& store) { store.lookUp(user); }},
        {"remember a password that is not UTF-8", [](PrivateSecretService&) {},
         [&](CredentialStore& store) { store.remember(user, notUtf8); }},
    };
    SKIP_WITHOUT_KEYRING();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        inFreshProcess([&] {
            PrivateSecretService keyring;
            const auto store = CredentialStore::open();
            // Stored while all still works, so that the look-up cases have a secret in the keyring
            // that an error text could give away.
            store->remember(user, password);
            c.arrange(keyring);
            // The handler takes StoreError, the wider type: the locked and ended cases throw
            // StoreUnavailable, which has to be caught here as well as the refusal of a malformed
            // password.
            try {
                c.fail(*store);
                ADD_FAILURE() << "no StoreError was thrown";
            } catch (const StoreError& error) {
                const std::string text = error.what();
                EXPECT_NE(text.find(user), std::string::npos) << text;
                // The bare "9731" is the ASCII tail of both passwords. It finds a text that
                // changed the odd bytes, such as "Secret-?-9731", which a search for the full
                // password would miss.
                for (const auto& secret : {password, notUtf8, std::string("9731")})
                    EXPECT_EQ(text.find(secret), std::string::npos) << text;
            }
        });
    }
}

} // namespace
