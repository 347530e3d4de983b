#pragma once

#include "jobs/report/ReportRow.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace corvath::jobs {

// What a run decided about one of its periods: a month of a GSTR run, or a
// case document (or a quarter without one) of the DRC-03 run.
struct PeriodOutcome {
    // "gstr1", "gstr3b", "drc3".
    std::string job;
    // "April", or the DRC-03 quarter searched, "Q3 2023-24".
    std::string period;
    PeriodStatus status = PeriodStatus::Failed;
    // The file in the download folder, when there is one.
    std::filesystem::path file;
    std::optional<std::uintmax_t> size;
    std::string reason;
    // The taxpayer's GSTIN, where the run has read it.
    std::string gstin;
    // The DRC-03 case's ARN and the document's name as the case lists it.
    std::string arn;
    std::string document;
};

// Where the runs tell what became of each period, for the report. Called
// from the run's worker.
class PeriodRecord {
  public:
    virtual ~PeriodRecord() = default;
    virtual void add(const PeriodOutcome& outcome) = 0;
};

} // namespace corvath::jobs
