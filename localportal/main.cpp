// The local stand-in of the tax portal: three HTTPS hosts driven by a
// scenario, and a plain control endpoint for tests. See README.md.

#include "localportal/CommandLine.h"
#include "localportal/Pages.h"
#include "localportal/PortalServers.h"
#include "localportal/ScenarioStore.h"
#include "localportal/SessionStore.h"
#include "localportal/StopSignals.h"
#include "localportal/TestCertificates.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace {

nlohmann::json readScenario(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read the scenario " + path.string());
    }
    auto scenario = nlohmann::json::parse(in, nullptr, false);
    if (!scenario.is_object()) {
        throw std::runtime_error("the scenario " + path.string() + " is not a JSON object");
    }
    return scenario;
}

} // namespace

int main(int argc, char** argv) {
    using namespace localportal;

    const StopSignals stopSignals;

    CommandLine line;
    try {
        line = CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "localportal: " << error.what() << "\n" << CommandLine::usage() << std::endl;
        return 2;
    }

    try {
        ScenarioStore scenario(readScenario(line.scenario));
        SessionStore sessions;
        std::filesystem::create_directories(line.stateDir);
        const TestCertificates certificates;
        const auto ca = std::filesystem::absolute(certificates.writeTo(line.stateDir));

        PortalServers servers(certificates, scenario, sessions, registerPages);
        const auto ports = servers.start(line.ports);
        std::cout << "localportal ready services=" << ports.services << " returns=" << ports.returns
                  << " gstr2b=" << ports.gstr2b << " control=" << ports.control
                  << " ca=" << ca.string() << std::endl;

        stopSignals.wait();
        if (!servers.stop(std::chrono::seconds(1))) {
            // Idle keep-alive connections hold their workers until they time
            // out; nothing is left to save, so end without waiting for them.
            std::cout.flush();
            std::_Exit(0);
        }
    } catch (const std::exception& error) {
        std::cerr << "localportal: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
