#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace corvath::portal {

class FilesInFlight;

// A file written under a temporary name beside its target and renamed over
// the target only by commit(), so a transfer that breaks off never leaves a
// truncated file under the final name nor destroys an earlier complete one.
// Without commit() the temporary file is removed. File system failures throw
// std::filesystem::filesystem_error.
class DocumentFile {
  public:
    // Creates ".<target name>.part-XXXXXXXX" (a fresh unique name) in the
    // target's folder, which must exist. With `inFlight` the temporary file is
    // recorded there while it exists, so a shutdown can remove it; once that
    // happened, creating, writing and committing throw WritingStopped.
    explicit DocumentFile(std::filesystem::path target, FilesInFlight* inFlight = nullptr);
    ~DocumentFile();
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    void write(std::string_view piece);
    // Flushes, closes and renames over the target (replacing it).
    void commit();

    // Removes the temporary files that runs which ended without cleaning up
    // left in `folder` (only names of the form above). Answers how many.
    static int removeLeftovers(const std::filesystem::path& folder);

  private:
    void close();
    void flushBuffer();
    void openTemporary();

    std::filesystem::path target_;
    FilesInFlight* inFlight_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    // The pieces arrive small (1 KiB); they are gathered here and reach the
    // file in large writes. stdio's own buffering costs a lock and a call per
    // piece, a quarter of the download's CPU time.
    std::vector<char> buffer_;
    std::size_t buffered_ = 0;
    bool committed_ = false;
};

} // namespace corvath::portal
