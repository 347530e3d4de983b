#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvath::testing {

class SpawnError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The environment a child gets: this process's own, with some names replaced
// or removed, so a test decides exactly which settings reach the program.
class ChildEnvironment {
  public:
    static ChildEnvironment inherited();
    ChildEnvironment& set(const std::string& name, const std::string& value);
    ChildEnvironment& remove(const std::string& name);
    std::vector<std::string> entries() const;

  private:
    std::map<std::string, std::string> variables_;
};

// One child program started by a test. Its standard output and error go to
// files when given (else where the test's go). The destructor stops it:
// SIGTERM, then SIGKILL after a grace period, and reaps it.
class SpawnedProcess {
  public:
    struct Options {
        ChildEnvironment environment = ChildEnvironment::inherited();
        std::optional<std::filesystem::path> standardOutput;
        std::optional<std::filesystem::path> standardError;
        // A descriptor of ours the child receives under another number
        // (Xvfb's -displayfd).
        std::optional<std::pair<int, int>> passDescriptor;
    };

    SpawnedProcess(const std::vector<std::string>& command, const Options& options);
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& name() const { return name_; }
    bool running();
    void signal(int number) const;

    // The exit status (128 + signal for a killed child) once it has ended
    // within `limit`, else no value and the child keeps running.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

    // SIGTERM, up to `grace` for it to end, then SIGKILL. Returns the status.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

  private:
    std::string name_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct ToolResult {
    int status = -1;
    std::string output;
};

// Runs a short-lived tool to its end, at most `limit`, and returns its exit
// status and standard output. A tool that overruns is killed and reported as
// a SpawnError naming it.
ToolResult runTool(const std::vector<std::string>& command, const ChildEnvironment& environment,
                   std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace corvath::testing
