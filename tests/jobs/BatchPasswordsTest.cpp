// Passwords of a clients list kept in a real Secret Service (a GNOME Keyring
// on a session bus of the test's own): the file's passwords moved into it,
// empty cells answered from it, a password asked once in the window and
// remembered only after the portal took it, a refused stored password taken
// out and asked anew; and no password anywhere in what the list leaves.
#include "jobs/batch/BatchRun.h"
#include "jobs/batch/PasswordMove.h"
#include "tests/jobs/OpenpyxlWorkbook.h"
#include "tests/jobs/QueueOperator.h"
#include "tests/jobs/RecordingView.h"
#include "tests/os/PrivateSecretService.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestBrowserLaunch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace corvath::testing {
namespace {

namespace fs = std::filesystem;
using namespace jobs::batch;

// The one captcha answer both sides share: passwordScenario() gives it to the local portal as the
// solution and Operator types it for the pictures, so these sign-ins turn on the password alone.
constexpr const char* kAnswer = "424242";

// Reads in binary so that the byte order mark and each \r\n reach the comparisons unchanged. A
// file that cannot be opened gives an empty string, not an error.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and the
// caller can read it at once.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Skips the test, with the reason, where no keyring daemon can run.
std::unique_ptr<PrivateSecretService>
secretService(PrivateSecretService::Keyring keyring = PrivateSecretService::Keyring::Unlocked) {
    // CannotRun becomes a null pointer, which the caller has to test for: GTEST_SKIP returns only
    // from the function it stands in, so it must be written in the test itself. Another exception
    // goes through and fails the test.
    try {
        return std::make_unique<PrivateSecretService>(keyring);
    } catch (const PrivateSecretService::CannotRun& reason) {
        return nullptr;
    }
}

TEST(PasswordMove, TheFilesPasswordsGoIntoTheStoreAndACopyWithoutThemIsWrittenBeside) {
    // Comes before the store is opened and, being declared first, outlives it.
    const auto service = secretService();
    if (!service)
        GTEST_SKIP() << "no keyring daemon can run here";
    TempDir folder("corvath-move");
    const fs::path file = folder.path() / "clients.csv";
    // The quoting is the hard part: "p,w""1" in the file is the password p,w"1, with a comma and a
    // quote of its own. Mehta has no password to move, and the row of Bad is one the list will not
    // run.
    const std::string original = "\xEF\xBB\xBF"
                                 "client,username,password,jobs,year\r\n"
                                 "\"Shah, Sons\",shah_user,\"p,w\"\"1\",gstr1,2023-24\r\n"
                                 "Mehta,mehta_user,,gstr3b,2023-24\r\n"
                                 "Bad,bad_user,secret3,gstr9,2023-24\r\n";
    writeText(file, original);

    const auto store = os::CredentialStore::open();
    const auto moved = movePasswordsToStore(file, *store);

    // Three rows, one password moved: Mehta's cell is empty and Bad's row is passed over.
    EXPECT_EQ(moved.stored, 1);
    EXPECT_TRUE(moved.problems.empty());
    EXPECT_EQ(store->lookUp("shah_user"), std::optional<std::string>("p,w\"1"));
    EXPECT_EQ(store->lookUp("bad_user"), std::nullopt) << "a row that cannot run is not stored";
    EXPECT_EQ(fileText(file), original) << "the original is never changed";
    EXPECT_EQ(moved.copy, folder.path() / "clients.without-passwords.csv");
    // Only the cell whose password was stored is emptied; the mark at the start, the quotes around
    // "Shah, Sons" and the line ends stay. secret3 stays too, because it did not go into the
    // store.
    EXPECT_EQ(fileText(moved.copy), "\xEF\xBB\xBF"
                                    "client,username,password,jobs,year\r\n"
                                    "\"Shah, Sons\",shah_user,,gstr1,2023-24\r\n"
                                    "Mehta,mehta_user,,gstr3b,2023-24\r\n"
                                    "Bad,bad_user,secret3,gstr9,2023-24\r\n");
    // The copy must still work as a clients list. Bad's row gives no client, hence two, and the
    // size is asserted first because the next lines index into the vector.
    const auto again = parseClientsText(fileText(moved.copy));
    ASSERT_EQ(again.clients.size(), 2U);
    EXPECT_EQ(again.clients[0].label, "Shah, Sons");
    EXPECT_EQ(again.clients[0].password, "");
}

TEST(PasswordMove, AWorkbooksPasswordsGoIntoTheStoreAndItsSheetIntoACsvCopy) {
    if (!canWriteOpenpyxlWorkbooks())
        GTEST_SKIP() << "no Python with openpyxl in this build";
    const auto service = secretService();
    if (!service)
        GTEST_SKIP() << "no keyring daemon can run here";
    TempDir folder("corvath-move");
    const fs::path file = folder.path() / "clients.xlsx";
    // The keys are sheet row numbers. Shah's password is a number cell, Mehta's an empty one, and
    // rows 3 and 4 end before the notes column.
    writeOpenpyxlWorkbook(file,
                          {{{"title", "Clients"},
                            {"rows",
                             {{"1", {"client", "username", "password", "jobs", "year", "notes"}},
                              {"2", {"Shah", "shah_user", 12345678, "gstr1", "2023-24", "digits"}},
                              {"3", {"Mehta", "mehta_user", nullptr, "gstr3b", "2023-24"}},
                              {"4", {"Bad", "bad_user", "secret3", "gstr9", "2023-24"}}}}}});
    // Taken before the move, so that the workbook can be compared with itself byte for byte
    // afterwards.
    const std::string workbook = fileText(file);

    const auto store = os::CredentialStore::open();
    const auto moved = movePasswordsToStore(file, *store);

    EXPECT_EQ(moved.stored, 1);
    EXPECT_TRUE(moved.copyOfWorkbook);
    // A number cell has to arrive as the digits a person would type, 12345678, without a decimal
    // part or an exponent.
    EXPECT_EQ(store->lookUp("shah_user"), std::optional<std::string>("12345678"));
    EXPECT_EQ(fileText(file), workbook) << "the workbook is never changed";
    EXPECT_EQ(moved.copy, folder.path() / "clients.without-passwords.csv");
    // Rows shorter than the header are filled up to its six cells, which is why Mehta's and Bad's
    // lines end in a comma.
    EXPECT_EQ(fileText(moved.copy), "\xEF\xBB\xBF"
                                    "client,username,password,jobs,year,notes\r\n"
                                    "Shah,shah_user,,gstr1,2023-24,digits\r\n"
                                    "Mehta,mehta_user,,gstr3b,2023-24,\r\n"
                                    "Bad,bad_user,secret3,gstr9,2023-24,\r\n");
}

TEST(PasswordKeeper, NoStoreReachableSaysSoAndKeepsNothing) {
    // The bus itself still has to run here; only the keyring on it is left out. A null result
    // therefore means that not even the bus could start.
    const auto service = secretService(PrivateSecretService::Keyring::None);
    if (!service)
        GTEST_SKIP() << "no session bus can run here";
    // Opening gives a keeper even when no store answers; the failure shows in storeReachable() and
    // the two texts, not as an exception.
    const auto keeper = PasswordKeeper::openPlatformStore();
    EXPECT_FALSE(keeper->storeReachable());
    EXPECT_EQ(keeper->whyNoStore(), "The system's password store cannot be reached: passwords "
                                    "typed now are used for this sitting only.");
    EXPECT_NE(keeper->whyNoStoreInDetail().find("no Secret Service"), std::string::npos)
        << keeper->whyNoStoreInDetail();
    std::string problem;
    // A refusal to remember comes back as false plus the same sentence whyNoStore() gives.
    EXPECT_FALSE(keeper->remember("someone", "pw", problem));
    EXPECT_EQ(problem, keeper->whyNoStore());
}

TEST(PasswordKeeper, AStoreThatStopsAnsweringIsGivenUpAtOnceAndSaysSo) {
    const auto service = secretService();
    if (!service)
        GTEST_SKIP() << "no keyring daemon can run here";
    // The 500 ms are how long the keeper waits for an answer; the time limit further down is
    // chosen to lie below it.
    const auto keeper = PasswordKeeper::openPlatformStore(std::chrono::milliseconds(500));
    ASSERT_TRUE(keeper->storeReachable()) << keeper->whyNoStoreInDetail();
    std::vector<std::string> told;
    keeper->whenStoreLost(
        [&](const std::string& line, const std::string&) { told.push_back(line); });
    // Frozen only after the keeper has opened the store and the listener is set, so the loss
    // happens during the lookup and is heard.
    service->freezeKeyring();

    std::string problem;
    // An empty result alone could also mean that no password is stored for the user; the problem
    // text tells the two apart.
    EXPECT_EQ(keeper->stored("someone", problem), std::nullopt);
    EXPECT_NE(problem.find("not answering"), std::string::npos) << problem;
    EXPECT_FALSE(keeper->storeReachable());
    EXPECT_EQ(told, (std::vector<std::string>{"The credential store is not answering: passwords "
                                              "typed now are used for this sitting only."}));

    // Given up: the next client is not held up by the frozen store again.
    const auto started = std::chrono::steady_clock::now();
    // A second wait for the frozen store would last about 500 ms and break the 400 ms limit, so
    // passing shows that the keeper did not try it again.
    EXPECT_FALSE(keeper->remember("someone", "pw", problem));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_EQ(problem, keeper->whyNoStore());
    // The listener hears of the loss once; the later refusal is told only to its caller.
    EXPECT_EQ(told.size(), 1U);
}

// The operator: the captcha's answer to every picture, the client's own
// password to every password question (ticking "Remember" where offered).
class Operator {
  public:
    explicit Operator(std::map<std::string, std::string> passwords)
        : passwords_(std::move(passwords)) {}
    CaptchaQueue& queue() { return desk_.queue(); }
    // Returns a copy made under the lock, since the desk's thread may still be adding questions.
    std::vector<std::string> passwordQuestions() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    // Read without the lock, as after construction only the desk's thread uses it. A user missing
    // from the map would be answered with an empty password.
    std::map<std::string, std::string> passwords_;
    mutable std::mutex mutex_;
    // In the order asked, as "user" or "user (may remember)", so a test checks the offer to
    // remember along with the question.
    std::vector<std::string> asked_;
    // Last: its thread goes before what it reads and records into.
    QueueOperator desk_{[this](CaptchaQueue& queue, const CaptchaQuestion& question) {
        if (!question.asksPassword) {
            queue.answer(question.id, kAnswer);
            return;
        }
        {
            // Recorded before the answer is given: the list can go on, and even end, as soon as it
            // has the answer, and a test reading the questions then would miss this one. The block
            // ends the lock before the queue is called.
            std::lock_guard lock(mutex_);
            asked_.push_back(question.portalUser + (question.canRemember ? " (may remember)" : ""));
        }
        // The last argument is the ticked "Remember"; it goes with each password answer, whether
        // or not the question offered it.
        queue.answer(question.id, passwords_[question.portalUser], true);
    }};
};

using QuietView = RecordingView;

// Starts from the shared batch scenario and replaces only the captchas and the sign-in outcomes.
nlohmann::json passwordScenario() {
    std::ifstream file(LOCALPORTAL_BATCH_SCENARIO);
    auto scenario = nlohmann::json::parse(file);
    scenario["signin"]["captchas"] = std::vector<std::string>(50, kAnswer);
    // Every taxpayer takes its own password here.
    for (auto& taxpayer : scenario["taxpayers"])
        taxpayer["signin"]["outcomes"] = {"signed_in"};
    return scenario;
}

// Used in two ways: as what the operator types, and as the texts expectNoPasswordIn() searches
// for.
const std::map<std::string, std::string> kPasswords = {{"sahyadri_cast", "Sahyadri@2023"},
                                                       {"kaveri_spices", "Kaveri#Portal-2024"},
                                                       {"narmada_tex", "Narmada@2023"}};

class BatchPasswordsTest : public ::testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running, so the bodies can use the members
    // without testing them for null. The portal starts before the Chrome home, which needs its CA
    // file.
    void SetUp() override {
        service_ = secretService();
        if (!service_)
            GTEST_SKIP() << "no keyring daemon can run here";
        portal_ = std::make_unique<LocalPortalProcess>(passwordScenario());
        home_ = std::make_unique<ChromeTestHome>(portal_->caFile());
    }

    fs::path dataFolder() const { return home_->home() / "Torvane"; }

    // Runs the list; what the window and the log were told goes to `view`.
    std::string runList(const std::string& clientsText, Operator& desk, QuietView& view) {
        // Each run opens its own keeper, so the second sitting does not share the first one's
        // object. The parts take plain pointers to keeper, stop, view and queue, which must all
        // outlive the batch.
        const auto keeper = PasswordKeeper::openPlatformStore();
        jobs::CancelToken stop;
        ClientRunParts parts;
        parts.startBrowser = [](const browser::LaunchOptions& options,
                                browser::LaunchGuard& guard) {
            return browser::launchBrowserFrom({chromeDriverExecutable()}, options, guard);
        };
        parts.launch = testLaunchOptions(*home_, {});
        parts.hosts.services = portal_->servicesHost();
        parts.hosts.returns = portal_->returnsHost();
        parts.hosts.gstr2b = portal_->gstr2bHost();
        parts.hosts.caFile = portal_->caFile().string();
        parts.clientsFolder = dataFolder() / "clients";
        parts.captchas = &desk.queue();
        parts.view = &view;
        parts.stop = &stop;
        // These lines go into the view as well, so the search for passwords covers them.
        parts.apiLines = [&view](std::string_view line) { view.print(std::string(line)); };
        parts.passwords = keeper.get();
        BatchRun batch(
            parseClientsText(clientsText), std::move(parts),
            jobs::ReportFiles(dataFolder() / "reports", std::chrono::system_clock::now()), {});
        return batch.run();
    }

    // Every file the list left in the data folder, and what it said, for
    // each password.
    void expectNoPasswordIn(const QuietView& view) {
        // Needs a list to have run first, because iterating over a data folder that does not exist
        // throws. PDF files are left out of the search.
        std::string everything = view.all();
        for (const auto& entry : fs::recursive_directory_iterator(dataFolder()))
            if (entry.is_regular_file() && entry.path().extension() != ".pdf")
                everything += fileText(entry.path());
        for (const auto& [user, password] : kPasswords)
            EXPECT_EQ(everything.find(password), std::string::npos) << user << "'s password";
    }

    std::unique_ptr<PrivateSecretService> service_;
    std::unique_ptr<LocalPortalProcess> portal_;
    std::unique_ptr<ChromeTestHome> home_;
};

// One row for each source of a password: Sahyadri's is asked in the window, Kaveri's stands in the
// file and Narmada's is put into the store by the test.
const std::string kList = "client,username,password,jobs,year\r\n"
                          "Sahyadri,sahyadri_cast,,drc3,2023-24\r\n"
                          "Kaveri,kaveri_spices,Kaveri#Portal-2024,drc3,2023-24\r\n"
                          "Narmada,narmada_tex,,drc3,2023-24\r\n";

TEST_F(BatchPasswordsTest, FileStoreAndPanelPasswordsSignInAndTheSecondSittingAsksNothing) {
    os::CredentialStore::open()->remember("narmada_tex", "Narmada@2023");
    {
        // The block ends the first operator and view before the second sitting, so nothing they
        // recorded can mix with it.
        Operator desk(kPasswords);
        QuietView view;
        EXPECT_EQ(runList(kList, desk, view), "3 clients: 3 complete") << view.all();
        EXPECT_EQ(desk.passwordQuestions(),
                  std::vector<std::string>{"sahyadri_cast (may remember)"});
        EXPECT_NE(view.all().find("plain text"), std::string::npos)
            << "the file's password is called out";
        expectNoPasswordIn(view);
    }
    EXPECT_EQ(os::CredentialStore::open()->lookUp("sahyadri_cast"),
              std::optional<std::string>("Sahyadri@2023"))
        << "remembered once the portal took it";
    EXPECT_EQ(os::CredentialStore::open()->lookUp("kaveri_spices"), std::nullopt)
        << "a password in the file stays out of the store";

    // This operator could answer too; the empty list of questions shows it was not needed, as
    // Sahyadri's password now comes from the store.
    Operator desk(kPasswords);
    QuietView view;
    EXPECT_EQ(runList(kList, desk, view), "3 clients: 3 complete") << view.all();
    EXPECT_TRUE(desk.passwordQuestions().empty());
    expectNoPasswordIn(view);
}

TEST_F(BatchPasswordsTest, ARefusedStoredPasswordIsTakenOutAndAskedAnew) {
    // An older password than the portal takes; the operator knows the current one, Narmada@2023.
    os::CredentialStore::open()->remember("narmada_tex", "Narmada@2021");
    Operator desk(kPasswords);
    QuietView view;
    EXPECT_EQ(runList("client,username,password,jobs,year\r\n"
                      "Narmada,narmada_tex,,drc3,2023-24\r\n",
                      desk, view),
              "1 client: 1 complete")
        << view.all();
    // One question, not two: the stored password was tried without asking, and only its refusal
    // led to the window.
    EXPECT_EQ(desk.passwordQuestions(), std::vector<std::string>{"narmada_tex (may remember)"});
    EXPECT_EQ(os::CredentialStore::open()->lookUp("narmada_tex"),
              std::optional<std::string>("Narmada@2023"));
    EXPECT_NE(view.all().find("the portal refused the stored password for user \"narmada_tex\"; "
                              "it was taken out of the store: type the new one when asked"),
              std::string::npos)
        << view.all();
    // The refused password is not in kPasswords, so it is searched for on its own.
    EXPECT_EQ(view.all().find("Narmada@2021"), std::string::npos);
    expectNoPasswordIn(view);
}

} // namespace
} // namespace corvath::testing
