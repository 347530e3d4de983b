#pragma once

#include "jobs/report/ReportRow.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvath::jobs {

// What a run decided about one of its periods: a month of a GSTR run, or a
// case document of the DRC-03 run.
struct PeriodOutcome {
    // "gstr1", "gstr3b", "drc3".
    std::string job;
    // "April", or a case document's id.
    std::string period;
    PeriodStatus status = PeriodStatus::Failed;
    // The file in the download folder, when there is one.
    std::filesystem::path file;
    std::optional<std::uintmax_t> size;
    std::string reason;
    // The taxpayer's GSTIN, where the run has read it.
    std::string gstin;
};

// Where the runs tell what became of each period, for the report. Called
// from the run's worker.
class PeriodRecord {
  public:
    virtual ~PeriodRecord() = default;
    virtual void add(const PeriodOutcome& outcome) = 0;
};

} // namespace corvath::jobs
