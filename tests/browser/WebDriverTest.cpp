// The WebDriver client against real Chromium and ChromeDriver on a local page.
// One browser serves the whole suite; each test starts from a fresh load of
// the fixture page.

#include "FixturePages.h"
#include "LocalWebServer.h"
#include "browser/BrowserError.h"
#include "browser/BrowserLaunch.h"
#include "browser/Keys.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/TestBrowserLaunch.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

using namespace corvath::browser;
using namespace corvath::testing;
using namespace std::chrono_literals;

namespace {

// What one browser run needs, in the order it must be built: the guard takes the token declared
// before it. Destruction runs backwards, so the session is released before the web server and the
// home folder it uses.
struct Browser {
    ChromeTestHome home;
    LocalWebServer web;
    corvath::os::CancelToken cancel;
    LaunchGuard guard{cancel};
    std::shared_ptr<Session> session;
    nlohmann::json timeoutsAfterLaunch;
};

// The browser is started once for the suite and held in a static member, because a launch is slow.
// Tests therefore share cookies, timeouts and the cancel token; only the page is new for each, so
// a test that changes session settings must put them back.
class WebDriverTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        shared_ = std::make_unique<Browser>();
        // Before start(), as the server asks, and before the launch, so that the page is there
        // when the browser comes up.
        addFixtureRoutes(shared_->web.server());
        shared_->web.start();
        shared_->session = launchBrowserFrom({chromeDriverExecutable()},
                                             testLaunchOptions(shared_->home), shared_->guard);
        // Read before the wait is shortened below; the first test checks what the launch itself
        // had set.
        shared_->timeoutsAfterLaunch = shared_->session->timeouts();
        // Every expected no-such-element would otherwise cost the full 2 s.
        shared_->session->setImplicitWait(300ms);
    }
    static void TearDownTestSuite() {
        // The set-up may have failed at any step; whatever it got is undone.
        if (!shared_)
            return;
        // Copied now because the home folder goes with shared_, while the check for leftover
        // processes comes after that.
        const std::string entry = shared_->home.homeEntry();
        if (shared_->session)
            shared_->session->quit();
        // Releases the session, the server and the home folder first, so that a process still
        // found afterwards was really left behind.
        shared_.reset();
        EXPECT_EQ(processesLeftBehind(entry), std::vector<int>{});
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so session() never
        // dereferences a null pointer there.
        ASSERT_TRUE(shared_ && shared_->session) << "the browser did not start";
        // Loading the page again also brings back elements that an earlier test removed.
        session().navigate(shared_->web.url("/"));
    }

    static Session& session() { return *shared_->session; }
    static std::string url(const std::string& path) { return shared_->web.url(path); }
    static std::filesystem::path downloads() { return shared_->home.downloadFolder(); }

    static std::unique_ptr<Browser> shared_;
};
std::unique_ptr<Browser> WebDriverTest::shared_;

// A missing key gives -1, so the comparison fails and prints the whole timeouts object.
TEST_F(WebDriverTest, LaunchLeavesATwoSecondImplicitWait) {
    EXPECT_EQ(shared_->timeoutsAfterLaunch.value("implicit", -1), 2000)
        << shared_->timeoutsAfterLaunch.dump();
}

TEST_F(WebDriverTest, EachFailureKindComesFromTheDriversOwnError) {
    struct Case {
        const char* what;
        std::function<void(Session&)> action;
        WebDriverError::Kind kind;
    };
    // The button spans x 520 to 620 and y 220 to 250, the overlay x 500 to 750 and y 200 to 280.
    // The button's centre at (570, 235) is thus covered, and the driver reports an interception
    // instead of clicking.
    const Case cases[] = {
        {"missing element", [](Session& s) { s.findElement(Locator::id("no-such-thing")); },
         WebDriverError::Kind::NoSuchElement},
        {"click on a button under a fixed overlay",
         [](Session& s) { s.findElement(Locator::id("covered")).click(); },
         WebDriverError::Kind::ClickIntercepted},
        {"typing into a hidden field",
         [](Session& s) { s.findElement(Locator::id("hidden-input")).sendKeys("x"); },
         WebDriverError::Kind::NotInteractable},
        {"element removed after it was found",
         [](Session& s) {
             // Found before the removal, so that the failure comes from a reference gone stale and
             // not from a search without a match.
             Element gone = s.findElement(Locator::id("gone"));
             s.executeScript("document.getElementById('gone').remove();");
             gone.text();
         },
         WebDriverError::Kind::StaleElement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one page and one of them removes an element, so each starts from a new
        // load.
        session().navigate(url("/"));
        try {
            c.action(session());
            ADD_FAILURE() << "no failure";
        } catch (const WebDriverError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
        }
    }
    // The kind's own class can be caught without looking at the kind.
    EXPECT_THROW(session().findElement(Locator::css("#nothing")), NoSuchElementError);
    // The click that was intercepted did not reach the button.
    EXPECT_EQ(session().executeScript("return document.title;"), "fixture");
}

// What the client finds out by itself never poses as a driver reply: a step
// that catches the driver's kinds must not take these for one of them.
TEST_F(WebDriverTest, TheClientsOwnFailuresAreNoWebDriverErrors) {
    session().navigate(url("/"));
    // Both failures are decided in the client: the first when its own deadline passes, the second
    // when no listed option has the value. They must arrive as a BrowserError that is no
    // WebDriverError; an exception of another type escapes the handlers and fails the test as
    // well.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"presence wait that expires", [] { session().waitForXPath("//div[@id='never']", 300ms); }},
        {"select without the option asked for",
         [] { session().findElement(Locator::id("months")).selectByValue("13"); }},
    };
    for (const auto& [what, action] : cases) {
        SCOPED_TRACE(what);
        try {
            action();
            ADD_FAILURE() << "no failure";
        } catch (const WebDriverError& e) {
            ADD_FAILURE() << "a driver error of kind " << static_cast<int>(e.kind()) << ": "
                          << e.what();
        } catch (const BrowserError&) {
        }
    }
    EXPECT_THROW(session().waitForXPath("//div[@id='never']", 300ms), WaitDeadlineExpired);
}

TEST_F(WebDriverTest, EveryLocatorKindFindsItsElementLiterally) {
    // The texts differ from each other, so a matching text proves that the right element was
    // found. The id with a dot and a colon, the name with quotes and the class with a colon would
    // select something else, or nothing, if they reached the driver unescaped.
    const std::pair<Locator, std::string> cases[] = {
        {Locator::xpath("//ul[@id='list']/li[2]"), "two"},
        {Locator::css("#list li:last-child"), "three"},
        {Locator::id("odd.id:1"), "odd id"},
        {Locator::name("say \"hi\""), "quoted name"},
        {Locator::tagName("b"), "world"},
        {Locator::className("a:b"), "colon class"},
    };
    for (const auto& [locator, text] : cases) {
        SCOPED_TRACE(locator.strategy() + " " + locator.value());
        EXPECT_EQ(session().findElement(locator).text(), text);
    }
    EXPECT_EQ(session().findElements(Locator::tagName("li")).size(), 3u);
    // A search for many elements that matches none gives an empty list, where findElement throws.
    EXPECT_TRUE(session().findElements(Locator::className("nothing-has-this")).empty());
}

TEST_F(WebDriverTest, FindingFromAnElement) {
    Element list = session().findElement(Locator::id("list"));
    EXPECT_EQ(list.findElements(Locator::tagName("li")).size(), 3u);
    EXPECT_EQ(list.findElement(Locator::css("li:first-child")).text(), "one");
    // "//" starts at the document even from an element; ".//" stays inside it.
    EXPECT_EQ(list.findElement(Locator::xpath("//b")).text(), "world");
    // The page's one b element lies outside the list, so the relative path finds nothing.
    EXPECT_THROW(list.findElement(Locator::xpath(".//b")), NoSuchElementError);
}

TEST_F(WebDriverTest, ElementState) {
    Element plain = session().findElement(Locator::id("plain"));
    EXPECT_EQ(plain.text(), "Hello world");
    EXPECT_EQ(plain.attribute("class"), "box first");
    EXPECT_EQ(plain.attribute("data-x"), "1");
    // An absent attribute is nullopt, which keeps it apart from one that is present but empty.
    EXPECT_EQ(plain.attribute("data-missing"), std::nullopt);
    EXPECT_TRUE(plain.isDisplayed());
    EXPECT_FALSE(session().findElement(Locator::id("hidden-input")).isDisplayed());
}

TEST_F(WebDriverTest, ElementScreenshotIsAPngOfTheElementsSize) {
    const auto png = session().findElement(Locator::id("pic")).screenshot();
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk type, then width and
    // height with 4 each. That makes 24 bytes, so the reads at 16 and 20 below stay in range.
    ASSERT_GT(png.size(), 24u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
    // PNG stores numbers with the highest byte first: 00 00 00 78 is 0x78, or 120.
    auto bigEndian = [&](size_t at) {
        return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    EXPECT_EQ(bigEndian(16), 120); // IHDR width
    EXPECT_EQ(bigEndian(20), 40);  // IHDR height
}

TEST_F(WebDriverTest, TypingTextAndReturnSubmitsTheForm) {
    session().findElement(Locator::id("q")).sendKeys(std::string("corvath") + keys::Return);
    // The submit loads a new page, and asking for the address before it is there could still give
    // the old one. The wait looks for text that the first page does not have.
    session().waitForXPath("//body[text()='submitted']", 30s);
    EXPECT_EQ(session().currentUrl(), url("/submitted?q=corvath"));
}

TEST_F(WebDriverTest, NavigationRefreshAndCurrentUrl) {
    // The change lives only in the loaded page, so reading "none" again proves that refresh()
    // really loaded it anew.
    session().executeScript("document.getElementById('keys').textContent = 'changed';");
    session().refresh();
    EXPECT_EQ(session().findElement(Locator::id("keys")).text(), "none");
    session().navigate(url("/submitted"));
    EXPECT_EQ(session().currentUrl(), url("/submitted"));
}

TEST_F(WebDriverTest, CookiesAreTheDriversRecords) {
    const auto cookies = session().getAllCookies();
    ASSERT_TRUE(cookies.is_array());
    bool found = false;
    // The loop looks for the one cookie by name and lets others be, since the browser is shared by
    // the suite.
    for (const auto& cookie : cookies) {
        if (cookie.value("name", "") == "token") {
            found = true;
            EXPECT_EQ(cookie.value("value", ""), "abc123");
            EXPECT_EQ(cookie.value("path", ""), "/");
        }
    }
    EXPECT_TRUE(found) << cookies.dump();
}

TEST_F(WebDriverTest, SelectByValueReadsEveryOptionAndChoosesOne) {
    Element months = session().findElement(Locator::id("months"));
    const auto options = months.selectByValue("05");
    // The five are the empty "Select", April, May, June and the one inside the optgroup; the
    // group's label is no option.
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[1].text, "April");
    EXPECT_EQ(options[1].value, "04");
    // An option without a value attribute has its text as value.
    EXPECT_EQ(options[3].value, "June");
    EXPECT_EQ(months.property("value"), "05");

    // A value that is not offered throws and leaves the earlier choice in place, as the next line
    // checks.
    EXPECT_THROW(months.selectByValue("13"), NoSuchOption);
    EXPECT_EQ(months.property("value"), "05");
}

TEST_F(WebDriverTest, ListedOptionsShowWhatTheBrowserReportsAsTheirText) {
    const auto listed = session().findElement(Locator::id("months")).listOptions();
    ASSERT_EQ(listed.size(), 5u);
    for (const auto& option : listed) {
        // The list is compared with what the driver says of each option by itself, so the two ways
        // of reading cannot drift apart.
        EXPECT_EQ(option.shown.text, option.element.text());
        EXPECT_EQ(option.shown.value, option.element.property("value"));
    }
    // In the page this text spans several lines with runs of blanks; they collapse to single
    // blanks and the ends are trimmed.
    EXPECT_EQ(listed[4].shown.text, "July and after");
}

// A page's scan reads one attribute of many elements at once; it must agree
// with reading them one by one, keep their order and notice a stale one.
TEST_F(WebDriverTest, AttributeOfEachAgreesWithReadingThemOneByOne) {
    session().navigate(url("/"));
    auto elements = session().findElements(Locator::css("#plain, #gone, #months, #covered"));
    ASSERT_EQ(elements.size(), 4u);
    // All four elements have an id, but only the first has data-x and only the last has onclick. A
    // result that dropped the missing values instead of keeping their places would have the wrong
    // size.
    for (const char* name : {"id", "data-x", "onclick"}) {
        SCOPED_TRACE(name);
        const auto together = Element::attributeOfEach(elements, name);
        ASSERT_EQ(together.size(), elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            EXPECT_EQ(together[i], elements[i].attribute(name)) << i;
    }
    EXPECT_TRUE(Element::attributeOfEach({}, "id").empty());

    session().executeScript("document.getElementById('gone').remove();");
    // One stale element fails the whole call; no partial result comes back.
    EXPECT_THROW(Element::attributeOfEach(elements, "id"), StaleElementError);
}

// A scan for the first element of a kind walks the elements in order and
// stops at the match: elements after it that left the page cannot end the
// scan, while one before it still does, as it would the walk.
TEST_F(WebDriverTest, FirstWhoseAttributeIsTheWalksMatchWhateverBecameOfTheElementsAfterIt) {
    const auto elements = session().findElements(Locator::css("#plain, #gone, #months, #covered"));
    ASSERT_EQ(elements.size(), 4u);
    // Builds the predicate for one id, with its own copy of the text. Comparing an empty optional
    // with a string is false, so elements without the attribute do not match.
    const auto idIs = [](std::string id) {
        return [id](const std::optional<std::string>& value) { return value == id; };
    };
    const auto firstWithId = [&](const std::string& id) {
        return Element::firstWhoseAttribute(elements, "id", idIs(id));
    };
    ASSERT_TRUE(firstWithId("months"));
    // Compares the driver's references, so this must be the very element at index 2 and not just
    // one with an equal attribute.
    EXPECT_EQ(firstWithId("months")->id(), elements[2].id());
    EXPECT_FALSE(firstWithId("nowhere"));
    EXPECT_FALSE(Element::firstWhoseAttribute({}, "id", idIs("plain")));

    // The elements at index 2 and 3 are gone from here on, while those at 0 and 1 remain.
    session().executeScript(
        "document.getElementById('months').remove(); document.getElementById('covered').remove();");
    for (const char* id : {"plain", "gone"}) {
        SCOPED_TRACE(id);
        const auto found = firstWithId(id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->attribute("id"), id);
    }
    // Both searches have to pass "months" at index 2, which is stale, before they could match or
    // reach the end, so they throw instead of reporting no match.
    for (const char* id : {"covered", "nowhere"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(firstWithId(id), StaleElementError);
    }
}

TEST_F(WebDriverTest, ActionSequences) {
    // The page's keydown listener writes the key's name into the "keys" paragraph.
    session().pressEscape();
    EXPECT_EQ(session().findElement(Locator::id("keys")).text(), "Escape");

    session().moveTo(session().findElement(Locator::id("hover")));
    EXPECT_EQ(session().findElement(Locator::id("hover")).text(), "hovered");
    // Moving the pointer must not click, nor touch the other box.
    EXPECT_EQ(session().findElement(Locator::id("target")).text(), "waiting");

    session().moveToAndClick(session().findElement(Locator::id("target")));
    EXPECT_EQ(session().findElement(Locator::id("target")).text(), "clicked");
}

TEST_F(WebDriverTest, PresenceWaitFindsAnElementThatAppearsLater) {
    // The script only sets a timer and returns, so the wait starts before the element exists and
    // has to look more than once or wait inside a find.
    session().executeScript("setTimeout(() => { const d = document.createElement('div');"
                            " d.id = 'late'; d.textContent = 'arrived';"
                            " document.body.appendChild(d); }, 300);");
    EXPECT_EQ(session().waitForXPath("//div[@id='late']", 10s).text(), "arrived");
}

// The shared session stops on a token of the test's for the test's span.
class CancelledWait {
  public:
    // The token is a member, so it exists before the session is pointed at it here. Both the
    // session and the suite's token are held by reference and must outlive this object.
    CancelledWait(Session& session, const corvath::os::CancelToken& suites)
        : session_(session), suites_(suites) {
        session_.cancelWith(cancel);
    }
    // Gives the session the suite's token back before the one in this object is destroyed, and
    // restores the suite's 300 ms wait, also when a failed assertion leaves the test early.
    ~CancelledWait() {
        session_.cancelWith(suites_);
        session_.setImplicitWait(300ms);
    }
    CancelledWait(const CancelledWait&) = delete;
    CancelledWait& operator=(const CancelledWait&) = delete;

    corvath::os::CancelToken cancel;

  private:
    Session& session_;
    const corvath::os::CancelToken& suites_;
};

TEST_F(WebDriverTest, ACancelEndsAPresenceWaitAtOnceInAFindOrBetweenFinds) {
    struct Case {
        const char* when;
        std::chrono::milliseconds implicitWait;
        std::chrono::milliseconds pollInterval;
    };
    // After 700 ms the first case is inside a find that takes 2 s, while the second, whose finds
    // return at once, is in its pause of 10 s. The cancel is thus tried at both places where the
    // wait can block.
    const Case cases[] = {
        // The launch's implicit wait: a find that matches nothing takes 2 s.
        {"in a find", 2s, 250ms},
        // Finds that answer at once and long pauses between them.
        {"between finds", 0ms, 10s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        // Declared before the future so that it is destroyed after it. The destructor of a future
        // from std::async waits for its thread, so the token is not swapped while the wait still
        // runs.
        CancelledWait scope(session(), shared_->cancel);
        session().setImplicitWait(c.implicitWait);
        auto wait = std::async(std::launch::async, [&] {
            session().waitForXPath("//div[@id='never']", 60s, c.pollInterval);
        });
        std::this_thread::sleep_for(700ms);
        // Shows that the wait was still running when the cancel came; otherwise an early failure
        // could pass for a quick reaction.
        ASSERT_EQ(wait.wait_for(0s), std::future_status::timeout) << "the wait ended by itself";
        const auto cancelledAt = std::chrono::steady_clock::now();
        scope.cancel.cancel();
        ASSERT_EQ(wait.wait_for(30s), std::future_status::ready) << "the wait ignores the cancel";
        const auto took = std::chrono::steady_clock::now() - cancelledAt;
        // get() throws again here what the wait threw on its own thread.
        EXPECT_THROW(wait.get(), corvath::os::Cancelled);
        // Without the cancel the find would have about 1.3 s left and the pause about 9.3 s, so
        // neither can finish by itself within this limit.
        EXPECT_LT(took, 500ms);
    }
}

TEST_F(WebDriverTest, HeadlessDownloadLandsInTheFolder) {
    session().findElement(Locator::id("download")).click();
    const auto file = downloads() / "report.pdf";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The click returns without waiting for the file, so the folder is polled, with a deadline
    // that ends the loop if nothing comes.
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(std::filesystem::exists(file)) << "the download of " << file << " within 10 s";
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind from position 0 can only match at the very start, so this checks that the file begins
    // as the served one does.
    EXPECT_EQ(content.rfind("%PDF-1.4", 0), 0u);
}

} // namespace
