#pragma once

// Linux only: mounting needs the test to run as root (CI and the project's
// own machines do); a test without the right skips with the reason.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace corvath::testing {

// A small tmpfs mounted over `folder` (created if missing) for the test's
// life, to give a download folder a disk that fills up or cannot be written.
class SmallMount {
  public:
    SmallMount(const std::filesystem::path& folder, std::size_t bytes, bool readOnly = false)
        : folder_(folder), bytes_(bytes) {
        std::filesystem::create_directories(folder_);
        const unsigned long flags = readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL;
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, sizeOption().c_str()) != 0) {
            failure_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallMount() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;

    bool mounted() const { return mounted_; }
    // Why it is not mounted, for GTEST_SKIP.
    const std::string& failure() const { return failure_; }

    // Makes the mounted disk writable or read-only from now on.
    void setReadOnly(bool readOnly) const {
        const unsigned long flags = static_cast<unsigned long>(MS_REMOUNT) |
                                    (readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL);
        if (::mount("tmpfs", folder_.c_str(), "tmpfs", flags, sizeOption().c_str()) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "remounting " + folder_.string());
    }

  private:
    std::string sizeOption() const { return "size=" + std::to_string(bytes_); }

    std::filesystem::path folder_;
    std::size_t bytes_;
    bool mounted_ = false;
    std::string failure_;
};

} // namespace corvath::testing
