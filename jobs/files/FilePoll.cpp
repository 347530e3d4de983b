#include "jobs/files/FilePoll.h"

#include "jobs/files/BrowserLeftovers.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace corvath::jobs {

namespace {

constexpr int kPolls = 10;
// Both copies of a double click start together; one quiet second after the
// folder's last change is enough for a copy whose answer is just starting to
// show up.
constexpr auto kQuietFor = std::chrono::seconds(1);
// The browser must still go when the window is meant to close: a download that
// takes longer than this is given up.
constexpr auto kLongestWait = std::chrono::seconds(10);
constexpr double kLookEverySeconds = 0.2;

bool anyInFlight(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        return false;
    }
    for (const auto& entry : it) {
        if (isDownloadInFlight(entry.path())) {
            return true;
        }
    }
    return false;
}

// When anything in the folder last changed: a download's file appearing, being
// renamed or going changes the folder's own time, and one being written
// changes the file's. Nothing readable counts as changed just now.
std::filesystem::file_time_type lastChange(const std::filesystem::path& folder) {
    using FileClock = std::filesystem::file_time_type::clock;
    std::error_code error;
    auto newest = std::filesystem::last_write_time(folder, error);
    if (error) {
        return FileClock::now();
    }
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto changed = it->last_write_time(error);
        if (error) {
            return FileClock::now();
        }
        newest = std::max(newest, changed);
    }
    return error ? FileClock::now() : newest;
}

} // namespace

bool pollForFile(const RunContext& context, const std::function<bool()>& lookForFile,
                 const std::function<void()>& onFound) {
    for (int download_counter = 0; download_counter < kPolls; ++download_counter) {
        if (lookForFile()) {
            onFound();
            context.status->debug("found file!");
            return true;
        }
        context.status->debug("file not found!");
        context.pause(1);
    }
    return false;
}

std::string gstinOf(const nlohmann::ordered_json& profile) {
    const auto it = profile.is_object() ? profile.find("gstin") : profile.end();
    if (it == profile.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
        throw std::runtime_error("the taxpayer profile holds no gstin");
    }
    const std::string& gstin = it->get_ref<const std::string&>();
    for (unsigned char c : gstin) {
        if (!std::isalnum(c)) {
            throw std::runtime_error("the taxpayer profile's gstin is not letters and digits");
        }
    }
    return gstin;
}

void waitForDownloadsInFlight(const RunContext& context, const std::filesystem::path& folder) {
    using Clock = std::chrono::steady_clock;
    using FileClock = std::filesystem::file_time_type::clock;
    if (!std::filesystem::is_directory(folder)) {
        return;
    }
    // The run's last click lies seconds back, so a folder that has been still
    // since then ends the wait at once instead of being watched a second more.
    const auto giveUpAt = Clock::now() + kLongestWait;
    while (Clock::now() < giveUpAt) {
        if (!anyInFlight(folder) && FileClock::now() - lastChange(folder) >= kQuietFor) {
            return;
        }
        context.pause(kLookEverySeconds);
    }
    context.status->debug("a download was still in flight in " + folder.string() +
                          " when the run ended");
}

} // namespace corvath::jobs
