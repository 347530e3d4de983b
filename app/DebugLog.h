#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>

namespace corvath {

// The program's diagnostics on standard output: debug log lines
// "[YYYY-MM-DD HH:MM:SS,mmm] [DEBUG] - message" and plain lines. One lock
// keeps lines from different threads whole. Never give it a secret.
class DebugLog {
  public:
    explicit DebugLog(std::ostream& out);

    void debug(const std::string& message);
    void print(const std::string& line);

    static std::string formatLine(std::chrono::system_clock::time_point when,
                                  const std::string& message);

  private:
    std::mutex mutex_;
    std::ostream& out_;
};

} // namespace corvath
