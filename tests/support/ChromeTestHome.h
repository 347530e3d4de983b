#pragma once

#include "tests/support/TempDir.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvath::testing {

class ChromeTestHomeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A throwaway HOME for one test's Chrome: an NSS database in .pki/nssdb that
// trusts the given CA (so the local portal's certificate is accepted the way a
// real one would be, with no certificate checks switched off), a fresh
// profile folder and a download folder. Chromium reads the NSS database from
// $HOME, and ChromeDriver hands its own environment to Chrome, so the driver
// must be started with environment().
class ChromeTestHome {
  public:
    explicit ChromeTestHome(const std::filesystem::path& caFile);
    ChromeTestHome(const ChromeTestHome&) = delete;
    ChromeTestHome& operator=(const ChromeTestHome&) = delete;

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path userDataDir() const { return home() / "chrome-profile"; }
    std::filesystem::path downloadFolder() const { return home() / "Downloads"; }

    // The arguments every test browser runs with: as root without the
    // sandbox, no traffic of its own on a machine without a network, and this
    // home's profile folder.
    std::vector<std::string> chromeArguments() const;

    // HOME set to this folder, for the ChromeDriver process.
    std::vector<std::pair<std::string, std::string>> environment() const;

  private:
    TempDir dir_{"chrome-home"};
};

} // namespace corvath::testing
