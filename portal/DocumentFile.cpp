/*
 * Collects a download in a uniquely named temporary file and gives it its final name only at the
 * end. The constructor opens the file, write gathers pieces in buffer_, and commit empties the
 * buffer, closes the file and renames it; the destructor deletes it if commit did not get that
 * far. With a FilesInFlight, creation and rename run under that object's lock, so a shutdown
 * cannot slip in between.
 */
#include "portal/DocumentFile.h"

#include "portal/DocumentErrors.h"
#include "portal/FilesInFlight.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace corvath::portal {

namespace {

constexpr std::size_t writeBufferSize = 64 * 1024;
constexpr std::string_view partMarker = ".part-";
constexpr std::size_t randomDigits = 8;

std::FILE* createExclusive(const std::filesystem::path& path) {
#ifdef _WIN32
    // Shared for deletion: the shutdown removes the file while this handle
    // still writes to it, and Windows refuses that to a plain fopen handle.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // openTemporary retries on EEXIST alone, so the Windows error is translated to the errno
        // that fopen's exclusive mode gives for a taken name.
        errno = GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    // Until the descriptor exists the handle must be closed directly; afterwards the descriptor
    // owns it.
    if (descriptor == -1) {
        CloseHandle(handle);
        errno = EACCES;
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
#else
    return std::fopen(path.c_str(), "wbx");
#endif
}

[[noreturn]] void fail(const char* what, const std::filesystem::path& path, int error) {
    throw std::filesystem::filesystem_error(what, path,
                                            std::error_code(error, std::generic_category()));
}

} // namespace

DocumentFile::DocumentFile(std::filesystem::path target, FilesInFlight* inFlight)
    : target_(std::move(target)), inFlight_(inFlight) {
    if (inFlight_ != nullptr) {
        inFlight_->create([this] {
            openTemporary();
            return temporary_;
        });
    } else {
        openTemporary();
    }
}

void DocumentFile::openTemporary() {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> digit(0, 15);
    static constexpr char hex[] = "0123456789abcdef";
    const auto folder = target_.parent_path();
    const auto prefix = "." + target_.filename().string() + std::string(partMarker);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < randomDigits; ++i) {
            name += hex[digit(random)];
        }
        temporary_ = folder / name;
        file_ = createExclusive(temporary_);
        if (file_ != nullptr) {
            // setvbuf has to come before anything else is done with the stream.
            std::setvbuf(file_, nullptr, _IONBF, 0);
            buffer_.resize(writeBufferSize);
            return;
        }
        // Only a taken name is worth another draw; a denied permission would fail the same way a
        // hundred times.
        if (errno != EEXIST) {
            break;
        }
    }
    fail("cannot create a temporary file", temporary_, errno);
}

DocumentFile::~DocumentFile() {
    if (!committed_) {
        // What buffer_ still holds is dropped with the file. After a shutdown the file is already
        // gone, which the ignored error code and forget both tolerate.
        close();
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        if (inFlight_ != nullptr) {
            inFlight_->forget(temporary_);
        }
    }
}

void DocumentFile::write(std::string_view piece) {
    if (inFlight_ != nullptr && inFlight_->stopped()) {
        throw WritingStopped();
    }
    // Flushing first keeps the bytes in order: with 65000 gathered, a piece of 1024 would pass
    // 65536, so the 65000 go out and the piece starts the buffer afresh. A piece of 65536 or more
    // then goes straight to the file.
    if (buffered_ + piece.size() > buffer_.size()) {
        flushBuffer();
    }
    if (piece.size() >= buffer_.size()) {
        if (std::fwrite(piece.data(), 1, piece.size(), file_) != piece.size()) {
            fail("cannot write", temporary_, errno);
        }
        return;
    }
    std::memcpy(buffer_.data() + buffered_, piece.data(), piece.size());
    buffered_ += piece.size();
}

void DocumentFile::flushBuffer() {
    if (buffered_ > 0 && std::fwrite(buffer_.data(), 1, buffered_, file_) != buffered_) {
        fail("cannot write", temporary_, errno);
    }
    buffered_ = 0;
}

void DocumentFile::commit() {
    flushBuffer();
    const bool flushed = std::fflush(file_) == 0;
    // Saved at once, because fclose may overwrite errno.
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    const int closeError = errno;
    // Cleared even when closing failed, because the destructor must not close the stream again.
    file_ = nullptr;
    if (!flushed || !closed) {
        fail("cannot write", temporary_, flushed ? closeError : flushError);
    }
    if (inFlight_ != nullptr) {
        inFlight_->finish(temporary_, [this] { std::filesystem::rename(temporary_, target_); });
    } else {
        std::filesystem::rename(temporary_, target_);
    }
    // Reached only after the rename; if that throws, the destructor still removes the temporary
    // file.
    committed_ = true;
}

int DocumentFile::removeLeftovers(const std::filesystem::path& folder) {
    const auto isLeftover = [](const std::string& name) {
        // The suffix has 6 + 8 = 14 characters, so the shortest match has 16, such as
        // ".a.part-0123abcd".
        const std::size_t suffix = partMarker.size() + randomDigits;
        if (name.size() <= suffix + 1 || name.front() != '.' ||
            name.compare(name.size() - suffix, partMarker.size(), partMarker) != 0) {
            return false;
        }
        return name.find_first_not_of("0123456789abcdef", name.size() - randomDigits) ==
               std::string::npos;
    };
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code ignored;
        // symlink_status does not follow links, so a link with a matching name is left alone.
        if (entry.symlink_status(ignored).type() == std::filesystem::file_type::regular &&
            isLeftover(entry.path().filename().string()) &&
            std::filesystem::remove(entry.path(), ignored)) {
            ++removed;
        }
    }
    return removed;
}

void DocumentFile::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

} // namespace corvath::portal
