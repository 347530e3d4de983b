#pragma once

#include <filesystem>
#include <string>

namespace corvath::jobs {

// A file written whole under a temporary name beside its target, then
// renamed over it: a reader, a crash or a full disk never leaves half a
// file under the target's name. The temporary file goes with the object
// unless it was put in place.
class FileReplacement {
  public:
    explicit FileReplacement(std::filesystem::path target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    const std::filesystem::path& target() const { return target_; }
    // Where to write the new content.
    const std::filesystem::path& temporary() const { return temporary_; }

    // Writes the bytes as the temporary file's whole content. Throws
    // FileNotWritten.
    void write(const std::string& bytes) const;

    // Renames the temporary file over the target (replacing it, on Windows
    // too). Throws FileNotWritten.
    void putInPlace();

  private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    bool placed_ = false;
};

} // namespace corvath::jobs
