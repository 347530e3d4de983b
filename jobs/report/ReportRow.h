#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace corvath::jobs {

// What became of one period (a month of a GSTR run, a case document of the
// DRC-03 run or its quarter without one) or of a client that never ran.
enum class PeriodStatus {
    Downloaded,
    AlreadyThere,
    NotFiled,
    NotBegun,
    NoReturn,
    NotArrived,
    RefusedByPortal,
    Failed,
    NotRun,
};

// "downloaded", "already there", "not filed", "not begun", "no return for
// the period", "not arrived", "refused by the portal", "failed", "not run".
const char* statusWords(PeriodStatus status);

struct ReportRow {
    std::string client;
    std::string gstin;
    // "gstr1", "gstr3b", "drc3"; empty for a client that never ran.
    std::string job;
    std::string year;
    // A month name ("April"), a DRC-03 quarter ("Q3 2023-24"), or empty for
    // a whole job or client.
    std::string period;
    PeriodStatus status = PeriodStatus::Failed;
    // The file's name in the client's folder, when there is one.
    std::string file;
    std::optional<std::uintmax_t> size;
    // Local time the row was decided.
    std::chrono::system_clock::time_point time;
    std::string reason;
    // A DRC-03 row's case and document (its name as the case lists it).
    std::string arn;
    std::string document;
};

// One line of the summary sheet: how the client's sitting ended as a whole.
struct ClientSummary {
    std::string client;
    std::string gstin;
    // "complete", "credentials refused", "password expired", "portal error",
    // "failed", "not run", "stopped" (a close in the middle), ...
    std::string outcome;
    std::string reason;
};

} // namespace corvath::jobs
