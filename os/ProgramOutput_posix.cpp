/*
 * Runs a program and returns what it wrote to standard output within a time limit. The child is
 * spawned with a pipe as its output, a poll loop gathers the bytes until end of file or the
 * deadline, and the child is reaped before the text is returned. Failing to start throws
 * ProcessStartError, while running out of time returns what had arrived so far.
 */
#include "os/ProgramOutput.h"

#include "os/ChildProcess.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvath::os {

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

} // namespace

std::string programOutput(const std::filesystem::path& program,
                          const std::vector<std::string>& args, std::chrono::milliseconds limit) {
    throwIfFolder(program);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw ProcessStartError("cannot run " + printablePath(program) + ": " +
                                systemErrorWithNumber(lastSystemError()));
    Fd readEnd(fds[0]);
    pid_t pid = -1;
    {
        // This scope closes our writing end before the loop starts. Were it left open, read would
        // never report end of file and each call would last until the deadline.
        Fd writeEnd(fds[1]);
        std::vector<std::string> argv{program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        // Pointers are taken only once argv is complete, since a growing vector may move its
        // strings.
        for (auto& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The copy on descriptor 1 does not carry O_CLOEXEC, so it stays open in the started
        // program.
        posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // posix_spawn returns the error number itself, so errno is not consulted here.
        const int error =
            ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw ProcessStartError("cannot start " + printablePath(program) + ": " +
                                    systemErrorWithNumber(static_cast<unsigned long>(error)));
    }

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    for (;;) {
        // Rounded down to whole milliseconds: with 0.4 ms left the count is 0 and the child is
        // killed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd wait{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue;
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

} // namespace corvath::os
