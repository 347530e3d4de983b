#pragma once

#include "jobs/RunContext.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvath::jobs {

// Less room than this and a download is likely to break off half-way: a
// month's return PDF is tens to hundreds of kilobytes.
inline constexpr std::uintmax_t minimumFreeBytes = 1024 * 1024;

// "12 KB", "3.4 MB": how much room is left, as the operator reads it.
std::string byteSizeInWords(std::uintmax_t bytes);

struct FolderProblem {
    enum class Kind { CannotWrite, NoRoom };
    Kind kind;
    // For the status line: "The download folder … is read-only", "The disk
    // holding … is full: 12 KB free".
    std::string words;
};

// Why `folder` cannot take downloaded files now; none when it can. A folder
// that does not exist yet is judged by the nearest folder above it that does,
// since the browser and the API client create it once the first file comes.
// The check writes one small file of its own and removes it again.
std::optional<FolderProblem> checkFolder(const std::filesystem::path& folder);
// The same in words alone.
std::optional<std::string> folderProblem(const std::filesystem::path& folder);

// Checks the folder and, while it cannot take files, says why in the status
// line and the log and looks again every few seconds: the operator may free
// space or make the folder writable. Returns once it can; a close ends the
// wait with Cancelled. `resumeText` goes back on the status line when the
// wait is over. A wait longer than the policy's folderWaitLimit ends with
// FolderCannotTakeFiles, whose words name the folder and why.
void waitUntilFolderCanTakeFiles(const RunContext& context, const std::filesystem::path& folder,
                                 const std::string& resumeText);

} // namespace corvath::jobs
