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

// A throwaway HOME for one test's Chrome, with a download folder. Given the
// local portal's CA, it also holds an NSS database in .pki/nssdb that trusts
// it (so the portal's certificate is accepted the way a real one would be,
// with no certificate checks switched off). Chromium reads the NSS database
// from $HOME, and ChromeDriver hands its own environment to Chrome, so the
// driver must be started with environment(); that HOME also marks the
// browser's processes as this test's (homeEntry()).
class ChromeTestHome {
  public:
    ChromeTestHome();
    explicit ChromeTestHome(const std::filesystem::path& caFile);
    ChromeTestHome(const ChromeTestHome&) = delete;
    ChromeTestHome& operator=(const ChromeTestHome&) = delete;

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path downloadFolder() const { return home() / "Downloads"; }
    // "HOME=...", as it stands in the environment of every process of the
    // browser started with environment().
    std::string homeEntry() const { return "HOME=" + home().string(); }

    // The arguments every test browser runs with: as root without the
    // sandbox, no traffic of its own on a machine without a network. The
    // profile folder is left to the launch, as in the program.
    static std::vector<std::string> chromeArguments();
    // The same, in one line as CHROME_EXTRA_ARGS takes them.
    static std::string chromeArgumentsLine();

    // HOME set to this folder, for the ChromeDriver process.
    std::vector<std::pair<std::string, std::string>> environment() const;

  private:
    TempDir dir_{"chrome-home"};
};

} // namespace corvath::testing
