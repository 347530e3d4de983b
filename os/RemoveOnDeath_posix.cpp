#include "os/RemoveOnDeath.h"

#include "os/ForkedHelper_posix.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// The program sends records of one byte, '+' (announce) or '-' (withdraw),
// followed by the absolute path and a NUL. The helper is forked from a
// program with many threads and never exec'd, so it keeps its list in
// memory allocated before the fork (see ForkedHelper_posix.h).

namespace corvath::os {

namespace {

// Room for thousands of paths of usual length. A record that does not fit
// is dropped: that file is left to its owner's next start, as on Windows.
constexpr std::size_t listCapacity = 256 * 1024;

// Removes the path `record` (NUL-terminated, `length` bytes) from the list
// of NUL-terminated paths in list[0, used).
void dropFromList(char* list, std::size_t& used, const char* record, std::size_t length) {
    for (std::size_t at = 0; at < used;) {
        const std::size_t entryLength = std::strlen(list + at);
        if (entryLength == length && std::memcmp(list + at, record, length) == 0) {
            const std::size_t next = at + entryLength + 1;
            std::memmove(list + at, list + next, used - next);
            used -= entryLength + 1;
            return;
        }
        at += entryLength + 1;
    }
}

[[noreturn]] void runHelper(int connection, char* list) {
    forked::detachFromProgram(connection);
    std::size_t used = 0;
    // The record being received is gathered right behind the list.
    std::size_t pending = 0;
    char operation = '\0';
    bool tooLong = false;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(3, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (operation == '\0') {
                operation = c;
                pending = 0;
                tooLong = false;
            } else if (c != '\0') {
                if (used + pending + 1 < listCapacity)
                    list[used + pending++] = c;
                else
                    tooLong = true;
            } else {
                list[used + pending] = '\0';
                if (!tooLong && operation == '+')
                    used += pending + 1;
                else if (!tooLong && operation == '-')
                    dropFromList(list, used, list + used, pending);
                operation = '\0';
            }
        }
    }
    for (std::size_t at = 0; at < used; at += std::strlen(list + at) + 1)
        ::unlink(list + at);
    ::_exit(0);
}

} // namespace

class RemoveOnDeath::Helper {
  public:
    // No value when the helper cannot be started.
    static std::unique_ptr<Helper> start() {
        // A socket rather than a pipe: sending to a helper that is gone must
        // not raise SIGPIPE in this program.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return nullptr;
        // This copy is freed right after the fork; the helper works in its own.
        const std::unique_ptr<char[]> list(new char[listCapacity]);
        const pid_t pid = ::fork();
        if (pid == 0)
            runHelper(ends[0], list.get());
        ::close(ends[0]);
        if (pid < 0) {
            ::close(ends[1]);
            return nullptr;
        }
        return std::unique_ptr<Helper>(new Helper(pid, ends[1]));
    }

    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    ~Helper() {
        ::close(connection_);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    bool healthy() const {
        std::lock_guard lock(mutex_);
        return healthy_;
    }

    void send(char operation, const std::filesystem::path& file) {
        std::error_code error;
        auto absolute = std::filesystem::absolute(file, error);
        const std::string record = operation + (error ? file : absolute).string() + '\0';
        std::lock_guard lock(mutex_);
        for (std::size_t sent = 0; healthy_ && sent < record.size();) {
            const ssize_t n =
                ::send(connection_, record.data() + sent, record.size() - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR)
                healthy_ = false;
        }
    }

  private:
    Helper(pid_t pid, int connection) : pid_(pid), connection_(connection) {}

    pid_t pid_;
    int connection_;
    mutable std::mutex mutex_;
    bool healthy_ = true;
};

RemoveOnDeath::RemoveOnDeath() : helper_(Helper::start()) {}

RemoveOnDeath::~RemoveOnDeath() = default;

bool RemoveOnDeath::active() const noexcept {
    return helper_ != nullptr && helper_->healthy();
}

void RemoveOnDeath::announce(const std::filesystem::path& file) noexcept {
    try {
        if (helper_)
            helper_->send('+', file);
    } catch (...) {
        // Out of memory for the record: the file is left to its owner's
        // next start.
    }
}

void RemoveOnDeath::withdraw(const std::filesystem::path& file) noexcept {
    try {
        if (helper_)
            helper_->send('-', file);
    } catch (...) {
    }
}

} // namespace corvath::os
