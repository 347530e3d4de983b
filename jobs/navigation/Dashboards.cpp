#include "jobs/navigation/Dashboards.h"

#include "browser/BrowserError.h"
#include "browser/Locator.h"
#include "browser/Session.h"
#include "jobs/Periods.h"
#include "jobs/RetryLoop.h"
#include "jobs/navigation/DropDownChoice.h"
#include "os/AsciiText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvath::jobs {

namespace {

using browser::Locator;

const std::string kDashboardButton =
    "/html/body/div[2]/div[2]/div/div[2]/div[2]/div/div[1]/div[3]/div/div[1]/button";
const std::string kBreadcrumbLink =
    "/html/body/div[2]/div[2]/div/div[1]/div[1]/div/ol/li[2]/ng-switch/span/a";
const std::string kAnnualSearchButton =
    "/html/body/div[2]/div[2]/div/div[2]/div[1]/form/div/div[2]/button";
// The year drop-down some dashboards carry above the form, beside where the
// annual-return page has its search button.
const std::string kFirstPlaceYear =
    "/html/body/div[2]/div[2]/div/div[2]/div[1]/form/div/div[1]/select";

const std::string kForm = "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]";
const std::string kSecondFieldLabel = kForm + "/div[2]/label";
const std::string kFormYear = kForm + "/div[1]/select";
const std::string kQuarter = kForm + "/div[2]/select";
const std::string kPeriodWithQuarter = kForm + "/div[3]/select";
const std::string kPeriodWithoutQuarter = kForm + "/div[2]/select";
const std::string kSearchWithQuarter = kForm + "/div[4]/button";
const std::string kSearchWithoutQuarter = kForm + "/div[3]/button";

const std::string kYearNotOffered = "Invalid Final Year Value in config file.";

// Each part the steps look for, as a user would name it.
const std::array<std::pair<const std::string*, const char*>, 11> kPartNames{{
    {&kDashboardButton, "the return dashboard button"},
    {&kBreadcrumbLink, "the return dashboard link"},
    {&kAnnualSearchButton, "the annual return's search button"},
    {&kFirstPlaceYear, "the year field"},
    {&kSecondFieldLabel, "the period field"},
    {&kFormYear, "the year field"},
    {&kQuarter, "the quarter field"},
    {&kPeriodWithQuarter, "the period field"},
    {&kPeriodWithoutQuarter, "the period field"},
    {&kSearchWithQuarter, "the search button"},
    {&kSearchWithoutQuarter, "the search button"},
}};

struct QuarterRow {
    std::string label;
    std::array<std::string, 3> months;
};

const std::array<QuarterRow, 4> kQuarters{{
    {"Quarter 1 (Apr - Jun)", {"April", "May", "June"}},
    {"Quarter 2 (Jul - Sep)", {"July", "August", "September"}},
    {"Quarter 3 (Oct - Dec)", {"October", "November", "December"}},
    {"Quarter 4 (Jan - Mar)", {"January", "February", "March"}},
}};

// The login file's year is not among the drop-down's options (yet).
class YearNotOffered : public std::runtime_error {
  public:
    YearNotOffered() : std::runtime_error(kYearNotOffered) {}
};

// An option that is a year, not the placeholder the drop-down shows while
// its years are on their way.
bool listsYears(const std::vector<browser::SelectOption>& options) {
    return std::any_of(options.begin(), options.end(), [](const browser::SelectOption& option) {
        return isFinancialYear(option.text);
    });
}

browser::Element find(const RunContext& context, const std::string& xpath) {
    return context.driver->findElement(Locator::xpath(xpath));
}

} // namespace

// Catches: any failure: print "case 2: " and it, 1 s, again.
void getReturnDashboard(const RunContext& context, bool isModule) {
    const std::string& xpath = isModule ? kBreadcrumbLink : kDashboardButton;
    retryUntilDone(context, [&] { find(context, xpath).click(); },
                   {retryOn<std::exception>(printFailure("case 2: "), pauseFor(1))});
}

// Catches, the span walk: any failure: print "case 3: " and it, 1 s, again.
// The search button: ClickIntercepted: 1 s, again; any other: print, again.
void getAnnualReturnDashboard(const RunContext& context) {
    retryUntilDone(context,
                   [&] {
                       for (auto& span : context.driver->findElements(Locator::tagName("span"))) {
                           if (span.attribute("title") == "Annual Return") {
                               span.click();
                               break;
                           }
                       }
                   },
                   {retryOn<std::exception>(printFailure("case 3: "), pauseFor(1))});
    // Paced by the implicit wait alone: a missing button costs one find.
    retryUntilDone(context, [&] { find(context, kAnnualSearchButton).click(); },
                   {
                       retryOn<browser::ClickInterceptedError>(pauseFor(1)),
                       retryOn<std::exception>(printFailure()),
                   });
}

bool checkQuarterExist(const RunContext& context) {
    return find(context, kSecondFieldLabel).text() == "Quarter";
}

// Catches: NoSuchElement, NoSuchOption: look in the form next round;
// ClickIntercepted: 1 s, again; any other: print, 1 s, again.
void selectFinancialYear(const RunContext& context) {
    const std::string wanted = os::asciiLower(context.request.financial_year.value_or(""));
    std::string xpath = kFirstPlaceYear;
    // Since when the drop-down has listed years without this one.
    std::optional<std::chrono::steady_clock::time_point> yearsListed;
    retryUntilDone(context,
                   [&] {
                       auto select = find(context, xpath);
                       const auto options = readOptions(select);
                       // An empty year must not match an option that shows nothing.
                       const auto value =
                           wanted.empty() ? std::nullopt : valueShowing(options, wanted);
                       if (!value) {
                           const auto now = std::chrono::steady_clock::now();
                           if (listsYears(options) && !yearsListed)
                               yearsListed = now;
                           // Compared as an elapsed time: duration::max() cannot overflow.
                           if (yearsListed &&
                               now - *yearsListed >= context.policy.get().yearNotOfferedLimit())
                               throw YearNotOfferedByPortal(wanted);
                           throw YearNotOffered();
                       }
                       chooseValue(select, *value);
                   },
                   {
                       // The failed find has already waited: look in the form straight
                       // away. An option that went between reading and choosing is
                       // taken, as ever, for the drop-down being elsewhere.
                       retryOn<browser::NoSuchElementError, browser::NoSuchOption>(
                           also([&] { xpath = kFormYear; })),
                       retryOn<browser::ClickInterceptedError>(pauseFor(1)),
                       retryOn<std::exception>(printFailure(), pauseFor(1)),
                   });
}

// Catches: NoSuchElement, NoSuchOption: no quarter, go on; ClickIntercepted:
// 1 s, again; any other ends the run.
void selectQuarter(const RunContext& context, const std::string& /*userType*/,
                   const std::string& period) {
    if (!checkQuarterExist(context))
        return;
    const std::string month = os::asciiLower(period);
    retryUntilDone(context,
                   [&] {
                       auto select = find(context, kQuarter);
                       const auto options = readOptions(select);
                       for (const auto& row : kQuarters) {
                           for (const auto& candidate : row.months) {
                               if (os::asciiLower(candidate) != month)
                                   continue;
                               if (const auto value = valueShowing(options, row.label)) {
                                   chooseValue(select, *value);
                                   return;
                               }
                           }
                       }
                       // The month's quarter is not offered: the run stops here, quietly.
                       throw RunEnded();
                   },
                   {
                       endStepOn<browser::NoSuchElementError, browser::NoSuchOption>(),
                       retryOn<browser::ClickInterceptedError>(pauseFor(1)),
                       // Ends the run; after the window closed it ends it quietly.
                       rethrowOn<std::exception>(),
                   });
}

// Catches: NoSuchElement, NoSuchOption: go on; ClickIntercepted: 1 s, go on;
// any other: print, go on.
void selectPeriod(const RunContext& context, const std::string& /*userType*/,
                  const std::string& month) {
    const bool withQuarter = checkQuarterExist(context);
    tryOnce(context,
            [&] {
                auto select =
                    find(context, withQuarter ? kPeriodWithQuarter : kPeriodWithoutQuarter);
                if (const auto value = valueShowing(readOptions(select), month))
                    chooseValue(select, *value);
            },
            {
                endStepOn<browser::NoSuchElementError, browser::NoSuchOption>(),
                endStepOn<browser::ClickInterceptedError>(pauseFor(1)),
                endStepOn<std::exception>(printFailure()),
            });
}

// Catches, the wait for the form: WaitDeadlineExpired, Timeout: print "Page
// not loaded yet", go on. The search button: any failure: print, 1 s, again.
void selectFileReturn(const RunContext& context, const std::string& userType,
                      const std::string& period) {
    tryOnce(context,
            [&] { context.driver->waitForXPath(kSearchWithQuarter, std::chrono::seconds(5)); },
            {
                // Our own deadline, or the driver giving up on the page itself:
                // not loaded either way.
                endStepOn<browser::WaitDeadlineExpired, browser::TimeoutError>(
                    printText("Page not loaded yet")),
                rethrowOn<std::exception>(),
            });
    selectFinancialYear(context);
    selectQuarter(context, userType, period);
    selectPeriod(context, userType, period);

    const std::string& search =
        checkQuarterExist(context) ? kSearchWithQuarter : kSearchWithoutQuarter;
    retryUntilDone(context, [&] { find(context, search).click(); },
                   {retryOn<std::exception>(printFailure(), pauseFor(1))});
}

std::optional<std::string> dashboardPartIn(std::string_view failureText) {
    // The driver names the selector it looked for; a longer one contains the
    // form's shorter ones, so the longest match is the part.
    const char* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [xpath, name] : kPartNames)
        if (xpath->size() > bestLength && failureText.find(*xpath) != std::string_view::npos) {
            best = name;
            bestLength = xpath->size();
        }
    if (!best)
        return std::nullopt;
    return std::string(best);
}

} // namespace corvath::jobs
