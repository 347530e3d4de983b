#pragma once

#include "jobs/batch/BatchView.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace corvath::testing {

// The window of a list run, without a window: everything the list shows, a
// line each, headed by where it went ("line: ", "status: ", "log: ",
// "print: ", "done: ", "finished: "), and the clients and the report it
// named at the end.
// The checks read it while the list runs, from another thread.
class RecordingView : public jobs::batch::BatchView {
  public:
    void sessionLine(int, const std::string& text) override { add("line: " + text); }
    void status(const std::string& text) override { add("status: " + text); }
    void log(const std::string& text) override { add("log: " + text); }
    void print(const std::string& text) override { add("print: " + text); }
    void clientsDone(int done, int total) override {
        add("done: " + std::to_string(done) + " of " + std::to_string(total));
    }
    void finished(const std::string& summary, const std::vector<jobs::batch::ClientEnd>& clients,
                  const std::filesystem::path& report) override {
        add("finished: " + summary);
        std::lock_guard lock(mutex_);
        ends_ = clients;
        report_ = report;
    }

    std::string all() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    std::filesystem::path report() const {
        std::lock_guard lock(mutex_);
        return report_;
    }
    // As the end screen lists them: "<label>: <attention>" for each client
    // that is not complete.
    std::vector<std::string> attention() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> lines;
        for (const auto& client : ends_)
            if (!client.attention.empty())
                lines.push_back(client.label + ": " + client.attention);
        return lines;
    }

  private:
    void add(const std::string& line) {
        std::lock_guard lock(mutex_);
        text_ += line + "\n";
    }

    mutable std::mutex mutex_;
    std::string text_;
    std::vector<jobs::batch::ClientEnd> ends_;
    std::filesystem::path report_;
};

} // namespace corvath::testing
