#pragma once

#include "jobs/StatusSink.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvath::testing {

// A status sink that keeps what a job reported, in order, as "kind: text"
// ("processing: ...", "period: ...", "debug: ...", "print: ...", "error box: ...",
// "close"), and the progress added. Safe to read from the test thread while a
// job runs on another.
class RecordingStatus : public jobs::StatusSink {
  public:
    void processing(const std::string& text) override { add("processing: " + text); }
    void period(const std::string& text) override { add("period: " + text); }
    void addProgress(Fraction share) override {
        std::lock_guard lock(mutex_);
        progress_ = progress_ + share;
        shares_.push_back(share);
        changed_.notify_all();
    }
    void debug(const std::string& text) override { add("debug: " + text); }
    void print(const std::string& text) override { add("print: " + text); }
    void errorBox(const std::string& text) override {
        add("error box: " + text);
        if (onErrorBox)
            onErrorBox(text);
    }
    void close() override {
        add("close");
        if (onClose)
            onClose();
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // The events of one kind, without the "kind: " prefix.
    std::vector<std::string> texts(const std::string& kind) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        const std::string prefix = kind + ": ";
        for (const auto& event : events_)
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event.substr(prefix.size()));
        return found;
    }
    bool has(const std::string& event) const {
        std::lock_guard lock(mutex_);
        for (const auto& seen : events_)
            if (seen == event)
                return true;
        return false;
    }
    Fraction progress() const {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    std::vector<Fraction> shares() const {
        std::lock_guard lock(mutex_);
        return shares_;
    }
    // Waits until `condition` holds on the events, at most `limit`.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& condition,
                 std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return condition(events_); });
    }
    bool waitForEvent(const std::string& event, std::chrono::milliseconds limit) const {
        return waitFor(
            [&](const std::vector<std::string>& events) {
                for (const auto& seen : events)
                    if (seen == event)
                        return true;
                return false;
            },
            limit);
    }

    // Forgets what was reported, for a second run on the same sink.
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
        progress_ = Fraction();
        shares_.clear();
    }

    // Hooks a test may set before the job runs.
    std::function<void(const std::string&)> onErrorBox;
    std::function<void()> onClose;

  private:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
    Fraction progress_;
    std::vector<Fraction> shares_;
};

} // namespace corvath::testing
