/*
 * Builds two HTML fragments that the signed-in pages share, the menu bar and the breadcrumb row.
 * Both return finished markup as a string and keep no state; texts and addresses pass through
 * escapeHtml before they are placed in the markup.
 */
#include "localportal/pages/HtmlText.h"
#include "localportal/pages/PageContext.h"

namespace localportal::pages {

std::string signedInMenu(const std::string& servicesOrigin, const std::string& returnsOrigin) {
    return fillTemplate(
        R"~(<div class="menu">
<span title="Dashboard" onclick="location.href='{{SERVICES}}/services/auth/fowelcome'">Dashboard</span>
<span title="Returns Dashboard" onclick="location.href='{{RETURNS}}/returns/auth/dashboard'">Returns Dashboard</span>
<span title="Annual Return" onclick="location.href='{{RETURNS}}/returns2/auth/annualreturn'">Annual Return</span>
<span title="Track Return Status">Track Return Status</span>
</div>)~",
        {{"SERVICES", escapeHtml(servicesOrigin)}, {"RETURNS", escapeHtml(returnsOrigin)}});
}

std::string breadcrumbRow(const std::string& homeHref, const std::string& secondText,
                          const std::string& secondHref, const std::string& thirdText) {
    // The link has to stay inside the second list item: the return pages place their breadcrumb
    // cover on "ol.breadcrumb > li:nth-child(2) a", which finds nothing when secondHref is empty
    // and a span stands here instead.
    const std::string second = secondHref.empty()
                                   ? "<span>" + escapeHtml(secondText) + "</span>"
                                   : "<span><a href=\"" + escapeHtml(secondHref) + "\">" +
                                         escapeHtml(secondText) + "</a></span>";
    // Stays empty without a third text, so the trail then ends at the second entry rather than
    // with an empty list item.
    std::string third;
    if (!thirdText.empty()) {
        third = "<li><ng-switch><span>" + escapeHtml(thirdText) + "</span></ng-switch></li>";
    }
    return "<div class=\"breadcrumb-row\"><div class=\"crumbs\"><div><ol class=\"breadcrumb\">"
           "<li><a href=\"" +
           escapeHtml(homeHref) + "\">Dashboard</a></li><li><ng-switch>" + second +
           "</ng-switch></li>" + third + "</ol></div></div></div>";
}

} // namespace localportal::pages
