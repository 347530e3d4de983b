#pragma once

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <filesystem>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvath::testing {

// While it lives, this process adopts the orphans of whatever it started,
// in place of init: a process whose parent died, or that double-forked away,
// stays below this one, so a test finds everything its program started by
// parent chain alone, also what hides its environment (Chrome's helpers
// write their process title over it). Create it before the program starts
// and destroy it after the program has been reaped: it reaps the adopted
// processes that have ended, and kills what is left so one test's leftovers
// cannot spoil the next.
class AdoptedDescendants {
  public:
    AdoptedDescendants() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }
    AdoptedDescendants(const AdoptedDescendants&) = delete;
    AdoptedDescendants& operator=(const AdoptedDescendants&) = delete;
    ~AdoptedDescendants() {
        for (const auto& [pid, name] : live())
            ::kill(pid, SIGKILL);
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    // The live processes below this one (zombies do not count), with their
    // command names.
    std::map<int, std::string> live() const {
        struct Entry {
            int parent;
            std::string name;
        };
        std::map<int, Entry> all;
        std::error_code ec;
        for (const auto& dir : std::filesystem::directory_iterator("/proc", ec)) {
            const std::string id = dir.path().filename().string();
            if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(dir.path() / "stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;
            const auto open = line.find('(');
            const auto close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos ||
                close + 4 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X')
                continue;
            all[std::stoi(id)] =
                Entry{std::stoi(line.substr(close + 4)), line.substr(open + 1, close - open - 1)};
        }
        std::set<int> below{static_cast<int>(::getpid())};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto& [pid, entry] : all)
                if (below.count(entry.parent) != 0 && below.insert(pid).second)
                    grew = true;
        }
        std::map<int, std::string> result;
        for (const int pid : below)
            if (pid != ::getpid())
                result[pid] = all[pid].name;
        return result;
    }
};

} // namespace corvath::testing
