#include "os/CredentialStore.h"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvath::os {

namespace {

const SecretSchema& portalSchema() {
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "org.corvath.GstPortal";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"portal-user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <typename T> using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct TextFree {
    void operator()(gchar* text) const { g_free(text); }
};

// Wipes the password before giving the memory back.
struct PasswordFree {
    void operator()(gchar* password) const { secret_password_free(password); }
};

// Receives a GError through `&out.slot` and owns it afterwards.
struct ErrorOut {
    GError* slot = nullptr;
    ~ErrorOut() {
        if (slot != nullptr)
            g_error_free(slot);
    }
    ErrorOut() = default;
    ErrorOut(const ErrorOut&) = delete;
    ErrorOut& operator=(const ErrorOut&) = delete;
    explicit operator bool() const { return slot != nullptr; }
};

// Cancels its call when the store has not answered in time. A frozen
// keyring daemon still owns its bus name, so without this each call would
// wait D-Bus's own 25 seconds and then fail with words no user can act on.
class CallDeadline {
  public:
    explicit CallDeadline(std::chrono::milliseconds answerTime)
        : cancellable_(g_cancellable_new()), watcher_([this, answerTime] { watch(answerTime); }) {}
    ~CallDeadline() {
        {
            std::lock_guard lock(mutex_);
            answered_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* cancellable() const { return cancellable_.get(); }

  private:
    void watch(std::chrono::milliseconds answerTime) {
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, answerTime, [this] { return answered_; }))
            g_cancellable_cancel(cancellable_.get());
    }

    ObjectPtr<GCancellable> cancellable_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool answered_ = false;
    std::thread watcher_;
};

// Only a CallDeadline cancels a call, so a cancelled call is one the store
// did not answer in time; D-Bus's own timeout says the same.
bool isNotAnsweringError(const GError* error) {
    return (error->domain == G_IO_ERROR &&
            (error->code == G_IO_ERROR_CANCELLED || error->code == G_IO_ERROR_TIMED_OUT)) ||
           (error->domain == G_DBUS_ERROR &&
            (error->code == G_DBUS_ERROR_TIMEOUT || error->code == G_DBUS_ERROR_TIMED_OUT));
}

// The service's own words, without GDBus's "GDBus.Error:name:" in front.
std::string wordsOf(const GError* error) {
    ErrorPtr copy(g_error_copy(error));
    g_dbus_error_strip_remote_error(copy.get());
    return copy->message;
}

bool isNoServiceError(const GError* error) {
    // The session bus itself went away (the session ended).
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CLOSED)
        return true;
    if (error->domain != G_DBUS_ERROR)
        return false;
    switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return true;
    default:
        return false;
    }
}

std::string noServiceWords(const GError* error) {
    return "no Secret Service on the session bus (no keyring such as GNOME Keyring or KWallet "
           "runs or can be started): " +
           wordsOf(error);
}

std::string lockedWords(const std::string& keyringName) {
    return "the keyring \"" + keyringName +
           "\" that holds the portal passwords is locked; unlock it in the desktop's password "
           "manager and try again";
}

// Turns a failed call's error into the exception for it; `what` says what
// was being done, for the words.
[[noreturn]] void throwFor(const GError* error, const std::string& what) {
    if (isNotAnsweringError(error))
        throw StoreUnavailable(StoreUnavailable::Reason::NotAnswering,
                               "cannot " + what +
                                   ": the credential store is not answering (the keyring daemon "
                                   "on the session bus gave no reply in time)");
    if (isNoServiceError(error))
        throw StoreUnavailable(StoreUnavailable::Reason::NoStore,
                               "cannot " + what + ": " + noServiceWords(error));
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        throw StoreUnavailable(StoreUnavailable::Reason::Locked,
                               "cannot " + what + ": the keyring is locked (" + wordsOf(error) +
                                   "); unlock it in the desktop's password manager and try again");
    throw StoreError("cannot " + what + " in the Secret Service: " + wordsOf(error));
}

std::string quoted(const std::string& portalUser) {
    return "portal user \"" + portalUser + "\"";
}

// GVariant, and so every D-Bus call, takes only valid UTF-8 without NULs.
void requireText(const std::string& text, const std::string& what) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        throw StoreError(what + " is not UTF-8 text without NUL characters");
}

class SecretServiceStore final : public CredentialStore {
  public:
    SecretServiceStore(ObjectPtr<GDBusConnection> bus, ObjectPtr<SecretService> service,
                       std::chrono::milliseconds answerTime)
        : bus_(std::move(bus)), service_(std::move(service)), answerTime_(answerTime) {}

    // The name of the default collection when it is locked.
    std::optional<std::string> lockedKeyring() {
        ErrorOut error;
        const CallDeadline deadline(answerTime_);
        ObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
            deadline.cancellable(), &error.slot));
        if (error)
            throwFor(error.slot, "read the state of the default keyring");
        // No default collection yet: the first store makes one, after the
        // service asks the user for its password.
        if (!collection || !secret_collection_get_locked(collection.get()))
            return std::nullopt;
        std::unique_ptr<gchar, TextFree> label(secret_collection_get_label(collection.get()));
        return std::string(label && *label.get() != '\0' ? label.get() : "default");
    }

    std::optional<std::string> lookUp(const std::string& portalUser) override {
        requireUser(portalUser);
        ErrorOut error;
        std::unique_ptr<gchar, PasswordFree> password;
        {
            const CallDeadline deadline(answerTime_);
            password.reset(secret_password_lookup_sync(&portalSchema(), deadline.cancellable(),
                                                       &error.slot, "portal-user",
                                                       portalUser.c_str(), nullptr));
        }
        if (error)
            throwFor(error.slot, "look up the password of " + quoted(portalUser));
        if (password)
            return std::string(password.get());
        // A locked entry is not searched: libsecret would have to prompt for
        // it, and without a prompt it answers as if there were none.
        if (const auto keyring = lockedKeyring())
            throw StoreUnavailable(StoreUnavailable::Reason::Locked,
                                   "cannot look up the password of " + quoted(portalUser) + ": " +
                                       lockedWords(*keyring));
        return std::nullopt;
    }

    void remember(const std::string& portalUser, const std::string& password) override {
        requireUser(portalUser);
        requireText(password, "the password of " + quoted(portalUser));
        const std::string label = "Corvath: GST portal user " + portalUser;
        ErrorOut error;
        {
            const CallDeadline deadline(answerTime_);
            secret_password_store_sync(&portalSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                       password.c_str(), deadline.cancellable(), &error.slot,
                                       "portal-user", portalUser.c_str(), nullptr);
        }
        if (error)
            throwFor(error.slot, "store the password of " + quoted(portalUser));
    }

    void forget(const std::string& portalUser) override {
        requireUser(portalUser);
        ErrorOut error;
        {
            const CallDeadline deadline(answerTime_);
            // False with no error: there was nothing to remove.
            secret_password_clear_sync(&portalSchema(), deadline.cancellable(), &error.slot,
                                       "portal-user", portalUser.c_str(), nullptr);
        }
        if (error)
            throwFor(error.slot, "remove the password of " + quoted(portalUser));
    }

  private:
    static void requireUser(const std::string& portalUser) {
        requireText(portalUser, "the portal user name");
    }

    // Held so the bus keeps the settings open() gave it while a store is in use.
    ObjectPtr<GDBusConnection> bus_;
    ObjectPtr<SecretService> service_;
    std::chrono::milliseconds answerTime_;
};

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::open(std::chrono::milliseconds answerTime) {
    ErrorOut error;
    ObjectPtr<GDBusConnection> bus;
    {
        const CallDeadline deadline(answerTime);
        bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, deadline.cancellable(), &error.slot));
    }
    if (error && isNotAnsweringError(error.slot))
        throwFor(error.slot, "reach the D-Bus session bus");
    if (error)
        throw StoreUnavailable(StoreUnavailable::Reason::NoStore,
                               "no D-Bus session bus to find the Secret Service on: " +
                                   wordsOf(error.slot));
    // GLib ends the whole program when the shared session bus goes away; a
    // lost keyring must only fail the look-ups.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

    // Opening a session is the first call the service must answer, so a bus
    // with no Secret Service shows here, not at the first look-up.
    ObjectPtr<SecretService> service;
    {
        const CallDeadline deadline(answerTime);
        service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, deadline.cancellable(),
                                              &error.slot));
    }
    if (error && isNotAnsweringError(error.slot))
        throwFor(error.slot, "open a session");
    if (error && isNoServiceError(error.slot))
        throw StoreUnavailable(StoreUnavailable::Reason::NoStore, noServiceWords(error.slot));
    if (error)
        throwFor(error.slot, "open a session");
    auto store =
        std::make_unique<SecretServiceStore>(std::move(bus), std::move(service), answerTime);
    if (const auto keyring = store->lockedKeyring())
        throw StoreUnavailable(StoreUnavailable::Reason::Locked, lockedWords(*keyring));
    return store;
}

} // namespace corvath::os
