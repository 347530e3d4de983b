#pragma once

#include "jobs/RunPolicy.h"

#include <chrono>

namespace corvath::jobs {

// A client of a list: many clients wait behind it, so it gets bounded
// retries and goes on to the next client, and the same list again fetches
// only what is missing.
class ListPolicy final : public RunPolicy {
  public:
    struct Bounds {
        // A month whose file has not arrived after this many visits of its
        // return page is recorded "not arrived" and passed over.
        int visitsPerMonth = 3;
        // A step that has not got anywhere for this long, or a download
        // folder that could not take files for this long, ends the client.
        std::chrono::steady_clock::duration noProgressLimit = std::chrono::minutes(2);
        // The years have come and the client's is not among them: the
        // portal does not offer it, and waiting longer would not change it.
        std::chrono::steady_clock::duration yearNotOfferedLimit = std::chrono::seconds(10);
    };

    ListPolicy() = default;
    explicit ListPolicy(Bounds bounds) : bounds_(bounds) {}

    std::optional<std::string> monthMissed(int visits) const override;
    bool resumesWholeFiles() const override { return true; }
    bool settlesSecondCopies() const override { return true; }
    std::chrono::steady_clock::duration noProgressLimit() const override {
        return bounds_.noProgressLimit;
    }
    std::chrono::steady_clock::duration folderWaitLimit() const override {
        return bounds_.noProgressLimit;
    }
    std::chrono::steady_clock::duration yearNotOfferedLimit() const override {
        return bounds_.yearNotOfferedLimit;
    }
    // A client's months run one after another, each ending on the job's
    // return dashboard.
    bool startsOnOpenReturnDashboard() const override { return true; }
    // Each of the client's jobs is run by the list, one after another.
    bool startsJobAtSignIn() const override { return false; }

  private:
    Bounds bounds_;
};

} // namespace corvath::jobs
