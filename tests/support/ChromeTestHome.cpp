/*
 * Prepares the HOME folder for a test's Chrome and the settings to start it with. The constructor
 * taking a CA file first runs the plain one, which makes the download folder, then has certutil
 * create an NSS database and import the CA. A certutil command that exits with anything but 0 ends
 * construction with ChromeTestHomeError.
 */
#include "tests/support/ChromeTestHome.h"

#include "tests/support/SpawnedProcess.h"

namespace corvath::testing {

namespace {

// Runs one certutil command to its end; throws unless it exits with 0.
void runCertutil(const std::vector<std::string>& command) {
    if (runTool(command, ChildEnvironment::inherited()).status != 0) {
        std::string line;
        for (const auto& part : command)
            line += part + " ";
        throw ChromeTestHomeError("failed: " + line);
    }
}

} // namespace

ChromeTestHome::ChromeTestHome() {
    std::filesystem::create_directories(downloadFolder());
}

ChromeTestHome::ChromeTestHome(const std::filesystem::path& caFile) : ChromeTestHome() {
    if (!std::filesystem::is_regular_file(caFile)) {
        throw ChromeTestHomeError("no CA file at " + caFile.string());
    }
    const auto nssdb = home() / ".pki" / "nssdb";
    std::filesystem::create_directories(nssdb);
    const std::string database = "sql:" + nssdb.string();
    // The database must exist before the import below, and the empty password keeps certutil from
    // asking for one.
    runCertutil({"certutil", "-N", "--empty-password", "-d", database});
    // "C,," trusts the CA to issue TLS server certificates only; the e-mail and code signing
    // fields stay empty.
    runCertutil({"certutil", "-A", "-n", "localportal", "-t", "C,,", "-i", caFile.string(), "-d",
                 database});
}

std::vector<std::string> ChromeTestHome::chromeArguments() {
    return {"--no-sandbox",
            "--disable-background-networking",
            "--disable-component-update",
            "--no-first-run",
            "--disable-gpu",
            "--disable-dev-shm-usage",
            "--window-size=1280,900"};
}

std::string ChromeTestHome::chromeArgumentsLine() {
    std::string line;
    // Arguments are joined by single spaces without quoting, so none of them may contain a space.
    for (const auto& argument : chromeArguments())
        line += (line.empty() ? "" : " ") + argument;
    return line;
}

std::vector<std::pair<std::string, std::string>> ChromeTestHome::environment() const {
    return {{"HOME", home().string()}};
}

} // namespace corvath::testing
