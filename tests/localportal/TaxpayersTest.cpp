// One portal, several taxpayers: the user name typed on the sign-in page
// picks whose portal a session sees, and nothing of one taxpayer ever reaches
// another's session.
#include "tests/localportal/HttpsTestClient.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/PercentText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace corvath::testing {
namespace {

using nlohmann::json;

// Every picture the test portal shows carries this answer.
constexpr const char* kAnswer = "111111";

// Compared with the Location header as they stand, so a redirect has to name the path alone,
// without a host.
constexpr const char* kWelcome = "/services/auth/fowelcome";
constexpr const char* kChangePassword = "/services/auth/changepassword";

// The top level is Udayraj (GSTR-3B of April 2023, a DRC-03 case of June
// 2023, a plain document). Bharat sets its own of each; Chitra sets only its
// credentials and GSTIN and sees the top level's for the rest.
json threeTaxpayers() {
    auto scenario = json::parse(R"({
      "gstin": "27AAPFU0939F1ZV",
      "credentials": {"username": "udayraj", "password": "Top#2024"},
      "financial_years": ["2023-24"],
      "profile": {"tradeNam": "Udayraj Fabricators"},
      "returns": {"042023": {"users": [{"returns": [{"return_ty": "GSTR3B", "status": "FIL"}]}]}},
      "drc03": {"cases": [{"date": "14/06/2023", "arn": "AD270623000001A",
                           "documents": [{"id": "UDOC", "docName": "Challan.pdf", "hash": null,
                                          "text": "%PDF-1.4 udayraj challan"}]}]},
      "documents": {"unote": {"text": "%PDF-1.4 udayraj note"}},
      "taxpayers": [
        {"credentials": {"username": "bharat", "password": "Agro#2024"},
         "gstin": "29AAGCB1286Q1Z2",
         "financial_years": ["2022-23"],
         "profile": {"tradeNam": "Bharat Agro Foods"},
         "returns": {"052023": {"users": [{"returns": [{"return_ty": "GSTR1", "status": "FIL"}]}]}},
         "drc03": {"cases": [{"date": "20/05/2023", "arn": "AD290523000002B",
                              "documents": [{"id": "BDOC", "docName": "Challan.pdf", "hash": null,
                                             "text": "%PDF-1.4 bharat challan"}]}]},
         "documents": {"bnote": {"text": "%PDF-1.4 bharat note"}}},
        {"credentials": {"username": "chitra", "password": "Silk#2024"},
         "gstin": "33AACFC4421M1ZK"}
      ]
    })");
    // signIn() posts kAnswer whatever the picture shows, so the pictures have to be fixed. Forty
    // is well above the number of sign-ins a single test here makes.
    scenario["signin"]["captchas"] = std::vector<std::string>(40, kAnswer);
    return scenario;
}

// Returns a reference into the scenario, so an assignment through it changes the scenario that is
// later handed to the portal. Use it at once: adding to or erasing from the taxpayers list can
// leave it dangling. The lookup goes by the current user name, so an entry that has been renamed
// is no longer found under its old one.
json& entryOf(json& scenario, const std::string& username) {
    for (auto& entry : scenario["taxpayers"]) {
        if (entry["credentials"]["username"] == username) {
            return entry;
        }
    }
    throw std::logic_error("no taxpayer " + username + " in the test scenario");
}

// What a browser does with the portal's pages, over real HTTPS: it keeps the
// cookies the portal sets and sends them back with every request.
class FormBrowser {
  public:
    explicit FormBrowser(const LocalPortalProcess& portal)
        : portal_(portal), client_(portal.caFile()) {}

    HttpReply getServices(const std::string& target) {
        return request("https://" + portal_.servicesHost() + target, nullptr);
    }
    HttpReply getReturns(const std::string& target) {
        return request("https://" + portal_.returnsHost() + target, nullptr);
    }
    HttpReply postServices(const std::string& target, const std::string& body) {
        return request("https://" + portal_.servicesHost() + target, &body);
    }
    // The status is not checked here. A reply that is not JSON, such as an HTML refusal, makes
    // parse throw, so use getReturns() where a refusal is expected.
    json returnsJson(const std::string& target) { return json::parse(getReturns(target).body); }
    json servicesJson(const std::string& target, const json& body) {
        return json::parse(postServices(target, body.dump()).body);
    }

    // Loads the sign-in page and posts its form; the answer to the post.
    HttpReply signIn(const std::string& username, const std::string& password) {
        // The reply is ignored, but the cookies it sets land in the jar and go back with the post.
        getServices("/");
        // The values are encoded because a character such as & or + in a password would otherwise
        // be read as part of the form's own syntax.
        return postServices("/", "user_name=" + percentEncoded(username) + "&user_pass=" +
                                     percentEncoded(password) + "&captcha=" + kAnswer);
    }

    // Puts a session opened outside the sign-in page into the jar, from a list of objects with a
    // name and a value. Cookies of the same name are overwritten and others stay.
    void takeSession(const json& cookies) {
        for (const auto& cookie : cookies) {
            cookies_[cookie.at("name").get<std::string>()] = cookie.at("value").get<std::string>();
        }
    }
    // Tells only that the jar holds the cookie. The portal may have dropped the session since,
    // which a request has to show.
    bool hasSession() const { return cookies_.count("AuthToken") != 0; }

  private:
    // A null body means GET. Any other pointer means POST, even when it points to an empty string.
    HttpReply request(const std::string& url, const std::string* body) {
        HttpsTestClient::Options options;
        // The whole jar goes to whichever host is asked, so a session begun on the services host
        // is also presented to the returns host.
        std::string line = "Cookie: ";
        for (const auto& [name, value] : cookies_) {
            line += name + "=" + value + "; ";
        }
        options.headers = {line};
        auto reply = body ? client_.post(url, *body, options) : client_.get(url, options);
        EXPECT_EQ(reply.code, CURLE_OK) << url;
        // A reply may set several cookies, each in a header of its own, and header names may come
        // in either case, so the loop looks at each header instead of asking for one by name.
        for (const auto& [name, value] : reply.headers) {
            if (name == "Set-Cookie" || name == "set-cookie") {
                // Drops the attributes after the first semicolon, so path and expiry play no part
                // in this jar; without a semicolon the whole value is kept.
                const auto pair = value.substr(0, value.find(';'));
                // Splits at the first equals sign only, because a token may itself end in one:
                // "AuthToken=ab=" gives the value "ab=".
                const auto equals = pair.find('=');
                cookies_[pair.substr(0, equals)] = pair.substr(equals + 1);
            }
        }
        return reply;
    }

    // Held by reference, so the portal has to outlive the browser; tests declare it first.
    const LocalPortalProcess& portal_;
    HttpsTestClient client_;
    std::map<std::string, std::string> cookies_;
};

// What distinguishes one taxpayer's portal from another's.
struct Taxpayer {
    std::string username;
    std::string password;
    std::string gstin;
    std::string tradeName;
    std::string filedMonth;  // a month of its role status
    std::string quarterFrom; // the quarter that holds its DRC-03 case
    std::string quarterTo;
    std::string arn;
    std::string caseDocument;
    std::string caseText;
    std::string note; // its plain document
};

// These values repeat what threeTaxpayers() sets, so a change in one place has to be made in the
// other as well.
const Taxpayer kUdayraj{"udayraj",
                        "Top#2024",
                        "27AAPFU0939F1ZV",
                        "Udayraj Fabricators",
                        "042023",
                        "01/04/2023",
                        "30/06/2023",
                        "AD270623000001A",
                        "UDOC",
                        "%PDF-1.4 udayraj challan",
                        "unote"};
// The two cases, of 20/05/2023 and 14/06/2023, lie in the same quarter. Both browsers therefore
// send the same search dates, and just the session can tell whose case to return.
const Taxpayer kBharat{"bharat",
                       "Agro#2024",
                       "29AAGCB1286Q1Z2",
                       "Bharat Agro Foods",
                       "052023",
                       "01/04/2023",
                       "30/06/2023",
                       "AD290523000002B",
                       "BDOC",
                       "%PDF-1.4 bharat challan",
                       "bnote"};

// What one signed-in browser saw of its own taxpayer and of the other one.
struct Findings {
    HttpReply signIn;
    json profile;
    // Starts at -1 because 0 and 1 are both real answers, so a status never filled in cannot pass
    // for either.
    int ownMonthStatus = -1;
    int otherMonthStatus = -1;
    std::vector<std::string> arnsFound;
    HttpReply ownCaseDocument;
    HttpReply otherCaseDocument;
    HttpReply ownNote;
    HttpReply otherNote;
    json otherHashes;
    std::string welcomePage;
    std::string pdfDisposition;
};

// Collects the answers without comparing them, so two walks can run side by side and be judged
// afterwards. The sign-in has to come first, as the later requests rely on the cookie it leaves in
// the browser.
Findings walkThePortal(FormBrowser& browser, const Taxpayer& own, const Taxpayer& other) {
    Findings seen;
    seen.signIn = browser.signIn(own.username, own.password);
    seen.profile = browser.returnsJson("/services/api/ustatus");
    seen.ownMonthStatus =
        browser.returnsJson("/returns/auth/api/rolestatus?rtn_prd=" + own.filedMonth)["status"];
    seen.otherMonthStatus =
        browser.returnsJson("/returns/auth/api/rolestatus?rtn_prd=" + other.filedMonth)["status"];
    // Keeps the numbers of the cases found and not just how many there were, so another taxpayer's
    // case shows up in the comparison by name.
    for (const auto& found :
         browser.servicesJson("/litserv/auth/api/case/search", {{"caseTypeCd", "ADJVP"},
                                                                {"startDate", own.quarterFrom},
                                                                {"endDate", own.quarterTo}})) {
        seen.arnsFound.push_back(found["arn"].get<std::string>());
    }
    // Pairs a document with the case it belongs to, also for the other taxpayer. The request is
    // then one that would succeed in the other session, and a 404 can't be put down to a
    // mismatched pair.
    auto download = [&](const Taxpayer& whose) {
        return browser.getServices("/downloadhb/download/new?docId=" + whose.caseDocument +
                                   "&arn=" + whose.arn);
    };
    seen.ownCaseDocument = download(own);
    seen.otherCaseDocument = download(other);
    seen.otherHashes =
        browser.servicesJson("/litserv/auth/api/usr/getEncrypDocIds",
                             {{"arn", other.arn}, {"docIdList", {other.caseDocument}}});
    // A plain document hangs on no case, so the arn is mere filler; the taxpayer's own note has to
    // arrive with it all the same.
    seen.ownNote = browser.getServices("/downloadhb/download/new?docId=" + own.note + "&arn=x");
    seen.otherNote = browser.getServices("/downloadhb/download/new?docId=" + other.note + "&arn=x");
    seen.welcomePage = browser.getServices(kWelcome).body;
    // The return's page is opened before its PDF because visits to the page can decide what the
    // PDF request gets, as the test of failed visits below shows.
    browser.getReturns("/returns/auth/gstr3b?rtn_prd=" + own.filedMonth);
    seen.pdfDisposition = browser.getReturns("/returns/auth/pdf/gstr3b?rtn_prd=" + own.filedMonth)
                              .header("Content-Disposition");
    return seen;
}

void expectOnlyItsOwn(const Findings& seen, const Taxpayer& own, const Taxpayer& other) {
    SCOPED_TRACE(own.username);
    EXPECT_EQ(seen.signIn.status, 303);
    EXPECT_EQ(seen.signIn.header("Location"), kWelcome);
    EXPECT_EQ(seen.profile["gstin"], own.gstin);
    EXPECT_EQ(seen.profile["tradeNam"], own.tradeName);
    EXPECT_EQ(seen.ownMonthStatus, 1);
    // The two filed months differ, April and May, so a status of 1 here would mean that the other
    // taxpayer's returns had been read.
    EXPECT_EQ(seen.otherMonthStatus, 0);
    EXPECT_EQ(seen.arnsFound, std::vector<std::string>{own.arn});
    EXPECT_EQ(seen.ownCaseDocument.status, 200);
    EXPECT_EQ(seen.ownCaseDocument.body, own.caseText);
    EXPECT_EQ(seen.otherCaseDocument.status, 404);
    // The documents' texts begin with %PDF, so this catches content sent along with the 404.
    EXPECT_EQ(seen.otherCaseDocument.body.find("PDF"), std::string::npos);
    // Asking for another's hashes is answered with an empty object and not with an error.
    EXPECT_EQ(seen.otherHashes, json::object());
    EXPECT_EQ(seen.ownNote.status, 200);
    EXPECT_EQ(seen.otherNote.status, 404);
    // The page has to be checked both ways: without the first line, an empty or failed page would
    // pass the second.
    EXPECT_NE(seen.welcomePage.find(own.gstin), std::string::npos);
    EXPECT_EQ(seen.welcomePage.find(other.gstin), std::string::npos);
    EXPECT_EQ(seen.pdfDisposition,
              "attachment; filename=\"GSTR3B_" + own.gstin + "_" + own.filedMonth + ".pdf\"");
}

TEST(TaxpayersTest, TwoBrowsersSigningInAtOnceEachSeeOnlyTheirOwnTaxpayer) {
    auto scenario = threeTaxpayers();
    // Both sign-ins are held on their way to the welcome page at once.
    scenario["signin"]["landing_delay_ms"] = 1500;
    LocalPortalProcess portal(scenario);
    FormBrowser udayraj(portal);
    FormBrowser bharat(portal);
    // Each thread writes to its own result, and both are read after the joins, so no lock is
    // needed.
    Findings udayrajSaw;
    Findings bharatSaw;
    // Neither thread goes on until both have arrived. Together with the landing delay this makes
    // the sign-ins overlap, where a slow thread start could otherwise let one finish before the
    // other began.
    std::latch start(2);
    std::thread first([&] {
        start.arrive_and_wait();
        udayrajSaw = walkThePortal(udayraj, kUdayraj, kBharat);
    });
    std::thread second([&] {
        start.arrive_and_wait();
        bharatSaw = walkThePortal(bharat, kBharat, kUdayraj);
    });
    // The comparisons wait for both walks, since each join makes what its thread wrote visible
    // here.
    first.join();
    second.join();
    expectOnlyItsOwn(udayrajSaw, kUdayraj, kBharat);
    expectOnlyItsOwn(bharatSaw, kBharat, kUdayraj);
}

struct SignInCase {
    std::string name;
    std::string username;
    std::string password;
    std::string landing; // "" when the sign-in page comes back with the credentials alert
    std::string gstin;   // the signed-in session's, "" when no session is opened
};

// GoogleTest finds this overload by the argument's type and prints the row's name where it would
// otherwise dump the struct's bytes.
void PrintTo(const SignInCase& row, std::ostream* out) {
    *out << row.name;
}

class TaxpayerSignInTest : public ::testing::TestWithParam<SignInCase> {};

TEST_P(TaxpayerSignInTest, UserNameChoosesTheTaxpayerAndItsOutcome) {
    auto scenario = threeTaxpayers();
    // The entries set outcomes but no pictures. The sign-in page is shown before a user name is
    // known, so its picture still comes from the top level's list and kAnswer fits for everyone.
    entryOf(scenario, "bharat")["signin"] = {{"outcomes", {"password_expired"}}};
    entryOf(scenario, "chitra")["signin"] = {{"outcomes", {"credentials_rejected"}}};
    // This entry has no outcomes of its own, and neither has the top level, so the right password
    // leads to the welcome page.
    scenario["taxpayers"].push_back(
        {{"credentials", {{"username", "devika"}, {"password", "Ink#2024"}}},
         {"gstin", "07AAKFD5567H1Z9"}});
    LocalPortalProcess portal(scenario);
    const auto& row = GetParam();

    FormBrowser browser(portal);
    const auto reply = browser.signIn(row.username, row.password);
    // A refused sign-in is a normal page with status 200, so the alert's text is what tells it
    // from other pages.
    if (row.landing.empty()) {
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.body.find("Invalid Username or Password"), std::string::npos);
    } else {
        EXPECT_EQ(reply.status, 303);
        EXPECT_EQ(reply.header("Location"), row.landing);
    }
    // An expired password redirects just as a success does, with 303, but opens no session, so the
    // redirect alone proves nothing. ASSERT stops here because the profile request below makes
    // sense only when the session is as expected.
    ASSERT_EQ(browser.hasSession(), !row.gstin.empty());
    if (browser.hasSession()) {
        EXPECT_EQ(browser.returnsJson("/services/api/ustatus")["gstin"], row.gstin);
    }
}

// Two rows try a password that is right for someone else, once for an entry and once for the top
// level; both are refused, so a password counts only with its own user name. The first field
// becomes part of the test's name and has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TaxpayerSignInTest,
    ::testing::Values(
        SignInCase{"TopLevel", "udayraj", "Top#2024", kWelcome, "27AAPFU0939F1ZV"},
        SignInCase{"EntryWithDefaultOutcome", "devika", "Ink#2024", kWelcome, "07AAKFD5567H1Z9"},
        SignInCase{"EntryPasswordExpired", "bharat", "Agro#2024", kChangePassword, ""},
        SignInCase{"EntryCredentialsRejected", "chitra", "Silk#2024", "", ""},
        SignInCase{"EntryWrongPassword", "devika", "Top#2024", "", ""},
        SignInCase{"TopLevelWithAnEntrysPassword", "udayraj", "Ink#2024", "", ""},
        SignInCase{"UnknownUserName", "nobody", "Top#2024", "", ""}),
    [](const ::testing::TestParamInfo<SignInCase>& instance) { return instance.param.name; });

TEST(TaxpayersTest, EachTaxpayerWalksItsOwnOutcomeList) {
    auto scenario = threeTaxpayers();
    // Both lists end in a success but begin differently, so each first answer shows whose list was
    // used.
    scenario["signin"]["outcomes"] = {"password_expired", "signed_in"};
    entryOf(scenario, "bharat")["signin"] = {{"outcomes", {"credentials_rejected", "signed_in"}}};
    LocalPortalProcess portal(scenario);

    FormBrowser browser(portal);
    EXPECT_EQ(browser.signIn("bharat", "Agro#2024").status, 200);
    // Bharat's rejection took nothing of Udayraj's list.
    EXPECT_EQ(browser.signIn("udayraj", "Top#2024").header("Location"), kChangePassword);
    // Each user name now takes the second item of its own list. A position shared by the two would
    // have moved on twice already.
    EXPECT_EQ(browser.signIn("bharat", "Agro#2024").header("Location"), kWelcome);
    EXPECT_EQ(browser.signIn("udayraj", "Top#2024").header("Location"), kWelcome);
    // Both signed in with this one browser, and the later sign-in decides whose profile it sees.
    EXPECT_EQ(browser.returnsJson("/services/api/ustatus")["gstin"], kUdayraj.gstin);

    // Another browser starts each list afresh.
    FormBrowser another(portal);
    EXPECT_EQ(another.signIn("bharat", "Agro#2024").status, 200);
    EXPECT_FALSE(another.hasSession());
}

TEST(TaxpayersTest, MembersAnEntryLeavesOutComeFromTheTopLevelWhole) {
    LocalPortalProcess portal(threeTaxpayers());
    FormBrowser chitra(portal);
    // The session is opened directly, so the sign-in page and its outcomes stay out of this test.
    chitra.takeSession(portal.openSession("chitra"));
    const auto profile = chitra.returnsJson("/services/api/ustatus");
    // The profile itself comes from the top level, as the trade name shows, but the entry's own
    // GSTIN takes the place of the one that would go with it.
    EXPECT_EQ(profile["gstin"], "33AACFC4421M1ZK");
    EXPECT_EQ(profile["tradeNam"], "Udayraj Fabricators");
    EXPECT_EQ(chitra.returnsJson("/returns/auth/api/rolestatus?rtn_prd=042023")["status"], 1);
    EXPECT_EQ(chitra.returnsJson("/returns/auth/api/dropdown")["data"]["Years"][0]["year"],
              "2023-24");
    // An entry without cases of its own has the top level's, down to the text of the documents.
    EXPECT_EQ(chitra.getServices("/downloadhb/download/new?docId=UDOC&arn=AD270623000001A").body,
              kUdayraj.caseText);
    // The GSTIN an entry sets is its own everywhere, the pages included.
    chitra.getReturns("/returns/auth/gstr3b?rtn_prd=042023");
    EXPECT_NE(chitra.getReturns("/returns/auth/pdf/gstr3b?rtn_prd=042023")
                  .header("Content-Disposition")
                  .find("GSTR3B_33AACFC4421M1ZK_042023.pdf"),
              std::string::npos);

    // A member an entry sets replaces the top level's as a whole: Bharat's
    // returns hold none of Udayraj's months, its years none of Udayraj's.
    FormBrowser bharat(portal);
    bharat.takeSession(portal.openSession("bharat"));
    EXPECT_EQ(bharat.returnsJson("/returns/auth/api/rolestatus?rtn_prd=042023")["status"], 0);
    const auto years = bharat.returnsJson("/returns/auth/api/dropdown")["data"]["Years"];
    // Stops before years[0] is read, since indexing an empty constant array is undefined.
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(years[0]["year"], "2022-23");
}

TEST(TaxpayersTest, ScriptedRepliesAndFailedVisitsCountPerTaxpayer) {
    auto scenario = threeTaxpayers();
    // The request carries a query, while the replies below are filed under the bare path, so the
    // match has to ignore the query.
    const std::string invoices = "/returns/auth/api/gstr1/invoice?rtn_prd=042023";
    // The top level gives a list, which is walked one reply per request. The entry below gives a
    // single object instead, so both forms are covered.
    scenario["replies"]["/returns/auth/api/gstr1/invoice"] = {{{"status", 503}, {"body", "busy"}},
                                                              {{"status", 502}, {"body", "gate"}}};
    entryOf(scenario, "bharat")["replies"]["/returns/auth/api/gstr1/invoice"] = {
        {"status", 409}, {"body", "bharat"}};
    // Chitra takes this over along with the top level's returns. Bharat sets returns of its own
    // and so has no part in it.
    scenario["returns"]["042023"]["download"] = {{"fail_visits", 1}};
    LocalPortalProcess portal(scenario);
    FormBrowser udayraj(portal);
    udayraj.takeSession(portal.openSession());
    FormBrowser bharat(portal);
    bharat.takeSession(portal.openSession("bharat"));
    FormBrowser chitra(portal);
    chitra.takeSession(portal.openSession("chitra"));

    EXPECT_EQ(udayraj.getReturns(invoices).status, 503);
    EXPECT_EQ(bharat.getReturns(invoices).status, 409);
    // Chitra walks the list it takes from the top level from its start.
    EXPECT_EQ(chitra.getReturns(invoices).status, 503);
    // The second round shows separate positions: 503 then 502 for each of the two. With one
    // position for both, Chitra's first request would already have drawn the 502.
    EXPECT_EQ(udayraj.getReturns(invoices).status, 502);
    EXPECT_EQ(chitra.getReturns(invoices).status, 502);

    // The first visit of each taxpayer's own return page fails its PDF.
    const std::string page = "/returns/auth/gstr3b?rtn_prd=042023";
    const std::string pdf = "/returns/auth/pdf/gstr3b?rtn_prd=042023";
    udayraj.getReturns(page);
    EXPECT_EQ(udayraj.getReturns(pdf).status, 204);
    // Still a failure although the page has been visited once in the other session, so the single
    // failing visit is counted for each taxpayer.
    chitra.getReturns(page);
    EXPECT_EQ(chitra.getReturns(pdf).status, 204);
    // With fail_visits at 1, the second visit to the page is what lets the PDF through: 204 after
    // the first, 200 after this one.
    udayraj.getReturns(page);
    EXPECT_EQ(udayraj.getReturns(pdf).status, 200);
}

// POST /session on the control endpoint, as a test sends it.
HttpReply controlSession(const LocalPortalProcess& portal, const std::string& query,
                         const std::string& body) {
    // The control endpoint is spoken to over plain HTTP, so the CA file is there only because the
    // client asks for one. The reply is returned as it is, so that refusals can be checked too.
    HttpsTestClient client(portal.caFile());
    return client.post(
        "http://127.0.0.1:" + std::to_string(portal.controlPort()) + "/session" + query, body, {});
}

struct ControlCase {
    std::string name;
    std::string query;
    std::string body;
    long status;
    std::string gstin; // the session's, when one is opened
};

void PrintTo(const ControlCase& row, std::ostream* out) {
    *out << row.name;
}

class ControlSessionTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlSessionTest, UserNameChoosesTheSessionsTaxpayer) {
    LocalPortalProcess portal(threeTaxpayers());
    const auto& row = GetParam();
    const auto reply = controlSession(portal, row.query, row.body);
    // The body is read as cookies or as an error depending on the status, so a wrong status has to
    // end the test here.
    ASSERT_EQ(reply.status, row.status) << reply.body;
    if (row.status != 200) {
        EXPECT_TRUE(json::parse(reply.body).contains("error")) << reply.body;
        return;
    }
    FormBrowser browser(portal);
    // A successful reply is the list of cookies itself, in the form takeSession() reads.
    browser.takeSession(json::parse(reply.body));
    EXPECT_EQ(browser.returnsJson("/services/api/ustatus")["gstin"], row.gstin);
}

// No body, an empty object and the top level's own user name all lead to the top level. The
// refusals differ: 404 for a well-formed name that nobody has, 400 for a request that cannot be
// read as one.
INSTANTIATE_TEST_SUITE_P(
    Requests, ControlSessionTest,
    ::testing::Values(
        ControlCase{"NoUserName", "", "", 200, "27AAPFU0939F1ZV"},
        ControlCase{"EmptyBody", "", "{}", 200, "27AAPFU0939F1ZV"},
        ControlCase{"TopLevelUserName", "", R"({"username":"udayraj"})", 200, "27AAPFU0939F1ZV"},
        ControlCase{"EntryInBody", "", R"({"username":"bharat"})", 200, "29AAGCB1286Q1Z2"},
        ControlCase{"EntryInQuery", "?username=chitra", "", 200, "33AACFC4421M1ZK"},
        ControlCase{"UnknownUserName", "", R"({"username":"nobody"})", 404, ""},
        ControlCase{"UserNameNotText", "", R"({"username":7})", 400, ""},
        ControlCase{"BodyNotAnObject", "", "[1, 2]", 400, ""}),
    [](const ::testing::TestParamInfo<ControlCase>& instance) { return instance.param.name; });

TEST(TaxpayersTest, ScenariosWhoseTaxpayersCannotBeToldApartAreRefused) {
    LocalPortalProcess portal(threeTaxpayers());
    auto duplicate = threeTaxpayers();
    // The user name is the key by which a taxpayer is found, so it must be present and unique,
    // across the entries and against the top level. Each of the four scenarios breaks this once,
    // the last by giving an object where the list belongs.
    entryOf(duplicate, "chitra")["credentials"]["username"] = "bharat";
    auto sameAsTopLevel = threeTaxpayers();
    entryOf(sameAsTopLevel, "chitra")["credentials"]["username"] = "udayraj";
    auto nameless = threeTaxpayers();
    entryOf(nameless, "chitra").erase("credentials");
    auto notAList = threeTaxpayers();
    notAList["taxpayers"] = json::object();
    for (const auto& refused : std::vector<json>{duplicate, sameAsTopLevel, nameless, notAList}) {
        EXPECT_THROW(portal.setScenario(refused), LocalPortalError) << refused.dump();
    }
    // The running scenario stays.
    FormBrowser chitra(portal);
    chitra.takeSession(portal.openSession("chitra"));
    EXPECT_EQ(chitra.returnsJson("/services/api/ustatus")["gstin"], "33AACFC4421M1ZK");
}

TEST(TaxpayersTest, SessionOfATaxpayerAReplacedScenarioDropsHasLapsed) {
    LocalPortalProcess portal(threeTaxpayers());
    FormBrowser bharat(portal);
    bharat.takeSession(portal.openSession("bharat"));
    FormBrowser udayraj(portal);
    udayraj.takeSession(portal.openSession());

    auto withoutBharat = threeTaxpayers();
    // Bharat is the first entry, hence index 0. Renaming the top level as well makes sure its
    // session isn't tied to the user name it had when the session was opened.
    withoutBharat["taxpayers"].erase(0);
    withoutBharat["credentials"]["username"] = "udayraj_fab";
    portal.setScenario(withoutBharat);

    // The same lapsed session gets two kinds of answer: an API address says 401, while a page
    // sends the browser elsewhere with 302.
    EXPECT_EQ(bharat.getReturns("/services/api/ustatus").status, 401);
    EXPECT_EQ(bharat.getServices(kWelcome).status, 302);
    // The top level's session stays the top level's whatever its user name.
    EXPECT_EQ(udayraj.returnsJson("/services/api/ustatus")["gstin"], kUdayraj.gstin);
}

// The shipped demo of a batch: one taxpayer with GSTR-3B and DRC-03 to
// fetch, one whose sign-in is refused, one whose May GSTR-1 PDF never comes.
TEST(TaxpayersTest, ShippedBatchScenarioServesItsThreeTaxpayers) {
    std::ifstream file(LOCALPORTAL_BATCH_SCENARIO);
    // A wrong path is reported by name here, before parse would fail on an empty stream with a
    // less helpful message.
    ASSERT_TRUE(file) << LOCALPORTAL_BATCH_SCENARIO;
    auto scenario = json::parse(file);
    // The shipped file leaves the pictures random; the test knows its answer.
    scenario["signin"]["captchas"] = std::vector<std::string>(10, kAnswer);
    LocalPortalProcess portal(scenario);

    FormBrowser castings(portal);
    ASSERT_EQ(castings.signIn("sahyadri_cast", "Sahyadri@2023").header("Location"), kWelcome);
    for (const std::string month : {"042023", "052023", "062023"}) {
        const auto users = castings.returnsJson("/returns/auth/api/rolestatus?rtn_prd=" + month);
        // Searching the dumped text works because the library writes objects without blanks and
        // with their keys in alphabetical order, so return_ty stands before status.
        EXPECT_NE(users.dump().find(R"({"return_ty":"GSTR3B","status":"FIL"})"), std::string::npos)
            << month;
    }
    // One case is expected in each of the two quarters, so a search that ignored its dates would
    // return both and fail.
    for (const auto& [from, to] :
         {std::pair{"01/04/2023", "30/06/2023"}, std::pair{"01/10/2023", "31/12/2023"}}) {
        EXPECT_EQ(castings
                      .servicesJson("/litserv/auth/api/case/search",
                                    {{"caseTypeCd", "ADJVP"}, {"startDate", from}, {"endDate", to}})
                      .size(),
                  1u)
            << from;
    }

    FormBrowser spices(portal);
    const auto refused = spices.signIn("kaveri_spices", "Kaveri#Portal-2024");
    EXPECT_NE(refused.body.find("Invalid Username or Password"), std::string::npos);
    EXPECT_FALSE(spices.hasSession());

    FormBrowser textiles(portal);
    ASSERT_EQ(textiles.signIn("narmada_tex", "Narmada@2023").header("Location"), kWelcome);
    for (const std::string month : {"042023", "052023", "062023"}) {
        // Each month's page is opened before its PDF, in the order a person would click, so the
        // 204 for May is the scenario's doing and not the result of a skipped visit.
        textiles.getReturns("/returns/auth/gstr1?rtn_prd=" + month);
        const auto pdf = textiles.getReturns("/returns/auth/pdf/gstr1?rtn_prd=" + month);
        if (month == "052023") {
            EXPECT_EQ(pdf.status, 204);
        } else {
            EXPECT_EQ(pdf.status, 200) << month;
            EXPECT_NE(pdf.header("Content-Disposition").find("GSTR1_24AADFN6642R1ZB_" + month),
                      std::string::npos);
        }
    }
}

} // namespace
} // namespace corvath::testing
