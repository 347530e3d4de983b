#include "tests/support/ChromeTestHome.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace corvath::testing {

namespace {

// Runs a program found on PATH with the given arguments and waits for it;
// its output goes where ours goes. Throws unless it exits with 0.
void runTool(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const auto& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int started = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (started != 0) {
        throw ChromeTestHomeError("cannot start " + command.front() + ": " +
                                  std::strerror(started));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw ChromeTestHomeError("waiting for " + command.front() + " failed");
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& part : command) {
            line += part + " ";
        }
        throw ChromeTestHomeError("failed: " + line);
    }
}

} // namespace

ChromeTestHome::ChromeTestHome(const std::filesystem::path& caFile) {
    if (!std::filesystem::is_regular_file(caFile)) {
        throw ChromeTestHomeError("no CA file at " + caFile.string());
    }
    const auto nssdb = home() / ".pki" / "nssdb";
    std::filesystem::create_directories(nssdb);
    std::filesystem::create_directories(userDataDir());
    std::filesystem::create_directories(downloadFolder());
    const std::string database = "sql:" + nssdb.string();
    runTool({"certutil", "-N", "--empty-password", "-d", database});
    runTool({"certutil", "-A", "-n", "localportal", "-t", "C,,", "-i", caFile.string(), "-d",
             database});
}

std::vector<std::string> ChromeTestHome::chromeArguments() const {
    return {"--no-sandbox",
            "--disable-background-networking",
            "--disable-component-update",
            "--no-first-run",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--window-size=1280,900",
            "--user-data-dir=" + userDataDir().string()};
}

std::vector<std::pair<std::string, std::string>> ChromeTestHome::environment() const {
    return {{"HOME", home().string()}};
}

} // namespace corvath::testing
