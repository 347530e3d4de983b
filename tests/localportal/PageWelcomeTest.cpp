// The welcome page's pop-ups, as the scenario shows them, and the ways on to
// the two dashboards.
#include "tests/localportal/PageTestBase.h"

namespace corvath::testing {
namespace {

using browser::Locator;

// The tests use this button as a probe: a click on it is intercepted while a pop-up lies over the
// page and leads to the returns dashboard once none does.
const std::string kDashboardButton =
    "/html/body/div[2]/div[2]/div/div[2]/div[2]/div/div[1]/div[3]/div/div[1]/button";
const std::string kCoreTable = "//*[@id=\"coreTable\"]";
// In this pop-up and the next, the second link is the one that dismisses it.
const std::string kAadhaarLink = "//*[@id=\"adhrtableV\"]/div/div/div[2]/a[2]";
const std::string kContactLink = "//*[@id=\"caNumpopupV\"]/div/div/div[2]/a[2]";

// Starts from pageScenario(), so signIn() works unchanged. `coreTable` takes "shown", "hidden" or
// "absent" in these tests, and `others` switches the two remaining pop-ups together.
nlohmann::json withPopups(const std::string& coreTable, bool others) {
    auto scenario = pageScenario();
    scenario["popups"] = {
        {"coreTable", coreTable}, {"adhrtableV", others}, {"caNumpopupV", others}};
    return scenario;
}

class PageWelcomeAllPopupsTest : public PageTest {
  protected:
    PageWelcomeAllPopupsTest() : PageTest(withPopups("shown", true)) {}
};

// Removes the pop-ups one at a time, the first by Escape and the other two by their links, and
// tries the button in between to show that the rest still cover it.
TEST_F(PageWelcomeAllPopupsTest, PopupsCoverThePageUntilEachIsDismissedItsOwnWay) {
    signIn();
    // One handle serves the whole test, because dismissing a pop-up does not reload the page.
    auto button = session->findElement(Locator::xpath(kDashboardButton));
    EXPECT_THROW(button.click(), browser::ClickInterceptedError);

    // By default the first pop-up takes two Escapes; after one it still covers.
    const auto core = session->findElement(Locator::xpath(kCoreTable));
    // The style is compared as exact text, so this string must match the one the page sets when it
    // hides the pop-up.
    EXPECT_NE(core.attribute("style"), "display: none;");
    session->pressEscape();
    EXPECT_NE(core.attribute("style"), "display: none;");
    EXPECT_THROW(button.click(), browser::ClickInterceptedError);
    session->pressEscape();
    EXPECT_EQ(core.attribute("style"), "display: none;");

    // The first pop-up gone, the next one still takes the click.
    EXPECT_THROW(button.click(), browser::ClickInterceptedError);
    session->findElement(Locator::xpath(kAadhaarLink)).click();
    // The element is still found after it is dismissed, so the check is on its visibility and not
    // on its presence.
    EXPECT_FALSE(session->findElement(Locator::xpath("//*[@id=\"adhrtableV\"]")).isDisplayed());
    session->findElement(Locator::xpath(kContactLink)).click();
    EXPECT_FALSE(session->findElement(Locator::xpath("//*[@id=\"caNumpopupV\"]")).isDisplayed());

    button.click();
    EXPECT_TRUE(landsOn(returns("/returns/auth/dashboard"))) << session->currentUrl();
}

class PageWelcomeEscapeTest : public PageTest, public ::testing::WithParamInterface<int> {
  protected:
    PageWelcomeEscapeTest() : PageTest(scenarioFor(GetParam())) {}
    // Static because it runs while the base class is still waiting for its argument, before any
    // member of the fixture exists.
    static nlohmann::json scenarioFor(int escapes) {
        auto scenario = withPopups("shown", false);
        scenario["popups"]["coreTable_escapes"] = escapes;
        return scenario;
    }
};

// With 3 needed, presses 1 and 2 leave the pop-up up and the third hides it. With 1 needed the
// loop is skipped, and the first press already hides it.
TEST_P(PageWelcomeEscapeTest, FirstPopupHidesOnlyAtItsLastEscape) {
    const int needed = GetParam();
    signIn();
    const auto core = session->findElement(Locator::xpath(kCoreTable));
    auto button = session->findElement(Locator::xpath(kDashboardButton));
    for (int press = 1; press < needed; ++press) {
        session->pressEscape();
        // The full style text is compared, so an early Escape may not change anything about the
        // pop-up.
        EXPECT_EQ(core.attribute("style"), "display: block; z-index: 1030;") << "press " << press;
    }
    EXPECT_THROW(button.click(), browser::ClickInterceptedError);
    session->pressEscape();
    EXPECT_EQ(core.attribute("style"), "display: none;");
    // The page's own counter must equal the presses sent, which shows that none was lost or
    // counted twice.
    EXPECT_EQ(session->executeScript("return window.coreTableEscapes;", nlohmann::json::array()),
              needed);
    button.click();
    EXPECT_TRUE(landsOn(returns("/returns/auth/dashboard"))) << session->currentUrl();
}

// The default of two presses is covered by the test with all pop-ups, so these values take one
// below and one above it.
INSTANTIATE_TEST_SUITE_P(Presses, PageWelcomeEscapeTest, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& instance) {
                             return "Needs" + std::to_string(instance.param);
                         });

class PageWelcomeLatePopupsTest : public PageTest {
  protected:
    PageWelcomeLatePopupsTest() : PageTest(scenarioWithLatePopups()) {}
    static nlohmann::json scenarioWithLatePopups() {
        auto scenario = withPopups("shown", true);
        scenario["popups"]["delay_ms"] = 1500;
        return scenario;
    }
};

TEST_F(PageWelcomeLatePopupsTest, PopupsArriveAfterThePageAndStillCoverIt) {
    signIn();
    // Counting by script gives the number at that moment, with no implicit wait that could hide
    // the pop-ups' late arrival.
    const auto popupCount = [&] {
        return session
            ->executeScript("return document.querySelectorAll('#coreTable, #adhrtableV, "
                            "#caNumpopupV').length;",
                            nlohmann::json::array())
            .get<int>();
    };
    // This must run within the 1500 ms delay, so it comes straight after the sign-in.
    EXPECT_EQ(popupCount(), 0) << "the pop-ups were there at once";
    ASSERT_TRUE(eventually([&] { return popupCount() == 3; }, std::chrono::seconds(10)))
        << "the pop-ups never came";
    // In the overlay places, after the content wrapper, and in the way.
    EXPECT_TRUE(present(Locator::xpath("/html/body/div[3][@id=\"coreTable\"]")));
    EXPECT_THROW(session->findElement(Locator::xpath(kDashboardButton)).click(),
                 browser::ClickInterceptedError);
}

class PageWelcomeNoPopupsTest : public PageTest {
  protected:
    PageWelcomeNoPopupsTest() : PageTest(withPopups("absent", false)) {}
};

// Both link paths start at the id of their pop-up, so finding no link agrees with the whole pop-up
// being left out.
TEST_F(PageWelcomeNoPopupsTest, WithoutPopupsTheDashboardButtonIsFreeToClick) {
    signIn();
    for (const auto& xpath : {kCoreTable, kAadhaarLink, kContactLink}) {
        EXPECT_FALSE(present(Locator::xpath(xpath))) << xpath;
    }
    session->findElement(Locator::xpath(kDashboardButton)).click();
    EXPECT_TRUE(landsOn(returns("/returns/auth/dashboard"))) << session->currentUrl();
}

TEST_F(PageWelcomeNoPopupsTest, AnnualReturnEntryLeadsToTheAnnualDashboardAndItsSearch) {
    signIn();
    session->findElement(Locator::css("span[title=\"Annual Return\"]")).click();
    ASSERT_TRUE(landsOn(returns("/returns2/auth/annualreturn"))) << session->currentUrl();
    const std::string form = "/html/body/div[2]/div[2]/div/div[2]/div[1]/form/div";
    choosePortalValue(session->findElement(Locator::xpath(form + "/div[1]/select")), "2023-24");
    session->findElement(Locator::xpath(form + "/div[2]/button")).click();
    // The chosen year travels in the address, so this checks both the selection and the search
    // button.
    ASSERT_TRUE(landsOn(returns("/returns2/auth/annualreturn?fin=2023-24")));
    EXPECT_TRUE(present(Locator::css(".hd[data-ng-if=\"x.return_ty == 'GSTR9'\"]")));
}

class PageWelcomeHiddenCoreTableTest : public PageTest {
  protected:
    PageWelcomeHiddenCoreTableTest() : PageTest(withPopups("hidden", false)) {}
};

// Unlike "absent", "hidden" leaves the element in the page, so code that looks for it finds it and
// must read its style. No Escape is sent, and the button is free from the start.
TEST_F(PageWelcomeHiddenCoreTableTest, HiddenFirstPopupIsThereWithItsStyleAlreadyNone) {
    signIn();
    EXPECT_EQ(session->findElement(Locator::xpath(kCoreTable)).attribute("style"),
              "display: none;");
    session->findElement(Locator::xpath(kDashboardButton)).click();
    EXPECT_TRUE(landsOn(returns("/returns/auth/dashboard")));
}

} // namespace
} // namespace corvath::testing
