/*
 * Starts an Xvfb server and learns from it which display it took. The constructor passes the write
 * end of a pipe to the child, waits for the number to arrive on the read end and turns it into the
 * display name. The server is held as a SpawnedProcess, whose destructor stops it.
 */
#include "tests/support/XvfbDisplay.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace corvath::testing {

namespace {

// The display number Xvfb writes once it accepts clients; empty when it ended
// or stayed silent for the whole limit.
std::string readDisplayNumber(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // One read may bring only part of the line, so the pieces are joined until the newline: "9"
    // then "9\n" gives "99".
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[32];
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // End of file before a newline means the writer is gone, so digits read so far are
        // discarded as incomplete.
        if (count <= 0)
            return {};
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw SpawnError(std::string("pipe: ") + std::strerror(errno));
    // The number given to -displayfd must be the one the descriptor is duplicated to, so both come
    // from this constant.
    constexpr int childFd = 3;
    SpawnedProcess::Options options;
    options.passDescriptor = std::make_pair(pipeFds[1], childFd);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    try {
        server_ = std::make_unique<SpawnedProcess>(
            std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(childFd), "-screen", "0",
                                     screen, "-nolisten", "tcp", "-noreset"},
            options);
    } catch (...) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw;
    }
    ::close(pipeFds[1]);
    // With the parent's write end already closed, a server that dies early ends this wait at once
    // instead of using up the 20 s.
    const std::string number = readDisplayNumber(pipeFds[0], std::chrono::seconds(20));
    ::close(pipeFds[0]);
    // The destructor doesn't run when a constructor throws, but the server_ member is still
    // destroyed, which stops the child.
    if (number.empty())
        throw SpawnError("Xvfb announced no display within 20 s");
    name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() = default;

} // namespace corvath::testing
