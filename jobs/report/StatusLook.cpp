#include "jobs/report/StatusLook.h"

#include <array>
#include <cstddef>

namespace corvath::jobs {

namespace {

// In the enumeration's order. A failure outranks what was never tried, which
// outranks a period with nothing to fetch.
constexpr std::array<StatusLook, 9> kLooks = {{
    {"saved", StatusShade::Green, 0},
    {"on disk", StatusShade::Green, 1},
    {"not filed", StatusShade::Grey, 3},
    {"not begun", StatusShade::Grey, 4},
    {"no return", StatusShade::Grey, 2},
    {"not arrived", StatusShade::Red, 7},
    {"refused", StatusShade::Red, 6},
    {"failed", StatusShade::Red, 8},
    {"not run", StatusShade::Amber, 5},
}};
static_assert(static_cast<std::size_t>(PeriodStatus::NotRun) + 1 == kLooks.size());

} // namespace

const StatusLook& statusLook(PeriodStatus status) {
    const auto index = static_cast<std::size_t>(status);
    return kLooks[index < kLooks.size() ? index : static_cast<std::size_t>(PeriodStatus::Failed)];
}

PeriodStatus worseOf(PeriodStatus first, PeriodStatus second) {
    return statusLook(second).rank > statusLook(first).rank ? second : first;
}

} // namespace corvath::jobs
