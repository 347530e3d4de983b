#pragma once

#include "jobs/RunPolicy.h"

namespace corvath::jobs {

// The one-client program: its operator watches the run, so every step is
// retried without end, a month is visited until its file comes, a folder that
// cannot take files is waited for, and nothing of an earlier sitting counts.
// Its run always starts on the welcome page.
class SingleClientPolicy final : public RunPolicy {
  public:
    std::optional<std::string> monthMissed(int visits) const override;
    bool resumesWholeFiles() const override { return false; }
    bool settlesSecondCopies() const override { return false; }
    std::chrono::steady_clock::duration noProgressLimit() const override;
    std::chrono::steady_clock::duration folderWaitLimit() const override;
    std::chrono::steady_clock::duration yearNotOfferedLimit() const override;
    bool startsOnOpenReturnDashboard() const override { return false; }
    bool startsJobAtSignIn() const override { return true; }
};

// The instance every run of the one-client program shares; it holds nothing.
const SingleClientPolicy& singleClientPolicy();

} // namespace corvath::jobs
