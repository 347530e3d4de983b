// The window closed while a client of the list waits for its start turn:
// the client is recorded as not run, as every client of the list must be.
// No browser is needed: each one the list asks for fails at once.
#include "jobs/batch/BatchRun.h"
#include "tests/jobs/NoBrowserParts.h"
#include "tests/support/CsvRows.h"
#include "tests/support/LiveProcesses.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace corvath::testing {
namespace {

namespace fs = std::filesystem;
using namespace jobs::batch;
using namespace std::chrono_literals;

class DoneCounter : public BatchView {
  public:
    void sessionLine(int, const std::string&) override {}
    void status(const std::string&) override {}
    void log(const std::string&) override {}
    void print(const std::string&) override {}
    void clientsDone(int done, int) override { done_ = done; }
    void finished(const std::string&, const std::vector<ClientEnd>&,
                  const fs::path& report) override {
        report_ = report;
    }
    int done() const { return done_; }
    fs::path report() const { return report_; }

  private:
    std::atomic<int> done_{0};
    fs::path report_;
};

TEST(BatchRunClose, AClientWaitingForItsStartTurnIsRecordedNotRun) {
    TempDir folder;
    jobs::CancelToken stop;
    CaptchaQueue captchas([] {});
    DoneCounter view;
    ClientRunParts parts = noBrowserParts(folder.path() / "clients", captchas, view, stop);
    BatchSettings settings;
    settings.sessions = 2;
    // Whichever client starts first, the other waits far longer than the test.
    settings.startSpacing = std::chrono::hours(1);
    BatchRun batch(parseClientsText("client,username,password,jobs,year,month\r\n"
                                    "First,first_user,pw1,gstr3b,2023-24,april\r\n"
                                    "Second,second_user,pw2,gstr3b,2023-24,april\r\n"),
                   std::move(parts),
                   jobs::ReportFiles(folder.path() / "reports", std::chrono::system_clock::now()),
                   settings);

    std::string summary;
    std::thread list([&] { summary = batch.run(); });
    const bool firstEnded = pollUntil(60s, 20ms, [&] { return view.done() == 1; });
    stop.cancel();
    list.join();
    ASSERT_TRUE(firstEnded);

    EXPECT_EQ(summary.rfind("2 clients: ", 0), 0u) << summary;
    EXPECT_NE(summary.find("1 not run"), std::string::npos) << summary;
    const auto rows = csvFileRows(fs::path(view.report()).replace_extension(".csv"));
    int notRun = 0;
    for (const auto& row : rows)
        if (row.size() >= 10 && row[5] == "not run" &&
            row[9] == "the window was closed before its turn") {
            ++notRun;
            EXPECT_EQ(row[3], "2023-24") << "the client cut short keeps its year";
        }
    EXPECT_EQ(notRun, 1);
}

} // namespace
} // namespace corvath::testing
