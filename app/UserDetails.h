#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvath {

class LoginFileNotFound : public std::runtime_error {
  public:
    explicit LoginFileNotFound(const std::filesystem::path& file);
};

// The login record: the job and the portal credentials, one comma-separated
// record of five fields. A field the file does not reach stays without value.
class UserDetails {
  public:
    // Throws LoginFileNotFound when the file does not exist, and an
    // InputError the operator has to put right when it cannot be read as
    // text (UnreadableInputFile, see readTextFile) or its module type cannot
    // name a folder (UnsafeModuleType). Fewer than five fields end the
    // reading quietly with the fields filled so far.
    explicit UserDetails(std::filesystem::path filePath);

    std::filesystem::path FILE_PATH;
    std::optional<std::string> module_type;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> financial_year;
    std::optional<std::string> period;

  private:
    void fillFrom(const std::string& text);
};

} // namespace corvath
