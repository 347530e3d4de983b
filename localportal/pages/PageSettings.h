#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace localportal::pages {

// What the scenario says about the browser-facing pages, read from one
// snapshot (as the signed-in taxpayer sees it) with every missing member at
// its default. Keys of the scenario:
//   "gstin", "credentials", "financial_years",
//   "signin":    {"captchas": ["NNNNNN", ...], "outcomes": ["signed_in", ...],
//                 "form": "post"|"script", "landing_delay_ms": N,
//                 "interstitial": bool, "interstitial_ms": N,
//                 "neither_suffix": "?lang=en"|"#/"|...,
//                 "form_delay_ms": N, "form_missing_loads": N}
//   "popups":    {"coreTable": "shown"|"hidden"|"absent", "adhrtableV": bool,
//                 "caNumpopupV": bool, "coreTable_escapes": N, "delay_ms": N}
//   "api_unauthorized": "json"|"html"   (read by the servers, not the pages)
//   "dashboard": {"layout": "quarter"|"period", "first_place_year": bool,
//                 "options_delay_ms": {"year": N, "quarter": N, "period": N},
//                 "option_values": "prefixed"|"text", "fill_after_change": bool}
//   "returns": {"MMYYYY": {"tiles": {"GSTR1": bool, ...}, "download": {...},
//                          "overlays": {"tiles": N, "breadcrumb": N},
//                          "stale_tiles_after_gstr3b": bool}}

// Outcomes of a sign-in whose captcha answer was right.
inline constexpr const char* kCaptchaRejected = "captcha_rejected";
inline constexpr const char* kCredentialsRejected = "credentials_rejected";
inline constexpr const char* kPasswordExpired = "password_expired";
inline constexpr const char* kSignedIn = "signed_in";
// Lands on an address that is neither outcome page and stays there.
inline constexpr const char* kNeither = "neither";

// How the sign-in form reaches the portal.
inline constexpr const char* kPostForm = "post";     // a classic post: every answer is a new page
inline constexpr const char* kScriptForm = "script"; // a fetch that keeps the page

struct SignInSettings {
    std::vector<std::string> captchas;
    std::vector<std::string> outcomes;
    // No value: any user name and password are accepted.
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::string form = kPostForm;
    // An outcome that leaves the sign-in page arrives only after this long.
    int landingDelayMs = 0;
    // A right answer passes through a page of its own on the way to the
    // outcome page, which moves on by itself after interstitialMs.
    bool interstitial = false;
    int interstitialMs = 1500;
    // What follows the welcome page's path on the "neither" outcome's
    // address: a query ("?...") or a fragment ("#...").
    std::string neitherSuffix = "?lang=en";
    // The form shows up this long after the sign-in page has loaded.
    int formDelayMs = 0;
    // The first this many loads of the sign-in page by a browser come
    // without the form, as from a busy portal; a refresh tries again.
    std::size_t formMissingLoads = 0;
};

struct PopupSettings {
    std::string coreTable = "absent"; // "shown", "hidden" (present, display none) or "absent"
    bool adhrtableV = false;
    bool caNumpopupV = false;
    // Escape presses the first pop-up takes before it hides.
    int coreTableEscapes = 2;
    // The pop-ups appear this long after the welcome page has loaded.
    int delayMs = 0;
};

struct DashboardSettings {
    bool withQuarter = true;
    bool firstPlaceYear = false;
    int yearDelayMs = 0;
    int quarterDelayMs = 0;
    int periodDelayMs = 0;
    // Option values as an Angular page binds them ("string:2023-24" behind
    // "2023-24"), or the bare value.
    bool prefixedValues = true;
    // The quarter drop-down fills in only once a year is chosen, the period
    // once the quarter is (or the year, in the layout without quarters).
    bool fillAfterChange = true;
};

struct DownloadSettings {
    std::string gstr3bButton = "downloadPdf()"; // data-ng-click; empty: no button
    bool gstr1PdfButton = true;
    bool statusPopup = false;
    int delayMs = 0;
    bool never = false;
    // Visits of the month's return page whose downloads answer nothing; the
    // download works from the visit after them on.
    int failVisits = 0;
    // The n-th download of one visit spreads its body over copyBodyMs[n-1]
    // (a double click makes two); missing entries send at once.
    std::vector<int> copyBodyMs;
    // GSTR-1: the summary button leads to a page of its own ("second"), or
    // shows the summary in place ("same").
    bool gstr1SummaryPage = false;
};

// How long an overlay covers its target after the page loaded: 0 none, a
// negative value for good.
struct OverlaySettings {
    int tilesMs = 0;
    int breadcrumbMs = 0;
};

struct MonthSettings {
    bool gstr1Tile = true;
    bool gstr2aTile = true;
    bool gstr2bTile = true;
    bool gstr3bTile = true;
    DownloadSettings download;
    OverlaySettings overlays;
    // Tiles follow the GSTR-3B tile and are drawn anew without pause, as a
    // busy page's framework does, so a reference to one goes stale at once.
    bool staleTilesAfterGstr3b = false;
    // Status text per return type from the month's user records, "" when none.
    // Each type is read from the first user record that holds it, up to its
    // first filed record, as the program reads the role status.
    std::string gstr1Status;
    std::string gstr3bStatus;
    // An IFF record was walked: the GSTR-1 PDF is then named "IFF_...".
    bool gstr1IsIff = false;
};

std::string scenarioGstin(const nlohmann::json& scenario);
std::vector<std::string> financialYears(const nlohmann::json& scenario);
SignInSettings signInSettings(const nlohmann::json& scenario);
PopupSettings popupSettings(const nlohmann::json& scenario);
DashboardSettings dashboardSettings(const nlohmann::json& scenario);
MonthSettings monthSettings(const nlohmann::json& scenario, const std::string& returnPeriod);

} // namespace localportal::pages
