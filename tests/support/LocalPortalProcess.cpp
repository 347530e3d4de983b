/*
 * Gives a test a running portal: its ports, CA file, printed lines and control requests over HTTP.
 * On POSIX systems the constructor starts the portal as a child, a reader thread collects its
 * standard output, and the first line must announce the ports and the CA. On Windows it attaches
 * to a portal that already runs, described by an environment variable. The reader and the test's
 * threads share lines_ and outputClosed_ under outputMutex_, and outputChanged_ signals each
 * change.
 */
#include "tests/support/LocalPortalProcess.h"

#include <httplib.h>

#include <fstream>
#include <sstream>
#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace corvath::testing {
namespace {

// How long stop() waits after SIGTERM before it sends SIGKILL.
constexpr auto stopGrace = std::chrono::seconds(5);

// Reads the number after " key=". For "returns" in " returns=8444 gstr2b=8445" it skips 7 + 2
// characters (the key, the space and the equals sign), and std::stoi stops at the next space,
// giving 8444.
int portAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(" " + key + "=");
    if (at == std::string::npos) {
        throw LocalPortalError("the ready line has no " + key + ": " + line);
    }
    return std::stoi(line.substr(at + key.size() + 2));
}

} // namespace

nlohmann::json LocalPortalProcess::defaultScenario() {
    std::ifstream in(LOCALPORTAL_DEFAULT_SCENARIO);
    if (!in) {
        throw LocalPortalError(std::string("cannot read ") + LOCALPORTAL_DEFAULT_SCENARIO);
    }
    return nlohmann::json::parse(in);
}

#ifndef _WIN32
LocalPortalProcess::LocalPortalProcess(const nlohmann::json& scenario,
                                       std::chrono::milliseconds readyTimeout) {
    const auto scenarioFile = stateDir_.path() / "scenario.json";
    {
        // The stream closes at the end of this block, so buffered text reaches the file before the
        // child opens it.
        std::ofstream out(scenarioFile);
        out << scenario.dump(2);
        if (!out) {
            throw LocalPortalError("cannot write " + scenarioFile.string());
        }
    }
    const auto state = (stateDir_.path() / "state").string();
    const std::string executable = LOCALPORTAL_EXECUTABLE;
    const std::string scenarioPath = scenarioFile.string();
    // These pointers refer to the strings above, which must live until execv, and the null pointer
    // ends the list. Building it before the fork leaves the child little to do before execv.
    std::vector<const char*> argv = {executable.c_str(), "--scenario",  scenarioPath.c_str(),
                                     "--state-dir",      state.c_str(), nullptr};

    int pipeFds[2];
    // Close-on-exec keeps both ends out of executed programs, while the copy dup2 puts on standard
    // output stays open. A stray write end elsewhere would keep the reader from seeing the end of
    // the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw LocalPortalError(std::string("pipe: ") + std::strerror(errno));
    }
    pid_ = ::fork();
    if (pid_ < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw LocalPortalError(std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
#ifdef __linux__
        // A test binary that dies without its destructors must not leave the
        // portal running. The signal follows the forking thread, which is
        // the test's own thread.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::execv(executable.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent has closed its own write end by now; otherwise read would never report the end of
    // the output and the thread could not be joined. The thread closes the read end itself.
    reader_ = std::thread([this, fd = pipeFds[0]] { readOutput(fd); });

    std::string ready;
    {
        std::unique_lock lock(outputMutex_);
        // Closed output also ends the wait, so a portal that exits at once is reported without
        // waiting for the whole timeout.
        const bool arrived = outputChanged_.wait_for(
            lock, readyTimeout, [this] { return outputClosed_ || !lines_.empty(); });
        if (arrived && !lines_.empty()) {
            ready = lines_.front();
            // The ready line is taken out, so outputLines() holds only what the portal printed
            // after it.
            lines_.erase(lines_.begin());
        }
    }
    try {
        if (ready.rfind("localportal ready ", 0) != 0) {
            throw LocalPortalError(ready.empty()
                                       ? "localportal did not print its ready line within " +
                                             std::to_string(readyTimeout.count()) +
                                             " ms (its standard error tells why)"
                                       : "localportal printed something else first: " + ready);
        }
        servicesPort_ = portAfter(ready, "services");
        returnsPort_ = portAfter(ready, "returns");
        gstr2bPort_ = portAfter(ready, "gstr2b");
        controlPort_ = portAfter(ready, "control");
        const auto ca = ready.find(" ca=");
        if (ca == std::string::npos) {
            throw LocalPortalError("the ready line has no ca: " + ready);
        }
        // The path runs to the end of the line, so it may contain spaces and must be the last
        // field.
        caFile_ = ready.substr(ca + 4);
    } catch (...) {
        // The destructor does not run when a constructor throws. Without this call the child would
        // be left behind, and destroying the joinable reader_ would end the test program.
        stop();
        throw;
    }
}

LocalPortalProcess::~LocalPortalProcess() {
    stop();
}

// Ends the child first and joins the reader second, because the reader waits for output until the
// pipe closes. A second call does nothing, since pid_ is then -1 and the thread is no longer
// joinable.
void LocalPortalProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + stopGrace;
        int status = 0;
        pid_t done = 0;
        // waitpid returns 0 while the child still runs, so this looks every 20 ms until the child
        // has been reaped or the deadline passes.
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (reader_.joinable()) {
        reader_.join();
    }
}

void LocalPortalProcess::readOutput(int fd) {
    std::string pending;
    char buffer[4096];
    while (true) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        std::size_t newline;
        // One read may bring several lines or a part of one. After "ab\ncd", "ab" is stored and
        // "cd" waits for the rest of its line.
        while ((newline = pending.find('\n')) != std::string::npos) {
            std::lock_guard lock(outputMutex_);
            lines_.push_back(pending.substr(0, newline));
            pending.erase(0, newline + 1);
            outputChanged_.notify_all();
        }
    }
    ::close(fd);
    std::lock_guard lock(outputMutex_);
    // A last line without a line break is kept too.
    if (!pending.empty()) {
        lines_.push_back(pending);
    }
    // Set under the lock, so a waiter cannot miss the change between testing its condition and
    // going to sleep.
    outputClosed_ = true;
    outputChanged_.notify_all();
}

#else

// Under wine the Linux build of the portal cannot be started as a child; the
// test command runs one natively and hands its ready line over.
LocalPortalProcess::LocalPortalProcess(const nlohmann::json& scenario, std::chrono::milliseconds) {
    const char* ready = std::getenv("CORVATH_LOCALPORTAL_READY");
    if (ready == nullptr || std::string(ready).rfind("localportal ready ", 0) != 0) {
        throw LocalPortalError("CORVATH_LOCALPORTAL_READY does not hold the ready line of a "
                               "running localportal");
    }
    const std::string line = ready;
    servicesPort_ = portAfter(line, "services");
    returnsPort_ = portAfter(line, "returns");
    gstr2bPort_ = portAfter(line, "gstr2b");
    controlPort_ = portAfter(line, "control");
    const auto ca = line.find(" ca=");
    if (ca == std::string::npos) {
        throw LocalPortalError("the ready line has no ca: " + line);
    }
    // wine shows the Linux file system as drive Z:.
    const std::string caPath = line.substr(ca + 4);
    // An absolute path such as /tmp/ca.pem becomes Z:/tmp/ca.pem; other paths are kept as they
    // are.
    caFile_ = caPath.rfind('/', 0) == 0 ? std::filesystem::path("Z:" + caPath) : caPath;
    // The portal was running before this object, so the scenario is posted to it and its journal
    // emptied. Both requests need controlPort_, read above.
    setScenario(scenario);
    clearJournal();
}

LocalPortalProcess::~LocalPortalProcess() = default;

#endif

std::vector<std::string> LocalPortalProcess::outputLines() const {
    std::lock_guard lock(outputMutex_);
    return lines_;
}

// Searches from the oldest stored line, so a line printed before the call is found at once, and
// the earliest match wins. Returns nothing once the time is up or the output has closed without a
// match.
std::optional<std::string>
LocalPortalProcess::waitForOutputLine(const std::string& prefix,
                                      std::chrono::milliseconds timeout) const {
    std::optional<std::string> found;
    std::unique_lock lock(outputMutex_);
    outputChanged_.wait_for(lock, timeout, [&] {
        for (const auto& line : lines_) {
            if (line.rfind(prefix, 0) == 0) {
                found = line;
                return true;
            }
        }
        return outputClosed_;
    });
    return found;
}

nlohmann::json LocalPortalProcess::control(const std::string& method, const std::string& path,
                                           const std::string& body) const {
    httplib::Client client("127.0.0.1", controlPort_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(std::chrono::seconds(30));
    auto result = method == "GET" ? client.Get(path.c_str())
                                  : client.Post(path.c_str(), body, "application/json");
    // A false result means no HTTP reply came at all; a reply with a status other than 200 is
    // handled below.
    if (!result) {
        throw LocalPortalError("control request " + method + " " + path +
                               " failed: " + httplib::to_string(result.error()));
    }
    if (result->status != 200) {
        throw LocalPortalError("control request " + method + " " + path + " answered " +
                               std::to_string(result->status) + ": " + result->body);
    }
    // The reply must be JSON even where the caller ignores it, or the parser throws its own
    // exception instead of LocalPortalError.
    return nlohmann::json::parse(result->body);
}

nlohmann::json LocalPortalProcess::journal() const {
    return control("GET", "/journal");
}

void LocalPortalProcess::clearJournal() const {
    control("POST", "/journal/clear");
}

void LocalPortalProcess::setScenario(const nlohmann::json& scenario) const {
    control("POST", "/scenario", scenario.dump());
}

nlohmann::json LocalPortalProcess::openSession() const {
    return control("POST", "/session");
}

nlohmann::json LocalPortalProcess::openSession(const std::string& username) const {
    // The nested braces make a JSON object, for example {"username":"demo_user"}.
    return control("POST", "/session", nlohmann::json({{"username", username}}).dump());
}

nlohmann::json LocalPortalProcess::handshakes() const {
    return control("GET", "/handshakes");
}

} // namespace corvath::testing
