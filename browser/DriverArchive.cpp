/*
 * Copies one executable out of a zip archive with libzip and makes it runnable. unpackDriver
 * passes every entry name through staysInsideFolder before the target is created, then checks the
 * stated size, streams the data and compares the bytes written with that size. Archive and file
 * failures become DriverFetchError, whose kind separates a bad download from a cache that cannot
 * be written. The handles sit in unique_ptr, so a throw at any step closes them.
 */
#include "browser/DriverArchive.h"

#include "browser/DriverFetchError.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace corvath::browser {

namespace {

// Far beyond any ChromeDriver (about 20 MB): a larger entry is not one.
constexpr zip_uint64_t largestDriver = 512ULL * 1024 * 1024;

// zip_discard writes nothing back and, unlike zip_close, cannot fail and leave the handle open.
struct ArchiveClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryClose {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
// The result of fclose is lost here, so this serves only the paths that throw; on success
// unpackDriver closes the file itself and checks.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::FILE* openForWriting(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

// Archives may use either separator. A folder entry such as "x/" gives an empty name, so it cannot
// match the driver.
std::string lastPart(const std::string& name) {
    const auto slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

bool staysInsideFolder(const std::string& entryName) {
    if (entryName.empty() || entryName.front() == '/' || entryName.front() == '\\')
        return false;
    if (entryName.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const auto end = entryName.find_first_of("/\\", start);
        // Whole parts are compared: "a/../b" is refused, "a..b/c" passes. For the last part end is
        // npos, and the oversized count makes substr take the rest.
        if (entryName.substr(start, end - start) == "..")
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void unpackDriver(const std::filesystem::path& zipFile, const std::string& driverName,
                  const std::filesystem::path& target) {
    int openError = 0;
    // ZIP_CHECKCONS makes libzip check the archive's structure on opening and refuse an
    // inconsistent one.
    std::unique_ptr<zip_t, ArchiveClose> archive(
        zip_open(os::utf8Path(zipFile).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        // The text belongs to the error object, so it is copied before zip_error_fini frees it.
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw DriverFetchError(DriverFetchFailure::damagedDownload,
                               "the download is not a whole zip archive (" + why + ")");
    }

    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    zip_int64_t driverEntry = -1;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        // An unreadable name becomes empty, which staysInsideFolder refuses, so it ends the
        // unpacking.
        const std::string name = raw != nullptr ? raw : "";
        // Only the driver is taken out, but an archive that tries to climb
        // out of its folder is no archive from Chrome for Testing.
        if (!staysInsideFolder(name))
            throw DriverFetchError(DriverFetchFailure::unsafeDownload,
                                   "the download holds a path that leaves its folder (\"" + name +
                                       "\"); it was not unpacked");
        // The first match wins, but the loop runs on so that the names after it are checked too.
        if (driverEntry < 0 && lastPart(name) == driverName)
            driverEntry = i;
    }
    if (driverEntry < 0)
        throw DriverFetchError(DriverFetchFailure::damagedDownload,
                               "the download holds no " + driverName);

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(driverEntry), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size == 0 || stat.size > largestDriver)
        throw DriverFetchError(DriverFetchFailure::damagedDownload,
                               "the download's " + driverName + " has no plausible size");

    std::unique_ptr<zip_file_t, EntryClose> entry(
        zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(driverEntry), 0));
    if (!entry)
        throw DriverFetchError(DriverFetchFailure::damagedDownload,
                               "the download's " + driverName + " cannot be read (" +
                                   zip_strerror(archive.get()) + ")");
    std::unique_ptr<std::FILE, FileClose> out(openForWriting(target));
    // Reads errno when called, so it must be called straight after the failing operation, before
    // anything else can change errno.
    const auto writeFailure = [&target] {
        return DriverFetchError(DriverFetchFailure::cacheNotWritable,
                                "cannot write " + os::printablePath(target) + ": " +
                                    os::systemErrorText(static_cast<unsigned long>(errno)));
    };
    if (!out)
        throw writeFailure();

    zip_uint64_t written = 0;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
        if (n < 0)
            throw DriverFetchError(DriverFetchFailure::damagedDownload,
                                   "the download is damaged (" +
                                       std::string(zip_file_strerror(entry.get())) + ")");
        if (n == 0)
            break;
        // Cleared so that a failed write which sets no errno is not reported with the reason of an
        // earlier failure.
        errno = 0;
        if (std::fwrite(buffer, 1, static_cast<std::size_t>(n), out.get()) !=
            static_cast<std::size_t>(n))
            throw writeFailure();
        written += static_cast<zip_uint64_t>(n);
    }
    // A full disk may show only when the buffered rest is written.
    errno = 0;
    if (std::fflush(out.get()) != 0)
        throw writeFailure();
    // release() gives up ownership first: the stream is gone after fclose even when that fails,
    // and the deleter must not close it again.
    if (std::fclose(out.release()) != 0)
        throw writeFailure();
    if (written != stat.size)
        throw DriverFetchError(DriverFetchFailure::damagedDownload,
                               "the download's " + driverName + " is cut short");

    std::error_code failed;
    // Replaces the mode with 0755, since a file made by fopen has no execute permission on Linux.
    std::filesystem::permissions(
        target,
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
            std::filesystem::perms::others_exec,
        std::filesystem::perm_options::replace, failed);
    if (failed)
        throw DriverFetchError(DriverFetchFailure::cacheNotWritable,
                               "cannot make " + os::printablePath(target) +
                                   " executable: " + failed.message());
}

} // namespace corvath::browser
