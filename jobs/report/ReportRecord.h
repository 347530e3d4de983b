#pragma once

#include "jobs/report/PeriodRecord.h"
#include "jobs/report/ReportFiles.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvath::jobs {

// A period's outcome as a row of the client's report; the time is now.
ReportRow reportRowOf(const PeriodOutcome& outcome, const std::string& client,
                      const std::string& gstin, const std::string& year);

// The report of the one-client program: every period its run decides goes
// into the report files at once, so a close or a crash keeps what was done.
class ReportRecord : public PeriodRecord {
  public:
    // `client` names the one client (the portal user name); `say` gets a
    // line when the report cannot be written.
    ReportRecord(ReportFiles files, std::string client, std::string year,
                 std::function<void(const std::string&)> say);

    void add(const PeriodOutcome& outcome) override;

  private:
    const ReportFiles files_;
    const std::string client_;
    const std::string year_;
    std::function<void(const std::string&)> say_;
    std::mutex mutex_;
    std::vector<ReportRow> rows_;
    std::string gstin_;
};

} // namespace corvath::jobs
