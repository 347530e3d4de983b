#pragma once

#include "localportal/TestCertificates.h"

#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace localportal {

// A stand-in of Chrome for Testing's download host for the driver fetch's
// tests: HTTPS with the test certificate, serving the files of one folder
// (the indexes and the zip archives a test writes there) by name, and
// writing one line per request ("GET /name") to a log file, so a test can
// tell whether a launch asked for anything.
//
//   GET /NAME        the file, or 404
//   GET /cut/NAME    the file's full length announced, half of it sent, then
//                    the connection dropped
//   GET /slow/NAME   the file in 16 KiB pieces, 100 ms apart
//   GET /unsized/NAME  the file chunked, with no Content-Length, in 64 KiB
//                      pieces 10 ms apart
class DriverDownloads {
  public:
    // Listens on a free port of 127.0.0.1 from construction on.
    DriverDownloads(const TestCertificates& certificates, std::filesystem::path folder,
                    std::filesystem::path logFile);
    ~DriverDownloads();
    DriverDownloads(const DriverDownloads&) = delete;
    DriverDownloads& operator=(const DriverDownloads&) = delete;

    int port() const { return port_; }

  private:
    void log(const std::string& line);
    void serve(const httplib::Request& request, httplib::Response& response,
               const std::string& name, const std::string& how);

    std::filesystem::path folder_;
    std::filesystem::path logFile_;
    std::mutex logMutex_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

} // namespace localportal
