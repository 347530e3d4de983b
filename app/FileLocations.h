#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvath {

// Every place in the file system the program uses, all inside the data folder
// "Torvane" of the user's profile folder.
class FileLocations {
  public:
    explicit FileLocations(std::filesystem::path profileFolder);

    // No value when the profile folder cannot be told (neither USERPROFILE
    // nor, on Linux, HOME is set).
    static std::optional<FileLocations> fromEnvironment();

    const std::filesystem::path& dataFolder() const { return dataFolder_; }
    std::filesystem::path settingsFile() const;
    std::filesystem::path loginFile() const;
    // The job's module type upper-cased followed by "_PDF". UnsafeModuleType
    // for a module type that checkModuleType refuses.
    std::filesystem::path downloadFolder(const std::string& moduleType) const;
    // "DRC03_PDF", where the API client writes the DRC-03 documents. It is not
    // the drc3 job's download folder (DRC3_PDF), which the browser saves into.
    std::filesystem::path drc03DocumentFolder() const;

  private:
    std::filesystem::path dataFolder_;
};

// The module type becomes part of a folder name: UnsafeModuleType, naming it,
// when it holds a path separator, "..", a colon (a drive letter, a Windows
// stream name) or a control character.
void checkModuleType(const std::string& moduleType);

} // namespace corvath
