#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct zip;

namespace corvath::jobs {

// The parts of a workbook's zip package, unpacked from its bytes in memory
// one at a time, as they are asked for.
class WorkbookParts {
  public:
    // No part of a client list comes near this; a part that unpacks to more
    // is a hostile or broken file, and is never unpacked whole.
    static constexpr std::size_t largestPart = 64 * 1024 * 1024;

    // Throws WorkbookError, naming `fileName`, when the bytes are not a
    // whole zip archive.
    WorkbookParts(std::string bytes, std::string fileName);
    ~WorkbookParts();
    WorkbookParts(const WorkbookParts&) = delete;
    WorkbookParts& operator=(const WorkbookParts&) = delete;

    // The part's bytes, found by its name in any letter case as the package
    // format wants; none when there is no such part. Throws WorkbookError
    // for a part larger than `largestPart` or one that cannot be unpacked.
    std::optional<std::string> read(const std::string& partName) const;

    const std::string& fileName() const { return fileName_; }

  private:
    struct ArchiveClose {
        void operator()(zip* archive) const;
    };

    std::string bytes_;
    std::string fileName_;
    std::unique_ptr<zip, ArchiveClose> archive_;
};

} // namespace corvath::jobs
