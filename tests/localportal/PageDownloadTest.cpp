// The return pages' PDF downloads: the names the browser saves them under,
// the status pop-up over the GSTR-3B button, and downloads that come late or
// never.
#include "tests/localportal/PageTestBase.h"
#include "tests/support/TestFiles.h"

namespace corvath::testing {
namespace {

using browser::Locator;

const std::string kGstr3bButton = "button[data-ng-click=\"downloadPdf()\"]";
const std::string kStatusButton =
    "//*[@id=\"statustable\"]/div/div/div/div/div[2]/div/div[2]/button";

// Changes the download settings of January 2024 alone, so the tests that use it open pages with
// rtn_prd=012024.
nlohmann::json withDownload(const nlohmann::json& download) {
    auto scenario = pageScenario();
    scenario["returns"]["012024"]["download"] = download;
    return scenario;
}

class PageDownloadTest : public PageTest {
  protected:
    // The default argument lets GoogleTest build this fixture directly for the plain test, while
    // the derived fixtures hand in their own scenario.
    explicit PageDownloadTest(const nlohmann::json& scenario = pageScenario())
        : PageTest(scenario) {}

    std::filesystem::path saved(const std::string& name) const {
        return home.downloadFolder() / name;
    }
    // Chrome may put an empty file under the final name while the bytes
    // still go to a ".crdownload" file beside it: a download has arrived once
    // the name holds bytes and nothing is in flight.
    bool arrives(const std::string& name) {
        return eventually(
            [&] {
                // For a missing file the error_code overload does not throw but returns the
                // largest value, not 0, so the error has to be tested as well. It stands after the
                // size check because the call must fill it first.
                std::error_code error;
                if (std::filesystem::file_size(saved(name), error) == 0 || error) {
                    return false;
                }
                // A partial file of any download in the folder counts as in flight, not just one
                // that belongs to this name.
                for (const auto& file : downloads()) {
                    if (file.extension() == ".crdownload") {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(30));
    }
    // Waits until the portal has seen a request for this path, given without its query. Tests that
    // expect no file use it to show that the click did reach the portal.
    bool journalHas(const std::string& path) {
        return eventually([&] {
            for (const auto& entry : portal.journal()) {
                if (entry.value("path", "") == path) {
                    return true;
                }
            }
            return false;
        });
    }
};

TEST_F(PageDownloadTest, ReturnPdfsLandUnderThePortalsFileNames) {
    signIn();
    struct Row {
        std::string page;
        std::string file;
    };
    const std::vector<Row> rows = {
        {"/returns/auth/gstr3b?rtn_prd=012024", "GSTR3B_27AAPFU0939F1ZV_012024.pdf"},
        {"/returns/auth/gstr1?rtn_prd=012024", "GSTR1_27AAPFU0939F1ZV_012024.pdf"},
        // May 2023's GSTR-1 went in as IFF.
        {"/returns/auth/gstr1?rtn_prd=052023", "IFF_27AAPFU0939F1ZV_052023.pdf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        session->navigate(returns(row.page));
        // The GSTR-1 PDF is made from the summary generated on its page.
        for (auto& generate :
             session->findElements(Locator::css("button[data-ng-click=\"getSummary()\"]"))) {
            // A loop, not a single lookup, because the GSTR-3B page has no such button; there the
            // body just does not run.
            generate.click();
        }
        // The selector accepts the button of either return type, and the count below makes sure
        // that the page shows exactly one of them.
        const auto buttons = session->findElements(
            Locator::css("button[data-ng-click=\"genratepdfNew()\"], " + kGstr3bButton));
        ASSERT_EQ(buttons.size(), 1u);
        // The program clicks the GSTR-1 button by a pointer action.
        session->moveToAndClick(buttons.front());
        ASSERT_TRUE(arrives(row.file)) << "downloads hold " << downloads().size() << " files";
        const std::string pdf = fileText(saved(row.file));
        // rfind with position 0 tests the start of the text only. Together with the end marker
        // below it shows that the file is whole and not an error page saved under a PDF name.
        EXPECT_EQ(pdf.rfind("%PDF-1.", 0), 0u);
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
        EXPECT_NE(pdf.find(kGstin), std::string::npos);
    }
}

class PageDownloadPrePdfTest : public PageDownloadTest {
  protected:
    PageDownloadPrePdfTest()
        : PageDownloadTest(withDownload({{"gstr3b_button", "downloadPrePdf()"}})) {}
};

TEST_F(PageDownloadPrePdfTest, Gstr3bButtonMayCallDownloadPrePdf) {
    signIn();
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    // The usual button must be gone, so that a program knowing only that locator would really miss
    // it here.
    EXPECT_FALSE(present(Locator::css(kGstr3bButton)));
    session->findElement(Locator::css("button[data-ng-click=\"downloadPrePdf()\"]")).click();
    EXPECT_TRUE(arrives("GSTR3B_27AAPFU0939F1ZV_012024.pdf"));
}

class PageDownloadStatusPopupTest : public PageDownloadTest {
  protected:
    PageDownloadStatusPopupTest() : PageDownloadTest(withDownload({{"status_popup", true}})) {}
};

TEST_F(PageDownloadStatusPopupTest, StatusPopupTakesTheClickUntilItsButtonIsPressed) {
    signIn();
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    auto download = session->findElement(Locator::css(kGstr3bButton));
    // The pop-up lies over the button, so the driver refuses the click instead of passing it on.
    EXPECT_THROW(download.click(), browser::ClickInterceptedError);

    auto close = session->findElement(Locator::xpath(kStatusButton));
    ASSERT_TRUE(close.isDisplayed());
    close.click();
    // Pressing the button hides the pop-up but leaves it in the page; had it been removed, this
    // call would meet a stale element. The download button found earlier stays usable for the same
    // reason.
    EXPECT_FALSE(close.isDisplayed());

    download.click();
    EXPECT_TRUE(arrives("GSTR3B_27AAPFU0939F1ZV_012024.pdf"));
}

class PageDownloadNeverTest : public PageDownloadTest {
  protected:
    PageDownloadNeverTest() : PageDownloadTest(withDownload({{"never", true}})) {}
};

TEST_F(PageDownloadNeverTest, DownloadThatNeverComesLeavesNoFile) {
    signIn();
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    session->findElement(Locator::css(kGstr3bButton)).click();
    // Without this an empty folder would prove little, since the request might not have been sent
    // yet.
    ASSERT_TRUE(journalHas("/returns/auth/pdf/gstr3b"));
    // The portal has answered with nothing; give the browser a moment to act
    // on it, then nothing, not even a partial file, may be there.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(downloads().empty());
    // The click must also not have led the browser away from the return page.
    EXPECT_EQ(session->currentUrl(), returns("/returns/auth/gstr3b?rtn_prd=012024"));
}

class PageDownloadDelayedTest : public PageDownloadTest {
  protected:
    // Six seconds is well within the 30 that arrives() allows, yet long enough for the check right
    // after the click to find no file.
    PageDownloadDelayedTest() : PageDownloadTest(withDownload({{"delay_ms", 6000}})) {}
};

TEST_F(PageDownloadDelayedTest, DelayedDownloadArrivesAfterThePortalsWait) {
    signIn();
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    session->findElement(Locator::css(kGstr3bButton)).click();
    // The page does not wait for the file: the click returns at once.
    EXPECT_FALSE(std::filesystem::exists(saved("GSTR3B_27AAPFU0939F1ZV_012024.pdf")));
    EXPECT_TRUE(arrives("GSTR3B_27AAPFU0939F1ZV_012024.pdf"));
}

class PageDownloadSummaryPageTest : public PageDownloadTest {
  protected:
    PageDownloadSummaryPageTest() : PageDownloadTest(withDownload({{"gstr1_summary", "second"}})) {}
};

TEST_F(PageDownloadSummaryPageTest, Gstr1PdfComesOnlyAfterTheSummaryOfItsOwnPage) {
    signIn();
    session->navigate(returns("/returns/auth/gstr1?rtn_prd=012024"));
    // In this mode the first page offers only the way to the summary page, not the PDF button
    // itself.
    EXPECT_FALSE(present(Locator::css("button[data-ng-click=\"genratepdfNew()\"]")));
    auto first = session->findElement(
        Locator::css("button[data-ng-click=\"page('/auth/gstr1/gstr1sum')\"]"));
    first.click();
    ASSERT_TRUE(landsOn(returns("/returns/auth/gstr1/gstr1sum?rtn_prd=012024")));
    // The first page's buttons are gone with it.
    EXPECT_THROW(first.click(), browser::StaleElementError);
    EXPECT_TRUE(present(Locator::xpath(
        "/html/body/div[2]/div[2]/div/div[1]/div[1]/div/ol/li[2]/ng-switch/span/a")));

    auto pdf = session->findElement(Locator::css("button[data-ng-click=\"genratepdfNew()\"]"));
    session->moveToAndClick(pdf);
    // That nothing happens cannot be polled for, so the test gives the click a fixed time to take
    // effect.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The early click must not even send a request; an empty folder alone would not tell that from
    // a download that failed.
    for (const auto& entry : portal.journal()) {
        EXPECT_NE(entry.value("path", ""), "/returns/auth/pdf/gstr1");
    }
    EXPECT_TRUE(downloads().empty());

    session->findElement(Locator::css("button[data-ng-click=\"getSummary()\"]")).click();
    // The same button element is used again, so generating the summary must not redraw it.
    session->moveToAndClick(pdf);
    EXPECT_TRUE(arrives("GSTR1_27AAPFU0939F1ZV_012024.pdf"));
}

class PageDownloadFailedVisitsTest : public PageDownloadTest {
  protected:
    // With a value of 1 the first visit to the page yields no file and the second one does.
    PageDownloadFailedVisitsTest() : PageDownloadTest(withDownload({{"fail_visits", 1}})) {}
};

TEST_F(PageDownloadFailedVisitsTest, DownloadWorksFromTheVisitAfterTheFailedOnes) {
    signIn();
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    session->findElement(Locator::css(kGstr3bButton)).click();
    // Here, unlike on the summary page, the request does go out and the portal gives no file for
    // it.
    ASSERT_TRUE(journalHas("/returns/auth/pdf/gstr3b"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(downloads().empty());

    // Opening the page again is what counts as the next visit.
    session->navigate(returns("/returns/auth/gstr3b?rtn_prd=012024"));
    session->findElement(Locator::css(kGstr3bButton)).click();
    EXPECT_TRUE(arrives("GSTR3B_27AAPFU0939F1ZV_012024.pdf"));
}

} // namespace
} // namespace corvath::testing
