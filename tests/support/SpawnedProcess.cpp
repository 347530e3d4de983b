/*
 * Starts child programs with a chosen environment, waits for them within a time limit and reaps
 * them. SpawnedProcess and the one-shot runTool both queue their descriptor actions first, then
 * pass them to spawnChild, which does the spawning. SpawnedProcess keeps the pid and, once waitpid
 * has collected the child, its decoded status; that stored status tells later calls to leave the
 * pid alone. runTool keeps nothing between calls: it drains a pipe, then reaps.
 */
#include "tests/support/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace corvath::testing {

namespace {

// An exit code passes through unchanged and a signal is shifted past 128: exit 3 gives 3, SIGKILL
// (9) gives 137.
int decodeStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// posix_spawn's descriptor actions and attributes, released however the
// spawn goes.
struct SpawnActions {
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
    posix_spawn_file_actions_t actions;
};

pid_t spawnChild(const std::vector<std::string>& command, const ChildEnvironment& environment,
                 SpawnActions& actions) {
    if (command.empty())
        throw SpawnError("no command to start");
    // argv and envp only borrow the characters held by command and entries, so both must stay
    // alive and unchanged until the spawn returns. Each array ends in a null pointer.
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto entries = environment.entries();
    std::vector<char*> envp;
    for (const auto& entry : entries)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        ::posix_spawnp(&pid, argv[0], &actions.actions, nullptr, argv.data(), envp.data());
    // posix_spawnp returns the error number itself, so the message is built from that and not from
    // errno.
    if (failed != 0)
        throw SpawnError("cannot start " + command.front() + ": " + std::strerror(failed));
    return pid;
}

} // namespace

ChildEnvironment ChildEnvironment::inherited() {
    ChildEnvironment environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Splitting at the first '=' leaves later ones in the value: "A=b=c" becomes A with "b=c".
        // Text without '=' is dropped.
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            environment.variables_[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return environment;
}

ChildEnvironment& ChildEnvironment::set(const std::string& name, const std::string& value) {
    variables_[name] = value;
    return *this;
}

ChildEnvironment& ChildEnvironment::remove(const std::string& name) {
    variables_.erase(name);
    return *this;
}

std::vector<std::string> ChildEnvironment::entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables_)
        entries.push_back(name + "=" + value);
    return entries;
}

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& command, const Options& options)
    : name_(command.empty() ? std::string() : command.front()) {
    SpawnActions actions;
    // Not close-on-exec: these become the child's own standard streams.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (options.standardOutput)
        ::posix_spawn_file_actions_addopen(&actions.actions, STDOUT_FILENO,
                                           options.standardOutput->c_str(), flags, 0644);
    if (options.standardError)
        ::posix_spawn_file_actions_addopen(&actions.actions, STDERR_FILENO,
                                           options.standardError->c_str(), flags, 0644);
    if (options.passDescriptor)
        ::posix_spawn_file_actions_adddup2(&actions.actions, options.passDescriptor->first,
                                           options.passDescriptor->second);
    pid_ = spawnChild(command, options.environment, actions);
}

SpawnedProcess::~SpawnedProcess() {
    stop();
}

bool SpawnedProcess::running() {
    if (status_)
        return false;
    int status = 0;
    // WNOHANG gives 0 while the child lives. A match means this call reaped it, which can happen
    // only once, so the status must be stored here.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = decodeStatus(status);
        return false;
    }
    return true;
}

void SpawnedProcess::signal(int number) const {
    // Once reaped, the pid may be given to an unrelated process, so nothing is sent after the
    // status is known.
    if (!status_)
        ::kill(pid_, number);
}

std::optional<int> SpawnedProcess::waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The child is checked before the clock, so even a zero limit notices one that has already
    // ended. The sleep can carry the return slightly past the limit.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

int SpawnedProcess::stop(std::chrono::milliseconds grace) {
    // Lets the destructor follow an explicit stop: the second call just returns the stored status.
    if (!running())
        return *status_;
    signal(SIGTERM);
    if (const auto status = waitForExit(grace))
        return *status;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = decodeStatus(status);
    return *status_;
}

ToolResult runTool(const std::vector<std::string>& command, const ChildEnvironment& environment,
                   std::chrono::milliseconds limit) {
    int pipeFds[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copy made by dup2 on its
    // standard output stays open. The parent must close its own write end too, or the read loop
    // would never see end of file.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw SpawnError(std::string("pipe: ") + std::strerror(errno));
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(&actions.actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    try {
        pid = spawnChild(command, environment, actions);
    } catch (...) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw;
    }
    ::close(pipeFds[1]);

    ToolResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool overran = false;
    char buffer[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The time left is worked out afresh on each pass, so a tool that keeps printing can't
        // stretch the limit. Less than a millisecond rounds down to 0 and counts as overrun.
        if (left.count() <= 0) {
            overran = true;
            break;
        }
        pollfd readable{pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            overran = ready == 0;
            break;
        }
        const auto count = ::read(pipeFds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipeFds[0]);
    if (overran)
        ::kill(pid, SIGKILL);
    // Reaping comes before the throw, so a killed tool leaves no zombie behind.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (overran)
        throw SpawnError(command.front() + " did not finish within " +
                         std::to_string(limit.count()) + " ms");
    result.status = decodeStatus(status);
    return result;
}

} // namespace corvath::testing
