#include "localportal/PortalCalendar.h"
#include "localportal/SyntheticPdf.h"
#include "localportal/pages/CoverOverlay.h"
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageAccess.h"
#include "localportal/pages/PageContext.h"
#include "localportal/pages/PageSettings.h"

#include <chrono>
#include <compare>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace localportal::pages {

namespace {

// The browser is told to save the PDF rather than navigate to it, so the
// return page stays where it is while the portal takes its time.
constexpr std::string_view kDownloadScript = R"~(
function startDownload(url) {
  var link = document.createElement('a');
  link.href = url;
  link.download = '';
  document.body.appendChild(link);
  link.click();
  link.remove();
  document.dispatchEvent(new Event('pdfrequested'));
}
)~";

// Both return pages: the return's heading and period, its panels, and its
// buttons after BACK. Return pages hold no element of class "hd": the
// dashboard's tile search must come up empty once a return page is open.
constexpr std::string_view kReturnBody = R"~(<div class="return-body">
 <div class="return-head panel">
  <h3>{{HEADING}}</h3>
  <p>GSTIN - {{GSTIN}} &nbsp; Financial Year - {{FY}} &nbsp; Tax Period - {{MONTH}}</p>
 </div>
{{PANELS}}
 <div class="return-actions">
  <button type="button" data-ng-click="back()" onclick="history.back()">BACK</button>
{{BUTTONS}}
 </div>
</div>)~";

constexpr std::string_view kGstr1Panels =
    R"~( <div id="summaryView" class="panel" style="display: none;">
  <h4>Summary of GSTR-1</h4>
  <table class="summary">
   <tr><th>Description</th><th>No. of records</th><th>Value (&#8377;)</th></tr>
   <tr><td>4A, 4B, 6B, 6C - B2B, SEZ, DE Invoices</td><td>12</td><td>4,81,250.00</td></tr>
   <tr><td>7 - B2C (Others)</td><td>3</td><td>62,400.00</td></tr>
   <tr><td>12 - HSN-wise summary of outward supplies</td><td>5</td><td>5,43,650.00</td></tr>
  </table>
 </div>
 <div id="summaryState" class="panel-note"></div>)~";

// The summary shown in place: one page does everything.
constexpr std::string_view kGstr1SamePageButtons =
    R"~(  <button type="button" data-ng-click="page('/auth/gstr1/gstr1sum')" onclick="byId('summaryView').style.display = 'block';">VIEW SUMMARY</button>
{{GENERATE}})~";

// The summary on a page of its own: the first page only leads there.
// The first page's other buttons follow the summary link, so a walk over the
// buttons that clicked it meets a stale one next.
constexpr std::string_view kGstr1SummaryLink =
    R"~(  <button type="button" data-ng-click="page('/auth/gstr1/gstr1sum')" onclick="location.href = '/returns/auth/gstr1/gstr1sum?rtn_prd={{PERIOD}}';">VIEW SUMMARY</button>
  <button type="button" data-ng-click="downloadEinvDetails()" onclick="byId('summaryState').textContent = 'E-invoice details are being prepared.';">DOWNLOAD DETAILS FROM E-INVOICES (EXCEL)</button>)~";

// The portal makes the PDF from the summary generated on the page that shows
// it: without that the PDF button only says so.
constexpr std::string_view kGstr1GenerateButtons =
    R"~(  <button type="button" data-ng-click="getSummary()" onclick="summaryReady = true; byId('summaryView').style.display = 'block'; byId('summaryState').textContent = 'Summary generated.';">GENERATE SUMMARY</button>
{{PDF_BUTTON}})~";

constexpr std::string_view kGstr1PdfButton =
    R"~(  <button type="button" data-ng-click="genratepdfNew()" onclick="if (summaryReady) { startDownload('/returns/auth/pdf/gstr1?rtn_prd={{PERIOD}}'); } else { byId('summaryState').textContent = 'Please generate the summary first.'; }"><span>DOWNLOAD (PDF)</span></button>)~";

constexpr std::string_view kGstr3bPanels = R"~( <div class="panel">
  <table class="summary">
   <tr><th>Section</th><th>Integrated Tax</th><th>Central Tax</th><th>State/UT Tax</th></tr>
   <tr><td>3.1 Tax on outward and reverse charge inward supplies</td><td>24,150.00</td><td>18,310.00</td><td>18,310.00</td></tr>
   <tr><td>4 Eligible ITC</td><td>12,400.00</td><td>9,870.00</td><td>9,870.00</td></tr>
   <tr><td>6.1 Payment of tax</td><td>11,750.00</td><td>8,440.00</td><td>8,440.00</td></tr>
  </table>
 </div>)~";

constexpr std::string_view kGstr3bDownloadButton =
    R"~(  <button type="button" data-ng-click="{{CLICK}}" onclick="startDownload('/returns/auth/pdf/gstr3b?rtn_prd={{PERIOD}}')">DOWNLOAD FILED GSTR-3B</button>)~";

// Button at //*[@id="statustable"]/div/div/div/div/div[2]/div/div[2]/button.
// Shown as a page-wide overlay, it takes every click until it is closed.
constexpr std::string_view kStatusTable =
    R"~(<div id="statustable" class="modal" style="display: block; z-index: 1040;">
 <div class="modal-dialog">
  <div class="modal-content">
   <div class="modal-frame">
    <div class="modal-inner">
     <div class="modal-header"><h4>Return filing status</h4></div>
     <div class="modal-main">
      <div class="modal-rows">
       <div class="modal-text">GSTR-3B for this period has been filed. The filed return can be downloaded as PDF.</div>
       <div class="modal-buttons"><button type="button" onclick="byId('statustable').setAttribute('style', 'display: none;');">OK</button></div>
      </div>
     </div>
    </div>
   </div>
  </div>
 </div>
</div>)~";

// How often each return page was opened, and how many PDFs were asked for
// since the last opening: a scenario may fail the first visits of a month,
// or make the second copy of a double click slow. Each taxpayer's visits
// count on their own, as each taxpayer's return pages are their own.
class ReturnVisits {
  public:
    struct Key {
        TaxpayerId taxpayer;
        std::string returnType;
        std::string period;
        auto operator<=>(const Key&) const = default;
    };
    void visited(const Key& key) {
        std::lock_guard lock(mutex_);
        auto& count = counts_[key];
        ++count.visits;
        count.downloads = 0;
    }
    struct Download {
        int visit;
        int copy; // 1 for the first download of the visit
    };
    Download downloaded(const Key& key) {
        std::lock_guard lock(mutex_);
        auto& count = counts_[key];
        ++count.downloads;
        return {count.visits, count.downloads};
    }

  private:
    struct Count {
        int visits = 0;
        int downloads = 0;
    };
    std::mutex mutex_;
    std::map<Key, Count> counts_;
};

struct PeriodView {
    std::string period;        // MMYYYY
    std::string financialYear; // 2023-24
    std::string monthName;     // January
};

PeriodView viewOf(const std::string& period) {
    PeriodView view{period, financialYearOfPeriod(period), ""};
    const int month = std::stoi(period.substr(0, 2));
    for (const auto& candidate : financialYearMonths()) {
        if (candidate.number == month) {
            view.monthName = candidate.name;
        }
    }
    return view;
}

std::string returnBody(std::string_view heading, const nlohmann::json& scenario,
                       const PeriodView& view, std::string_view panels,
                       const std::string& buttons) {
    return fillTemplate(kReturnBody, {{"HEADING", std::string(heading)},
                                      {"GSTIN", escapeHtml(scenarioGstin(scenario))},
                                      {"FY", view.financialYear},
                                      {"MONTH", view.monthName},
                                      {"PANELS", std::string(panels)},
                                      {"BUTTONS", buttons}});
}

std::string pageFrame(const PageContext& context, const httplib::Request& request,
                      const std::string& title, const std::string& crumb, const std::string& body,
                      const std::string& overlays, const OverlaySettings& covers) {
    const std::string services = originWithPort(request, context.ports.services);
    const std::string returns = originWithPort(request, context.ports.returns);
    PageParts parts;
    parts.title = title;
    parts.menu = signedInMenu(services, returns);
    parts.contentPane = breadcrumbRow(services + "/services/auth/fowelcome", "Returns",
                                      "/returns/auth/dashboard", crumb) +
                        body;
    parts.overlays = overlays;
    parts.script =
        "function byId(id) { return document.getElementById(id); }\n"
        "var summaryReady = false;\n" +
        std::string(kDownloadScript) +
        coverScript("ol.breadcrumb > li:nth-child(2) a", covers.breadcrumbMs, "pdfrequested");
    return portalPage(parts);
}

bool refusedPeriod(const httplib::Request& request, httplib::Response& response) {
    if (isReturnPeriod(request.get_param_value("rtn_prd"))) {
        return false;
    }
    response.status = 400;
    response.set_content("rtn_prd must be a return period MMYYYY", "text/plain");
    return true;
}

std::string gstr1Buttons(const MonthSettings& month, const std::string& period, bool summaryPage) {
    const std::string pdf = month.download.gstr1PdfButton
                                ? fillTemplate(kGstr1PdfButton, {{"PERIOD", period}})
                                : std::string();
    const std::string generate = fillTemplate(kGstr1GenerateButtons, {{"PDF_BUTTON", pdf}});
    if (summaryPage) {
        return generate;
    }
    if (month.download.gstr1SummaryPage) {
        return fillTemplate(kGstr1SummaryLink, {{"PERIOD", period}});
    }
    return fillTemplate(kGstr1SamePageButtons, {{"GENERATE", generate}});
}

// A return's month as the signed-in taxpayer sees it, for a return page or
// its PDF.
struct ReturnMonth {
    TaxpayerScenario taxpayer;
    nlohmann::json scenario;
    PeriodView view;
    MonthSettings month;
};

// The month the request asks for; none when the request has been answered
// already (sent to sign in, or refused for a period that is not one).
std::optional<ReturnMonth> requestedMonth(const PageContext& context,
                                          const httplib::Request& request,
                                          httplib::Response& response) {
    const auto taxpayer = signedInOrSentToSignIn(request, response, context.scenario,
                                                 context.sessions, context.ports.services);
    if (!taxpayer || refusedPeriod(request, response)) {
        return std::nullopt;
    }
    const auto scenario = taxpayer->snapshot();
    PeriodView view = viewOf(request.get_param_value("rtn_prd"));
    MonthSettings month = monthSettings(scenario, view.period);
    return ReturnMonth{*taxpayer, scenario, std::move(view), std::move(month)};
}

// The GSTR-1 return, or with `summaryPage` its summary page.
void gstr1Page(const PageContext& context, ReturnVisits& visits, const httplib::Request& request,
               httplib::Response& response, bool summaryPage) {
    const auto requested = requestedMonth(context, request, response);
    if (!requested) {
        return;
    }
    const auto& [taxpayer, scenario, view, month] = *requested;
    if (!summaryPage) {
        visits.visited({taxpayer.taxpayer(), "GSTR1", view.period});
    }
    const std::string body =
        returnBody("GSTR-1 - Details of outward supplies of goods or services", scenario, view,
                   kGstr1Panels, gstr1Buttons(month, view.period, summaryPage));
    sendPage(response, pageFrame(context, request, "Goods and Services Tax | GSTR-1",
                                 summaryPage ? "GSTR-1/IFF Summary" : "GSTR-1/IFF", body, "",
                                 month.overlays));
}

void gstr3bPage(const PageContext& context, ReturnVisits& visits, const httplib::Request& request,
                httplib::Response& response) {
    const auto requested = requestedMonth(context, request, response);
    if (!requested) {
        return;
    }
    const auto& [taxpayer, scenario, view, month] = *requested;
    visits.visited({taxpayer.taxpayer(), "GSTR3B", view.period});
    std::string button;
    if (!month.download.gstr3bButton.empty()) {
        button =
            fillTemplate(kGstr3bDownloadButton, {{"CLICK", escapeHtml(month.download.gstr3bButton)},
                                                 {"PERIOD", view.period}});
    }
    const std::string body =
        returnBody("GSTR-3B - Monthly Return", scenario, view, kGstr3bPanels, button);
    sendPage(response, pageFrame(context, request, "Goods and Services Tax | GSTR-3B", "GSTR-3B",
                                 body, month.download.statusPopup ? std::string(kStatusTable) : "",
                                 month.overlays));
}

// Sends the PDF spread over `milliseconds`, a tenth at a time, so the browser
// has a partial download on disk meanwhile.
void sendSlowly(httplib::Response& response, std::string pdf, int milliseconds) {
    auto shared = std::make_shared<const std::string>(std::move(pdf));
    const std::size_t piece = shared->size() / 10 + 1;
    response.set_content_provider(
        shared->size(), "application/pdf",
        [shared, piece, milliseconds](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds / 10));
            const auto length = std::min(piece, shared->size() - offset);
            return sink.write(shared->data() + offset, length);
        });
}

// The PDF of a return, named as the portal names it. The scenario may hold
// it back for a while, have it never come (the browser then gets an empty
// answer and saves nothing), fail it on the first visits of the return page,
// or send a copy slowly.
void returnPdf(const PageContext& context, ReturnVisits& visits, const httplib::Request& request,
               httplib::Response& response, const std::string& returnType) {
    const auto requested = requestedMonth(context, request, response);
    if (!requested) {
        return;
    }
    const auto& [taxpayer, scenario, view, month] = *requested;
    const std::string& period = view.period;
    const auto download = visits.downloaded({taxpayer.taxpayer(), returnType, period});
    if (month.download.delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(month.download.delayMs));
    }
    if (month.download.never || download.visit <= month.download.failVisits) {
        response.status = 204;
        return;
    }
    const std::string gstin = scenarioGstin(scenario);
    const std::string fileType = returnType == "GSTR1" && month.gstr1IsIff ? "IFF" : returnType;
    const std::string fileName = fileType + "_" + gstin + "_" + period + ".pdf";
    response.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    response.set_header("Cache-Control", "no-store");
    std::string pdf = smallPdf({fileType == "IFF"       ? "IFF - Invoice Furnishing Facility"
                                : returnType == "GSTR1" ? "Form GSTR-1"
                                                        : "Form GSTR-3B",
                                "GSTIN: " + gstin, "Financial year: " + view.financialYear,
                                "Tax period: " + view.monthName + " (" + period + ")"});
    const auto& slow = month.download.copyBodyMs;
    const int bodyMs = download.copy <= static_cast<int>(slow.size()) ? slow[download.copy - 1] : 0;
    if (bodyMs > 0) {
        sendSlowly(response, std::move(pdf), bodyMs);
    } else {
        response.set_content(pdf, "application/pdf");
    }
}

} // namespace

void registerReturnPages(httplib::Server& returns, const PageContext& context) {
    auto visits = std::make_shared<ReturnVisits>();
    returns.Get("/returns/auth/gstr1",
                [context, visits](const httplib::Request& request, httplib::Response& response) {
                    gstr1Page(context, *visits, request, response, false);
                });
    returns.Get("/returns/auth/gstr1/gstr1sum",
                [context, visits](const httplib::Request& request, httplib::Response& response) {
                    gstr1Page(context, *visits, request, response, true);
                });
    returns.Get("/returns/auth/gstr3b",
                [context, visits](const httplib::Request& request, httplib::Response& response) {
                    gstr3bPage(context, *visits, request, response);
                });
    returns.Get("/returns/auth/pdf/gstr1",
                [context, visits](const httplib::Request& request, httplib::Response& response) {
                    returnPdf(context, *visits, request, response, "GSTR1");
                });
    returns.Get("/returns/auth/pdf/gstr3b",
                [context, visits](const httplib::Request& request, httplib::Response& response) {
                    returnPdf(context, *visits, request, response, "GSTR3B");
                });
}

} // namespace localportal::pages
