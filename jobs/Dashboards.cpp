/*
 * Works the portal's dashboard pages through the browser: opens a dashboard, fills in its search
 * form and presses search. selectFileReturn runs the whole form, choosing year, quarter and period
 * in that order before the search. Steps that retry call stopIfCannotGoOn after a failure and
 * before the next attempt, giving it the chance to end the run. Fields are found by absolute
 * XPath, and checkQuarterExist tells which of two form layouts the page has.
 */
#include "jobs/Dashboards.h"

#include "browser/BrowserError.h"
#include "browser/Locator.h"
#include "browser/Session.h"
#include "jobs/DropDownChoice.h"
#include "jobs/RunStopped.h"
#include "os/AsciiText.h"

#include <array>
#include <chrono>
#include <stdexcept>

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

// Must stay above the paths built from it, as these strings are initialised in the order they are
// defined. Without a quarter field the later fields move up one place: the period from div[3] to
// div[2], the search button from div[4] to div[3].
const std::string kForm = "/html/body/div[2]/div[2]/div/div[2]/div[2]/form/div[1]";
const std::string kSecondFieldLabel = kForm + "/div[2]/label";
const std::string kFormYear = kForm + "/div[1]/select";
const std::string kQuarter = kForm + "/div[2]/select";
const std::string kPeriodWithQuarter = kForm + "/div[3]/select";
const std::string kPeriodWithoutQuarter = kForm + "/div[2]/select";
const std::string kSearchWithQuarter = kForm + "/div[4]/button";
const std::string kSearchWithoutQuarter = kForm + "/div[3]/button";

const std::string kYearNotOffered = "Invalid Final Year Value in config file.";

// A quarter as the drop-down shows it, with the months that lead to it.
struct QuarterRow {
    std::string label;
    std::array<std::string, 3> months;
};

// Quarters count from April, so January to March belong to the fourth. The labels are looked up
// among the options the page shows and have to follow its wording.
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

browser::Element find(const RunContext& context, const std::string& xpath) {
    return context.driver->findElement(Locator::xpath(xpath));
}

} // namespace

// Clicks until a click succeeds, with a second between attempts. The breadcrumb link is used when
// isModule is set, the dashboard button otherwise.
void getReturnDashboard(const RunContext& context, bool isModule) {
    const std::string& xpath = isModule ? kBreadcrumbLink : kDashboardButton;
    for (;;) {
        try {
            find(context, xpath).click();
            return;
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            context.status->print(std::string("case 2: ") + failure.what());
            context.pause(1);
        }
    }
}

void getAnnualReturnDashboard(const RunContext& context) {
    for (;;) {
        try {
            for (auto& span : context.driver->findElements(Locator::tagName("span"))) {
                if (span.attribute("title") == "Annual Return") {
                    span.click();
                    // Leaves the loop over the spans only. The elements were found before the
                    // click, which may change the page, so none of them is read after it.
                    break;
                }
            }
            // Reached with or without a matching span: a page that has none is not searched again,
            // and the search button below is tried next.
            break;
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            context.status->print(std::string("case 3: ") + failure.what());
            context.pause(1);
        }
    }
    // Paced by the implicit wait alone: a missing button costs one find.
    for (;;) {
        try {
            find(context, kAnnualSearchButton).click();
            return;
        } catch (const browser::ClickInterceptedError&) {
            stopIfCannotGoOn(context);
            context.pause(1);
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            context.status->print(failure.what());
        }
    }
}

// Compares the label of the form's second field exactly. A missing label throws instead of giving
// false, and selectQuarter and selectPeriod call this outside their try blocks, so that error
// reaches their caller.
bool checkQuarterExist(const RunContext& context) {
    return find(context, kSecondFieldLabel).text() == "Quarter";
}

// Looks for the year above the form first and, once that place fails, in the form for all further
// attempts. It returns only after a year has been chosen.
void selectFinancialYear(const RunContext& context) {
    const std::string wanted = os::asciiLower(context.request.financial_year.value_or(""));
    std::string xpath = kFirstPlaceYear;
    for (;;) {
        try {
            auto select = find(context, xpath);
            // An empty year must not match an option that shows nothing.
            const auto value =
                wanted.empty() ? std::nullopt : valueShowing(readOptions(select), wanted);
            // Caught by the last handler below, which prints the message and tries again after a
            // second, so a year the page adds late is still found.
            if (!value)
                throw YearNotOffered();
            chooseValue(select, *value);
            return;
        } catch (const browser::NoSuchElementError&) {
            stopIfCannotGoOn(context);
            // The failed find has already waited; look in the form straight away.
            xpath = kFormYear;
        } catch (const browser::NoSuchOption&) {
            // The option went between reading and choosing: taken, as ever, for
            // the drop-down being elsewhere.
            stopIfCannotGoOn(context);
            xpath = kFormYear;
        } catch (const browser::ClickInterceptedError&) {
            stopIfCannotGoOn(context);
            context.pause(1);
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            context.status->print(failure.what());
            context.pause(1);
        }
    }
}

// Finds the quarter from the month: "May" becomes "may", matches the first row and selects
// "Quarter 1 (Apr - Jun)". A form without a quarter field is left alone.
void selectQuarter(const RunContext& context, const std::string& /*userType*/,
                   const std::string& period) {
    if (!checkQuarterExist(context))
        return;
    const std::string month = os::asciiLower(period);
    for (;;) {
        try {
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
        } catch (const browser::NoSuchElementError&) {
            // No quarter drop-down to choose from: the caller carries on with the period.
            stopIfCannotGoOn(context);
            return;
        } catch (const browser::NoSuchOption&) {
            stopIfCannotGoOn(context);
            return;
        } catch (const browser::ClickInterceptedError&) {
            stopIfCannotGoOn(context);
            context.pause(1);
        } catch (const std::exception&) {
            // Ends the run; after the window closed it ends it quietly.
            stopIfCannotGoOn(context);
            throw;
        }
    }
}

// Makes a single attempt, unlike the year and the quarter. A month that is not among the options
// selects nothing and raises no error.
void selectPeriod(const RunContext& context, const std::string& /*userType*/,
                  const std::string& month) {
    const bool withQuarter = checkQuarterExist(context);
    try {
        // The same position, div[2], holds the quarter in one layout and the period in the other,
        // so the layout has to be known before the find.
        auto select = find(context, withQuarter ? kPeriodWithQuarter : kPeriodWithoutQuarter);
        if (const auto value = valueShowing(readOptions(select), month))
            chooseValue(select, *value);
    } catch (const browser::NoSuchElementError&) {
        stopIfCannotGoOn(context);
    } catch (const browser::NoSuchOption&) {
        stopIfCannotGoOn(context);
    } catch (const browser::ClickInterceptedError&) {
        stopIfCannotGoOn(context);
        context.pause(1);
    } catch (const std::exception& failure) {
        stopIfCannotGoOn(context);
        context.status->print(failure.what());
    }
}

void selectFileReturn(const RunContext& context, const std::string& userType,
                      const std::string& period) {
    try {
        // Gives the form up to five seconds to appear. Running out is only reported, because a
        // form without a quarter has its button at div[3] and never matches this path.
        context.driver->waitForXPath(kSearchWithQuarter, std::chrono::seconds(5));
    } catch (const browser::WaitDeadlineExpired&) {
        stopIfCannotGoOn(context);
        context.status->print("Page not loaded yet");
    } catch (const browser::TimeoutError&) {
        // The driver gave up on the page itself: not loaded either.
        stopIfCannotGoOn(context);
        context.status->print("Page not loaded yet");
    } catch (const std::exception&) {
        stopIfCannotGoOn(context);
        throw;
    }
    // The quarter step may throw RunEnded, in which case neither the period nor the search button
    // is touched.
    selectFinancialYear(context);
    selectQuarter(context, userType, period);
    selectPeriod(context, userType, period);

    // The layout is read again here, after the choices, to pick the button's place.
    const std::string& search =
        checkQuarterExist(context) ? kSearchWithQuarter : kSearchWithoutQuarter;
    // Any failed click, also one on a covered button, is reported and repeated after a second.
    for (;;) {
        try {
            find(context, search).click();
            return;
        } catch (const std::exception& failure) {
            stopIfCannotGoOn(context);
            context.status->print(failure.what());
            context.pause(1);
        }
    }
}

} // namespace corvath::jobs
