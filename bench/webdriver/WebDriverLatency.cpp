// Latency of two frequent WebDriver commands through the client, against a
// bare keep-alive libcurl loop sending the same requests to the same driver
// and page. The difference is what the client itself costs.
//
//   bench_webdriver [chromedriver] [iterations]

#include "browser/BrowserLaunch.h"
#include "browser/Session.h"
#include "os/ExecutableSearch.h"
#include "tests/support/TestBrowserLaunch.h"

#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace corvath::browser;
using Clock = std::chrono::steady_clock;

namespace {

// The same requests as the client sends, on one reused easy handle, reading
// the reply body and nothing more.
class RawLoop {
  public:
    // headers_ is still null here, and curl_slist_append starts a new list from null. Each call
    // returns the list's head, which has to be kept.
    explicit RawLoop(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        // A header name with nothing after the colon makes libcurl leave that header out, so no
        // POST pauses for a "100 Continue" reply.
        headers_ = curl_slist_append(headers_, "Expect:");
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);
        // Ignores any proxy set in the environment, so the requests go straight to the driver.
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &RawLoop::append);
        // The handle keeps a pointer to this object's body_. A copy would write into the
        // original's buffer and free the same handle twice, hence the deleted copy operations.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    }
    RawLoop(const RawLoop&) = delete;
    RawLoop& operator=(const RawLoop&) = delete;
    ~RawLoop() {
        // The handle goes first because it still refers to the header list.
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }

    void get(const std::string& path) {
        const std::string url = base_ + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        // Switches the reused handle back to GET after an earlier POST.
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        perform();
    }
    void post(const std::string& path, const std::string& json) {
        const std::string url = base_ + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying the text. That works because perform()
        // finishes before the caller's string can go away.
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, json.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(json.size()));
        perform();
    }

  private:
    static size_t append(char* data, size_t size, size_t count, void* target) {
        static_cast<std::string*>(target)->append(data, size * count);
        // libcurl treats any count other than the one it passed in as a write error and aborts the
        // transfer.
        return size * count;
    }
    void perform() {
        body_.clear();
        if (curl_easy_perform(curl_) != CURLE_OK)
            throw std::runtime_error("raw request failed");
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        // An error reply may come back faster than a real answer, so anything but 200 stops the
        // benchmark rather than entering the samples.
        if (status != 200)
            throw std::runtime_error("raw request answered " + std::to_string(status));
    }

    std::string base_;
    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// Takes a copy because it sorts. An even count averages the middle two: 4, 1, 3, 2 gives 2.5. The
// samples must not be empty.
double medianMicros(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Runs both sides in alternating rounds, so that drift in the browser's speed
// lands on both alike.
std::pair<double, double> compare(const std::function<void()>& client,
                                  const std::function<void()>& raw, int iterations) {
    // Untimed calls, so that opening connections and filling caches stay out of the samples.
    for (int i = 0; i < 50; ++i) {
        client();
        raw();
    }
    std::vector<double> clientTimes, rawTimes;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        for (auto* side : {&client, &raw}) {
            // The address tells which side is running and so which list gets the time.
            auto& times = side == &client ? clientTimes : rawTimes;
            // With 500 iterations each side makes 50 calls in a row per round, and 500 in all.
            for (int i = 0; i < iterations / rounds; ++i) {
                const auto start = Clock::now();
                (*side)();
                // The clock is read before push_back runs, so growth of the vector isn't timed.
                times.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        }
    }
    return {medianMicros(clientTimes), medianMicros(rawTimes)};
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path driver;
    if (argc > 1)
        driver = argv[1];
    else if (auto found = corvath::os::findOnPath("chromedriver"))
        driver = *found;
    else {
        std::cerr << "no chromedriver on PATH; give its path as the first argument\n";
        return 2;
    }
    // atoi gives 0 for text that isn't a number. The minimum of 10 leaves at least one call for
    // each of the ten rounds, so the medians have samples.
    const int iterations = argc > 2 ? std::max(10, std::atoi(argv[2])) : 500;
    // Done before the server thread starts, since global initialisation isn't thread-safe in every
    // libcurl build.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    httplib::Server web;
    web.Get("/", [](const httplib::Request&, httplib::Response& res) {
        std::string page = "<html><body><ul id='list'>";
        for (int i = 0; i < 20; ++i)
            page += "<li class='item' data-n='" + std::to_string(i) + "'>item " +
                    std::to_string(i) + "</li>";
        res.set_content(page + "</ul></body></html>", "text/html");
    });
    // Binding before the thread starts makes the port known for the page's address.
    const int port = web.bind_to_any_port("127.0.0.1");
    std::thread server([&] { web.listen_after_bind(); });
    while (!web.is_running())
        std::this_thread::yield();

    int status = 0;
    try {
        // Declared first so that it is destroyed last, after the session whose browser uses it.
        const corvath::testing::ChromeTestHome home;
        const LaunchOptions options = corvath::testing::testLaunchOptions(home);
        corvath::os::CancelToken cancel;
        LaunchGuard guard(cancel);
        // No Chrome version is passed, so launchBrowserFrom takes this driver whatever its version
        // and never fetches another.
        auto session = launchBrowserFrom({driver}, options, guard);
        session->navigate("http://127.0.0.1:" + std::to_string(port) + "/");
        Element list = session->findElement(Locator::id("list"));

        // Same driver, session and element as the client's calls, so both sides ask for identical
        // work.
        RawLoop raw(session->driverUrl());
        const std::string prefix = "/session/" + session->id();
        const std::string attributePath = prefix + "/element/" + list.id() + "/attribute/id";
        // Built once, outside the timing. The client's side builds its locator on every call, and
        // that counts as its cost.
        const std::string findBody = Locator::css("li.item").toJson().dump();

        const auto attribute =
            compare([&] { list.attribute("id"); }, [&] { raw.get(attributePath); }, iterations);
        // The page has 20 matching items, so the 2-second implicit wait set at launch never delays
        // a find.
        const auto find = compare([&] { session->findElements(Locator::css("li.item")); },
                                  [&] { raw.post(prefix + "/elements", findBody); }, iterations);

        std::printf("%d iterations each after 50 warm-up pairs, medians in microseconds\n",
                    iterations);
        std::printf("%-26s %12s %12s %8s\n", "command", "client", "raw loop", "ratio");
        // A ratio of 1.000 means the client adds nothing; 1100 against 1000 microseconds prints
        // 1.100.
        std::printf("%-26s %12.1f %12.1f %8.3f\n", "Get Element Attribute", attribute.first,
                    attribute.second, attribute.first / attribute.second);
        std::printf("%-26s %12.1f %12.1f %8.3f\n", "Find Elements (20 found)", find.first,
                    find.second, find.first / find.second);
        session->quit();
    } catch (const std::exception& e) {
        std::cerr << "benchmark failed: " << e.what() << "\n";
        status = 1;
    }
    // Reached after success and failure alike. Stopping makes listen_after_bind return, without
    // which join would wait forever.
    web.stop();
    server.join();
    curl_global_cleanup();
    return status;
}
