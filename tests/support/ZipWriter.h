/*
 * Builds zip archives from entries held in memory, and reads and writes whole files as raw bytes.
 * writeZip queues the entries first and libzip writes the archive only on closing, so a failure
 * before that discards the work.
 */
#pragma once

// Zip archives written with libzip for the tests: Chrome for Testing's
// driver downloads, workbooks put together part by part.

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvath::testing {

struct ZipEntry {
    std::string name;
    std::string bytes;
};

inline void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("cannot create " + file.string());
    for (const auto& entry : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it during zip_close,
        // so entries must stay unchanged until then.
        zip_source_t* source =
            zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (source == nullptr || zip_file_add(archive, entry.name.c_str(), source, 0) < 0) {
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here. Freeing a null source does nothing.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name + " to " + file.string());
        }
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be released.
        zip_discard(archive);
        throw std::runtime_error("cannot write " + file.string());
    }
}

inline std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace corvath::testing
