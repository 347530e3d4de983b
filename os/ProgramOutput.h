#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvath::os {

// Standard output of a short-lived program (a `--version` query), with its
// standard input empty and its standard error dropped. A program still
// running after `limit` is killed; what it printed until then is returned.
// ProcessStartError when it cannot be started at all.
std::string programOutput(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit);

} // namespace corvath::os
