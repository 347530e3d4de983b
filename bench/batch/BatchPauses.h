#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace corvath::bench {

class UnmodelledBatch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One kind of wait the batch must spend, however often it comes up.
struct PauseStep {
    std::string step;
    double seconds = 0;
    int times = 0;
    // The 2-second implicit wait of a find that comes up empty, rather than
    // a pause the steps take on purpose.
    bool emptyFind = false;
    double total() const { return seconds * times; }
};

// The fixed pauses and empty finds of a batch's clients, on the path the
// scenario leads them. Nothing spent waiting for the portal, the browser or
// another session counts.
class BatchPauses {
  public:
    // Adds one client's gstr3b sitting of `periods` ("042023", ...) as the
    // scenario's taxpayer of `username` meets it. Throws UnmodelledBatch for
    // what paces the run by the portal instead (delays, a file that never
    // comes, a missing tile or button).
    void addGstr3bClient(const nlohmann::json& scenario, const std::string& username,
                         const std::vector<std::string>& periods);

    const std::vector<PauseStep>& steps() const { return steps_; }
    double fixedSeconds() const;
    double emptyFindSeconds() const;
    double totalSeconds() const { return fixedSeconds() + emptyFindSeconds(); }

  private:
    void add(const std::string& step, double seconds, bool emptyFind = false);
    std::vector<PauseStep> steps_;
};

} // namespace corvath::bench
