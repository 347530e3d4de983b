#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvath::os {

// A path that has to leave the program as text (in JSON to the driver, in a
// message) but cannot be written as UTF-8: on Linux a name with bytes that
// are not UTF-8 (a Latin-1 name, say), on Windows one with a lone surrogate.
class UnrepresentablePath : public std::runtime_error {
  public:
    explicit UnrepresentablePath(const std::filesystem::path& path);
};

bool isValidUtf8(std::string_view text);

// The path as UTF-8 text; UnrepresentablePath when it has none. Never goes
// through Windows' ANSI code page.
std::string utf8Path(const std::filesystem::path& path);

// A path from UTF-8 text (a setting, an environment value). On Windows a
// std::string would be read in the ANSI code page instead.
std::filesystem::path pathFromUtf8(const std::string& text);

// The path for messages and logs: UTF-8, with every byte that is not, and
// every control character, shown as \xNN. Never throws for the path's content.
std::string printablePath(const std::filesystem::path& path);

} // namespace corvath::os
