/*
 * Leaves the target alone until its new content is complete: write fills the temporary file,
 * putInPlace then renames it over the target, and the destructor removes the temporary file if no
 * rename succeeded.
 */
#include "jobs/files/FileReplacement.h"

#include "jobs/files/FileNotWritten.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace corvath::jobs {

FileReplacement::FileReplacement(std::filesystem::path target)
    : target_(std::move(target)), temporary_(target_) {
    // Appends to the name itself, report.csv becoming report.csv.writing, so both names lie in one
    // folder and the rename stays within it.
    temporary_ += ".writing";
}

FileReplacement::~FileReplacement() {
    if (placed_)
        return;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

void FileReplacement::putInPlace() {
    // libstdc++ renames with MoveFileExW(MOVEFILE_REPLACE_EXISTING) on
    // Windows, so an older report is replaced there as well.
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error)
        throw FileNotWritten(target_, error.message(),
                             "If it is open in a spreadsheet, close it there.");
    placed_ = true;
}

void FileReplacement::write(const std::string& bytes) const {
    std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
    if (!out)
        throw FileNotWritten(target_, std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last buffered bytes, so a full disk may show only in the test after it.
    out.close();
    if (!out)
        throw FileNotWritten(target_, std::string("cut short: ") + std::strerror(errno));
}

} // namespace corvath::jobs
