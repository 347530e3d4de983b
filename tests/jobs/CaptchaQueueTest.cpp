// The captchas of clients at work side by side, shown one at a time in the
// order they came, each answer going to the client that asked.
#include "jobs/batch/CaptchaQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace corvath::jobs::batch {
namespace {

using namespace std::chrono_literals;

// Waits until `count` questions wait.
void waitForQueue(const CaptchaQueue& queue, std::size_t count) {
    const auto giveUpAt = std::chrono::steady_clock::now() + 10s;
    while (queue.waiting() != count && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(queue.waiting(), count);
}

std::future<std::optional<std::string>>
asking(CaptchaQueue& queue, const std::string& client, const CancelToken& cancel,
       CaptchaQueue::Place place = CaptchaQueue::Place::Back,
       std::chrono::milliseconds patience = 60s) {
    return std::async(std::launch::async, [&queue, client, &cancel, place, patience] {
        return queue.ask(client, PngBytes{1, 2, 3}, cancel, patience, place);
    });
}

TEST(CaptchaQueue, QuestionsComeOneAtATimeInTheOrderAskedAndEachAnswerReachesItsAsker) {
    std::atomic<int> frontChanges{0};
    CaptchaQueue queue([&] { ++frontChanges; });
    CancelToken cancel;
    auto first = asking(queue, "Client 1 of 3: A", cancel);
    waitForQueue(queue, 1);
    auto second = asking(queue, "Client 2 of 3: B", cancel);
    waitForQueue(queue, 2);
    // A client whose answer was refused asks again ahead of the others.
    auto again = asking(queue, "Client 3 of 3: C", cancel, CaptchaQueue::Place::Front);
    waitForQueue(queue, 3);

    std::vector<std::string> shown;
    std::size_t left = 3;
    for (const char* answer : {"111111", "222222", "333333"}) {
        const auto front = queue.front();
        ASSERT_TRUE(front);
        shown.push_back(front->clientText);
        queue.answer(front->id, answer);
        queue.answer(front->id, "second press of Return"); // dropped
        waitForQueue(queue, --left);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Client 3 of 3: C", "Client 1 of 3: A",
                                               "Client 2 of 3: B"}));
    EXPECT_EQ(again.get(), std::optional<std::string>("111111"));
    EXPECT_EQ(first.get(), std::optional<std::string>("222222"));
    EXPECT_EQ(second.get(), std::optional<std::string>("333333"));
    EXPECT_FALSE(queue.front());
    EXPECT_GE(frontChanges.load(), 4);
}

TEST(CaptchaQueue, AnUnansweredQuestionGivesUpItsPlaceAndALateAnswerIsDropped) {
    CaptchaQueue queue([] {});
    CancelToken cancel;
    auto patient = asking(queue, "A", cancel);
    waitForQueue(queue, 1);
    auto impatient = asking(queue, "B", cancel, CaptchaQueue::Place::Back, 200ms);
    EXPECT_EQ(impatient.get(), std::nullopt);
    EXPECT_EQ(queue.waiting(), 1U);
    queue.answer(12345, "nobody asked");
    queue.answer(queue.front()->id, "424242");
    EXPECT_EQ(patient.get(), std::optional<std::string>("424242"));
}

TEST(CaptchaQueue, TheCloseEndsEveryWaitingQuestionAndRefusesNewOnes) {
    CaptchaQueue queue([] {});
    CancelToken clientStop;
    CancelToken otherStop;
    auto stopped = asking(queue, "A", clientStop);
    auto shut = asking(queue, "B", otherStop);
    waitForQueue(queue, 2);
    clientStop.cancel();
    EXPECT_THROW(stopped.get(), Cancelled);
    queue.shut();
    EXPECT_THROW(shut.get(), Cancelled);
    EXPECT_THROW(queue.ask("C", {}, otherStop, 1s), Cancelled);
}

TEST(CaptchaQueue, APasswordQuestionCarriesItsUserAndTheRememberTickOnlyWhereOffered) {
    CaptchaQueue queue([] {});
    CancelToken cancel;
    auto offered = std::async(std::launch::async,
                              [&] { return queue.askPassword("A", "user_a", true, cancel, 60s); });
    waitForQueue(queue, 1);
    auto notOffered = std::async(
        std::launch::async, [&] { return queue.askPassword("B", "user_b", false, cancel, 60s); });
    waitForQueue(queue, 2);
    auto front = queue.front();
    ASSERT_TRUE(front && front->asksPassword);
    EXPECT_EQ(front->portalUser, "user_a");
    EXPECT_TRUE(front->picture.empty());
    queue.answer(front->id, "pw-a", true);
    const auto a = offered.get();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->password, "pw-a");
    EXPECT_TRUE(a->remember);
    waitForQueue(queue, 1);
    queue.answer(queue.front()->id, "pw-b", true);
    const auto b = notOffered.get();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->remember) << "no store to remember it in";
}

} // namespace
} // namespace corvath::jobs::batch
