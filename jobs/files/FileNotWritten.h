#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace corvath::jobs {

// A file that could not be written whole or put in its place; whatever was
// there under its name stays as it was. what() is a sentence naming the
// file; reason() is the system's own words alone, for a sentence of the
// caller's ("the report could not be written to …: Read-only file system").
class FileNotWritten : public std::runtime_error {
  public:
    // `advice` follows the reason in what(), as a sentence of its own.
    FileNotWritten(std::filesystem::path file, std::string reason, const std::string& advice = {});

    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }

  private:
    std::filesystem::path file_;
    std::string reason_;
};

} // namespace corvath::jobs
