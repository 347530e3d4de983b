// A list whose reports folder cannot be written: the window is told when it
// happens and at the end, the report is not offered, and the run does not
// count as a success; a folder writable again gets every row back. No
// browser is needed: each one the list asks for fails at once.
#include "jobs/batch/BatchRun.h"
#include "tests/jobs/NoBrowserParts.h"
#include "tests/support/CsvRows.h"
#include "tests/support/SmallMount.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>

namespace corvath::testing {
namespace {

namespace fs = std::filesystem;
using namespace jobs::batch;

// Keeps the status lines and the end; `onReportProblem` runs at the first
// status line about the report, on the list's thread.
class StatusRecorder : public BatchView {
  public:
    explicit StatusRecorder(std::function<void()> onReportProblem)
        : onReportProblem_(std::move(onReportProblem)) {}

    void sessionLine(int, const std::string&) override {}
    void status(const std::string& text) override {
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            statuses_.push_back(text);
            if (text.rfind("The report could not be written", 0) == 0 && !reportSaid_)
                first = reportSaid_ = true;
        }
        if (first && onReportProblem_)
            onReportProblem_();
    }
    void log(const std::string&) override {}
    void print(const std::string&) override {}
    void clientsDone(int, int) override {}
    void finished(const std::string& summary, const std::vector<ClientEnd>&,
                  const fs::path& report) override {
        std::lock_guard lock(mutex_);
        summary_ = summary;
        report_ = report;
    }

    std::vector<std::string> statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    std::string summary() const {
        std::lock_guard lock(mutex_);
        return summary_;
    }
    fs::path report() const {
        std::lock_guard lock(mutex_);
        return report_;
    }

  private:
    std::function<void()> onReportProblem_;
    mutable std::mutex mutex_;
    std::vector<std::string> statuses_;
    bool reportSaid_ = false;
    std::string summary_;
    fs::path report_;
};

struct FolderCase {
    const char* name;
    // The folder is made writable again as soon as the window is told.
    bool writableAgain;
};

void PrintTo(const FolderCase& folderCase, std::ostream* out) {
    *out << folderCase.name;
}

class BatchReportFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BatchReportFolder, AReportNotWrittenIsSaidNotOfferedAndFailsTheRun) {
    TempDir folder;
    const fs::path reports = folder.path() / "reports";
    const SmallMount disk(reports, 1 << 20, true);
    if (!disk.mounted())
        GTEST_SKIP() << disk.failure();

    jobs::CancelToken stop;
    CaptchaQueue captchas([] {});
    StatusRecorder view([&] {
        if (GetParam().writableAgain)
            disk.setReadOnly(false);
    });
    ClientRunParts parts = noBrowserParts(folder.path() / "clients", captchas, view, stop);
    BatchSettings settings;
    settings.startSpacing = std::chrono::milliseconds(0);
    BatchRun batch(parseClientsText("client,username,password,jobs,year,month\r\n"
                                    "First,first_user,pw1,gstr3b,2023-24,april\r\n"
                                    "Bad,bad_user,pw2,gstr9,2023-24,april\r\n"
                                    "Second,second_user,pw3,gstr1,2023-24,may\r\n"),
                   std::move(parts), jobs::ReportFiles(reports, std::chrono::system_clock::now()),
                   settings);
    const std::string summary = batch.run();
    EXPECT_EQ(view.summary(), summary);

    const std::string problem = "The report could not be written to " + reports.string() +
                                ": Read-only file system; nothing of the run is lost: the files "
                                "are in the clients' folders.";
    int said = 0;
    for (const auto& line : view.statuses())
        said += line == problem ? 1 : 0;
    EXPECT_EQ(said, 1) << "said once when it happens, not at every row";

    if (GetParam().writableAgain) {
        EXPECT_EQ(summary.find("report"), std::string::npos) << summary;
        EXPECT_TRUE(batch.reportWritten());
        ASSERT_FALSE(view.report().empty());
        // Every row of the run, also those decided while the folder refused.
        const auto rows = csvFileRows(fs::path(view.report()).replace_extension(".csv"));
        std::vector<std::string> clients;
        for (std::size_t i = 1; i < rows.size(); ++i)
            clients.push_back(rows[i].at(0));
        EXPECT_EQ(clients, (std::vector<std::string>{"First", "Bad", "Second"}));
    } else {
        EXPECT_EQ(summary, "3 clients: 1 not run, 2 failed\n" + problem);
        EXPECT_FALSE(batch.reportWritten());
        EXPECT_TRUE(view.report().empty()) << "no report to open";
        EXPECT_TRUE(fs::is_empty(reports));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ReadOnlyReportsFolder, BatchReportFolder,
    ::testing::Values(FolderCase{"StaysReadOnly", false}, FolderCase{"WritableAgain", true}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace corvath::testing
