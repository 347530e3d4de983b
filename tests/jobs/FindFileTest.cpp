// The file check against a real Chromium download that is held in flight: the
// reply's first bytes come at once, the rest only when the test lets them go.
#include "jobs/Periods.h"
#include "jobs/files/BrowserLeftovers.h"
#include "tests/support/JobTestBench.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>

namespace corvath::testing {
namespace {

const std::string kGstin = "27AAAAA0000A1Z5";
const std::string kFileName = "GSTR3B_" + kGstin + "_012024.pdf";

// A plain HTTP server on the loopback whose PDF replies each stop half-way
// until the test lets that reply (the first, the second, ...) or all go.
class HeldDownloadServer {
  public:
    explicit HeldDownloadServer(std::string body) : body_(std::move(body)) {
        server_.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html><body><a id=\"pdf\" href=\"/pdf\">PDF</a></body></html>",
                                 "text/html");
        });
        server_.Get("/pdf", [this](const httplib::Request&, httplib::Response& response) {
            int number = 0;
            {
                std::lock_guard lock(mutex_);
                number = ++requests_;
            }
            response.set_header("Content-Disposition",
                                "attachment; filename=\"" + kFileName + "\"");
            response.set_content_provider(
                body_.size(), "application/pdf",
                [this, number](size_t offset, size_t, httplib::DataSink& sink) {
                    const size_t half = body_.size() / 2;
                    if (offset < half) {
                        sink.write(body_.data(), half);
                        return true;
                    }
                    std::unique_lock lock(mutex_);
                    released_.wait(lock, [this, number] {
                        return allReleased_ || releasedOnes_.count(number) || stopping_;
                    });
                    if (stopping_)
                        return false;
                    sink.write(body_.data() + offset, body_.size() - offset);
                    return true;
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~HeldDownloadServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            allReleased_ = true;
        }
        released_.notify_all();
    }
    // Lets the `number`-th PDF reply (1 for the first) finish.
    void release(int number) {
        {
            std::lock_guard lock(mutex_);
            releasedOnes_.insert(number);
        }
        released_.notify_all();
    }
    int requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    int requests_ = 0;
    std::set<int> releasedOnes_;
    bool allReleased_ = false;
    bool stopping_ = false;
};

std::string folderListing(const std::filesystem::path& folder) {
    std::string listing;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code sizeError;
        const auto size = std::filesystem::file_size(it->path(), sizeError);
        listing += it->path().filename().string() + " (" +
                   (sizeError ? std::string("?") : std::to_string(size)) + " bytes); ";
    }
    return listing;
}

TEST(FindFileTest, DownloadInFlightHasNotArrivedUntilItsLastByteIsInPlace) {
    JobTestBench bench;
    const std::string body = "%PDF-1.4\n" + std::string(256 * 1024, 'x') + "\n%%EOF\n";
    HeldDownloadServer server(body);
    const auto folder = bench.folders().gstr3b;

    bench.session->navigate(server.url("/"));
    bench.session->findElement(browser::Locator::id("pdf")).click();

    // Wait until Chromium has put something of the download in the folder.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (folderListing(folder).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline)
            << "no file of the held download appeared in " << folder;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Half the bytes are there, the rest held: whatever names Chromium uses
    // meanwhile, the month's file has not arrived.
    for (int look = 0; look < 10; ++look) {
        ASSERT_FALSE(jobs::findFile(bench.context, "GSTR3B", kGstin, "January"))
            << "in flight: " << folderListing(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::cout << "while in flight: " << folderListing(folder) << std::endl;

    server.release();
    const auto arrival = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!jobs::findFile(bench.context, "GSTR3B", kGstin, "January")) {
        ASSERT_LT(std::chrono::steady_clock::now(), arrival)
            << "the released download did not arrive: " << folderListing(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The first "arrived" already sees every byte.
    EXPECT_EQ(std::filesystem::file_size(folder / kFileName), body.size()) << folderListing(folder);
}

// Clicks the page's PDF link and waits until Chromium has started the
// `number`-th download (its request reached the server).
void startDownload(JobTestBench& bench, const HeldDownloadServer& server, int number) {
    bench.session->findElement(browser::Locator::id("pdf")).click();
    ASSERT_TRUE(pollUntil(std::chrono::seconds(20), std::chrono::milliseconds(20),
                          [&] { return server.requests() >= number; }))
        << "download " << number << " never asked for the PDF";
}

void waitUntilFound(JobTestBench& bench, const std::filesystem::path& folder) {
    const auto arrival = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!jobs::findFile(bench.context, "GSTR3B", kGstin, "January")) {
        ASSERT_LT(std::chrono::steady_clock::now(), arrival)
            << "the released download did not count: " << folderListing(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A browser on the held-download page, and the folder it saves into.
class FindFileWithTwoCopies : public ::testing::Test {
  protected:
    FindFileWithTwoCopies() { bench.session->navigate(server.url("/")); }

    JobTestBench bench;
    const std::string body = "%PDF-1.4\n" + std::string(256 * 1024, 'x') + "\n%%EOF\n";
    HeldDownloadServer server{body};
    const std::filesystem::path folder = bench.folders().gstr3b;
};

// The portal is slow and the run clicks twice: the first copy, once whole,
// counts although the second is still being written beside it.
TEST_F(FindFileWithTwoCopies, ASlowCopyCountsOnceWholeThoughASecondClickIsStillInFlight) {
    startDownload(bench, server, 1);
    startDownload(bench, server, 2);
    EXPECT_FALSE(jobs::findFile(bench.context, "GSTR3B", kGstin, "January"))
        << "both held: " << folderListing(folder);

    server.release(1);
    waitUntilFound(bench, folder);
    EXPECT_EQ(std::filesystem::file_size(folder / kFileName), body.size()) << folderListing(folder);
    std::cout << "first whole, second in flight: " << folderListing(folder) << std::endl;
    server.release();
}

// A month found on an earlier visit stays found while a later visit's copy
// is still on its way.
TEST_F(FindFileWithTwoCopies, AWholeCopyStaysFoundWhileALaterCopyIsInFlight) {
    startDownload(bench, server, 1);
    server.release(1);
    waitUntilFound(bench, folder);

    startDownload(bench, server, 2);
    ASSERT_TRUE(
        pollUntil(std::chrono::seconds(20), std::chrono::milliseconds(20),
                  [&] { return folderListing(folder).find(".crdownload") != std::string::npos; }))
        << "the second copy never showed in flight: " << folderListing(folder);
    for (int look = 0; look < 10; ++look) {
        EXPECT_TRUE(jobs::findFile(bench.context, "GSTR3B", kGstin, "January"))
            << folderListing(folder);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.release();
}

// What a browser that died mid-download left is cleared before the run's
// first click, and the next download then lands under the month's own name
// instead of "<name> (1).pdf".
TEST(FindFileTest, ADeadBrowsersRemainsClearedLetTheNextDownloadTakeTheMonthsName) {
    JobTestBench bench;
    const std::string body = "%PDF-1.4\n" + std::string(64 * 1024, 'x') + "\n%%EOF\n";
    HeldDownloadServer server(body);
    server.release();
    const auto folder = bench.folders().gstr3b;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kFileName).flush();
    std::ofstream(folder / (kFileName + ".crdownload")) << "%PDF-1.4\nhalf";
    ASSERT_FALSE(jobs::findFile(bench.context, "GSTR3B", kGstin, "January"));

    const auto removed = jobs::clearDeadDownloads(folder);
    EXPECT_EQ(removed.size(), 2u);
    bench.session->navigate(server.url("/"));
    startDownload(bench, server, 1);
    waitUntilFound(bench, folder);
    EXPECT_EQ(std::filesystem::file_size(folder / kFileName), body.size()) << folderListing(folder);
    // Chromium may rename its temporary a moment after the final name holds
    // the bytes; what stays is the one file.
    EXPECT_TRUE(pollUntil(std::chrono::seconds(10), std::chrono::milliseconds(50), [&] {
        return folderListing(folder) ==
               kFileName + " (" + std::to_string(body.size()) + " bytes); ";
    })) << folderListing(folder);
}

} // namespace
} // namespace corvath::testing
