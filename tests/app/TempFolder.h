#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace corvath::testing {

// A temporary folder that tests fill with the files the program reads.
class TempFolder : public TempDir {
  public:
    TempFolder() : TempDir("corvath-app-test") {}

    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& bytes) const {
        const auto file = path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
};

} // namespace corvath::testing
