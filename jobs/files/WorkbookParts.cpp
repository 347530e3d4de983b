/*
 * Opens a zip archive held in memory with libzip and unpacks single entries on request. The
 * constructor turns the bytes into a libzip source and then a read-only archive; read locates an
 * entry, checks its stated size and unpacks it block by block under a cap. The archive reads
 * straight from the object's own bytes, so these must stay unchanged as long as it is open.
 * Failures to open or unpack become WorkbookError.
 */
#include "jobs/files/WorkbookParts.h"

#include "jobs/files/WorkbookError.h"

#include <zip.h>

namespace corvath::jobs {

namespace {

struct EntryClose {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

std::string damaged(const std::string& fileName, const std::string& why) {
    return fileName + " is damaged or cut short (it cannot be unpacked: " + why +
           "); copy it again from where it came, or open it in Excel and save it again.";
}

} // namespace

// Discarding closes the archive without trying to write anything back.
void WorkbookParts::ArchiveClose::operator()(zip* archive) const {
    zip_discard(archive);
}

WorkbookParts::WorkbookParts(std::string bytes, std::string fileName)
    : bytes_(std::move(bytes)), fileName_(std::move(fileName)) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which bytes_ owns. bytes_ is declared before
    // archive_ and so destroyed after it, which keeps the buffer alive until the archive is
    // closed.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source == nullptr) {
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WorkbookError(damaged(fileName_, why));
    }
    // No strict consistency check: writers of workbooks differ in small ways
    // Excel forgives, and each part read is still checked against its CRC.
    archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!archive_) {
        // The archive takes over the source only when opening succeeds, so after a failure it must
        // be freed here.
        zip_source_free(source);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw WorkbookError(damaged(fileName_, why));
    }
    zip_error_fini(&error);
}

WorkbookParts::~WorkbookParts() = default;

std::optional<std::string> WorkbookParts::read(const std::string& partName) const {
    const zip_int64_t index = zip_name_locate(archive_.get(), partName.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    const auto tooLarge = [&] {
        return WorkbookError(fileName_ + " holds a part (" + partName +
                             ") far larger than any client list, so it is not read; save the "
                             "list as \"CSV UTF-8\" and give that file.");
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Refuses an oversized part before any unpacking; the flag is tested because libzip may not
    // know the size.
    if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(index), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > largestPart)
        throw tooLarge();
    std::unique_ptr<zip_file_t, EntryClose> entry(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!entry)
        throw WorkbookError(damaged(fileName_, zip_strerror(archive_.get())));
    // The size the directory states is the archive's word only: the count
    // that matters is what unpacking gives.
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0)
            throw WorkbookError(damaged(fileName_, zip_file_strerror(entry.get())));
        if (got == 0)
            break;
        // Checked before appending, so `bytes` never grows past the limit; a part of exactly
        // largestPart still passes.
        if (bytes.size() + static_cast<std::size_t>(got) > largestPart)
            throw tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

} // namespace corvath::jobs
