// A list of clients in one sitting against the local portal's several
// taxpayers, in real Chromium: each client's files in its own folder, a
// refused client and a month that never comes recorded and passed over, the
// report written; then the same list again, which fetches only what is
// missing.
#include "jobs/batch/BatchRun.h"
#include "jobs/files/WholeFiles.h"
#include "tests/jobs/QueueOperator.h"
#include "tests/jobs/RecordingView.h"
#include "tests/support/ChromeTestHome.h"
#include "tests/support/CsvRows.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/SmallMount.h"
#include "tests/support/TestBrowserLaunch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace corvath::testing {
namespace {

namespace fs = std::filesystem;
using namespace jobs::batch;

// Shared by the portal's scenario and the operator's reply; the two must stay equal, or sign-ins
// would fail for a reason no test is about.
constexpr const char* kAnswer = "424242";

// Parsed anew at each call and returned by value, so a test may edit its own copy and hand it to
// the portal before the run, as the side-by-side test does. A file that is missing or malformed
// makes the parse throw, which fails the test.
nlohmann::json batchScenario() {
    std::ifstream file(LOCALPORTAL_BATCH_SCENARIO);
    auto scenario = nlohmann::json::parse(file);
    // The shipped file leaves the pictures random; the operator here knows
    // every answer.
    scenario["signin"]["captchas"] = std::vector<std::string>(50, kAnswer);
    return scenario;
}

// The operator at the window: answers each captcha as it comes to the front,
// and notes the order in which the clients asked.
class Operator {
  public:
    CaptchaQueue& queue() { return desk_.queue(); }
    // Returns a copy taken under the lock, since the desk's thread may be appending at the same
    // moment.
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
    // Last: its thread goes before what it records into.
    QueueOperator desk_{[this](CaptchaQueue& queue, const CaptchaQuestion& question) {
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(question.clientText);
        }
        // The question is noted before it is answered, so a client that got past its captcha is
        // already in the list. The inner scope has ended by now: the queue is called without
        // holding the mutex.
        queue.answer(question.id, kAnswer);
    }};
};

// One local portal and one browser home for each test. A test may call runList several times: the
// operator and the parts are new each time, while the data folder, the portal and the stop token
// stay, and the repeat test relies on the files that stay.
class BatchRunTest : public ::testing::Test {
  protected:
    BatchRunTest() : portal_(batchScenario()), home_(portal_.caFile()) {}

    fs::path dataFolder() const { return home_.home() / "Torvane"; }
    fs::path clientFolder(const std::string& label) const {
        return dataFolder() / "clients" / label;
    }

    // Runs a whole list on the calling thread and returns its summary once every client has ended.
    // A test that wants to close the list midway must therefore call this from a second thread and
    // cancel stop_ from its own.
    std::string runList(const std::string& clientsText, RecordingView& view,
                        BatchSettings settings = {}) {
        // Declared before the batch, which keeps a pointer to this queue: locals go in reverse
        // order, so the queue outlives the batch.
        Operator desk;
        jobs::CancelToken& stop = stop_;
        ClientRunParts parts;
        parts.startBrowser = [](const browser::LaunchOptions& options,
                                browser::LaunchGuard& guard) {
            return browser::launchBrowserFrom({chromeDriverExecutable()}, options, guard);
        };
        parts.launch = testLaunchOptions(home_, {});
        parts.hosts.services = portal_.servicesHost();
        parts.hosts.returns = portal_.returnsHost();
        parts.hosts.gstr2b = portal_.gstr2bHost();
        parts.hosts.caFile = portal_.caFile().string();
        parts.clientsFolder = dataFolder() / "clients";
        parts.captchas = &desk.queue();
        parts.view = &view;
        parts.stop = &stop;
        parts.apiLines = [](std::string_view) {};
        // The name that comes back in the messages to the operator, as in "row 3 of clients.csv".
        parts.listName = "clients.csv";
        BatchRun batch(
            parseClientsText(clientsText), std::move(parts),
            jobs::ReportFiles(dataFolder() / "reports", std::chrono::system_clock::now()),
            settings);
        const std::string summary = batch.run();
        // Read after run() has returned, so no client can still ask. This replaces the list of an
        // earlier run, and a test that runs the list on another thread may look at it only after
        // the join.
        asked_ = desk.asked();
        return summary;
    }

    // The report's CSV rows as "client|job|period|status|reason".
    static std::vector<std::string> reportRows(const fs::path& workbook) {
        // The view reports the workbook's path; the CSV lies beside it under the same stem. The
        // copy is needed because replace_extension changes the path in place.
        fs::path csv = workbook;
        csv.replace_extension(".csv");
        const auto rows = csvFileRows(csv);
        std::vector<std::string> out;
        // Starts at 1 to pass over the header row. A file with no rows at all gives an empty
        // result.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto& row = rows[i];
            // Column 3, the year, is left out. An empty column still leaves its bar, so a client
            // without job and period reads "Broken|||not run|...". With at() a row that is too
            // short throws and fails the test instead of reading past its end.
            out.push_back(row.at(0) + "|" + row.at(2) + "|" + row.at(4) + "|" + row.at(5) + "|" +
                          row.at(9));
        }
        return out;
    }

    // Matches from the first character only, so a test can leave the end of a row open:
    // "Sahyadri|drc3|" accepts any period and status. The closing bar keeps a longer job name from
    // matching.
    static bool hasRow(const std::vector<std::string>& rows, const std::string& start) {
        for (const auto& row : rows)
            if (row.rfind(start, 0) == 0)
                return true;
        return false;
    }

    static std::string joined(const std::vector<std::string>& rows) {
        std::string text;
        for (const auto& row : rows)
            text += row + "\n";
        return text;
    }

    // Declared before home_, which is built from this portal's certificate file; members are built
    // in the order of declaration, whatever the constructor's list says.
    LocalPortalProcess portal_;
    ChromeTestHome home_;
    std::vector<std::string> asked_;
    // One token for all runs of a test, and nothing resets it: after a cancel, a further runList
    // in the same test would start with it already cancelled.
    jobs::CancelToken stop_;
};

// The header counts as row 1 in the messages, so the first client is row 2, the second row 3, and
// so on.
const std::string kHeader = "client,username,password,jobs,year,month\r\n";
// Two jobs in one field, parted by a space. The row ends its own line, so further rows can be
// appended directly.
const std::string kCastings = "Sahyadri,sahyadri_cast,Sahyadri@2023,gstr3b drc3,2023-24,april\r\n";

TEST_F(BatchRunTest, ThreeClientsEachInItsOwnFolderWithTheRefusalAndTheMissingMonthReported) {
    RecordingView view;
    const std::string summary = runList(
        kHeader + kCastings + "Kaveri,kaveri_spices,Kaveri#Portal-2024,gstr3b,2023-24,\r\n" +
            "Narmada,narmada_tex,Narmada@2023,gstr1,2023-24,May\r\n" +
            "Broken,someone,pw,gstr9,2023-24,\r\n",
        view);

    // Four clients with four different ends: Broken not run, Sahyadri complete, Kaveri refused,
    // Narmada incomplete.
    EXPECT_EQ(summary, "4 clients: 1 not run, 1 complete, 1 credentials refused, 1 incomplete")
        << view.all();
    // Compared in order. Broken asks nothing, and the three that do ask take the last three
    // numbers, so Sahyadri, first in the list, is already client 2 of 4.
    EXPECT_EQ(asked_, (std::vector<std::string>{"Client 2 of 4: Sahyadri", "Client 3 of 4: Kaveri",
                                                "Client 4 of 4: Narmada"}));

    const auto april =
        clientFolder("Sahyadri") / "GSTR3B_PDF" / "GSTR3B_27AAECS4821K1Z3_042023.pdf";
    EXPECT_TRUE(jobs::isWholePdf(april));
    EXPECT_FALSE(fs::exists(clientFolder("Sahyadri") / "GSTR3B_PDF" /
                            "GSTR3B_27AAECS4821K1Z3_042023 (1).pdf"))
        << "the second copy of the double click stays";
    // is_empty throws for a path that does not exist, so this also demands that the folder was
    // made.
    EXPECT_FALSE(fs::is_empty(clientFolder("Sahyadri") / "DRC03_PDF"));
    EXPECT_FALSE(
        fs::exists(clientFolder("Kaveri") / "GSTR3B_PDF" / "GSTR3B_29AAKFK7310D1ZQ_042023.pdf"));
    EXPECT_FALSE(fs::exists(clientFolder("Narmada") / "GSTR3B_PDF"));
    // A row that cannot be read as a job leaves no trace on the disk, not even an empty folder.
    EXPECT_FALSE(fs::exists(clientFolder("Broken")));

    const auto rows = reportRows(view.report());
    const std::string all = joined(rows);
    EXPECT_TRUE(hasRow(rows, "Broken|||not run|row 5: unknown job")) << all;
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b|April|downloaded|")) << all;
    EXPECT_TRUE(hasRow(rows, "Sahyadri|drc3|")) << all;
    EXPECT_TRUE(hasRow(rows, "Kaveri|gstr3b||not run|credentials refused: the portal refused "
                             "the password for user \"kaveri_spices\" (row 3 of clients.csv); "
                             "correct the password in row 3 of clients.csv, or leave it empty "
                             "to be asked"))
        << all;
    EXPECT_EQ(all.find("Please configure the config file"), std::string::npos)
        << "the one-client program's words in a list";
    EXPECT_TRUE(hasRow(rows, "Narmada|gstr1|May|not arrived|no file after 3 visits")) << all;
    // The refusal's text names the user and the row, so it is the likeliest place for the password
    // to slip in; the report and everything the view was given are both searched.
    EXPECT_EQ(all.find("Kaveri#Portal-2024"), std::string::npos) << "a password in the report";
    EXPECT_EQ(view.all().find("Kaveri#Portal-2024"), std::string::npos) << "a password shown";

    // The end: the summary once, and each client that needs the operator in
    // the list's order with what to do.
    EXPECT_NE(view.all().find("status: The list is done.\n"), std::string::npos) << view.all();
    EXPECT_EQ(view.all().find("status: " + summary), std::string::npos) << view.all();
    // Sahyadri is absent because it is complete. Broken comes last, by its place in the list, and
    // not first by its client number.
    EXPECT_EQ(view.attention(),
              (std::vector<std::string>{
                  "Kaveri: password refused; correct it in row 3 of clients.csv, or leave it "
                  "empty to be asked",
                  "Narmada: incomplete; some months or documents did not come; run the list "
                  "again to fetch them",
                  "Broken: not run (row 5: unknown job \"gstr9\"); correct row 5 of clients.csv, "
                  "then run the list again"}));
}

// Three runs over one data folder: all is fetched, then nothing, then the one document that was
// damaged in between.
TEST_F(BatchRunTest, TheSameListAgainFetchesOnlyWhatIsMissingAndKeepsACutCopyAside) {
    {
        RecordingView first;
        ASSERT_EQ(runList(kHeader + kCastings, first), "1 client: 1 complete") << first.all();
    }
    const auto documents = clientFolder("Sahyadri") / "DRC03_PDF";
    std::vector<fs::path> savedDocuments;
    for (const auto& entry : fs::directory_iterator(documents))
        savedDocuments.push_back(entry.path());
    // Also guards the front() below, which needs at least one document.
    ASSERT_FALSE(savedDocuments.empty());

    RecordingView second;
    ASSERT_EQ(runList(kHeader + kCastings, second), "1 client: 1 complete") << second.all();
    // A file found in place counts towards "complete" just as a fetched one does; the rows alone
    // tell the two apart.
    auto rows = reportRows(second.report());
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b|April|already there|")) << joined(rows);
    for (const auto& row : rows)
        EXPECT_EQ(row.find("|downloaded|"), std::string::npos) << row;

    // One document cut short by hand: only it comes again, the cut copy aside.
    const auto cut = savedDocuments.front();
    const auto wholeSize = fs::file_size(cut);
    // The file keeps its name and loses its second half, so a check by name alone would take it
    // for present. The whole size must be read before this.
    fs::resize_file(cut, wholeSize / 2);
    RecordingView third;
    ASSERT_EQ(runList(kHeader + kCastings, third), "1 client: 1 complete") << third.all();
    rows = reportRows(third.report());
    int downloaded = 0;
    for (const auto& row : rows)
        downloaded += row.find("|downloaded|") != std::string::npos ? 1 : 0;
    EXPECT_EQ(downloaded, 1) << joined(rows);
    EXPECT_TRUE(jobs::isWholePdf(cut));
    fs::path aside = cut;
    // Appends to the full name, giving "x.pdf.incomplete"; replace_extension would drop the
    // ".pdf".
    aside += ".incomplete";
    ASSERT_TRUE(fs::exists(aside));
    // Half the size proves that the file set aside is the cut copy and not the new download.
    EXPECT_EQ(fs::file_size(aside), wholeSize / 2);
}

// As many sessions as the lists below have clients, so all three can be at work together, with
// their starts one second apart.
BatchSettings sideBySide() {
    BatchSettings settings;
    settings.sessions = 3;
    settings.startSpacing = std::chrono::seconds(1);
    return settings;
}

TEST_F(BatchRunTest, ThreeClientsAtOnceEachGetTheirOwnFilesAndTheRefusalEndsOnlyItsClient) {
    // Narmada's documents come slowly, so its session is still at work while
    // the others finish.
    auto scenario = batchScenario();
    for (auto& taxpayer : scenario["taxpayers"]) {
        if (taxpayer["credentials"]["username"] != "narmada_tex")
            continue;
        taxpayer["drc03"] = scenario["drc03"];
        for (auto& drcCase : taxpayer["drc03"]["cases"])
            for (auto& document : drcCase["documents"]) {
                // At 200000 bytes a second, a document of 400000 bytes takes about two seconds, in
                // 20 pieces.
                document["size"] = 400000;
                document["pace_piece"] = 20000;
                document["pace_bytes_per_s"] = 200000;
            }
    }
    // The fixture has already started the portal with the plain scenario, so the slow one must be
    // in place before the list runs.
    portal_.setScenario(scenario);

    RecordingView view;
    const std::string summary = runList(
        kHeader + kCastings + "Kaveri,kaveri_spices,Kaveri#Portal-2024,gstr3b,2023-24,\r\n" +
            "Narmada,narmada_tex,Narmada@2023,drc3,2023-24,\r\n",
        view, sideBySide());

    EXPECT_NE(summary.find("3 clients: "), std::string::npos) << view.all();
    EXPECT_NE(summary.find("2 complete"), std::string::npos) << view.all();
    EXPECT_NE(summary.find("1 credentials refused"), std::string::npos) << view.all();
    // Sorted because the order of asking depends on timing when sessions overlap. Comparing the
    // whole list still shows a client that asked twice or not at all.
    auto asked = asked_;
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"Client 1 of 3: Sahyadri", "Client 2 of 3: Kaveri",
                                               "Client 3 of 3: Narmada"}))
        << "each client's captcha asked once, one at a time";
    EXPECT_TRUE(jobs::isWholePdf(clientFolder("Sahyadri") / "GSTR3B_PDF" /
                                 "GSTR3B_27AAECS4821K1Z3_042023.pdf"));
    EXPECT_FALSE(fs::is_empty(clientFolder("Narmada") / "DRC03_PDF"));
    EXPECT_FALSE(fs::exists(clientFolder("Narmada") / "GSTR3B_PDF"));
    EXPECT_FALSE(fs::exists(clientFolder("Kaveri") / "DRC03_PDF"));
    // No file of one client in another's folder: each DRC-03 document is the
    // one its own taxpayer's session fetched.
    const auto rows = reportRows(view.report());
    for (const auto& row : rows)
        EXPECT_EQ(row.find("|failed|"), std::string::npos) << joined(rows);
    EXPECT_TRUE(processesLeftBehind(home_.homeEntry()).empty());
}

// Two of the three clients sign in as the same taxpayer under different labels, so they have
// separate folders and sessions.
TEST_F(BatchRunTest, ACloseWhileThreeSessionsRunEndsThemAllAndKeepsTheReport) {
    RecordingView view;
    std::string summary;
    std::thread list([&] {
        summary = runList(kHeader + "Sahyadri,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,\r\n" +
                              "Narmada,narmada_tex,Narmada@2023,gstr1,2023-24,\r\n" +
                              "Castings2,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,\r\n",
                          view, sideBySide());
    });
    // All three signed in and at work.
    const bool allAtWork =
        pollUntil(std::chrono::seconds(120), std::chrono::milliseconds(200), [&] {
            std::size_t signedIn = 0;
            const std::string text = view.all();
            for (std::size_t at = 0;
                 (at = text.find("Logged in Successfully", at)) != std::string::npos; ++at)
                ++signedIn;
            return signedIn >= 3;
        });
    // Must not be an ASSERT: returning here would destroy a thread that is not yet joined, which
    // ends the whole test program. The cancel and the join have to be reached either way.
    EXPECT_TRUE(allAtWork) << view.all();
    const auto closedAt = std::chrono::steady_clock::now();
    stop_.cancel();
    list.join();
    // A generous bound for a loaded machine; the close itself is a matter
    // of quitting three browsers.
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(30));
    EXPECT_EQ(summary, "3 clients: 3 stopped") << view.all();
    EXPECT_TRUE(processesLeftBehind(home_.homeEntry()).empty());
    const auto rows = reportRows(view.report());
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b||not run|stopped")) << joined(rows);
    // Each extension is compared with itself, except ".crdownload", which is compared with
    // ".never" and so fails. Only a browser's partial download trips the check, anywhere under the
    // data folder.
    for (const auto& entry : fs::recursive_directory_iterator(dataFolder()))
        EXPECT_EQ(entry.path().extension(),
                  entry.path().extension() == ".crdownload" ? ".never" : entry.path().extension())
            << "a download left half-written: " << entry.path();
}

// A client whose download folder cannot take files waits no longer than the
// list's no-progress limit, then ends with the folder and why in its rows,
// and the list goes on to the next client. The DRC-03 run's folder waits the
// same way.
TEST_F(BatchRunTest, AFolderThatCannotTakeFilesEndsItsClientWithinTheBoundAndTheListGoesOn) {
    const auto fullFolder = clientFolder("Full") / "GSTR3B_PDF";
    const SmallMount fullDisk(fullFolder, 64 * 1024);
    if (!fullDisk.mounted())
        GTEST_SKIP() << fullDisk.failure();
    // 52 KB of filler on a 64 KB disk leaves the 12 KB that the expected reason names. The stream
    // is a temporary, so the file is closed before the list starts.
    std::ofstream(fullFolder / "filler", std::ios::binary) << std::string(52 * 1024, 'x');
    const auto readOnlyFolder = clientFolder("ReadOnly") / "DRC03_PDF";
    const SmallMount readOnlyDisk(readOnlyFolder, 1 << 20, true);
    // The first mount worked, so this machine allows mounts, and a failure here is an error and no
    // reason to skip.
    ASSERT_TRUE(readOnlyDisk.mounted()) << readOnlyDisk.failure();

    BatchSettings settings;
    // The limit comes back in the rows as "for 15 seconds"; change both together.
    settings.bounds.noProgressLimit = std::chrono::seconds(15);
    RecordingView view;
    // Without the bound the list would wait for ever: a close ends it then,
    // and the summary says "stopped".
    std::promise<void> listEnded;
    std::thread watchdog([&, ended = listEnded.get_future()] {
        if (ended.wait_for(std::chrono::minutes(5)) != std::future_status::ready)
            stop_.cancel();
    });
    const std::string summary =
        runList(kHeader + "Full,sahyadri_cast,Sahyadri@2023,gstr3b drc3,2023-24,april\r\n" +
                    "ReadOnly,sahyadri_cast,Sahyadri@2023,drc3,2023-24,\r\n" +
                    "Castings,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,april\r\n",
                view, settings);
    // Wakes the watchdog at once. Without it the join would wait out the five minutes and the
    // token would be cancelled for nothing.
    listEnded.set_value();
    watchdog.join();

    EXPECT_EQ(summary, "3 clients: 2 failed, 1 complete") << view.all();
    const auto rows = reportRows(view.report());
    const std::string noRoom =
        "no room in the download folder for 15 seconds: The disk holding \"" + fullFolder.string() +
        "\" is full: 12 KB free";
    EXPECT_TRUE(hasRow(rows, "Full|gstr3b||failed|" + noRoom)) << joined(rows);
    // The client's second job is not tried, and its row carries the reason that ended the first.
    EXPECT_TRUE(hasRow(rows, "Full|drc3||not run|an earlier job ended the client: " + noRoom))
        << joined(rows);
    EXPECT_TRUE(hasRow(rows, "ReadOnly|drc3||failed|cannot write in the download folder for 15 "
                             "seconds: The download folder \"" +
                                 readOnlyFolder.string() + "\" is read-only"))
        << joined(rows);
    // The same taxpayer and job as Full's first, in a folder with room: what failed there was the
    // folder and not the sign-in.
    EXPECT_TRUE(hasRow(rows, "Castings|gstr3b|April|downloaded|")) << joined(rows);
}

// A disk that is full for every client: two clients in a row end on it,
// then the list stops and says so once, and the clients after them are not
// run instead of each waiting and failing the same way.
TEST_F(BatchRunTest, TwoClientsInARowOnAFullDiskStopTheList) {
    // The small disk lies under the folder of all clients, so a new client's folder brings no new
    // room.
    const auto clients = dataFolder() / "clients";
    const SmallMount fullDisk(clients, 64 * 1024);
    if (!fullDisk.mounted())
        GTEST_SKIP() << fullDisk.failure();

    BatchSettings settings;
    settings.bounds.noProgressLimit = std::chrono::seconds(5);
    RecordingView view;
    const std::string summary =
        runList(kHeader + "First,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,april\r\n" +
                    "Second,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,april\r\n" +
                    "Third,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,april\r\n" +
                    "Fourth,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,april\r\n",
                view, settings);

    // Stops before the amount of free space, which depends on what was written; the checks below
    // therefore compare beginnings only.
    const std::string why = "two clients in a row could not save their files (The disk holding \"" +
                            clients.string() + "\" is full: ";
    EXPECT_EQ(summary.rfind("4 clients: 2 failed, 2 not run\nThe list stopped: " + why, 0), 0u)
        << summary;
    const auto rows = reportRows(view.report());
    EXPECT_TRUE(hasRow(rows, "Second|gstr3b||failed|no room in the download folder")) << joined(rows);
    EXPECT_TRUE(hasRow(rows, "Third|gstr3b||not run|the list stopped: " + why)) << joined(rows);
    EXPECT_TRUE(hasRow(rows, "Fourth|gstr3b||not run|the list stopped: " + why)) << joined(rows);
    const std::string all = view.all();
    const std::string said = "status: The list stopped: two clients in a row";
    EXPECT_NE(all.find(said), std::string::npos) << all;
    // The first and the last place found are the same, so the text occurs exactly once.
    EXPECT_EQ(all.find(said), all.rfind(said)) << "said once";
    EXPECT_EQ(all.find("status: The list is done."), std::string::npos) << all;
}

// Each month of a quarter runs from where the month before left the browser:
// the job's return dashboard.
TEST_F(BatchRunTest, AQuarterOfOneClientDownloadsEachOfItsMonths) {
    RecordingView view;
    // One row with "Q1" stands for April, May and June of 2023, so a single job must give three
    // report rows and three files, 042023 to 062023.
    ASSERT_EQ(runList(kHeader + "Sahyadri,sahyadri_cast,Sahyadri@2023,gstr3b,2023-24,Q1\r\n", view),
              "1 client: 1 complete")
        << view.all();
    const auto rows = reportRows(view.report());
    for (const char* month : {"April", "May", "June"})
        EXPECT_TRUE(hasRow(rows, std::string("Sahyadri|gstr3b|") + month + "|downloaded|"))
            << joined(rows);
    for (const char* period : {"042023", "052023", "062023"})
        EXPECT_TRUE(jobs::isWholePdf(clientFolder("Sahyadri") / "GSTR3B_PDF" /
                                     (std::string("GSTR3B_27AAECS4821K1Z3_") + period + ".pdf")))
            << period;
}

} // namespace
} // namespace corvath::testing
