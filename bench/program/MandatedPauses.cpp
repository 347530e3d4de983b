#include "bench/program/MandatedPauses.h"

#include <ctime>
#include <vector>

namespace corvath::bench {

namespace {

constexpr double kImplicitWait = 2; // an empty find
constexpr double kPause = 1;        // the usual pause of a step
constexpr double kDownloadWait = 5; // downloadWaitInSeconds
constexpr double kPopupLinkPause = 3;
constexpr double kPresenceWait = 5; // selectFileReturn's wait for the quarter form

// The GSTR-1 return page of the local portal shows one "view summary"
// button (page('/auth/gstr1/gstr1sum')) before "generate summary"; each
// such button costs the summary step its 1-second pause.
constexpr int kSummaryViewButtonsBeforeGenerate = 1;

const nlohmann::json& member(const nlohmann::json& object, const char* name) {
    static const nlohmann::json none;
    return object.is_object() && object.contains(name) ? object[name] : none;
}

// Whether a month's first midnight lies before `now`, in local time.
bool monthBegun(int month, int year, std::chrono::system_clock::time_point now) {
    std::tm start{};
    start.tm_year = year - 1900;
    start.tm_mon = month - 1;
    start.tm_mday = 1;
    start.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&start)) < now;
}

// The GSTR-1 tile step walks on after its click; a click that navigates
// returns once the return page is there (W3C Element Click waits for the
// navigation it starts), so the next tile is stale and the new pass finds no
// tile at all on the return page: one empty find. The tile comes first on
// the dashboard, so this holds whenever any later tile is shown.
bool tilesAfterGstr1(const nlohmann::json& monthEntry) {
    const auto& tiles = member(monthEntry, "tiles");
    for (const char* later : {"GSTR2A", "GSTR2B", "GSTR3B"})
        if (!member(tiles, later).is_boolean() || tiles[later].get<bool>())
            return true;
    return false;
}

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// The role-status scan: only the first user record holding the return type
// counts, and there any filed record of it makes the month filed.
bool filed(const nlohmann::json& monthEntry, const std::string& returnType) {
    for (const auto& user : member(monthEntry, "users")) {
        bool found = false;
        bool isFiled = false;
        for (const auto& record : member(user, "returns")) {
            if (record.value("return_ty", "") != returnType)
                continue;
            found = true;
            if (record.value("status", "") == "FIL") {
                isFiled = true;
                break;
            }
        }
        if (found)
            return isFiled;
    }
    return false;
}

double signInFloor(const nlohmann::json& scenario) {
    // The pause after Return, then the captcha-error and credentials-error
    // finds, both empty on a good sign-in.
    double seconds = kPause + kImplicitWait + kImplicitWait;
    const auto& popups = member(scenario, "popups");
    const std::string coreTable =
        member(popups, "coreTable").is_string() ? popups["coreTable"].get<std::string>() : "absent";
    if (coreTable == "absent")
        seconds += kImplicitWait;
    // "shown" and "hidden" end without a pause: Escape presses, then a style
    // the step accepts.
    const bool adhrtable = member(popups, "adhrtableV").is_boolean() && popups["adhrtableV"];
    seconds += adhrtable ? kPopupLinkPause : kImplicitWait;
    const bool caNum = member(popups, "caNumpopupV").is_boolean() && popups["caNumpopupV"];
    seconds += caNum ? 0 : kImplicitWait;
    // The welcome page's dashboard button is there at once.
    return seconds;
}

void refuseUnmodelled(const nlohmann::json& scenario, const std::string& period,
                      const std::string& job) {
    const auto& month = member(member(scenario, "returns"), period.c_str());
    if (month.is_null())
        throw UnmodelledScenario("the scenario has no role status for " + period);
    const auto& download = member(month, "download");
    if (member(download, "delay_ms").is_number() && download["delay_ms"].get<int>() > 0)
        throw UnmodelledScenario(period + ": a delayed download is the portal's pace");
    if (member(download, "status_popup").is_boolean() && download["status_popup"].get<bool>())
        throw UnmodelledScenario(period + ": the status-table pop-up is not modelled");
    if (member(download, "never").is_boolean() && download["never"].get<bool>())
        throw UnmodelledScenario(period + ": a download that never comes has no end");
    const char* tile = job == "gstr1" ? "GSTR1" : "GSTR3B";
    const auto& tiles = member(month, "tiles");
    if (member(tiles, tile).is_boolean() && !tiles[tile].get<bool>())
        throw UnmodelledScenario(period + ": without its tile the run stops");
    if (job == "gstr1" && member(download, "gstr1_pdf_button").is_boolean() &&
        !download["gstr1_pdf_button"].get<bool>())
        throw UnmodelledScenario(period + ": without a PDF button the month never ends");
    if (job == "gstr3b" && member(download, "gstr3b_button").is_string() &&
        download["gstr3b_button"].get<std::string>().empty())
        throw UnmodelledScenario(period + ": without a download button the month never ends");
}

} // namespace

MandatedFloor mandatedFloor(const nlohmann::json& scenario, const std::string& job,
                            const std::string& financialYear,
                            std::chrono::system_clock::time_point now) {
    if (job != "gstr1" && job != "gstr3b")
        throw UnmodelledScenario("no model for the job " + job);
    const auto& dashboard = member(scenario, "dashboard");
    for (const char* option : {"year", "quarter", "period"}) {
        const auto& delay = member(member(dashboard, "options_delay_ms"), option);
        if (delay.is_number() && delay.get<int>() > 0)
            throw UnmodelledScenario("delayed drop-down options are the portal's pace");
    }
    const bool withQuarter = !member(dashboard, "layout").is_string() ||
                             dashboard["layout"].get<std::string>() != "period";
    const bool firstPlaceYear =
        member(dashboard, "first_place_year").is_boolean() && dashboard["first_place_year"];

    // Choosing a month on the dashboard: the presence wait of the quarter
    // form's search button, and the year drop-down's first place.
    const double selectMonth =
        (withQuarter ? 0 : kPresenceWait) + (firstPlaceYear ? 0 : kImplicitWait);
    // A filed month's own pauses once its return page opens.
    const double gstr3bFiledMonth = kImplicitWait + kPause + kDownloadWait;
    const double gstr1FiledMonth = kSummaryViewButtonsBeforeGenerate * kPause +
                                   (kPause + kDownloadWait) + (kPause + kDownloadWait);

    const int firstYear = std::stoi(financialYear.substr(0, 4));
    const int secondYear = std::stoi(financialYear.substr(0, 2) + financialYear.substr(5, 2));
    std::vector<int> months;
    if (job == "gstr3b")
        months = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    else
        months = {4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3};

    MandatedFloor floor;
    floor.signInToDashboard = signInFloor(scenario);
    for (int month : months) {
        const int year = month <= 3 ? secondYear : firstYear;
        if (!monthBegun(month, year, now))
            continue;
        const std::string period = twoDigits(month) + std::to_string(year);
        refuseUnmodelled(scenario, period, job);
        floor.run += selectMonth;
        const auto& entry = scenario["returns"][period];
        if (!filed(entry, job == "gstr1" ? "GSTR1" : "GSTR3B"))
            continue;
        ++floor.filedMonths;
        floor.run += job == "gstr1" ? gstr1FiledMonth : gstr3bFiledMonth;
        if (job == "gstr1" && tilesAfterGstr1(entry))
            floor.run += kImplicitWait;
    }
    return floor;
}

} // namespace corvath::bench
