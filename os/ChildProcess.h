#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvath::os {

// The executable could not be started at all (missing, not executable, not a
// program). A program that starts and then fails is not this error.
class ProcessStartError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// ProcessStartError for a path that names a folder: the system's own answer
// to starting one ("permission denied", "invalid handle") would send the
// user looking in the wrong place.
void throwIfFolder(const std::filesystem::path& executable);

// A child program together with every process it starts, ended as a whole.
//
// Move-only owner: destroying it ends the whole tree. On Windows the tree is a
// Job Object that kills its members when closed, so the tree cannot outlive
// this program. On POSIX every member carries a mark in its environment, and
// a watchdog process ends the marked processes and everything below them as
// soon as this program is gone, however it ended (see ChildProcess_posix.cpp).
class ChildProcess {
  public:
    struct Options {
        // Variables added to, or replacing those of, this process's environment.
        std::vector<std::pair<std::string, std::string>> environment;
        // A folder the tree keeps its files in (see makeScratchFolder). It is
        // removed with everything in it once the tree has ended, also when
        // this program dies without ending the tree (on POSIX by the
        // watchdog). Empty: none.
        std::filesystem::path scratchFolder;
    };

    static ChildProcess spawn(const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments, const Options& options);
    static ChildProcess spawn(const std::filesystem::path& executable,
                              const std::vector<std::string>& arguments) {
        return spawn(executable, arguments, Options{});
    }

    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    long pid() const;
    bool isRunning() const;
    // Waits up to `limit` for the child itself to exit; true when it has.
    bool waitForExit(std::chrono::milliseconds limit) const;

    // Ends the child and every process of its tree, and returns once they are
    // gone. Idempotent; safe from any thread.
    void terminateTree();

    // Ends the same tree from any thread, also after this owner has been moved
    // from or destroyed (then it does nothing).
    std::function<void()> treeTerminator() const;

    struct State;

  private:
    explicit ChildProcess(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// A new, empty folder in the system's temporary folder, named after the
// prefix and made unguessable; for ChildProcess::Options::scratchFolder.
// Throws ProcessStartError when it cannot be created.
std::filesystem::path makeScratchFolder(const std::string& prefix);

} // namespace corvath::os
