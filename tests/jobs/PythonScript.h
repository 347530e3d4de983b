#pragma once

// The tests' second reader and writer of workbooks: Debian's Python with
// openpyxl, run as a child process. Linux only (the Windows build has no
// Python), hence behind CORVATH_PYTHON3.
#ifdef CORVATH_PYTHON3

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::testing {

// What the script printed; throws with its output when it failed.
inline std::string pythonScriptOutput(const std::string& script,
                                      const std::vector<std::string>& arguments) {
    std::string command = std::string("'") + CORVATH_PYTHON3 + "' '" + script + "'";
    for (const auto& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot start " + command);
    std::string output;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    if (::pclose(pipe) != 0)
        throw std::runtime_error(script + " failed: " + output);
    return output;
}

} // namespace corvath::testing

#endif
