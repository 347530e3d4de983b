/*
 * Turns a scenario's JSON into the plain settings structs the pages work from. Each builder starts
 * with a struct holding its defaults, finds its section through member, and takes over values of
 * the expected kind, so a missing or mistyped entry leaves the page at its usual behaviour. Waits
 * are clamped on the way in, and callers can sleep on them without checking again. Nothing is
 * remembered between calls; a changed scenario shows up as soon as a builder runs on a new
 * snapshot.
 */
#include "localportal/pages/PageSettings.h"

#include "localportal/ScenarioDefaults.h"

#include <algorithm>

namespace localportal::pages {

namespace {

using nlohmann::json;

// Returns a reference into the object, or to one shared null when the key or the object itself is
// missing. Since null is not an object either, lookups can be nested without checks in between: a
// miss at the first step simply carries through to the last. The null is static because the
// reference must outlive this call; a reference to a found member is good only while the scenario
// it came from lives.
const json& member(const json& object, const char* key) {
    static const json none;
    if (!object.is_object()) {
        return none;
    }
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// A value of another type, such as 1 or "true", does not count as a boolean and gives the
// fallback.
bool flag(const json& object, const char* key, bool fallback) {
    const json& value = member(object, key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

// Waits are bounded so a typo in a scenario cannot hold a worker for hours.
int milliseconds(const json& object, const char* key) {
    // For example, 500000 becomes 120000, -5 becomes 0, and a string such as "200" counts as no
    // wait at all.
    const json& value = member(object, key);
    if (!value.is_number()) {
        return 0;
    }
    return std::clamp(value.get<int>(), 0, 120000);
}

// Negative: for good; otherwise bounded like every other wait.
int overlayMilliseconds(const json& object, const char* key) {
    // The sign has to be looked at before milliseconds runs, because its clamp would turn a
    // negative "for good" into 0, which means no overlay.
    const json& value = member(object, key);
    if (value.is_number() && value.get<int>() < 0) {
        return -1;
    }
    return milliseconds(object, key);
}

// Declared ahead of its definition because scanReturns below already calls it.
std::string text(const json& object, const char* key, const std::string& fallback);

struct ReturnScan {
    std::string status; // "" when no record of the type was met
    bool iff = false;
};

// Only the first user record that holds the type counts; within it the walk
// ends at the first filed record, and an IFF sub-type met up to there names
// the file.
ReturnScan scanReturns(const json& users, const std::string& type) {
    ReturnScan scan;
    bool found = false;
    if (!users.is_array()) {
        return scan;
    }
    for (const auto& user : users) {
        for (const auto& record : member(user, "returns")) {
            if (text(record, "return_ty", "") != type) {
                continue;
            }
            found = true;
            // Overwritten by every matching record, so without a filed one the last record's
            // status stands. With statuses "NF", "FIL", "NF" the walk stops at the second and
            // returns "FIL"; an IFF sub-type on the third record would go unnoticed.
            scan.status = text(record, "status", "");
            if (text(record, "rtn_subtype", "") == "IFF") {
                scan.iff = true;
            }
            if (scan.status == "FIL") {
                break;
            }
        }
        // Leaves the user loop once the type was met, filed or not. Users without such a record
        // are passed over, so the second user decides when the first holds other types.
        if (found) {
            break;
        }
    }
    return scan;
}

std::string text(const json& object, const char* key, const std::string& fallback) {
    const json& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

// Items that are not strings are dropped and the rest move up, so positions in the result can
// differ from those in the scenario.
std::vector<std::string> texts(const json& value) {
    std::vector<std::string> out;
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string()) {
                out.push_back(item.get<std::string>());
            }
        }
    }
    return out;
}

} // namespace

std::string scenarioGstin(const json& scenario) {
    return gstinFrom(member(scenario, "gstin"));
}

std::vector<std::string> financialYears(const json& scenario) {
    return financialYearsFrom(member(scenario, "financial_years"));
}

SignInSettings signInSettings(const json& scenario) {
    SignInSettings settings;
    const json& signin = member(scenario, "signin");
    settings.captchas = texts(member(signin, "captchas"));
    settings.outcomes = texts(member(signin, "outcomes"));
    // Keeps the list from ever being empty: a scenario that names no outcomes signs the user in.
    if (settings.outcomes.empty()) {
        settings.outcomes.push_back(kSignedIn);
    }
    const json& credentials = member(scenario, "credentials");
    // Left without a value unless the scenario gives a string, and no value means any user name is
    // accepted. An empty string is still a value to compare with. The password follows the same
    // rule.
    if (member(credentials, "username").is_string()) {
        settings.username = member(credentials, "username").get<std::string>();
    }
    if (member(credentials, "password").is_string()) {
        settings.password = member(credentials, "password").get<std::string>();
    }
    // Any word other than "script" ends up as the classic post, so the form holds one of the two
    // known constants.
    settings.form = text(signin, "form", kPostForm) == kScriptForm ? kScriptForm : kPostForm;
    settings.landingDelayMs = milliseconds(signin, "landing_delay_ms");
    settings.formDelayMs = milliseconds(signin, "form_delay_ms");
    const json& missing = member(signin, "form_missing_loads");
    // Clamped while still signed, since a negative number cast to size_t would become a huge count
    // of loads without the form.
    if (missing.is_number_integer()) {
        settings.formMissingLoads =
            static_cast<std::size_t>(std::clamp(missing.get<int>(), 0, 100));
    }
    settings.interstitial = flag(signin, "interstitial", false);
    // Checked here first because milliseconds answers 0 for a missing value, which would wipe out
    // the default of 1500.
    if (member(signin, "interstitial_ms").is_number()) {
        settings.interstitialMs = milliseconds(signin, "interstitial_ms");
    }
    // Only a query or a fragment keeps the address on the welcome page's
    // path, and the suffix goes into a Location header and a script as is.
    const std::string suffix = text(signin, "neither_suffix", settings.neitherSuffix);
    const bool plain = std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '"' && c != '\'' && c != '<' && c != '>' && c != '\\';
    });
    // A lone "?" or "#" is too short to count, and a suffix that fails a test is ignored whole,
    // leaving the default in place.
    if (plain && suffix.size() > 1 && (suffix.front() == '?' || suffix.front() == '#')) {
        settings.neitherSuffix = suffix;
    }
    return settings;
}

PopupSettings popupSettings(const json& scenario) {
    PopupSettings settings;
    const json& popups = member(scenario, "popups");
    const json& core = member(popups, "coreTable");
    // A boolean is shorthand for the two plain cases; "hidden" can be asked for only by the string
    // form, which is taken over unchecked.
    if (core.is_boolean()) {
        settings.coreTable = core.get<bool>() ? "shown" : "absent";
    } else if (core.is_string()) {
        settings.coreTable = core.get<std::string>();
    }
    settings.adhrtableV = flag(popups, "adhrtableV", false);
    settings.caNumpopupV = flag(popups, "caNumpopupV", false);
    const json& escapes = member(popups, "coreTable_escapes");
    // At least one Escape press is always needed: 0 becomes 1, while a missing or fractional
    // number keeps the default of 2.
    if (escapes.is_number_integer()) {
        settings.coreTableEscapes = std::clamp(escapes.get<int>(), 1, 100);
    }
    settings.delayMs = milliseconds(popups, "delay_ms");
    return settings;
}

DashboardSettings dashboardSettings(const json& scenario) {
    DashboardSettings settings;
    const json& dashboard = member(scenario, "dashboard");
    // Compared with the non-default word, so a misspelt layout still gives the quarter drop-down.
    // The option values below work the same way.
    settings.withQuarter = text(dashboard, "layout", "quarter") != "period";
    settings.firstPlaceYear = flag(dashboard, "first_place_year", false);
    const json& delays = member(dashboard, "options_delay_ms");
    settings.yearDelayMs = milliseconds(delays, "year");
    settings.quarterDelayMs = milliseconds(delays, "quarter");
    settings.periodDelayMs = milliseconds(delays, "period");
    settings.prefixedValues = text(dashboard, "option_values", "prefixed") != "text";
    settings.fillAfterChange = flag(dashboard, "fill_after_change", true);
    return settings;
}

MonthSettings monthSettings(const json& scenario, const std::string& returnPeriod) {
    MonthSettings settings;
    // A month the scenario does not list comes back as null, and every lookup below then falls to
    // its default: all four tiles, working downloads and no overlays.
    const json& month = member(member(scenario, "returns"), returnPeriod.c_str());

    const json& tiles = member(month, "tiles");
    settings.gstr1Tile = flag(tiles, "GSTR1", true);
    settings.gstr2aTile = flag(tiles, "GSTR2A", true);
    settings.gstr2bTile = flag(tiles, "GSTR2B", true);
    settings.gstr3bTile = flag(tiles, "GSTR3B", true);
    settings.staleTilesAfterGstr3b = flag(month, "stale_tiles_after_gstr3b", false);

    const json& download = member(month, "download");
    // The fallback applies to a missing entry only; an explicit empty string is kept and makes the
    // GSTR-3B page leave its button out.
    settings.download.gstr3bButton = text(download, "gstr3b_button", "downloadPdf()");
    settings.download.gstr1PdfButton = flag(download, "gstr1_pdf_button", true);
    settings.download.statusPopup = flag(download, "status_popup", false);
    settings.download.delayMs = milliseconds(download, "delay_ms");
    settings.download.never = flag(download, "never", false);

    // Has no upper bound, unlike the waits, so a large number makes the downloads of a month fail
    // for as long as a test runs.
    settings.download.failVisits = std::max(0, member(download, "fail_visits").is_number()
                                                   ? member(download, "fail_visits").get<int>()
                                                   : 0);
    // An entry that is not a number still takes a place as 0, because the position selects the
    // copy: ["x", 5000] sends the first copy at once and spreads the second over five seconds.
    for (const auto& item : member(download, "copy_body_ms")) {
        settings.download.copyBodyMs.push_back(
            item.is_number() ? std::clamp(item.get<int>(), 0, 120000) : 0);
    }
    settings.download.gstr1SummaryPage = text(download, "gstr1_summary", "same") == "second";

    const json& overlays = member(month, "overlays");
    settings.overlays.tilesMs = overlayMilliseconds(overlays, "tiles");
    settings.overlays.breadcrumbMs = overlayMilliseconds(overlays, "breadcrumb");

    // The tiles and the file names tell the same story as the role status the
    // API answers, read the way the program reads it.
    const ReturnScan gstr1 = scanReturns(member(month, "users"), "GSTR1");
    settings.gstr1Status = gstr1.status;
    settings.gstr1IsIff = gstr1.iff;
    settings.gstr3bStatus = scanReturns(member(month, "users"), "GSTR3B").status;
    return settings;
}

} // namespace localportal::pages
