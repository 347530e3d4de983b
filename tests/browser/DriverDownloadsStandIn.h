/*
 * Plays the download host for a test and lets the test read back what was asked of it. The
 * constructor settles the port, the folder, the log and the CA file in the platform's own way;
 * after that the methods work the same on both. A test puts archives into folder() and an index
 * beside them through writeKnownGood or writeLatestPatch. Their links are built from address(), so
 * the port has to be known before an index is written. The code under test is then given address()
 * and caFile(), and requests() tells from the log what it fetched.
 */
#pragma once

// The stand-in of Chrome for Testing's download host for one test: on Linux
// its own in-process server (localportal/DriverDownloads.h) with a fresh
// test CA; under wine the Linux program that scripts/test-windows runs beside
// the tests, named by CORVATH_DRIVERDOWNLOADS_READY (its ready line), whose
// folder and log are emptied for the test.

#include "tests/support/TempDir.h"

#ifndef _WIN32
#include "localportal/DriverDownloads.h"
#endif

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::testing {

class DriverDownloadsStandIn {
  public:
    DriverDownloadsStandIn() {
#ifdef _WIN32
        const char* ready = std::getenv("CORVATH_DRIVERDOWNLOADS_READY");
        if (ready == nullptr)
            throw std::runtime_error("CORVATH_DRIVERDOWNLOADS_READY is not set: run the Windows "
                                     "tests through scripts/test-windows");
        const std::string line = ready;
        // Wine maps the drive Z: to the root of the Linux file system, so the Linux paths of the
        // ready line become Windows paths by that prefix alone.
        port_ = std::stoi(field(line, "port"));
        folder_ = "Z:" + field(line, "folder");
        log_ = "Z:" + field(line, "log");
        caFile_ = "Z:" + field(line, "ca");
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
            std::filesystem::remove_all(entry.path(), ignored);
        std::filesystem::remove(log_, ignored);
#else
        folder_ = root_.path() / "files";
        log_ = root_.path() / "requests.log";
        std::filesystem::create_directories(folder_);
        // The CA file and the folder exist before the server starts, and the port can only be
        // asked of a server that is there.
        caFile_ = certificates_.writeTo(root_.path());
        server_ = std::make_unique<localportal::DriverDownloads>(certificates_, folder_, log_);
        port_ = server_->port();
#endif
    }

    // Schannel checks a name against a CA file by DNS name only; the test
    // certificate names localhost.
    std::string address() const {
        return "https://localhost:" + std::to_string(port_);
    }
    const std::filesystem::path& folder() const {
        return folder_;
    }
    const std::filesystem::path& caFile() const {
        return caFile_;
    }

    // "GET /name" for every request so far.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        // A log that does not exist yet reads as no lines, so a test may ask before the first
        // request.
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void writeFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before a test goes on to fetch it.
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    // known-good-versions-with-downloads.json listing `version` with one
    // chromedriver download per platform given, each at `archivePath`.
    void writeKnownGood(const std::string& version, const std::vector<std::string>& platforms,
                        const std::string& archivePath) const {
        writeFile("known-good-versions-with-downloads.json",
                  nlohmann::json{{"timestamp", "2024-12-12T00:00:00.000Z"},
                                 {"versions", {entry(version, platforms, archivePath)}}}
                      .dump());
    }
    void writeLatestPatch(const std::string& build, const std::string& version,
                          const std::vector<std::string>& platforms,
                          const std::string& archivePath) const {
        // The doubled braces around build make an object keyed by the build, {"131.0.6778":
        // {...}}, while the single pair around the entry in writeKnownGood makes an array of one.
        writeFile("latest-patch-versions-per-build-with-downloads.json",
                  nlohmann::json{{"timestamp", "2024-12-12T00:00:00.000Z"},
                                 {"builds", {{build, entry(version, platforms, archivePath)}}}}
                      .dump());
    }

  private:
    nlohmann::json entry(const std::string& version, const std::vector<std::string>& platforms,
                         const std::string& archivePath) const {
        // Made as arrays from the start, so that an empty platform list gives [] and not null.
        nlohmann::json drivers = nlohmann::json::array();
        nlohmann::json chrome = nlohmann::json::array();
        for (const auto& platform : platforms) {
            drivers.push_back({{"platform", platform}, {"url", address() + archivePath}});
            chrome.push_back({{"platform", platform}, {"url", address() + "/chrome.zip"}});
        }
        return {{"version", version},
                {"revision", "1381561"},
                {"downloads", {{"chrome", chrome}, {"chromedriver", drivers}}}};
    }

#ifdef _WIN32
    static std::string field(const std::string& line, const std::string& name) {
        // The leading space keeps a name from matching the tail of a longer one. In "ready
        // port=4711 folder=/x" the match is at 5, the value starts at 5 + 4 + 2 = 11 and ends
        // before the space at 15. For the last field find gives npos, and substr then stops at the
        // end of the line.
        const auto at = line.find(" " + name + "=");
        if (at == std::string::npos)
            throw std::runtime_error("the ready line has no " + name + ": " + line);
        const auto start = at + name.size() + 2;
        return line.substr(start, line.find(' ', start) - start);
    }
#else
    // Members are destroyed in reverse order, so the server goes before the certificates and the
    // folder it was started with.
    TempDir root_{"corvath-cft"};
    localportal::TestCertificates certificates_;
    std::unique_ptr<localportal::DriverDownloads> server_;
#endif
    int port_ = 0;
    std::filesystem::path folder_;
    std::filesystem::path log_;
    std::filesystem::path caFile_;
};

} // namespace corvath::testing
