// The built program started with a list of clients (`--clients FILE`) as an
// operator meets it: build/corvath on an X server of its own against the
// local portal's several taxpayers, each client's captcha answered by typing
// into the one window as it comes to the front, the outcome read from the
// window, the log, the report and each client's folders.

#include "tests/support/CsvRows.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/ProgramUnderX.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using corvath::testing::LocalPortalProcess;
using corvath::testing::pollUntil;
using corvath::testing::ProgramUnderX;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Every captcha of the scenario below reads this.
constexpr const char* kAnswer = "424242";
const std::string kWindowTitle = "Corvath - clients.csv";

// The batch window is as wide as the one-client window, and its captcha sits
// where it sits there: the picture area, and a band from the "Client N of M"
// line above it down through the picture, which tells one client's question
// from the next even when their pictures are alike.
constexpr const char* kPictureArea = "150x60+222+44";
constexpr const char* kQuestionArea = "560x100+20+8";
// At the end: the status line, the summary where the session lines were, and
// below it the clients that need the operator.
constexpr const char* kStatusArea = "560x48+20+175";
constexpr const char* kSummaryArea = "560x44+20+265";
constexpr const char* kAttentionArea = "560x200+20+315";

const std::string kHeader = "client,username,password,jobs,year,month\r\n";
const std::string kSahyadri = "Sahyadri,sahyadri_cast,Sahyadri@2023,gstr3b drc3,2023-24,april\r\n";
const std::string kKaveri = "Kaveri,kaveri_spices,Kaveri#Portal-2024,gstr3b,2023-24,\r\n";
const std::string kNarmadaMay = "Narmada,narmada_tex,Narmada@2023,gstr1,2023-24,may\r\n";
const std::string kNarmadaApril = "Narmada,narmada_tex,Narmada@2023,gstr1,2023-24,april\r\n";

const std::string kSahyadriApril = "GSTR3B_27AAECS4821K1Z3_042023.pdf";
const std::string kNarmadaAprilFile = "GSTR1_24AADFN6642R1ZB_042023.pdf";

nlohmann::json batchScenario() {
    std::ifstream file(LOCALPORTAL_BATCH_SCENARIO);
    auto scenario = nlohmann::json::parse(file);
    // The shipped file leaves the pictures random; here every one has the
    // same known answer, so the operator need not tell them apart.
    scenario["signin"]["captchas"] = std::vector<std::string>(50, kAnswer);
    return scenario;
}

// The list as a file of the operator's, written before the program starts.
class ClientsFile {
  public:
    explicit ClientsFile(const std::string& text) : folder_("corvath-clients") {
        corvath::testing::writeFile(path(), text);
    }
    fs::path path() const { return folder_.path() / "clients.csv"; }

  private:
    corvath::testing::TempDir folder_;
};

std::vector<std::string> arguments(const ClientsFile& clients) {
    return {"--clients", clients.path().string()};
}

std::set<std::string> filesIn(const fs::path& folder) {
    std::set<std::string> names;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

std::string firstBytes(const fs::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void expectOnlyWholePdfs(const fs::path& folder) {
    for (const auto& name : filesIn(folder)) {
        EXPECT_EQ(name.find(".crdownload"), std::string::npos) << folder / name;
        EXPECT_EQ(firstBytes(folder / name, 4), "%PDF") << folder / name;
    }
}

// The operator at the window: whenever a client's question comes to the
// front, reads it a moment and types the answer. Goes on until `done` holds
// or `limit` passes; false then, or when the program ended first.
::testing::AssertionResult answerEachCaptchaUntil(ProgramUnderX& program, const std::string& window,
                                                  std::chrono::seconds limit,
                                                  const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string answered;
    int answers = 0;
    while (!done()) {
        if (!program.running())
            return ::testing::AssertionFailure()
                   << "the program ended after " << answers << " answers\n"
                   << program.output() << program.errors();
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure()
                   << "not done within " << limit.count() << " s, after " << answers << " answers\n"
                   << program.output();
        std::this_thread::sleep_for(150ms);
        if (program.lookAt(window, kPictureArea).colours <= 1) {
            // The panel went away: whatever shows next is a new question,
            // however alike its picture.
            answered.clear();
            continue;
        }
        const std::string question = program.lookAt(window, kQuestionArea).fingerprint;
        if (question.empty() || question == answered)
            continue;
        // The entry is emptied just after a question shows; and a question
        // that changed meanwhile is read afresh.
        std::this_thread::sleep_for(700ms);
        if (program.lookAt(window, kQuestionArea).fingerprint != question)
            continue;
        program.typeAndReturn(window, kAnswer);
        answered = question;
        ++answers;
    }
    return ::testing::AssertionSuccess();
}

bool logHas(const ProgramUnderX& program, const std::string& text) {
    return program.output().find(text) != std::string::npos;
}

// The report's CSV of this launch (there is one), its rows after the header
// as "client|job|period|status|reason".
std::vector<std::string> reportRows(const ProgramUnderX& program) {
    std::vector<fs::path> found;
    const auto folder = program.dataFolder() / "reports";
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".csv")
                found.push_back(entry.path());
    if (found.size() != 1) {
        ADD_FAILURE() << found.size() << " report CSV files in " << folder;
        return {};
    }
    std::vector<std::string> rows;
    const auto table = corvath::testing::csvFileRows(found.front());
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& row = table[i];
        if (row.size() < 10) {
            ADD_FAILURE() << "a report row of " << row.size() << " fields";
            continue;
        }
        rows.push_back(row[0] + "|" + row[2] + "|" + row[4] + "|" + row[5] + "|" + row[9]);
    }
    return rows;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (const auto& row : rows)
        text += row + "\n";
    return text;
}

::testing::AssertionResult hasRow(const std::vector<std::string>& rows, const std::string& start) {
    for (const auto& row : rows)
        if (row.rfind(start, 0) == 0)
            return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no row starting \"" << start << "\" in\n"
                                         << joined(rows);
}

// OCR reads blanks and line breaks its own way.
std::string withoutBlanks(const std::string& text) {
    std::string squeezed;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f')
            squeezed += c;
    return squeezed;
}

::testing::AssertionResult windowShows(const ProgramUnderX& program, const std::string& window,
                                       const std::string& area, const std::string& text) {
    std::string read;
    if (pollUntil(20s, 500ms, [&] {
            read = program.textIn(window, area);
            return withoutBlanks(read).find(withoutBlanks(text)) != std::string::npos;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the window reads \"" << read << "\", not \"" << text << "\"";
}

::testing::AssertionResult endsWith(ProgramUnderX& program, std::chrono::seconds limit,
                                    int expectedStatus) {
    const auto status = program.waitForExit(limit);
    if (!status)
        return ::testing::AssertionFailure()
               << "the program did not end within " << limit.count() << " s\n"
               << program.output();
    if (*status != expectedStatus)
        return ::testing::AssertionFailure() << "the program ended with " << *status << "\n"
                                             << program.errors();
    return ::testing::AssertionSuccess();
}

int parentOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 2));
    char state = 0;
    int parent = 0;
    fields >> state >> parent;
    return parent;
}

// The ChromeDriver of one client's browser: the driver of this run whose
// Chrome sends its downloads into the client's folder. Chrome rewrites its
// own environment and command line for its process title, so it is found
// as the driver's child, its profile folder read from what the title keeps
// of its options.
std::optional<int> driverOfClient(const ProgramUnderX& program, const std::string& label) {
    const std::string clientFolder = "/clients/" + label + "/";
    const std::string option = "--user-data-dir=";
    for (const int driver : program.processesOfThisRun()) {
        if (corvath::testing::processName(driver) != "chromedriver")
            continue;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos ||
                parentOf(std::stoi(name)) != driver)
                continue;
            std::string commandLine = corvath::testing::fileText(entry.path() / "cmdline");
            std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
            const auto at = commandLine.find(option);
            if (at == std::string::npos)
                continue;
            const auto from = at + option.size();
            const fs::path profile = commandLine.substr(from, commandLine.find(' ', from) - from);
            if (corvath::testing::fileText(profile / "Default" / "Preferences")
                    .find(clientFolder) != std::string::npos)
                return driver;
        }
    }
    return std::nullopt;
}

// For a failure's message: each process of the run with its command line.
std::string browsersOfThisRun(const ProgramUnderX& program) {
    std::string text;
    for (const int pid : program.processesOfThisRun()) {
        std::string commandLine =
            corvath::testing::fileText("/proc/" + std::to_string(pid) + "/cmdline");
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        text += std::to_string(pid) + " " + commandLine.substr(0, 300) + "\n";
    }
    return text;
}

// One client after another: each captcha answered as its client's turn
// comes, the refused client and the month that never came recorded and
// passed over, each client's files in its own folder. The window stays with
// the summary until the operator closes it, and the status then says that
// not every client came through.
TEST(ProgramBatch, ClientsOneAfterAnotherEndWithTheSummaryShownUntilClosed) {
    const ClientsFile clients(kHeader + kSahyadri + kKaveri + kNarmadaMay);
    LocalPortalProcess portal(batchScenario());
    ProgramUnderX program(portal, "", arguments(clients), {"BATCH_SESSIONS=1"});
    const std::string window = program.waitForWindow(kWindowTitle, 60s);

    const std::string summary = "3 clients: 1 complete, 1 credentials refused, 1 incomplete";
    ASSERT_TRUE(answerEachCaptchaUntil(program, window, 600s,
                                       [&] { return logHas(program, "] - " + summary); }));
    const std::string log = program.output();
    EXPECT_NE(log.find("] - Client 1 of 3: Sahyadri: complete"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 2 of 3: Kaveri: credentials refused"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 3 of 3: Narmada: incomplete"), std::string::npos) << log;
    EXPECT_EQ(log.find("Kaveri#Portal-2024"), std::string::npos) << "a password in the log";
    EXPECT_TRUE(windowShows(program, window, kSummaryArea, summary));
    EXPECT_TRUE(windowShows(program, window, kStatusArea, "The list is done."));
    EXPECT_TRUE(windowShows(program, window, kAttentionArea,
                            "Kaveri: password refused; correct it in row 3 of clients.csv"));
    EXPECT_TRUE(windowShows(program, window, kAttentionArea, "Narmada: incomplete;"));

    const auto rows = reportRows(program);
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b|April|downloaded|"));
    EXPECT_TRUE(hasRow(rows, "Sahyadri|drc3|"));
    EXPECT_TRUE(hasRow(rows, "Kaveri|gstr3b||not run|credentials refused"));
    EXPECT_TRUE(hasRow(rows, "Narmada|gstr1|May|not arrived|"));
    EXPECT_EQ(joined(rows).find("Kaveri#Portal-2024"), std::string::npos);

    const auto clientsFolder = program.dataFolder() / "clients";
    EXPECT_EQ(filesIn(clientsFolder / "Sahyadri" / "GSTR3B_PDF"),
              std::set<std::string>{kSahyadriApril});
    // The DRC-03 run works the whole year, whatever the month.
    EXPECT_EQ(
        filesIn(clientsFolder / "Sahyadri" / "DRC03_PDF"),
        (std::set<std::string>{"DRC0300451287.pdf", "DRC0300518866.pdf", "DRC0300518867.pdf"}));
    expectOnlyWholePdfs(clientsFolder / "Sahyadri" / "GSTR3B_PDF");
    expectOnlyWholePdfs(clientsFolder / "Sahyadri" / "DRC03_PDF");
    EXPECT_EQ(filesIn(clientsFolder / "Kaveri" / "GSTR3B_PDF"), std::set<std::string>{});
    EXPECT_EQ(filesIn(clientsFolder / "Narmada" / "GSTR1_PDF"), std::set<std::string>{});
    EXPECT_EQ(filesIn(program.dataFolder()),
              (std::set<std::string>{"clients", "config.env", "reports"}))
        << "a client's file outside its own folder";

    // Finished, the window waits for the operator with nothing else running.
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(pollUntil(20s, 200ms, [&] { return program.processesOfThisRun().size() == 1; }))
        << "a browser of the list is still running";
    program.terminate();
    ASSERT_TRUE(endsWith(program, 30s, 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

// The close while the second client's job runs: what the first client got
// stays in the report, the client cut short is recorded so, and the program
// ends at once with nothing of its browsers left.
TEST(ProgramBatch, ACloseInTheMiddleOfAClientKeepsTheReportAndEndsPromptly) {
    nlohmann::json scenario = batchScenario();
    // The second client's month is still coming when the operator closes.
    scenario["taxpayers"][1]["returns"]["042023"]["download"] = {{"copy_body_ms", {60000, 60000}}};
    const ClientsFile clients(kHeader + kSahyadri + kNarmadaApril);
    LocalPortalProcess portal(scenario);
    ProgramUnderX program(portal, "", arguments(clients), {"BATCH_SESSIONS=1"});
    const std::string window = program.waitForWindow(kWindowTitle, 60s);

    const auto narmadaFolder = program.dataFolder() / "clients" / "Narmada" / "GSTR1_PDF";
    ASSERT_TRUE(answerEachCaptchaUntil(program, window, 600s, [&] {
        for (const auto& name : filesIn(narmadaFolder))
            if (name.ends_with(".crdownload"))
                return true;
        return false;
    }));
    ASSERT_TRUE(logHas(program, "] - Client 1 of 2: Sahyadri: complete")) << program.output();

    program.terminate();
    ASSERT_TRUE(endsWith(program, 30s, 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
    const auto rows = reportRows(program);
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b|April|downloaded|"));
    EXPECT_TRUE(hasRow(rows, "Sahyadri|drc3|"));
    EXPECT_TRUE(hasRow(rows, "Narmada|gstr1||not run|stopped: the window was closed"));
    for (const auto& name : filesIn(narmadaFolder))
        EXPECT_FALSE(name.ends_with(".pdf")) << "a month that never came counts as there: " << name;
}

// Three clients side by side: their questions come to the front one at a
// time and are answered as they come; each client's files land in its own
// folder and the report has every client.
TEST(ProgramBatch, ClientsSideBySideEachGetTheirOwnFilesAndReportRows) {
    const ClientsFile clients(kHeader + kSahyadri + kKaveri + kNarmadaApril);
    LocalPortalProcess portal(batchScenario());
    ProgramUnderX program(portal, "", arguments(clients),
                          {"BATCH_SESSIONS=3", "BATCH_START_SPACING=1"});
    const std::string window = program.waitForWindow(kWindowTitle, 60s);

    ASSERT_TRUE(answerEachCaptchaUntil(program, window, 600s,
                                       [&] { return logHas(program, "] - 3 clients: "); }));
    const std::string log = program.output();
    EXPECT_NE(log.find("] - Client 1 of 3: Sahyadri: complete"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 2 of 3: Kaveri: credentials refused"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 3 of 3: Narmada: complete"), std::string::npos) << log;

    const auto clientsFolder = program.dataFolder() / "clients";
    EXPECT_EQ(filesIn(clientsFolder / "Sahyadri" / "GSTR3B_PDF"),
              std::set<std::string>{kSahyadriApril});
    EXPECT_FALSE(filesIn(clientsFolder / "Sahyadri" / "DRC03_PDF").empty());
    EXPECT_EQ(filesIn(clientsFolder / "Narmada" / "GSTR1_PDF"),
              std::set<std::string>{kNarmadaAprilFile});
    EXPECT_EQ(filesIn(clientsFolder / "Kaveri" / "GSTR3B_PDF"), std::set<std::string>{});
    for (const auto& folder :
         {clientsFolder / "Sahyadri" / "GSTR3B_PDF", clientsFolder / "Sahyadri" / "DRC03_PDF",
          clientsFolder / "Narmada" / "GSTR1_PDF"})
        expectOnlyWholePdfs(folder);

    const auto rows = reportRows(program);
    EXPECT_TRUE(hasRow(rows, "Sahyadri|gstr3b|April|downloaded|"));
    EXPECT_TRUE(hasRow(rows, "Sahyadri|drc3|"));
    EXPECT_TRUE(hasRow(rows, "Kaveri|gstr3b||not run|credentials refused"));
    EXPECT_TRUE(hasRow(rows, "Narmada|gstr1|April|downloaded|"));

    program.terminate();
    ASSERT_TRUE(endsWith(program, 30s, 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

// One client's ChromeDriver killed from outside in the middle of its
// download: that client is recorded failed, its browser ended, and the
// others side by side with it finish as if nothing happened.
TEST(ProgramBatch, ADriverKilledSideBySideFailsOnlyItsClient) {
    nlohmann::json scenario = batchScenario();
    scenario["taxpayers"][1]["returns"]["042023"]["download"] = {{"copy_body_ms", {60000, 60000}}};
    const ClientsFile clients(kHeader + kSahyadri + kKaveri + kNarmadaApril);
    LocalPortalProcess portal(scenario);
    ProgramUnderX program(portal, "", arguments(clients),
                          {"BATCH_SESSIONS=3", "BATCH_START_SPACING=1"});
    const std::string window = program.waitForWindow(kWindowTitle, 60s);

    const auto narmadaFolder = program.dataFolder() / "clients" / "Narmada" / "GSTR1_PDF";
    ASSERT_TRUE(answerEachCaptchaUntil(program, window, 600s, [&] {
        for (const auto& name : filesIn(narmadaFolder))
            if (name.ends_with(".crdownload"))
                return true;
        return false;
    }));
    const auto driver = driverOfClient(program, "Narmada");
    ASSERT_TRUE(driver) << "no ChromeDriver of Narmada's browser among\n"
                        << browsersOfThisRun(program);
    ::kill(*driver, SIGKILL);

    ASSERT_TRUE(answerEachCaptchaUntil(program, window, 600s,
                                       [&] { return logHas(program, "] - 3 clients: "); }));
    const std::string log = program.output();
    EXPECT_NE(log.find("] - Client 1 of 3: Sahyadri: complete"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 2 of 3: Kaveri: credentials refused"), std::string::npos) << log;
    EXPECT_NE(log.find("] - Client 3 of 3: Narmada: failed (gstr1: the browser has closed or "
                       "stopped answering)"),
              std::string::npos)
        << log;
    EXPECT_EQ(filesIn(program.dataFolder() / "clients" / "Sahyadri" / "GSTR3B_PDF"),
              std::set<std::string>{kSahyadriApril});
    EXPECT_TRUE(pollUntil(20s, 200ms, [&] { return program.processesOfThisRun().size() == 1; }))
        << "the browser of the dead driver is still running";

    program.terminate();
    ASSERT_TRUE(endsWith(program, 30s, 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

} // namespace
