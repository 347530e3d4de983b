#pragma once

#include "localportal/PortalServers.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace localportal {

class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct CommandLine {
    std::filesystem::path scenario;
    std::filesystem::path stateDir;
    PortNumbers ports; // zeros: free ports

    // localportal --scenario FILE --state-dir DIR [--ports S,R,G,C]
    static CommandLine parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

} // namespace localportal
