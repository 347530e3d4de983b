// The return dashboard: its two form layouts, the year drop-down at the first
// place tried, options that come late, and the tiles a search lists.
#include "tests/localportal/PageTestBase.h"

namespace corvath::testing {
namespace {

using browser::Locator;

// These paths count elements from the top of the document, so one more wrapper or sibling div in
// the portal's page makes them miss or hit something else.
const std::string kContent = "/html/body/div[2]/div[2]/div";
const std::string kForm = kContent + "/div[2]/div[2]/form/div[1]";
const std::string kFirstPlaceYear = kContent + "/div[2]/div[1]/form/div/div[1]/select";
const std::string kBreadcrumb = kContent + "/div[1]/div[1]/div/ol/li[2]/ng-switch/span/a";
const std::string kGstr1Text = "Details of outward supplies of goods or services";
const std::string kGstr3bTile = ".hd[data-ng-if=\"x.return_ty == 'GSTR3B'\"]";

// Replaces the whole dashboard section instead of merging into it: a setting that pageScenario may
// hold there is lost unless the caller repeats it.
nlohmann::json withDashboard(const nlohmann::json& dashboard) {
    auto scenario = pageScenario();
    scenario["dashboard"] = dashboard;
    return scenario;
}

// Goes through the tiles and keeps the paragraphs whose visible text equals the GSTR-1 heading
// exactly. The result is empty while no such tile is listed, so callers can poll its size; it
// holds the paragraphs, not the tiles, and those are what gets clicked.
std::vector<browser::Element> gstr1Paragraphs(browser::Session& session) {
    std::vector<browser::Element> out;
    for (const auto& tile : session.findElements(Locator::className("hd"))) {
        for (const auto& paragraph : tile.findElements(Locator::tagName("p"))) {
            if (paragraph.text() == kGstr1Text) {
                out.push_back(paragraph);
            }
        }
    }
    return out;
}

using PageDashboardTest = PageTest;

TEST_F(PageDashboardTest, SearchListsTilesThatOpenReturnPagesWithABreadcrumbBack) {
    signIn();
    EXPECT_FALSE(present(Locator::xpath(kFirstPlaceYear)));

    searchMonth("Q4", "01");
    ASSERT_TRUE(eventually([&] { return present(Locator::css(kGstr3bTile)); }));
    session->findElement(Locator::css(kGstr3bTile)).click();
    // The period is written month first, then calendar year: month 01 of the fourth quarter of
    // 2023-24 is January 2024, hence 012024.
    ASSERT_TRUE(landsOn(returns("/returns/auth/gstr3b?rtn_prd=012024"))) << session->currentUrl();
    EXPECT_FALSE(present(Locator::className("hd")));

    session->findElement(Locator::xpath(kBreadcrumb)).click();
    ASSERT_TRUE(landsOn(returns("/returns/auth/dashboard")));

    searchMonth("Q4", "01");
    ASSERT_TRUE(eventually([&] { return gstr1Paragraphs(*session).size() == 1; }));
    // Looked up afresh for the click, because the wait above keeps only the count and drops the
    // elements it found.
    gstr1Paragraphs(*session).front().click();
    ASSERT_TRUE(landsOn(returns("/returns/auth/gstr1?rtn_prd=012024"))) << session->currentUrl();
    EXPECT_FALSE(present(Locator::className("hd")));
    session->findElement(Locator::xpath(kBreadcrumb)).click();
    EXPECT_TRUE(landsOn(returns("/returns/auth/dashboard")));
}

TEST_F(PageDashboardTest, MonthOutsideTheChosenQuarterListsNoReturns) {
    signIn();
    // The form offers only the chosen quarter's months ...
    session->navigate(returns("/returns/auth/dashboard"));
    choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[1]/select")), "2023-24");
    choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[2]/select")), "Q1");
    // Q1 runs from April to June, so January has no option here and the choice must throw.
    EXPECT_THROW(
        choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[3]/select")), "01"),
        browser::NoSuchOption);
    // ... and a search that asks for another month anyway lists nothing.
    session->navigate(returns("/returns/auth/dashboard?fin=2023-24&qtr=Q1&mon=01"));
    // The alert is waited for first. Without that, the check for missing tiles would also pass on
    // a page that has not shown its result yet.
    ASSERT_TRUE(eventually([&] { return present(Locator::css("#results .alert")); }));
    EXPECT_FALSE(present(Locator::className("hd")));
}

class PageDashboardPeriodLayoutTest : public PageTest {
  protected:
    // The scenario goes to PageTest when it is constructed, so a test that needs other portal
    // settings needs a fixture class of its own.
    PageDashboardPeriodLayoutTest()
        : PageTest(withDashboard({{"layout", "period"}, {"first_place_year", true}})) {}
};

TEST_F(PageDashboardPeriodLayoutTest, FormWithoutQuarterHasPeriodSecondAndSearchThird) {
    signIn();
    session->navigate(returns("/returns/auth/dashboard"));
    // With quarters the form has selects in div 1 to 3 and the button in div 4. Here the period
    // select moves up to div 2 and the button to div 3, so the old places must be empty.
    EXPECT_NE(session->findElement(Locator::xpath(kForm + "/div[2]/label")).text(), "Quarter");
    EXPECT_FALSE(present(Locator::xpath(kForm + "/div[4]/button")));
    EXPECT_FALSE(present(Locator::xpath(kForm + "/div[3]/select")));

    // The year chosen at the first place tried is the one the search uses.
    choosePortalValue(session->findElement(Locator::xpath(kFirstPlaceYear)), "2023-24");
    choosePortalValue(session->findElement(Locator::xpath(kForm + "/div[2]/select")), "01");
    session->findElement(Locator::xpath(kForm + "/div[3]/button")).click();
    EXPECT_TRUE(eventually([&] { return present(Locator::css(kGstr3bTile)); }));
}

class PageDashboardLateOptionsTest : public PageTest {
  protected:
    // Only the year options are held back, by 8 seconds; the select itself is there from the
    // start.
    PageDashboardLateOptionsTest()
        : PageTest(withDashboard({{"options_delay_ms", {{"year", 8000}}}})) {}
};

TEST_F(PageDashboardLateOptionsTest, YearOptionsArriveAfterTheDropDown) {
    signIn();
    session->navigate(returns("/returns/auth/dashboard"));
    const auto year = session->findElement(Locator::xpath(kForm + "/div[1]/select"));
    // The single option is the "Select" placeholder. This has to be read before the 8 seconds are
    // over.
    EXPECT_EQ(year.findElements(Locator::tagName("option")).size(), 1u);
    // Three options are the placeholder and two years. The same element is asked again and again,
    // so this also requires that the page fills the select in place instead of swapping it for a
    // new one.
    EXPECT_TRUE(
        eventually([&] { return year.findElements(Locator::tagName("option")).size() == 3; },
                   std::chrono::seconds(30)));
    // The quarter waits for a year to be chosen.
    EXPECT_EQ(session->findElement(Locator::xpath(kForm + "/div[2]/select"))
                  .findElements(Locator::tagName("option"))
                  .size(),
              1u);
}

class PageDashboardTileAbsentTest : public PageTest {
  protected:
    PageDashboardTileAbsentTest() : PageTest(scenario()) {}
    // Static because it is called to build the base class's argument, before any part of this
    // object exists.
    static nlohmann::json scenario() {
        auto scenario = pageScenario();
        scenario["returns"]["012024"]["tiles"] = {{"GSTR3B", false}};
        return scenario;
    }
};

TEST_F(PageDashboardTileAbsentTest, MonthWithoutItsGstr3bTileListsTheOthers) {
    signIn();
    searchMonth("Q4", "01");
    // Waiting for the GSTR-1 tile shows that the list has been drawn, which gives the missing
    // GSTR-3B tile on the next line its meaning.
    ASSERT_TRUE(eventually([&] { return gstr1Paragraphs(*session).size() == 1; }));
    EXPECT_FALSE(present(Locator::css(kGstr3bTile)));
    // Another month keeps all its tiles.
    searchMonth("Q1", "05");
    // The tile was absent a moment ago, so finding it can only be the work of the second search.
    EXPECT_TRUE(eventually([&] { return present(Locator::css(kGstr3bTile)); }));
}

class PageDashboardRestlessTilesTest : public PageTest {
  protected:
    PageDashboardRestlessTilesTest() : PageTest(scenario()) {}
    static nlohmann::json scenario() {
        auto scenario = pageScenario();
        scenario["returns"]["012024"]["stale_tiles_after_gstr3b"] = true;
        return scenario;
    }
};

// The fault a walk over the tiles must live with: the tiles after the GSTR-3B
// tile have left the page by the time a driver reads what it found, while the
// GSTR-3B tile before them stays.
TEST_F(PageDashboardRestlessTilesTest, TheTilesAfterTheGstr3bTileGoStaleTheMomentTheyAreFound) {
    signIn();
    searchMonth("Q4", "01");
    ASSERT_TRUE(eventually([&] { return present(Locator::css(kGstr3bTile)); }));
    // Finding the tiles succeeds for all of them; the loss shows only when a later one is read.
    const auto tiles = session->findElements(Locator::className("hd"));
    ASSERT_EQ(tiles.size(), 6u);
    // Index 3 is the GSTR-3B tile, which stays readable; 4 and 5 are the two that follow it among
    // the six.
    EXPECT_EQ(tiles[3].attribute("data-ng-if"), "x.return_ty == 'GSTR3B'");
    for (const std::size_t after : {4u, 5u})
        EXPECT_THROW(tiles[after].attribute("data-ng-if"), browser::StaleElementError) << after;
    // Reading the attribute of all tiles in one call fails as a whole: one stale tile costs the
    // caller the values of the good ones as well.
    EXPECT_THROW(browser::Element::attributeOfEach(tiles, "data-ng-if"),
                 browser::StaleElementError);
}

} // namespace
} // namespace corvath::testing
