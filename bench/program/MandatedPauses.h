#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <string>

namespace corvath::bench {

class UnmodelledScenario : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The pauses and waits the program must spend on a path, in seconds: fixed
// pauses it takes and the 2-second implicit wait of every find that comes up
// empty. Nothing it spends waiting for the portal or the browser counts.
struct MandatedFloor {
    double signInToDashboard = 0; // from the captcha's Return to the dashboard
    double run = 0;               // from the dashboard to the program's end
    int filedMonths = 0;          // months whose PDF the run must fetch
    double returnToExit() const { return signInToDashboard + run; }
};

// Works the floor out from the scenario the local portal serves, for a
// whole-year "gstr1" or "gstr3b" job of `financialYear`, at `now`. Throws
// UnmodelledScenario for scenario features whose cost depends on the
// portal's pace rather than on the program's own pauses (scripted delays,
// the status-table pop-up, missing tiles or buttons).
MandatedFloor mandatedFloor(const nlohmann::json& scenario, const std::string& job,
                            const std::string& financialYear,
                            std::chrono::system_clock::time_point now);

} // namespace corvath::bench
