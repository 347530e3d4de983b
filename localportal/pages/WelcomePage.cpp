/*
 * Serves the dashboard a browser reaches after signing in, with the pop-ups its taxpayer's
 * scenario asks for. A request first has to pass the session check; after that, one snapshot of
 * the taxpayer supplies both the text and the pop-up settings. The pop-ups are either part of the
 * page from the start or wait in an inert template until a timer inserts them. The Escape handler
 * is installed in both cases and looks for its pop-up at each key press, so it also works on one
 * that arrives late.
 */
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageAccess.h"
#include "localportal/pages/PageContext.h"
#include "localportal/pages/PageSettings.h"

namespace localportal::pages {

namespace {

// The return-dashboard button lands at
// /html/body/div[2]/div[2]/div/div[2]/div[2]/div/div[1]/div[3]/div/div[1]/button.
constexpr std::string_view kWelcomeBody = R"~(<div class="welcome-body">
 <div class="welcome-title"><h3>Welcome to the GST Common Portal</h3><p>GSTIN: {{GSTIN}}</p></div>
 <div class="welcome-panels">
  <div class="row">
   <div class="quick-links panel">
    <div class="panel-heading"><h4>Quick Links</h4></div>
    <div class="panel-note">Returns, payments and notices at one place.</div>
    <div class="panel-actions">
     <div class="actions">
      <div class="action"><button type="button" onclick="location.href='{{RETURNS}}/returns/auth/dashboard'">RETURN DASHBOARD</button></div>
      <div class="action"><button type="button">CREATE CHALLAN</button></div>
      <div class="action"><button type="button">VIEW NOTICES AND ORDERS</button></div>
     </div>
    </div>
   </div>
   <div class="profile panel">
    <div class="panel-heading"><h4>Profile</h4></div>
    <div class="panel-note">Registration status: Active</div>
   </div>
  </div>
 </div>
</div>)~";

// Pop-ups the portal shows over the welcome page after sign-in, topmost
// first. Only the first one answers the Escape key; the other two close
// through their second link.
constexpr std::string_view kCoreTable =
    R"~(<div id="coreTable" class="modal" style="{{STYLE}}" tabindex="-1">
 <div class="modal-dialog"><div class="modal-content">
  <div class="modal-header"><h4>Core registration details</h4></div>
  <div class="modal-body">Please review your core registration details. Press Esc to close.</div>
 </div></div>
</div>
)~";

// ID is filled in twice, on the box and in the second link's handler, and the two must agree or
// the link would close nothing. The first link only cancels its own click and leaves the pop-up
// open.
constexpr std::string_view kLinkPopup =
    R"~(<div id="{{ID}}" class="modal" style="display: block; z-index: {{Z}};">
 <div class="modal-dialog"><div class="modal-content">
  <div class="modal-body">{{TEXT}}</div>
  <div class="modal-footer"><a href="#" onclick="return false;">{{FIRST}}</a><a href="#" onclick="document.getElementById('{{ID}}').setAttribute('style', 'display: none;'); return false;">{{SECOND}}</a></div>
 </div></div>
</div>
)~";

// The first pop-up may take more than one Escape before it hides; every
// press is counted in window.coreTableEscapes so a test can see how many came.
constexpr std::string_view kEscapeScript = R"~(
window.coreTableEscapes = 0;
document.addEventListener('keydown', function (event) {
  if (event.key !== 'Escape') { return; }
  window.coreTableEscapes += 1;
  var core = document.getElementById('coreTable');
  if (core && window.coreTableEscapes >= {{ESCAPES}} &&
      core.getAttribute('style') !== 'display: none;') {
    core.setAttribute('style', 'display: none;');
  }
});
)~";

// Pop-ups that come late wait in a template and take its place by a timer,
// as those of a page that builds them in script do.
constexpr std::string_view kLatePopupsScript = R"~(
setTimeout(function () {
  var later = document.getElementById('popupsLater');
  later.insertAdjacentHTML('beforebegin', later.innerHTML);
  later.parentNode.removeChild(later);
}, {{DELAY}});
)~";

// Builds the markup for the wanted pop-ups, or an empty string if there are none. The z-index
// values 1030, 1020 and 1010 set the stacking, so closing an upper one uncovers the next.
std::string popups(const PopupSettings& settings) {
    std::string html;
    // There are three cases: "shown" is visible, "hidden" is in the document but not displayed,
    // and any other value leaves the element out. The hidden style has to match the string the
    // Escape script compares with, character for character.
    if (settings.coreTable == "shown" || settings.coreTable == "hidden") {
        html += fillTemplate(
            kCoreTable, {{"STYLE", settings.coreTable == "shown" ? "display: block; z-index: 1030;"
                                                                 : "display: none;"}});
    }
    if (settings.adhrtableV) {
        html += fillTemplate(kLinkPopup,
                             {{"ID", "adhrtableV"},
                              {"Z", "1020"},
                              {"TEXT", "Aadhaar authentication of the promoters is pending."},
                              {"FIRST", "Authenticate now"},
                              {"SECOND", "Remind me later"}});
    }
    if (settings.caNumpopupV) {
        html += fillTemplate(
            kLinkPopup,
            {{"ID", "caNumpopupV"},
             {"Z", "1010"},
             {"TEXT", "Please update the contact numbers of your authorised signatory."},
             {"FIRST", "Update now"},
             {"SECOND", "Skip"}});
    }
    return html;
}

void welcomePage(const PageContext& context, const httplib::Request& request,
                 httplib::Response& response) {
    const auto taxpayer = signedInOrSentToSignIn(request, response, context.scenario,
                                                 context.sessions, context.ports.services);
    // An empty result means the helper has already dealt with the response, so nothing may be
    // written to it here.
    if (!taxpayer) {
        return;
    }
    // Taken once, so the GSTIN and the pop-ups describe the same state even if the scenario
    // changes meanwhile.
    const auto scenario = taxpayer->snapshot();
    const std::string services = originWithPort(request, context.ports.services);
    const std::string returns = originWithPort(request, context.ports.returns);

    PageParts parts;
    parts.title = "Goods and Services Tax | Dashboard";
    parts.menu = signedInMenu(services, returns);
    parts.contentPane = breadcrumbRow(services + "/services/auth/fowelcome", "Dashboard", "", "") +
                        fillTemplate(kWelcomeBody, {{"GSTIN", escapeHtml(scenarioGstin(scenario))},
                                                    {"RETURNS", escapeHtml(returns)}});
    const PopupSettings popupsWanted = popupSettings(scenario);
    // With coreTableEscapes at 3, two presses are only counted and the third hides the pop-up; at
    // 1 or less the first press does. Presses made before a late pop-up arrives count too, so it
    // may then close on the next one.
    parts.script =
        fillTemplate(kEscapeScript, {{"ESCAPES", std::to_string(popupsWanted.coreTableEscapes)}});
    // A delay of zero or less puts the pop-ups straight into the page. Otherwise their ids cannot
    // be found until the timer has copied the template's content out and removed the template.
    if (popupsWanted.delayMs > 0) {
        parts.overlays = "<template id=\"popupsLater\">" + popups(popupsWanted) + "</template>";
        parts.script +=
            fillTemplate(kLatePopupsScript, {{"DELAY", std::to_string(popupsWanted.delayMs)}});
    } else {
        parts.overlays = popups(popupsWanted);
    }
    sendPage(response, portalPage(parts));
}

} // namespace

// This path is also the target of the sign-in outcomes and of the breadcrumb above, so all of them
// have to change together.
void registerWelcomePage(httplib::Server& services, const PageContext& context) {
    services.Get("/services/auth/fowelcome",
                 [context](const httplib::Request& request, httplib::Response& response) {
                     welcomePage(context, request, response);
                 });
}

} // namespace localportal::pages
