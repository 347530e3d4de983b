#include "browser/DriverFetch.h"

#include "browser/ChromeVersion.h"
#include "browser/DriverArchive.h"
#include "browser/DriverFetchError.h"
#include "os/CancelToken.h"
#include "os/ChildProcess.h"
#include "os/CurlHandle.h"
#include "os/FileLock.h"
#include "os/ProgramOutput.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

namespace corvath::browser {

namespace {

// The known-good index lists every version since Chrome 113 for every
// platform: a few megabytes, growing.
constexpr std::size_t largestIndex = 64 * 1024 * 1024;
constexpr std::size_t largestArchive = 512 * 1024 * 1024;
constexpr const char* knownGoodIndex = "known-good-versions-with-downloads.json";
constexpr const char* latestPatchIndex = "latest-patch-versions-per-build-with-downloads.json";
// A fetch's folder inside the cache until its driver has passed the check.
constexpr const char* unfinishedPrefix = ".fetch-";

std::vector<int> versionNumbers(const std::string& version) {
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start <= version.size()) {
        const auto end = std::min(version.find('.', start), version.size());
        const std::string part = version.substr(start, end - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
            part.size() > 6)
            return {};
        numbers.push_back(std::stoi(part));
        start = end + 1;
    }
    return numbers;
}

// ---- HTTPS ------------------------------------------------------------------

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct BodyTarget {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::size_t limit = 0;
    std::size_t received = 0;
    bool tooLarge = false;
    int writeError = 0;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* target = static_cast<BodyTarget*>(user);
    const std::size_t total = size * count;
    if (total > target->limit - target->received) {
        target->tooLarge = true;
        return 0;
    }
    target->received += total;
    if (target->text != nullptr) {
        target->text->append(data, total);
        return total;
    }
    errno = 0;
    if (std::fwrite(data, 1, total, target->file) != total) {
        target->writeError = errno != 0 ? errno : EIO;
        return 0;
    }
    return total;
}

// The driver's indexes and archive, fetched under the same rules for HTTPS as
// the portal's requests (CurlHandle::httpsOnly). libcurl takes a proxy from
// the usual variables (https_proxy, no_proxy).
class IndexClient {
  public:
    IndexClient(const std::string& caFile, const os::CancelToken& cancel) : cancel_(cancel) {
        try {
            handle_.set(CURLOPT_NOSIGNAL, 1L);
            handle_.httpsOnly(caFile, 10L);
            handle_.set(CURLOPT_CONNECTTIMEOUT_MS, 30000L);
            // A slow line may take long for the archive; a stalled one may not.
            handle_.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
            handle_.set(CURLOPT_LOW_SPEED_TIME, 60L);
            handle_.set(CURLOPT_ACCEPT_ENCODING, "");
            handle_.set(CURLOPT_WRITEFUNCTION, &onBody);
        } catch (const os::CurlSetupError& refused) {
            throw DriverFetchError(std::string("cannot set up the download: ") + refused.what());
        }
    }

    std::string text(const std::string& url) {
        std::string body;
        BodyTarget target;
        target.text = &body;
        target.limit = largestIndex;
        get(url, target, {});
        return body;
    }

    void toFile(const std::string& url, const std::filesystem::path& file,
                const os::CurlHandle::ProgressObserver& progress) {
#ifdef _WIN32
        std::unique_ptr<std::FILE, FileClose> out(::_wfopen(file.c_str(), L"wb"));
#else
        std::unique_ptr<std::FILE, FileClose> out(std::fopen(file.c_str(), "wb"));
#endif
        const auto writeFailure = [&file](int error) {
            return DriverFetchError("cannot write " + os::printablePath(file) + ": " +
                                    os::systemErrorText(static_cast<unsigned long>(error)));
        };
        if (!out)
            throw writeFailure(errno);
        BodyTarget target;
        target.file = out.get();
        target.limit = largestArchive;
        get(url, target, progress);
        errno = 0;
        if (std::fflush(out.get()) != 0)
            throw writeFailure(errno != 0 ? errno : EIO);
        if (std::fclose(out.release()) != 0)
            throw writeFailure(errno != 0 ? errno : EIO);
    }

  private:
    void get(const std::string& url, BodyTarget& target,
             const os::CurlHandle::ProgressObserver& progress) {
        handle_.set(CURLOPT_URL, url.c_str());
        handle_.set(CURLOPT_WRITEDATA, &target);
        const CURLcode result = handle_.perform(cancel_, progress);
        handle_.set(CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
        if (target.writeError != 0)
            throw DriverFetchError(
                "cannot save the download: " +
                os::systemErrorText(static_cast<unsigned long>(target.writeError)));
        if (target.tooLarge)
            throw DriverFetchError(url + " sent more than " + std::to_string(target.limit) +
                                   " bytes");
        if (result != CURLE_OK)
            throw DriverFetchError(url + " could not be read: " + handle_.failureText(result));
        if (const long status = handle_.responseCode(); status != 200)
            throw DriverFetchError(url + " answered HTTP " + std::to_string(status));
    }

    const os::CancelToken& cancel_;
    os::CurlHandle handle_;
};

nlohmann::json parsedIndex(const std::string& body, const std::string& url) {
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error&) {
        throw DriverFetchError(url + " did not answer JSON");
    }
}

DriverDownload findDownload(IndexClient& client, const std::string& address,
                            const std::string& chromeVersion) {
    const auto platforms = driverPlatforms();
    const std::string knownGood = address + "/" + knownGoodIndex;
    if (auto found = driverForVersion(parsedIndex(client.text(knownGood), knownGood), chromeVersion,
                                      platforms, knownGood))
        return *found;
    const std::string latestPatch = address + "/" + latestPatchIndex;
    if (auto found = driverForBuild(parsedIndex(client.text(latestPatch), latestPatch),
                                    chromeVersion, platforms, latestPatch))
        return *found;
    throw DriverFetchError("neither " + std::string(knownGoodIndex) + " nor " + latestPatchIndex +
                           " lists Chrome " + chromeVersion + " or its build " +
                           buildOf(chromeVersion));
}

// A fetch's own folder inside the cache, removed with what it holds unless
// the fetch finished it.
class UnfinishedFolder {
  public:
    explicit UnfinishedFolder(const std::filesystem::path& cacheFolder) {
        std::random_device random;
        for (int attempt = 0; attempt < 20 && path_.empty(); ++attempt) {
            const auto candidate = cacheFolder / (unfinishedPrefix + std::to_string(random()) +
                                                  std::to_string(random()));
            std::error_code failed;
            if (std::filesystem::create_directory(candidate, failed))
                path_ = candidate;
            else if (failed)
                throw DriverFetchError("cannot make a folder in " + os::printablePath(cacheFolder) +
                                       ": " + failed.message());
        }
        if (path_.empty())
            throw DriverFetchError("cannot make a folder in " + os::printablePath(cacheFolder));
    }
    ~UnfinishedFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    UnfinishedFolder(const UnfinishedFolder&) = delete;
    UnfinishedFolder& operator=(const UnfinishedFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Renames it to `finished` in one step, so the cache only ever holds
    // whole, checked drivers.
    void finishAs(const std::filesystem::path& finished) {
        std::error_code failed;
        std::filesystem::remove_all(finished, failed); // a damaged leftover of the same version
        std::filesystem::rename(path_, finished, failed);
        if (failed)
            throw DriverFetchError("cannot move the driver into " + os::printablePath(finished) +
                                   ": " + failed.message());
        path_.clear();
    }

  private:
    std::filesystem::path path_;
};

// What a fetch killed with its program left behind. Only ever run while the
// cache's lock is held, so no live fetch is removed.
void removeUnfinished(const std::filesystem::path& cacheFolder) {
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, failed)) {
        if (entry.path().filename().string().rfind(unfinishedPrefix, 0) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

std::filesystem::path fetchInto(const std::filesystem::path& cacheFolder,
                                const std::string& chromeVersion,
                                const DriverFetchSettings& settings,
                                const os::CancelToken& cancel) {
    IndexClient client(settings.caFile, cancel);
    const DriverDownload download = findDownload(client, settings.indexAddress, chromeVersion);
    if (versionNumbers(download.version).empty())
        throw DriverFetchError("the index names a driver version that is none: \"" +
                               download.version + "\"");
    const auto tell = [&settings, &download](int percent) {
        if (settings.progress)
            settings.progress({download.version, percent});
    };
    tell(0);

    removeUnfinished(cacheFolder);
    UnfinishedFolder unfinished(cacheFolder);
    const auto archive = unfinished.path() / "download.zip";
    int told = 0;
    client.toFile(download.url, archive, [&](curl_off_t received, curl_off_t total) {
        if (total <= 0)
            return;
        const int percent = static_cast<int>(received * 100 / total);
        if (percent != told) {
            told = percent;
            tell(percent);
        }
    });
    cancel.throwIfCancelled();
    const auto driver = unfinished.path() / driverExecutableName();
    unpackDriver(archive, driverExecutableName(), driver);
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
    checkedDriverVersion(driver, chromeVersion);
    cancel.throwIfCancelled();
    unfinished.finishAs(cacheFolder / download.version);
    tell(100);
    return cachedDriverFile(cacheFolder, download.version);
}

} // namespace

std::string driverExecutableName() {
#ifdef _WIN32
    return "chromedriver.exe";
#else
    return "chromedriver";
#endif
}

std::filesystem::path cachedDriverFile(const std::filesystem::path& cacheFolder,
                                       const std::string& driverVersion) {
    return cacheFolder / driverVersion / driverExecutableName();
}

std::optional<std::filesystem::path> findCachedDriver(const std::filesystem::path& cacheFolder,
                                                      const std::string& chromeVersion) {
    std::optional<std::string> sameBuild;
    std::optional<std::string> sameMajor;
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(cacheFolder, failed)) {
        const std::string version = entry.path().filename().string();
        if (versionNumbers(version).empty() ||
            !std::filesystem::is_regular_file(cachedDriverFile(cacheFolder, version), failed))
            continue;
        if (version == chromeVersion)
            return cachedDriverFile(cacheFolder, version);
        const auto newer = [&version](const std::optional<std::string>& than) {
            return !than || versionNumbers(version) > versionNumbers(*than);
        };
        if (buildOf(version) == buildOf(chromeVersion) && newer(sameBuild))
            sameBuild = version;
        if (majorOf(version) == majorOf(chromeVersion) && newer(sameMajor))
            sameMajor = version;
    }
    if (sameBuild)
        return cachedDriverFile(cacheFolder, *sameBuild);
    if (sameMajor)
        return cachedDriverFile(cacheFolder, *sameMajor);
    return std::nullopt;
}

std::string checkedDriverVersion(const std::filesystem::path& driver, const std::string& wanted) {
    std::string output;
    try {
        output = os::programOutput(driver, {"--version"}, std::chrono::seconds(20));
    } catch (const os::ProcessStartError& failure) {
        throw DriverFetchError("the driver does not start (" + std::string(failure.what()) + ")");
    }
    const std::string version = parseVersionOutput(output);
    if (version.empty())
        throw DriverFetchError("the driver does not tell its version");
    if (majorOf(version) != majorOf(wanted))
        throw DriverFetchError("the driver reports version " + version + ", not one for Chrome " +
                               majorOf(wanted));
    return version;
}

std::filesystem::path driverForChrome(const std::string& chromeVersion,
                                      const DriverFetchSettings& settings,
                                      const os::CancelToken& cancel) {
    const auto& cache = settings.cacheFolder;
    const std::string cacheName = "the driver cache " + os::printablePath(cache);
    std::error_code failed;
    std::filesystem::create_directories(cache, failed);
    if (failed)
        throw DriverFetchError("cannot make " + cacheName + ": " + failed.message());
    std::optional<os::FileLock> lock;
    try {
        lock.emplace(os::FileLock::acquire(cache / ".lock", cancel));
    } catch (const os::FileLockError& failure) {
        throw DriverFetchError(failure.what());
    }
    // Looked at only under the lock: a fetch running elsewhere may be about
    // to put the driver there.
    if (auto cached = findCachedDriver(cache, chromeVersion))
        return *cached;
    const std::string none = cacheName + " holds no driver for Chrome " + chromeVersion;
    if (!settings.fetchAllowed)
        throw DriverFetchError(none + ", and fetching drivers is off");
    try {
        return fetchInto(cache, chromeVersion, settings, cancel);
    } catch (const DriverFetchError& failure) {
        throw DriverFetchError(none + "; fetching one from " + settings.indexAddress +
                               " failed: " + failure.what());
    }
}

} // namespace corvath::browser
