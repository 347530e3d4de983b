// Every element the program looks for on the portal's pages, found by the
// very locator it uses, on the page where it looks.
#include "tests/localportal/PageTestBase.h"

namespace corvath::testing {
namespace {

using browser::Locator;

// One row of a page's table: where to look and what the first element found there must be.
struct Expected {
    Locator locator;
    std::string tag;
    std::string text; // the element's visible text; empty: not compared
};

// Switches on the pop-ups, the extra year drop-down and the status pop-up together, so that a
// single walk through the pages meets elements that would not otherwise all be there.
nlohmann::json everythingShown() {
    auto scenario = pageScenario();
    scenario["popups"] = {{"coreTable", "shown"}, {"adhrtableV", true}, {"caNumpopupV", true}};
    scenario["dashboard"] = {{"layout", "quarter"}, {"first_place_year", true}};
    scenario["returns"]["012024"]["download"] = {{"status_popup", true}};
    return scenario;
}

class PageLocatorTest : public PageTest {
  protected:
    PageLocatorTest() : PageTest(everythingShown()) {}

    // Checks the page as it stands and does not wait, so callers first make sure that it has
    // loaded. Only the first match of a locator is looked at. A locator without a match ends this
    // function but not the test: the remaining rows of that table are skipped and the next page is
    // still checked.
    void expectAll(const std::string& page, const std::vector<Expected>& table) {
        for (const auto& expected : table) {
            SCOPED_TRACE(page + ": " + expected.locator.value());
            const auto found = session->findElements(expected.locator);
            ASSERT_EQ(found.size() >= 1, true) << "nothing at the locator";
            // The tag is asked for by script, with the element passed in by its reference.
            // Browsers report HTML tag names in capitals, hence the lower-casing.
            const auto tag = session->executeScript("return arguments[0].tagName.toLowerCase();",
                                                    nlohmann::json::array({found[0].reference()}));
            EXPECT_EQ(tag.get<std::string>(), expected.tag);
            if (!expected.text.empty()) {
                EXPECT_EQ(found[0].text(), expected.text);
            }
        }
    }
};

// Counted from the top of the document, so these paths also pin down the nesting of the portal's
// pages.
const std::string kContent = "/html/body/div[2]/div[2]/div";
const std::string kForm = kContent + "/div[2]/div[2]/form/div[1]";
const std::string kBreadcrumb = kContent + "/div[1]/div[1]/div/ol/li[2]/ng-switch/span/a";

TEST_F(PageLocatorTest, EveryLocatorResolvesOnItsPage) {
    session->navigate(services("/"));
    expectAll("sign-in page", {
                                  {Locator::name("user_name"), "input", ""},
                                  {Locator::id("user_pass"), "input", ""},
                                  {Locator::id("imgCaptcha"), "img", ""},
                                  {Locator::name("captcha"), "input", ""},
                              });

    // Signs in from the page just checked, so the welcome page is reached as it is after a real
    // sign-in, with its pop-ups.
    submitSignIn(kUser, kPassword, kFirstCaptcha);
    ASSERT_TRUE(landsOn(services("/services/auth/fowelcome")));
    expectAll("welcome page",
              {
                  {Locator::xpath(kContent + "/div[2]/div[2]/div/div[1]/div[3]/div/div[1]/button"),
                   "button", "RETURN DASHBOARD"},
                  {Locator::css("span[title=\"Annual Return\"]"), "span", "Annual Return"},
                  {Locator::xpath("//*[@id=\"coreTable\"]"), "div", ""},
                  {Locator::xpath("//*[@id=\"adhrtableV\"]/div/div/div[2]/a[2]"), "a", ""},
                  {Locator::xpath("//*[@id=\"caNumpopupV\"]/div/div/div[2]/a[2]"), "a", ""},
              });

    session->navigate(returns("/returns/auth/dashboard"));
    // Both year drop-downs have to be there at once: the form's own in its div 1, and the one at
    // the first place tried, which the scenario turns on.
    expectAll(
        "return dashboard",
        {
            {Locator::xpath(kForm + "/div[2]/label"), "label", "Quarter"},
            {Locator::xpath(kForm + "/div[1]/select"), "select", ""},
            {Locator::xpath(kForm + "/div[2]/select"), "select", ""},
            {Locator::xpath(kForm + "/div[3]/select"), "select", ""},
            {Locator::xpath(kForm + "/div[4]/button"), "button", "SEARCH"},
            {Locator::xpath(kContent + "/div[2]/div[1]/form/div/div[1]/select"), "select", ""},
        });

    searchMonth("Q4", "01");
    // The result is drawn after the search, and expectAll would not wait for it.
    ASSERT_TRUE(eventually([&] { return present(Locator::className("hd")); }));
    // Adding a space on both sides of the class list finds "hd" as a whole word: a class list of
    // "box hd" becomes " box hd " and matches, while "hdr" does not.
    expectAll("search result",
              {
                  {Locator::xpath("//*[contains(concat(' ', @class, ' '), ' hd ')]"
                                  "//p[text()='Details of outward supplies of goods or services']"),
                   "p", "Details of outward supplies of goods or services"},
                  {Locator::css(".hd[data-ng-if=\"x.return_ty == 'GSTR3B'\"]"), "div", ""},
              });

    session->navigate(returns("/returns/auth/gstr1?rtn_prd=012024"));
    expectAll(
        "GSTR-1 return page",
        {
            {Locator::css("button[data-ng-click=\"getSummary()\"]"), "button", ""},
            {Locator::css("button[data-ng-click=\"page('/auth/gstr1/gstr1sum')\"]"), "button", ""},
            {Locator::css("button[data-ng-click=\"genratepdfNew()\"] span"), "span",
             "DOWNLOAD (PDF)"},
            {Locator::xpath(kBreadcrumb), "a", "Returns"},
        });

    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    // text() gives only visible text, so the "OK" row passes only with the status pop-up open, as
    // the scenario sets it.
    expectAll(
        "GSTR-3B return page",
        {
            {Locator::css("button[data-ng-click=\"downloadPdf()\"]"), "button", ""},
            {Locator::xpath("//*[@id=\"statustable\"]/div/div/div/div/div[2]/div/div[2]/button"),
             "button", "OK"},
            {Locator::xpath(kBreadcrumb), "a", "Returns"},
        });

    session->navigate(returns("/returns2/auth/annualreturn"));
    expectAll(
        "annual-return dashboard",
        {
            {Locator::xpath(kContent + "/div[2]/div[1]/form/div/div[1]/select"), "select", ""},
            {Locator::xpath(kContent + "/div[2]/div[1]/form/div/div[2]/button"), "button",
             "SEARCH"},
        });
}

// The drop-downs offer the scenario's years and the portal's own quarter and
// month names, in the texts the program compares against.
TEST_F(PageLocatorTest, DropDownsOfferScenarioYearsAndPortalPeriodNames) {
    signIn();
    session->navigate(returns("/returns/auth/dashboard"));
    // Finds the select again on every call, so the list shows the options at that moment and not
    // those of an earlier choice.
    const auto texts = [&](const std::string& xpath) {
        std::vector<std::string> out;
        for (const auto& option :
             session->findElement(Locator::xpath(xpath)).findElements(Locator::tagName("option"))) {
            out.push_back(option.text());
        }
        return out;
    };
    EXPECT_EQ(texts(kForm + "/div[1]/select"),
              (std::vector<std::string>{"Select", "2024-25", "2023-24"}));
    // The quarter and its months come once the drop-down before is chosen.
    EXPECT_EQ(texts(kForm + "/div[2]/select"), (std::vector<std::string>{"Select"}));
    // The quarters are read right after this without waiting, so the page has to fill them in as
    // soon as the year is chosen.
    choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[1]/select")), "2023-24");
    EXPECT_EQ(texts(kForm + "/div[2]/select"),
              (std::vector<std::string>{"Select", "Quarter 1 (Apr - Jun)", "Quarter 2 (Jul - Sep)",
                                        "Quarter 3 (Oct - Dec)", "Quarter 4 (Jan - Mar)"}));
    std::vector<std::string> months;
    // Options are chosen by short value, such as "Q1", while the texts compared are the long ones,
    // such as "Quarter 1 (Apr - Jun)".
    for (const std::string quarter : {"Q1", "Q2", "Q3", "Q4"}) {
        choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[2]/select")), quarter);
        const auto offered = texts(kForm + "/div[3]/select");
        // The placeholder and three months. Months left over from the quarter chosen before would
        // make the count too high.
        ASSERT_EQ(offered.size(), 4u) << quarter;
        EXPECT_EQ(offered.front(), "Select");
        // Leaves out the placeholder, so four rounds of three give twelve months, from April to
        // March as the financial year runs.
        months.insert(months.end(), offered.begin() + 1, offered.end());
    }
    EXPECT_EQ(months, (std::vector<std::string>{"April", "May", "June", "July", "August",
                                                "September", "October", "November", "December",
                                                "January", "February", "March"}));
}

} // namespace
} // namespace corvath::testing
