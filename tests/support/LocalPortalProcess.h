#pragma once

#include "tests/support/TempDir.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace corvath::testing {

class LocalPortalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs build/localportal for one test: a fresh state folder, the scenario
// given, and the control endpoint at hand. The process is stopped (SIGTERM,
// then SIGKILL after a grace period) and its folder removed on destruction.
// On Windows (the tests run under wine) it takes the portal that runs
// natively beside them, named by CORVATH_LOCALPORTAL_READY (its ready line),
// and gives it the scenario and an empty journal instead.
class LocalPortalProcess {
  public:
    explicit LocalPortalProcess(const nlohmann::json& scenario = defaultScenario(),
                                std::chrono::milliseconds readyTimeout = std::chrono::seconds(20));
    ~LocalPortalProcess();
    LocalPortalProcess(const LocalPortalProcess&) = delete;
    LocalPortalProcess& operator=(const LocalPortalProcess&) = delete;

    // The shipped localportal/scenarios/default.json.
    static nlohmann::json defaultScenario();

    // Host settings as the program takes them: "127.0.0.1:PORT".
    std::string servicesHost() const { return hostSetting(servicesPort_); }
    std::string returnsHost() const { return hostSetting(returnsPort_); }
    std::string gstr2bHost() const { return hostSetting(gstr2bPort_); }
    int servicesPort() const { return servicesPort_; }
    int returnsPort() const { return returnsPort_; }
    int gstr2bPort() const { return gstr2bPort_; }
    int controlPort() const { return controlPort_; }
    // The test CA the three hosts' certificate is signed by.
    const std::filesystem::path& caFile() const { return caFile_; }
    const std::filesystem::path& stateDir() const { return stateDir_.path(); }

    // The control endpoint (localportal/README.md).
    nlohmann::json journal() const;
    void clearJournal() const;
    void setScenario(const nlohmann::json& scenario) const;
    nlohmann::json openSession() const; // [{"name":..,"value":..}, ...]
    // A session of the scenario's taxpayer with that user name (an entry of
    // "taxpayers", or the top level's own).
    nlohmann::json openSession(const std::string& username) const;
    nlohmann::json handshakes() const; // {"services":N,"returns":N,"gstr2b":N}

    // Lines the portal printed on standard output after its ready line (the
    // sign-in page prints the captcha answers it issues there).
    std::vector<std::string> outputLines() const;
    // The first such line that starts with prefix, waiting up to timeout.
    std::optional<std::string> waitForOutputLine(const std::string& prefix,
                                                 std::chrono::milliseconds timeout) const;

  private:
#ifdef _WIN32
    // Schannel matches a certificate checked against a CA file by DNS name
    // only; the portal's certificate names localhost too.
    static std::string hostSetting(int port) {
        return "localhost:" + std::to_string(port);
    }
#else
    static std::string hostSetting(int port) {
        return "127.0.0.1:" + std::to_string(port);
    }
#endif
    nlohmann::json control(const std::string& method, const std::string& path,
                           const std::string& body = std::string()) const;
    void readOutput(int fd);
    void stop();

    TempDir stateDir_{"localportal"};
    pid_t pid_ = -1;
    int servicesPort_ = 0;
    int returnsPort_ = 0;
    int gstr2bPort_ = 0;
    int controlPort_ = 0;
    std::filesystem::path caFile_;

    mutable std::mutex outputMutex_;
    mutable std::condition_variable outputChanged_;
    std::vector<std::string> lines_;
    bool outputClosed_ = false;
    std::thread reader_;
};

} // namespace corvath::testing
