/*
 * Finds out whether a download folder can take files by trying it: checkFolder climbs to the
 * nearest folder that exists, makes and removes a probe folder there, and only then compares the
 * free space with the minimum. Its answer carries a kind and a sentence.
 * waitUntilFolderCanTakeFiles repeats that check until it finds no problem or the policy's limit
 * has passed, and reports a problem when its words change.
 */
#include "jobs/files/FolderCheck.h"

#include "jobs/DurationInWords.h"
#include "jobs/files/FolderCannotTakeFiles.h"
#include "os/Utf8Path.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <system_error>

namespace corvath::jobs {

namespace {

constexpr double kLookAgainSeconds = 10;

std::filesystem::path nearestExisting(std::filesystem::path folder) {
    std::error_code error;
    while (!folder.empty() && !std::filesystem::exists(folder, error)) {
        const auto parent = folder.parent_path();
        // The parent of a root is the root itself; without this stop a missing drive would keep
        // the loop going for good.
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

std::string probeName() {
    // Random digits make it unlikely that two runs checking one folder meet on the same name,
    // where one would remove the other's probe.
    std::random_device seed;
    std::ostringstream name;
    name << ".corvath-write-check-" << std::hex << seed() << seed();
    return name.str();
}

// Makes and removes a folder of our own: std::filesystem reports why it could
// not, on every platform, where a file opened through a stream would not.
// Room for the files is the free-space check's business.
std::error_code writeProbe(const std::filesystem::path& folder) {
    const auto probe = folder / probeName();
    std::error_code failure;
    std::filesystem::create_directory(probe, failure);
    if (!failure) {
        // Only making the folder counts: a probe that could not be removed again still shows that
        // the folder takes files.
        std::error_code ignored;
        std::filesystem::remove(probe, ignored);
    }
    return failure;
}

std::string quoted(const std::filesystem::path& path) {
    return "\"" + os::printablePath(path) + "\"";
}

} // namespace

std::string byteSizeInWords(std::uintmax_t bytes) {
    constexpr std::uintmax_t kilo = 1024;
    std::ostringstream text;
    if (bytes < kilo * kilo) {
        // Rounded up, so 1 byte reads 1 KB and only 0 bytes read 0 KB.
        text << (bytes + kilo - 1) / kilo << " KB";
    } else if (bytes < kilo * kilo * kilo) {
        text.precision(1);
        text << std::fixed << static_cast<double>(bytes) / static_cast<double>(kilo * kilo)
             << " MB";
    } else {
        text.precision(1);
        text << std::fixed << static_cast<double>(bytes) / static_cast<double>(kilo * kilo * kilo)
             << " GB";
    }
    return text.str();
}

std::optional<FolderProblem> checkFolder(const std::filesystem::path& folder) {
    using Kind = FolderProblem::Kind;
    const auto existing = nearestExisting(folder);
    std::error_code error;
    if (!std::filesystem::is_directory(existing, error))
        return FolderProblem{Kind::CannotWrite, "The download folder " + quoted(folder) +
                                                    " cannot be made: " + quoted(existing) +
                                                    " is not a folder"};
    if (const auto failure = writeProbe(existing)) {
        if (failure == std::errc::read_only_file_system ||
            failure == std::errc::permission_denied ||
            failure == std::errc::operation_not_permitted)
            return FolderProblem{Kind::CannotWrite,
                                 "The download folder " + quoted(folder) + " is read-only"};
        if (failure == std::errc::no_space_on_device)
            return FolderProblem{
                Kind::NoRoom,
                "The disk holding " + quoted(folder) + " is full: " +
                    byteSizeInWords(std::filesystem::space(existing, error).available) + " free"};
        return FolderProblem{Kind::CannotWrite, "The download folder " + quoted(folder) +
                                                    " cannot be written: " + failure.message()};
    }
    const auto space = std::filesystem::space(existing, error);
    // A disk can take the probe and still hold less than the minimum: 500 KB free ends here. When
    // the free space cannot be read, the folder passes.
    if (!error && space.available < minimumFreeBytes)
        return FolderProblem{Kind::NoRoom, "The disk holding " + quoted(folder) + " is full: " +
                                               byteSizeInWords(space.available) + " free"};
    return std::nullopt;
}

std::optional<std::string> folderProblem(const std::filesystem::path& folder) {
    if (auto problem = checkFolder(folder))
        return std::move(problem->words);
    return std::nullopt;
}

void waitUntilFolderCanTakeFiles(const RunContext& context, const std::filesystem::path& folder,
                                 const std::string& resumeText) {
    const auto limit = context.policy.get().folderWaitLimit();
    const auto started = std::chrono::steady_clock::now();
    std::optional<std::string> shown;
    while (const auto problem = checkFolder(folder)) {
        // An empty shown is unequal to any words, so the first problem is reported; later ones are
        // only when the sentence differs, for instance by the free space named in it.
        if (problem->words != shown) {
            context.status->processing(problem->words);
            context.status->debug(problem->words + "; the run looks again every " +
                                  std::to_string(static_cast<int>(kLookAgainSeconds)) +
                                  " seconds and goes on once the files fit");
            shown = problem->words;
        }
        // An elapsed time against the limit: duration::max() cannot overflow.
        const auto waited = std::chrono::steady_clock::now() - started;
        // Tested after a failed check, so a folder that is fine passes even with a limit of zero.
        if (waited >= limit)
            throw FolderCannotTakeFiles(
                std::string(problem->kind == FolderProblem::Kind::NoRoom ? "no room"
                                                                         : "cannot write") +
                " in the download folder for " + durationInWords(limit) + ": " + problem->words);
        // The last pause is cut to what is left of the limit: with 25 seconds the looks come at
        // about 0, 10, 20 and 25, and the last one decides.
        const double secondsLeft = std::chrono::duration<double>(limit - waited).count();
        context.pause(std::min(kLookAgainSeconds, secondsLeft));
    }
    // Only a wait that put a problem on the status line has to replace it; a folder that is fine
    // at once leaves the line alone.
    if (shown) {
        context.status->debug("The download folder " + quoted(folder) + " can take files again");
        context.status->processing(resumeText);
    }
}

} // namespace corvath::jobs
