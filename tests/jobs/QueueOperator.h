#pragma once

#include "jobs/batch/CaptchaQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

namespace corvath::testing {

// The operator at the window, for a list run without one: a thread that
// hands each question to `answer` as it comes to the front of the queue,
// once, until the operator goes.
class QueueOperator {
  public:
    using Answer =
        std::function<void(jobs::batch::CaptchaQueue&, const jobs::batch::CaptchaQuestion&)>;

    explicit QueueOperator(Answer answer) : answer_(std::move(answer)) {
        worker_ = std::thread([this] { answerWhileOpen(); });
    }
    ~QueueOperator() {
        open_ = false;
        worker_.join();
    }
    QueueOperator(const QueueOperator&) = delete;
    QueueOperator& operator=(const QueueOperator&) = delete;

    jobs::batch::CaptchaQueue& queue() { return queue_; }

  private:
    void answerWhileOpen() {
        std::uint64_t answered = 0;
        while (open_) {
            const auto front = queue_.front();
            if (front && !front->checking && front->id != answered) {
                answered = front->id;
                answer_(queue_, *front);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    Answer answer_;
    jobs::batch::CaptchaQueue queue_{[] {}};
    std::atomic<bool> open_{true};
    std::thread worker_;
};

} // namespace corvath::testing
