#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string>

namespace corvath::testing {

// A temporary folder that tests fill with the files the program reads.
class TempFolder : public TempDir {
  public:
    TempFolder() : TempDir("corvath-app-test") {}

    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& bytes) const {
        const auto file = path() / relative;
        writeFile(file, bytes);
        return file;
    }
};

} // namespace corvath::testing
