// The built program as a user meets it: build/corvath on an X server of its
// own against the local portal, the captcha answered by typing into its
// window, the outcome read from its output, its window and its folders.

#include "tests/support/CsvRows.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/LocalPortalProcess.h"
#include "tests/support/ProgramUnderX.h"
#include "tests/support/SmallMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

using corvath::testing::LocalPortalProcess;
using corvath::testing::pollUntil;
using corvath::testing::ProgramUnderX;
using namespace std::chrono_literals;

namespace {

const std::string kUser = "udayraj_fab";
const std::string kPassword = "Demo@2024";
const std::string kGstin = "27AAPFU0939F1ZV";

nlohmann::json scenarioWith(const nlohmann::json& patch = nlohmann::json::object()) {
    nlohmann::json scenario = LocalPortalProcess::defaultScenario();
    scenario["credentials"] = {{"username", kUser}, {"password", kPassword}};
    scenario["gstin"] = kGstin;
    if (patch.is_object())
        scenario.merge_patch(patch);
    return scenario;
}

std::string firstBytes(const std::filesystem::path& file, std::size_t count) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
    return names;
}

// The program ended by itself within `limit` (counted from `since`), with
// `expectedStatus`: 0 for a job done, 1 for an outcome that ended it early.
::testing::AssertionResult endsWell(ProgramUnderX& program, std::chrono::seconds limit,
                                    const std::string& since, int expectedStatus = 0) {
    const auto status = program.waitForExit(limit);
    if (!status)
        return ::testing::AssertionFailure()
               << "the program did not end within " << limit.count() << " s " << since << "\n"
               << program.output();
    if (*status != expectedStatus)
        return ::testing::AssertionFailure() << "the program ended with " << *status << "\n"
                                             << program.errors();
    return ::testing::AssertionSuccess();
}

// The files of a finished download: each one whole (a PDF from its first
// bytes) and nothing the browser left half-written.
void expectOnlyWholePdfs(const std::filesystem::path& folder) {
    for (const auto& name : filesIn(folder)) {
        EXPECT_EQ(name.find(".crdownload"), std::string::npos) << name;
        EXPECT_EQ(firstBytes(folder / name, 4), "%PDF") << name;
    }
}

long countRequests(const LocalPortalProcess& portal, const std::string& method,
                   const std::string& path) {
    const auto journal = portal.journal();
    return std::count_if(journal.begin(), journal.end(), [&](const nlohmann::json& entry) {
        return entry.value("method", "") == method && entry.value("path", "") == path;
    });
}

// A wrong answer is rejected and a new picture shown; the right answer to
// the new picture signs in and the job runs to its end by itself.
TEST(ProgramAsUser, CaptchaRejectedThenAcceptedRunsTheJobToItsEnd) {
    LocalPortalProcess portal(scenarioWith(
        {{"drc03", {{"cases", nlohmann::json::array()}}},
         {"popups", {{"coreTable", "absent"}, {"adhrtableV", false}, {"caNumpopupV", false}}}}));
    ProgramUnderX program(portal, "drc3," + kUser + "," + kPassword + ",2023-24,");

    const std::string window = program.waitForWindow("DRC-3 PDF", 60s);
    const std::string firstAnswer = program.captchaAnswer(1, 60s);
    std::string picture = program.waitForCaptchaPicture(window, "", 60s);
    const std::string wrongAnswer =
        std::string(1, firstAnswer[0] == '9' ? '1' : static_cast<char>(firstAnswer[0] + 1)) +
        firstAnswer.substr(1);
    program.typeAndReturn(window, wrongAnswer);

    // The rejection brings a new captcha from the portal and a new picture
    // into the window; the window stays.
    program.answerCaptcha("DRC-3 PDF", 2, picture);

    ASSERT_TRUE(endsWell(program, 120s, "after sign-in"));
    const std::string output = program.output();
    EXPECT_NE(output.find("01/04/2023 - 30/06/2023"), std::string::npos) << output;
    EXPECT_NE(output.find("01/01/2024 - 31/03/2024"), std::string::npos) << output;
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

TEST(ProgramAsUser, RejectedCredentialsAreReportedAndTheProgramEnds) {
    LocalPortalProcess portal(scenarioWith());
    ProgramUnderX program(portal, "gstr3b," + kUser + ",not-the-password,2023-24,");

    std::string picture;
    program.answerCaptcha("GST - 3B PDF", 1, picture);

    const std::string boxText = program.errorBoxText(60s);
    EXPECT_NE(boxText.find("Invalid Username and Password. Please configure the config file."),
              std::string::npos)
        << boxText;
    // The box holds the program until the operator has read it.
    EXPECT_TRUE(program.running());
    program.dismissErrorBox();

    // A refusal ends the program early: scripts see it in the exit status.
    ASSERT_TRUE(endsWell(program, 60s, "of the box", 1));
    EXPECT_EQ(countRequests(portal, "GET", "/returns/auth/dashboard"), 0);
    EXPECT_EQ(filesIn(program.dataFolder() / "GSTR3B_PDF"), std::set<std::string>{});
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

// A year in which three months were filed, one of them in the later calendar
// year; the rest are not filed and are passed over.
TEST(ProgramAsUser, Gstr3bRunSavesTheFiledMonthsAsPdfsAndEnds) {
    nlohmann::json returns = LocalPortalProcess::defaultScenario()["returns"];
    for (auto& [period, month] : returns.items()) {
        const bool filed = period == "042023" || period == "052023" || period == "012024";
        for (auto& user : month["users"])
            for (auto& record : user["returns"])
                if (record["return_ty"] == "GSTR3B")
                    record["status"] = filed ? "FIL" : "NF";
    }
    LocalPortalProcess portal(scenarioWith(
        {{"returns", returns},
         {"popups", {{"coreTable", "hidden"}, {"adhrtableV", false}, {"caNumpopupV", false}}}}));
    ProgramUnderX program(portal, "gstr3b," + kUser + "," + kPassword + ",2023-24,");

    std::string picture;
    program.answerCaptcha("GST - 3B PDF", 1, picture);

    ASSERT_TRUE(endsWell(program, 300s, "of the answer"));
    const auto folder = program.dataFolder() / "GSTR3B_PDF";
    EXPECT_EQ(filesIn(folder), (std::set<std::string>{"GSTR3B_" + kGstin + "_012024.pdf",
                                                      "GSTR3B_" + kGstin + "_042023.pdf",
                                                      "GSTR3B_" + kGstin + "_052023.pdf"}));
    expectOnlyWholePdfs(folder);
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});

    // The report of the run: a workbook and a CSV of the same rows, a row
    // for each month of the year.
    const auto reports = filesIn(program.dataFolder() / "reports");
    ASSERT_EQ(reports.size(), 2u) << "a workbook and a CSV file";
    const std::string stem = std::filesystem::path(*reports.begin()).stem().string();
    EXPECT_EQ(reports, (std::set<std::string>{stem + ".csv", stem + ".xlsx"}));
    const auto table =
        corvath::testing::csvFileRows(program.dataFolder() / "reports" / (stem + ".csv"));
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().at(4), "period");
    std::map<std::string, std::string> statusOfMonth;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& row = table[i];
        ASSERT_GE(row.size(), 7u);
        EXPECT_EQ(row[0] + "|" + row[2] + "|" + row[3], kUser + "|gstr3b|2023-24");
        EXPECT_TRUE(statusOfMonth.emplace(row[4], row[5] + "|" + row[6]).second)
            << "a second row for " << row[4];
    }
    EXPECT_EQ(statusOfMonth.size(), 12u);
    for (const char* month : {"April", "June", "July", "December", "February", "March"})
        EXPECT_TRUE(statusOfMonth.count(month)) << month;
    EXPECT_EQ(statusOfMonth["January"], "downloaded|GSTR3B_" + kGstin + "_012024.pdf");
    EXPECT_EQ(statusOfMonth["April"], "downloaded|GSTR3B_" + kGstin + "_042023.pdf");
    EXPECT_EQ(statusOfMonth["May"], "downloaded|GSTR3B_" + kGstin + "_052023.pdf");
    EXPECT_EQ(statusOfMonth["June"].rfind("not filed|", 0), 0u) << statusOfMonth["June"];
}

// The portal's pop-ups after sign-in are all there, and the documents come
// through the API alone.
TEST(ProgramAsUser, Drc03RunSavesTheCaseDocumentsAndEnds) {
    LocalPortalProcess portal(scenarioWith(
        {{"popups", {{"coreTable", "shown"}, {"adhrtableV", true}, {"caNumpopupV", true}}}}));
    ProgramUnderX program(portal, "drc3," + kUser + "," + kPassword + ",2023-24,");

    std::string picture;
    program.answerCaptcha("DRC-3 PDF", 1, picture);

    ASSERT_TRUE(endsWell(program, 180s, "of the answer"));
    std::set<std::string> expected;
    const nlohmann::json scenario = LocalPortalProcess::defaultScenario();
    for (const auto& documentCase : scenario["drc03"]["cases"])
        for (const auto& document : documentCase["documents"])
            expected.insert(document["id"].get<std::string>() + ".pdf");
    const auto folder = program.dataFolder() / "DRC03_PDF";
    EXPECT_EQ(filesIn(folder), expected);
    expectOnlyWholePdfs(folder);
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

// The run that cannot go on says so, in words, on its status line (the log
// carries the same line), and the program ends with a failure status when
// the operator closes it.
::testing::AssertionResult stoppedWith(ProgramUnderX& program, const std::string& words,
                                       std::chrono::seconds limit) {
    const std::string line = "The run stopped: " + words;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (program.output().find(line) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !program.running())
            return ::testing::AssertionFailure()
                   << "no \"" << line << "\" within " << limit.count() << " s\n"
                   << program.output() << program.errors();
        std::this_thread::sleep_for(100ms);
    }
    return ::testing::AssertionSuccess();
}

// The driver killed from outside in the middle of a month: the run is not
// retried, the browser it leaves is ended, and the window stays for the
// operator to read.
TEST(ProgramAsUser, ADriverKilledMidRunStopsTheRunAndEndsItsBrowser) {
    nlohmann::json returns = LocalPortalProcess::defaultScenario()["returns"];
    returns["012024"]["download"] = {{"copy_body_ms", {30000, 30000}}};
    for (auto& user : returns["012024"]["users"])
        for (auto& record : user["returns"])
            if (record["return_ty"] == "GSTR3B")
                record["status"] = "FIL";
    LocalPortalProcess portal(scenarioWith(
        {{"returns", returns},
         {"popups", {{"coreTable", "hidden"}, {"adhrtableV", false}, {"caNumpopupV", false}}}}));
    ProgramUnderX program(portal, "gstr3b," + kUser + "," + kPassword + ",2023-24,january");

    std::string picture;
    program.answerCaptcha("GST - 3B PDF", 1, picture);
    ASSERT_TRUE(pollUntil(120s, 100ms, [&] {
        return countRequests(portal, "GET", "/returns/auth/pdf/gstr3b") > 0;
    })) << program.output();
    for (const int pid : program.processesOfThisRun())
        if (corvath::testing::processName(pid) == "chromedriver")
            ::kill(pid, SIGKILL);

    ASSERT_TRUE(stoppedWith(program, "the browser has closed or stopped answering", 60s));
    EXPECT_EQ(program.output().find("case 2: "), std::string::npos) << program.output();
    EXPECT_TRUE(pollUntil(10s, 100ms, [&] { return program.processesOfThisRun().size() == 1; }))
        << "the browser of the dead driver is still running";
    EXPECT_TRUE(program.running());
    program.terminate();
    ASSERT_TRUE(endsWell(program, 30s, "of the close", 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

// The disk fills up in the middle of a document: the run stops saying so,
// nothing half-written is left, and the documents saved before stay.
TEST(ProgramAsUser, ADiskThatFillsUpMidDocumentStopsTheDrc03RunSayingSo) {
    nlohmann::json scenario = scenarioWith(
        {{"popups", {{"coreTable", "absent"}, {"adhrtableV", false}, {"caNumpopupV", false}}}});
    // The second case's first document: larger than the disk.
    scenario["drc03"]["cases"][1]["documents"][0]["size"] = 6 << 20;
    LocalPortalProcess portal(scenario);
    ProgramUnderX program(portal, "drc3," + kUser + "," + kPassword + ",2023-24,");
    const auto folder = program.dataFolder() / "DRC03_PDF";
    const corvath::testing::SmallMount disk(folder, 3 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();

    std::string picture;
    program.answerCaptcha("DRC-3 PDF", 1, picture);
    ASSERT_TRUE(stoppedWith(program, "the disk holding \"" + folder.string() + "\" is full", 120s));
    EXPECT_EQ(filesIn(folder), std::set<std::string>{"DRC0300451287.pdf"});
    program.terminate();
    ASSERT_TRUE(endsWell(program, 30s, "of the close", 1));
    EXPECT_EQ(program.leftoversAfter(10s), std::vector<std::string>{});
}

} // namespace
