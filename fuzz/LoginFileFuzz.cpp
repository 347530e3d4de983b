// The login file as the operator might leave it: any bytes, read the way the
// program reads it at start. Only the InputError the program shows in its
// "Error" box is an expected outcome.

#include "app/InputError.h"
#include "app/UserDetails.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One folder of this process for the file, gone when the fuzzer exits.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (baseFolder() / "corvath-fuzz-login-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    // Memory rather than disk where there is one: each input is a file
    // written and read again, and a disk makes that several times slower.
    static std::filesystem::path baseFolder() {
        std::error_code ignored;
        if (std::filesystem::is_directory("/dev/shm", ignored) && access("/dev/shm", W_OK) == 0)
            return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

const std::filesystem::path& loginFile() {
    static const ScratchFolder folder;
    static const std::filesystem::path file = folder.path() / "Login2.txt";
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& file = loginFile();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }
    try {
        const corvath::UserDetails details(file);
        // A module type names a folder in the data folder: whatever the file
        // held, an accepted one cannot step out of it.
        if (details.module_type) {
            const std::string& type = *details.module_type;
            if (type.find_first_of("/\\:") != std::string::npos ||
                type.find("..") != std::string::npos)
                std::abort();
        }
    } catch (const corvath::InputError&) {
    }
    return 0;
}
