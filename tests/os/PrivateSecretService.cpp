/*
 * Runs a D-Bus daemon and, when asked, a keyring daemon as child processes whose files all lie in
 * one temporary folder, and points this process's bus variable at them. The constructor's order is
 * fixed: the folders come before the bus, and the bus address must be known before the keyring
 * starts, since childEnvironment() passes it on. Both starts are confirmed by polling, which ends
 * early when the daemon dies. Ending goes the other way: wake the keyring if it is frozen, end it,
 * then end the bus.
 */
#include "tests/os/PrivateSecretService.h"

#include <libsecret/secret.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace corvath::testing {

namespace {

using namespace std::chrono_literals;

// Generous: a fresh machine in CI, busy with other builds.
constexpr auto startLimit = 30s;

// A file that does not exist yet reads as empty text, so the waiting loops can call this before
// the daemon has written anything.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::trunc);
    out << text;
    // Flushed here because a write that fails in the stream's destructor would go unnoticed.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

// A session bus that lets every peer talk to every other and starts no
// service of its own accord: nothing of the machine's is activated on it.
std::string busConfiguration(const std::filesystem::path& socket) {
    // The own rule is what lets the keyring daemon take the name org.freedesktop.secrets on this
    // bus.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" +
           socket.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Only a failed spawn becomes CannotRun, so a caller can tell a program that cannot run from other
// errors, which pass through unchanged.
std::unique_ptr<SpawnedProcess> start(const std::vector<std::string>& command,
                                      const SpawnedProcess::Options& options) {
    try {
        return std::make_unique<SpawnedProcess>(command, options);
    } catch (const SpawnError& error) {
        throw PrivateSecretService::CannotRun(std::string(error.what()) +
                                              " (is it installed? see scripts/common.sh)");
    }
}

} // namespace

// If this throws, the destructor does not run, but the members already built are still destroyed
// in reverse order: keyring, bus, environment, folder.
PrivateSecretService::PrivateSecretService(Keyring keyring) {
    const auto& root = folder_.path();
    for (const char* sub : {"home", "run", "data", "config", "cache"})
        std::filesystem::create_directory(root / sub);
    // A runtime folder must be open to its owner alone (0700); create_directory follows the umask,
    // which often gives 0755.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);

    writeFile(root / "bus.conf", busConfiguration(root / "bus"));
    SpawnedProcess::Options busOptions{childEnvironment(), root / "bus-address",
                                       root / "bus-errors", std::nullopt};
    // With --nofork the daemon stays the process we started, so bus_ watches and ends the daemon
    // itself. The address goes to descriptor 1.
    bus_ = start({"dbus-daemon", "--config-file=" + (root / "bus.conf").string(), "--nofork",
                  "--print-address=1"},
                 busOptions);
    busAddress_ = waitForBusAddress();
    environment_.set("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    if (keyring == Keyring::None)
        return;

    // --unlock reads the login keyring's password from standard input, and
    // makes that keyring, as the default collection, when there is none.
    writeFile(root / "keyring-password", "corvath test keyring");
    const int password = ::open((root / "keyring-password").c_str(), O_RDONLY | O_CLOEXEC);
    if (password < 0)
        throw std::runtime_error("cannot open the keyring password file");
    // childEnvironment() is called afresh here: unlike the bus's own environment, this one holds
    // the bus address.
    SpawnedProcess::Options keyringOptions{childEnvironment(), root / "keyring-output",
                                           root / "keyring-errors",
                                           std::make_pair(password, STDIN_FILENO)};
    // The descriptor is a plain int that nothing closes for us, so both the failing and the normal
    // path close it.
    try {
        keyring_ =
            start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                  keyringOptions);
    } catch (...) {
        ::close(password);
        throw;
    }
    ::close(password);
    // A started process is not yet a reachable service: callers may use the keyring only once its
    // name is on the bus.
    waitForSecretService();
}

PrivateSecretService::~PrivateSecretService() {
    // A process stopped by SIGSTOP does not act on SIGTERM until it is continued.
    thawKeyring();
    // libsecret keeps the service it found, and with it the bus connection,
    // for the whole process: the next fixture's bus must get a fresh one.
    secret_service_disconnect();
    keyring_.reset();
    bus_.reset();
}

ChildEnvironment PrivateSecretService::childEnvironment() const {
    const auto& root = folder_.path();
    const char* path = std::getenv("PATH");
    ChildEnvironment environment;
    environment.set("PATH", path != nullptr ? path : "/usr/bin:/bin")
        .set("HOME", (root / "home").string())
        .set("XDG_RUNTIME_DIR", (root / "run").string())
        .set("XDG_DATA_HOME", (root / "data").string())
        .set("XDG_CONFIG_HOME", (root / "config").string())
        .set("XDG_CACHE_HOME", (root / "cache").string());
    // Empty until the bus has printed its address, so the bus daemon itself is started without the
    // variable.
    if (!busAddress_.empty())
        environment.set("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    return environment;
}

std::string PrivateSecretService::waitForBusAddress() {
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (true) {
        const std::string printed = fileText(folder_.path() / "bus-address");
        // The newline marks a complete address: "unix:path=/tmp/x/b" without one may be half
        // written and is read again 20 ms later.
        if (const auto end = printed.find('\n'); end != std::string::npos)
            return printed.substr(0, end);
        if (!bus_->running())
            throw CannotRun("dbus-daemon ended at its start: " +
                            fileText(folder_.path() / "bus-errors"));
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("dbus-daemon printed no address within 30 s");
        std::this_thread::sleep_for(20ms);
    }
}

// The question goes to the bus daemon, not to the keyring, so a frozen keyring that still holds
// its name counts as present.
bool PrivateSecretService::secretServiceOnBus() {
    const auto reply =
        runTool({"dbus-send", "--bus=" + busAddress_, "--print-reply",
                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                childEnvironment());
    // The call also succeeds with "boolean false" while the name has no owner, so the status alone
    // is not enough.
    return reply.status == 0 && reply.output.find("boolean true") != std::string::npos;
}

void PrivateSecretService::waitForSecretService() {
    const auto deadline = std::chrono::steady_clock::now() + startLimit;
    while (!secretServiceOnBus()) {
        if (!keyring_->running())
            throw CannotRun("gnome-keyring-daemon ended at its start: " +
                            fileText(folder_.path() / "keyring-errors"));
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("gnome-keyring-daemon did not take the Secret Service's "
                                     "name on the bus within 30 s: " +
                                     fileText(folder_.path() / "keyring-errors"));
        // Every round runs a dbus-send, so at most 600 rounds fit into the 30 s.
        std::this_thread::sleep_for(50ms);
    }
}

// The alias path reaches the default collection whatever its own name is. --print-reply makes
// dbus-send wait for the answer, so an error reply shows in the exit status.
void PrivateSecretService::lockDefaultCollection() {
    const auto reply = runTool({"dbus-send", "--bus=" + busAddress_, "--print-reply",
                                "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                                "org.freedesktop.Secret.Service.Lock",
                                "array:objpath:/org/freedesktop/secrets/aliases/default"},
                               childEnvironment());
    if (reply.status != 0)
        throw std::runtime_error("the keyring did not lock its default collection");
}

void PrivateSecretService::stopKeyring() {
    thawKeyring();
    keyring_.reset();
}

void PrivateSecretService::freezeKeyring() {
    // Without a keyring this does nothing, and frozen_ is set only when the signal was delivered.
    if (keyring_ && ::kill(keyring_->pid(), SIGSTOP) == 0)
        frozen_ = true;
}

void PrivateSecretService::thawKeyring() {
    if (frozen_ && keyring_)
        ::kill(keyring_->pid(), SIGCONT);
    // Cleared even when no keyring is left, so a second call sends no signal.
    frozen_ = false;
}

// DBUS_SESSION_BUS_ADDRESS keeps naming the ended bus until the fixture goes, so later connections
// find nobody listening.
void PrivateSecretService::stopBus() {
    thawKeyring();
    keyring_.reset();
    bus_.reset();
}

} // namespace corvath::testing
