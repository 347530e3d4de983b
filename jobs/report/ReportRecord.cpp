/*
 * Collects the outcomes of a single client's run and rewrites the report after each one. add turns
 * an outcome into a row, appends it to the rows kept so far and hands them all to ReportFiles with
 * one fresh summary. A mutex guards the rows and the GSTIN, and stays held through the write, so
 * calls from several threads write one after another.
 */
#include "jobs/report/ReportRecord.h"

#include "os/Utf8Path.h"

#include <algorithm>

namespace corvath::jobs {

ReportRecord::ReportRecord(ReportFiles files, std::string client, std::string year,
                           std::function<void(const std::string&)> say)
    : files_(std::move(files)), client_(std::move(client)), year_(std::move(year)),
      say_(std::move(say)) {}

ReportRow reportRowOf(const PeriodOutcome& outcome, const std::string& client,
                      const std::string& gstin, const std::string& year) {
    ReportRow row;
    row.client = client;
    // The outcome's own GSTIN wins; the caller's is only the fallback.
    row.gstin = outcome.gstin.empty() ? gstin : outcome.gstin;
    row.job = outcome.job;
    row.year = year;
    row.period = outcome.period;
    row.status = outcome.status;
    if (!outcome.file.empty())
        row.file = os::printablePath(outcome.file.filename());
    row.size = outcome.size;
    row.time = std::chrono::system_clock::now();
    row.reason = outcome.reason;
    row.arn = outcome.arn;
    row.document = outcome.document;
    return row;
}

void ReportRecord::add(const PeriodOutcome& outcome) {
    const ReportRow row = reportRowOf(outcome, client_, "", year_);

    std::lock_guard lock(mutex_);
    // The last non-empty GSTIN is remembered, so a later outcome without one does not blank the
    // summary.
    if (!row.gstin.empty())
        gstin_ = row.gstin;
    rows_.push_back(row);
    // Statuses such as not filed or no return are no gaps: a run with only those and downloads
    // counts as complete.
    const bool gaps = std::any_of(rows_.begin(), rows_.end(), [](const ReportRow& r) {
        return r.status == PeriodStatus::NotArrived || r.status == PeriodStatus::RefusedByPortal ||
               r.status == PeriodStatus::Failed || r.status == PeriodStatus::NotRun;
    });
    const ClientSummary summary{client_, gstin_, gaps ? "incomplete" : "complete", ""};
    // A failed write does not stop the run. The row is already in rows_, so the next outcome's
    // write includes it again.
    try {
        files_.write(rows_, {summary});
    } catch (const std::exception& failure) {
        if (say_)
            say_(std::string("the report could not be written: ") + failure.what());
    }
}

} // namespace corvath::jobs
