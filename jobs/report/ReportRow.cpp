#include "jobs/report/ReportRow.h"

namespace corvath::jobs {

const char* statusWords(PeriodStatus status) {
    switch (status) {
    case PeriodStatus::Downloaded:
        return "downloaded";
    case PeriodStatus::AlreadyThere:
        return "already there";
    case PeriodStatus::NotFiled:
        return "not filed";
    case PeriodStatus::NotBegun:
        return "not begun";
    case PeriodStatus::NoReturn:
        return "no return for the period";
    case PeriodStatus::NotArrived:
        return "not arrived";
    case PeriodStatus::RefusedByPortal:
        return "refused by the portal";
    case PeriodStatus::Failed:
        return "failed";
    case PeriodStatus::NotRun:
        return "not run";
    }
    return "failed";
}

} // namespace corvath::jobs
