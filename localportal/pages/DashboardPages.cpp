/*
 * Serves the return and annual-return dashboards, both behind the sign-in check. For each request
 * openDashboard gathers the scenario, its settings, the financial years and two origins, or leaves
 * a redirect in the response; the page function then checks the query, builds the results and
 * sends the page. The browser fills the drop-downs from JSON in the script, and a search loads the
 * same path again with the choice in the query, so that choice is not stored on the server. Option
 * values may carry a prefix, which the script strips before searching and the server puts back to
 * mark the chosen option.
 */
#include "localportal/PortalCalendar.h"
#include "localportal/pages/CoverOverlay.h"
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageAccess.h"
#include "localportal/pages/PageContext.h"
#include "localportal/pages/PageSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace localportal::pages {

namespace {

// Drop-downs start with their "Select" entry only; the page fills in the
// options, after a scenario-given wait when the portal is slow, and picks
// the one a search was made with. A refill (the year or quarter changed)
// empties the drop-down first, and a fill still waiting from an earlier
// change never lands on top of a later one.
constexpr std::string_view kFillScript = R"~(
function byId(id) { return document.getElementById(id); }
function fillSelect(select, options, chosen, delay) {
  if (!select) { return; }
  select.fillRound = (select.fillRound || 0) + 1;
  var round = select.fillRound;
  while (select.options.length > 1) { select.remove(1); }
  select.selectedIndex = 0;
  function run() {
    if (round !== select.fillRound) { return; }
    options.forEach(function (option) {
      var element = document.createElement('option');
      element.value = option[0];
      element.text = option[1];
      if (option[0] === chosen) { element.selected = true; }
      select.appendChild(element);
    });
  }
  if (delay > 0) { setTimeout(run, delay); } else { run(); }
}
function linkYears(first, second) {
  if (!first || !second) { return; }
  first.addEventListener('change', function () { second.value = first.value; });
  second.addEventListener('change', function () { first.value = second.value; });
}
// What the server is asked for: the value without the page's binding prefix.
function bare(value) {
  return PREFIX && value.indexOf(PREFIX) === 0 ? value.substring(PREFIX.length) : value;
}
)~";

// The return dashboard. Its content pane (/html/body/div[2]/div[2]/div)
// holds the breadcrumb row and div[2], whose div[1] may carry a year
// drop-down at form/div/div[1]/select and whose div[2] holds the search form
// at form/div[1]/div[N].
constexpr std::string_view kDashboardBody = R"~(<div class="dashboard-body">
 <div class="dashboard-head">{{FIRST_PLACE}}</div>
 <div class="dashboard-form panel">
  <form name="returnForm" onsubmit="return false;">
   <div class="row">
    <div class="field"><label for="fin">Financial Year*</label><select id="fin" name="fin"><option value="">Select</option></select></div>
{{PERIOD_FIELDS}}
   </div>
   <div class="note"><p>* indicates mandatory fields</p></div>
  </form>
 </div>
 <div class="dashboard-results">{{RESULTS}}</div>
</div>)~";

// Put on the page only when firstPlaceYear is set, outside the main form. The script looks finYear
// up by id and skips filling and linking it when it is absent.
constexpr std::string_view kFirstPlaceYear = R"~(<form name="yearForm" onsubmit="return false;">
 <div class="row">
  <div class="field"><label for="finYear">Financial Year</label><select id="finYear" name="finYear"><option value="">Select</option></select></div>
 </div>
</form>)~";

// Both sets of fields name the period drop-down mon; the script tells them apart by whether an
// element with id quarter exists. That decides whether a year change refills the quarters or goes
// straight to the periods.
constexpr std::string_view kQuarterFields =
    R"~(    <div class="field"><label>Quarter</label><select id="quarter" name="quarter"><option value="">Select</option></select></div>
    <div class="field"><label>Period</label><select id="mon" name="mon"><option value="">Select</option></select></div>
    <div class="field"><button type="button" onclick="searchReturns()">SEARCH</button></div>)~";

constexpr std::string_view kPeriodFields =
    R"~(    <div class="field"><label>Return Filing Period</label><select id="mon" name="mon"><option value="">Select</option></select></div>
    <div class="field"><button type="button" onclick="searchReturns()">SEARCH</button></div>)~";

// With FILL_AFTER_CHANGE, a new year refills the quarters and empties the periods, and a new
// quarter fills in just its own months. The empty fill also raises fillRound, so a delayed period
// fill from before is dropped. On load, the lists below the year are then filled only if the query
// carried a year. linkYears cannot loop, since setting value from script fires no change event. In
// searchReturns a null quarter means the page has no such drop-down, while an empty one blocks the
// search.
constexpr std::string_view kDashboardScript = R"~(
var PREFIX = {{PREFIX}};
var YEARS = {{YEARS}};
var QUARTERS = {{QUARTERS}};
var QUARTER_MONTHS = {{QUARTER_MONTHS}};
var MONTHS = {{MONTHS}};
var CHOSEN = {{CHOSEN}};
var DELAYS = {{DELAYS}};
var FILL_AFTER_CHANGE = {{FILL_AFTER_CHANGE}};
function monthsOf(quarter) {
  var wanted = QUARTER_MONTHS[quarter] || [];
  return MONTHS.filter(function (month) { return wanted.indexOf(month[0]) >= 0; });
}
function yearChosen() {
  if (byId('quarter')) {
    fillSelect(byId('quarter'), QUARTERS, '', DELAYS.quarter);
    fillSelect(byId('mon'), [], '', 0);
  } else {
    fillSelect(byId('mon'), MONTHS, '', DELAYS.period);
  }
}
function quarterChosen() {
  fillSelect(byId('mon'), monthsOf(byId('quarter').value), '', DELAYS.period);
}
fillSelect(byId('fin'), YEARS, CHOSEN.fin, DELAYS.year);
fillSelect(byId('finYear'), YEARS, CHOSEN.fin, DELAYS.year);
if (!FILL_AFTER_CHANGE) {
  fillSelect(byId('quarter'), QUARTERS, CHOSEN.qtr, DELAYS.quarter);
  fillSelect(byId('mon'), MONTHS, CHOSEN.mon, DELAYS.period);
} else if (CHOSEN.fin) {
  fillSelect(byId('quarter'), QUARTERS, CHOSEN.qtr, DELAYS.quarter);
  fillSelect(byId('mon'), byId('quarter') ? monthsOf(CHOSEN.qtr) : MONTHS, CHOSEN.mon, DELAYS.period);
}
linkYears(byId('fin'), byId('finYear'));
if (FILL_AFTER_CHANGE) {
  ['fin', 'finYear'].forEach(function (id) {
    if (byId(id)) { byId(id).addEventListener('change', yearChosen); }
  });
  if (byId('quarter')) { byId('quarter').addEventListener('change', quarterChosen); }
}
function searchReturns() {
  var year = bare(byId('fin').value || (byId('finYear') ? byId('finYear').value : ''));
  var quarter = byId('quarter') ? bare(byId('quarter').value) : null;
  var month = bare(byId('mon').value);
  if (!year || quarter === '' || !month) {
    byId('results').innerHTML = '<div class="alert alert-danger">Please select the financial year, the quarter and the period.</div>';
    return;
  }
  var query = '?fin=' + encodeURIComponent(year) + (quarter === null ? '' : '&qtr=' + encodeURIComponent(quarter)) +
              '&mon=' + encodeURIComponent(month);
  location.href = '/returns/auth/dashboard' + query;
}
)~";

// type goes into the data-ng-if expression and is what tilesHtml compares to pick a tile's switch.
// It is written to the page unescaped, so it must stay free of quotes.
struct Tile {
    const char* type;
    const char* title;
    const char* description;
    const char* page; // the return page the tile opens; "" when none
};

// The order here is the order on the page. A new entry stays hidden until tilesHtml has a
// condition for its type.
constexpr Tile kTiles[] = {
    {"GSTR1", "Details of outward supplies of goods or services", "GSTR1", "gstr1"},
    {"GSTR2A", "Auto drafted details (For view only)", "GSTR2A", ""},
    {"GSTR2B", "Auto - drafted ITC Statement for the month", "GSTR2B", ""},
    {"GSTR3B", "Monthly Return", "GSTR3B", "gstr3b"},
};

// Never gives an empty string, so a tile whose status passes through here gets a status line. A
// code other than FIL or empty is shown as it stands: XYZ reads "Status: XYZ".
std::string statusText(const std::string& status) {
    if (status == "FIL") {
        return "Status: Filed";
    }
    if (status.empty()) {
        return "Status: Not Filed";
    }
    return "Status: " + status;
}

// Tiles after the GSTR-3B tile, drawn anew without pause.
constexpr Tile kRestlessTiles[] = {
    {"GSTR1A", "Amendment of outward supplies", "GSTR1A", ""},
    {"CMP08", "Statement for payment of self-assessed tax", "CMP08", ""},
};

// Each restless tile is replaced by a copy of itself, over and over; message
// tasks run back to back without a timer's pause, so between two commands of
// a driver the tiles it found are already gone.
constexpr std::string_view kRestlessTilesScript = R"~(
(function () {
  var redraw = new MessageChannel();
  redraw.port1.onmessage = function () {
    document.querySelectorAll('#results .restless').forEach(function (tile) {
      tile.replaceWith(tile.cloneNode(true));
    });
    redraw.port2.postMessage(0);
  };
  redraw.port2.postMessage(0);
})();
)~";

// The status line is left out when status is empty. click is pasted raw into the opening tag, so
// it must be empty or a whole attribute with a leading space.
std::string tileHtml(const Tile& tile, const std::string& status, const std::string& click,
                     const char* wrapperClass) {
    std::string html = "<div class=\"" + std::string(wrapperClass) +
                       "\"><div class=\"hd\" data-ng-if=\"x.return_ty == '" + tile.type + "'\"" +
                       click + "><p class=\"rtn\">" + escapeHtml(tile.description) + "</p><p>" +
                       escapeHtml(tile.title) + "</p>";
    if (!status.empty()) {
        html += "<p class=\"status\">" + escapeHtml(status) + "</p>";
    }
    return html + "</div></div>";
}

// The outer element keeps the id results, as the blank and error answers do, because the search
// script writes its messages there and the cover is aimed at it. returnPeriod goes unescaped into
// a quoted URL inside onclick, so pass only a period that returnPeriodOf has produced.
std::string tilesHtml(const MonthSettings& month, const std::string& returnPeriod) {
    std::string html = "<div class=\"tiles\" id=\"results\">";
    for (const Tile& tile : kTiles) {
        const std::string type = tile.type;
        const bool shown =
            (type == "GSTR1" && month.gstr1Tile) || (type == "GSTR2A" && month.gstr2aTile) ||
            (type == "GSTR2B" && month.gstr2bTile) || (type == "GSTR3B" && month.gstr3bTile);
        if (!shown) {
            continue;
        }
        std::string status;
        if (type == "GSTR1") {
            status = statusText(month.gstr1Status);
        } else if (type == "GSTR3B") {
            status = statusText(month.gstr3bStatus);
        }
        std::string click;
        // Only a tile with a page name becomes clickable: gstr1 leads to
        // /returns/auth/gstr1?rtn_prd= followed by the period.
        if (*tile.page) {
            click = " onclick=\"location.href='/returns/auth/" + std::string(tile.page) +
                    "?rtn_prd=" + returnPeriod + "'\"";
        }
        html += tileHtml(tile, status, click, "tile");
    }
    // These tiles depend on this switch alone and are added even when the GSTR3B tile itself is
    // hidden.
    if (month.staleTilesAfterGstr3b) {
        for (const Tile& tile : kRestlessTiles) {
            html += tileHtml(tile, "", "", "tile restless");
        }
    }
    return html + "</div>";
}

std::string errorResults(const std::string& message) {
    return "<div id=\"results\"><div class=\"alert alert-danger\">" + escapeHtml(message) +
           "</div></div>";
}

// The value an option carries on the page: the server's value behind the
// scenario's binding prefix.
std::string optionValue(const DashboardSettings& settings, const std::string& value) {
    // With the prefix on, abc becomes string:abc. An empty value stays empty, so a missing query
    // parameter still counts as false in the script and leaves the "Select" entry chosen.
    return settings.prefixedValues && !value.empty() ? "string:" + value : value;
}

nlohmann::json optionPairs(const DashboardSettings& settings,
                           const std::vector<std::pair<std::string, std::string>>& pairs) {
    // The explicit array matters when there are no pairs: a default JSON value would print as
    // null, and fillSelect calls forEach on the list.
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [value, text] : pairs) {
        out.push_back({optionValue(settings, value), text});
    }
    return out;
}

// JSON placed in a <script>: "</" must not appear in it.
std::string scriptJson(const nlohmann::json& value) {
    std::string text = value.dump();
    std::string out;
    for (char c : text) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

nlohmann::json yearOptions(const DashboardSettings& settings,
                           const std::vector<std::string>& years) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& year : years) {
        pairs.emplace_back(year, year);
    }
    return optionPairs(settings, pairs);
}

// What both dashboards read before they build their page.
struct DashboardView {
    // Both page functions unpack this struct by position, so the order of the fields matters.
    // services and returns are both strings; swapping them would still compile but exchange the
    // two origins.
    nlohmann::json scenario;
    DashboardSettings settings;
    std::vector<std::string> years;
    std::string services; // origins as the browser reached them
    std::string returns;
};

// No value when the request had no session and went to the sign-in page.
std::optional<DashboardView> openDashboard(const PageContext& context,
                                           const httplib::Request& request,
                                           httplib::Response& response) {
    // When this gives no value it has already written the redirect into response, so nothing more
    // may be put there.
    const auto taxpayer = signedInOrSentToSignIn(request, response, context.scenario,
                                                 context.sessions, context.ports.services);
    if (!taxpayer) {
        return std::nullopt;
    }
    DashboardView view;
    // Settings, years and later the month's settings are all read from this one value, so a page
    // does not mix two states of the scenario.
    view.scenario = taxpayer->snapshot();
    view.settings = dashboardSettings(view.scenario);
    view.years = financialYears(view.scenario);
    view.services = originWithPort(request, context.ports.services);
    view.returns = originWithPort(request, context.ports.returns);
    return view;
}

// Answers both a first visit and a search: without fin or mon in the query the results stay blank,
// otherwise they hold tiles or an error. The drop-downs are built in every case, and query values
// that match an option are selected again, even after an error.
void returnDashboard(const DashboardView& view, const httplib::Request& request,
                     httplib::Response& response) {
    const auto& [scenario, settings, years, services, returns] = view;

    const std::string fin = request.get_param_value("fin");
    const std::string qtr = request.get_param_value("qtr");
    const std::string mon = request.get_param_value("mon");

    std::string results = "<div id=\"results\"></div>";
    std::string tileScripts;
    // A parameter that is present but empty still counts as a search and goes through the checks;
    // qtr alone does not.
    if (request.has_param("fin") || request.has_param("mon")) {
        const auto period = returnPeriodOf(fin, mon);
        // The year must be one of those offered, and year and month together must give a period.
        // The last branch dereferences period, so this test has to come first.
        if (std::find(years.begin(), years.end(), fin) == years.end() || !period) {
            results =
                errorResults("Please select a valid financial year and return filing period.");
        } else if (settings.withQuarter && !quarterHoldsMonth(qtr, mon)) {
            // Reached only when the page offers quarters; without them a qtr in the query is not
            // compared with the month.
            results = errorResults("The period selected does not belong to the quarter selected.");
        } else {
            const MonthSettings month = monthSettings(scenario, *period);
            results = tilesHtml(month, *period);
            // Adds nothing when tilesMs is 0. The error branches leave tileScripts empty, so a
            // cover is laid over tiles only.
            tileScripts = coverScript("#results", month.overlays.tilesMs);
            if (month.staleTilesAfterGstr3b) {
                tileScripts += kRestlessTilesScript;
            }
        }
    }

    std::vector<std::pair<std::string, std::string>> quarters;
    // Maps each quarter's option value to the option values of its months. Both take the same
    // prefix as the drop-down entries, because the script looks a quarter up by its select value
    // and compares the months with option values. With the prefix on one side only, the period
    // list would stay empty after a quarter is chosen.
    nlohmann::json quarterMonths = nlohmann::json::object();
    for (const auto& quarter : portalQuarters()) {
        quarters.emplace_back(quarter.value, quarter.label);
        auto& months = quarterMonths[optionValue(settings, quarter.value)];
        months = nlohmann::json::array();
        for (int month : quarter.months) {
            months.push_back(optionValue(settings, monthValueOf(month)));
        }
    }
    std::vector<std::pair<std::string, std::string>> months;
    for (const auto& month : financialYearMonths()) {
        months.emplace_back(month.value, month.name);
    }

    PageParts parts;
    parts.title = "Goods and Services Tax | Returns Dashboard";
    parts.menu = signedInMenu(services, returns);
    parts.contentPane =
        breadcrumbRow(services + "/services/auth/fowelcome", "Returns", "", "") +
        fillTemplate(
            kDashboardBody,
            {{"FIRST_PLACE",
              settings.firstPlaceYear ? std::string(kFirstPlaceYear) : "<h4>File Returns</h4>"},
             {"PERIOD_FIELDS", std::string(settings.withQuarter ? kQuarterFields : kPeriodFields)},
             {"RESULTS", results}});
    // kFillScript has no placeholders and is added as it is. Its bare function reads PREFIX, which
    // the page's own script defines, so the two must go out together. The tile scripts come last,
    // after the drop-down fills have been started.
    parts.script = std::string(kFillScript) +
                   fillTemplate(kDashboardScript,
                                {{"PREFIX", scriptJson(settings.prefixedValues ? "string:" : "")},
                                 {"YEARS", scriptJson(yearOptions(settings, years))},
                                 {"QUARTERS", scriptJson(optionPairs(settings, quarters))},
                                 {"QUARTER_MONTHS", scriptJson(quarterMonths)},
                                 {"MONTHS", scriptJson(optionPairs(settings, months))},
                                 {"CHOSEN", scriptJson({{"fin", optionValue(settings, fin)},
                                                        {"qtr", optionValue(settings, qtr)},
                                                        {"mon", optionValue(settings, mon)}})},
                                 {"FILL_AFTER_CHANGE", settings.fillAfterChange ? "true" : "false"},
                                 {"DELAYS", scriptJson({{"year", settings.yearDelayMs},
                                                        {"quarter", settings.quarterDelayMs},
                                                        {"period", settings.periodDelayMs}})}}) +
                   tileScripts;
    sendPage(response, portalPage(parts));
}

// The annual-return dashboard: the year drop-down at
// /html/body/div[2]/div[2]/div/div[2]/div[1]/form/div/div[1]/select and its
// search button beside it in div[2].
constexpr std::string_view kAnnualBody = R"~(<div class="annual-body">
 <div class="annual-form panel">
  <form name="annualForm" onsubmit="return false;">
   <div class="row">
    <div class="field"><label for="annualFin">Financial Year*</label><select id="annualFin" name="fin"><option value="">Select</option></select></div>
    <div class="field"><button type="button" onclick="searchAnnual()">SEARCH</button></div>
   </div>
  </form>
 </div>
 <div class="annual-results">{{RESULTS}}</div>
</div>)~";

// Relies on kFillScript for byId, fillSelect and bare. The year list, the chosen year and the
// delay are inserted directly as call arguments, so each must be a complete JavaScript value.
constexpr std::string_view kAnnualScript = R"~(
var PREFIX = {{PREFIX}};
fillSelect(byId('annualFin'), {{YEARS}}, {{CHOSEN}}, {{DELAY}});
function searchAnnual() {
  var year = bare(byId('annualFin').value);
  if (!year) {
    byId('results').innerHTML = '<div class="alert alert-danger">Please select the financial year.</div>';
    return;
  }
  location.href = '/returns2/auth/annualreturn?fin=' + encodeURIComponent(year);
}
)~";

// Takes the same course as returnDashboard with the year alone: no fin leaves the results blank, a
// year not in the list gives an error, and a listed one gives two fixed tiles that carry neither a
// status nor a link.
void annualReturnDashboard(const DashboardView& view, const httplib::Request& request,
                           httplib::Response& response) {
    const auto& [scenario, settings, years, services, returns] = view;
    const std::string fin = request.get_param_value("fin");

    std::string results = "<div id=\"results\"></div>";
    if (request.has_param("fin")) {
        if (std::find(years.begin(), years.end(), fin) == years.end()) {
            results = errorResults("Please select a valid financial year.");
        } else {
            results =
                "<div class=\"tiles\" id=\"results\">"
                "<div class=\"tile\"><div class=\"hd\" data-ng-if=\"x.return_ty == 'GSTR9'\">"
                "<p class=\"rtn\">GSTR9</p><p>Annual Return</p></div></div>"
                "<div class=\"tile\"><div class=\"hd\" data-ng-if=\"x.return_ty == 'GSTR9C'\">"
                "<p class=\"rtn\">GSTR9C</p><p>Reconciliation Statement</p></div></div>"
                "</div>";
        }
    }

    PageParts parts;
    parts.title = "Goods and Services Tax | Annual Return";
    parts.menu = signedInMenu(services, returns);
    parts.contentPane =
        breadcrumbRow(services + "/services/auth/fowelcome", "Annual Return", "", "") +
        fillTemplate(kAnnualBody, {{"RESULTS", results}});
    parts.script = std::string(kFillScript) +
                   fillTemplate(kAnnualScript,
                                {{"PREFIX", scriptJson(settings.prefixedValues ? "string:" : "")},
                                 {"YEARS", scriptJson(yearOptions(settings, years))},
                                 {"CHOSEN", scriptJson(optionValue(settings, fin))},
                                 {"DELAY", std::to_string(settings.yearDelayMs)}});
    sendPage(response, portalPage(parts));
}

} // namespace

// The handlers stay in the server after this call returns, so the inner lambda holds its own
// copies of context and the page pointer. The outer lambda may capture by reference because it is
// used only here. A further dashboard needs just a function of type Page and one more serve call.
void registerDashboardPages(httplib::Server& returns, const PageContext& context) {
    using Page = void (*)(const DashboardView&, const httplib::Request&, httplib::Response&);
    const auto serve = [&returns, &context](const char* path, Page page) {
        returns.Get(path,
                    [context, page](const httplib::Request& request, httplib::Response& response) {
                        if (const auto view = openDashboard(context, request, response)) {
                            page(*view, request, response);
                        }
                    });
    };
    serve("/returns/auth/dashboard", returnDashboard);
    serve("/returns2/auth/annualreturn", annualReturnDashboard);
}

} // namespace localportal::pages
