#include "jobs/FilePoll.h"

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace corvath::jobs {

namespace {

constexpr int kPolls = 10;
// Both copies of a double click start together; one quiet second is enough
// for a copy whose answer is just starting to show up.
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

bool isDownloadInFlight(const std::filesystem::path& file) {
    return file.extension() == ".crdownload";
}

void waitForDownloadsInFlight(const RunContext& context, const std::filesystem::path& folder) {
    using Clock = std::chrono::steady_clock;
    const auto giveUpAt = Clock::now() + kLongestWait;
    auto quietSince = Clock::now();
    while (Clock::now() < giveUpAt) {
        if (anyInFlight(folder)) {
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= kQuietFor) {
            return;
        }
        context.pause(kLookEverySeconds);
    }
    context.status->debug("a download was still in flight in " + folder.string() +
                          " when the run ended");
}

} // namespace corvath::jobs
