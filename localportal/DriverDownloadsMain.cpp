// The driver downloads stand-in as a program of its own, for the Windows
// tests under wine, which cannot run it in-process: serves --folder, logs to
// --log, and prints one ready line with its port and CA file.

#include "localportal/DriverDownloads.h"
#include "localportal/StopSignals.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const localportal::StopSignals stopSignals;
    if (argc != 3) {
        std::cerr << "usage: driverdownloads FOLDER LOGFILE" << std::endl;
        return 2;
    }
    try {
        const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
        const std::filesystem::path log = std::filesystem::absolute(argv[2]);
        std::filesystem::create_directories(folder);
        const localportal::TestCertificates certificates;
        const auto ca = std::filesystem::absolute(certificates.writeTo(folder.parent_path()));
        localportal::DriverDownloads downloads(certificates, folder, log);
        std::cout << "driverdownloads ready port=" << downloads.port()
                  << " folder=" << folder.string() << " log=" << log.string()
                  << " ca=" << ca.string() << std::endl;
        stopSignals.wait();
    } catch (const std::exception& error) {
        std::cerr << "driverdownloads: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
