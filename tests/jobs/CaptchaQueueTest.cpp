// The captchas of clients at work side by side, shown one at a time in the
// order they came, each answer going to the client that asked.
#include "jobs/batch/CaptchaQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace corvath::jobs::batch {
namespace {

using namespace std::chrono_literals;

// Waits until `count` questions wait.
void waitForQueue(const CaptchaQueue& queue, std::size_t count) {
    // The deadline uses the steady clock, so a change of the system time can neither cut the wait
    // short nor stretch it.
    const auto giveUpAt = std::chrono::steady_clock::now() + 10s;
    while (queue.waiting() != count && std::chrono::steady_clock::now() < giveUpAt)
        std::this_thread::sleep_for(5ms);
    // Reads the count again after the loop, so running out of time fails the test here. gtest's
    // ASSERT macros return from the function they stand in, which is why this helper is void.
    ASSERT_EQ(queue.waiting(), count);
}

// Asks on a thread of its own, since ask blocks until there is an answer. The client text and
// patience are copied, but the queue and token are held by reference and must outlive the call.
// The tests declare both before the futures, and a future from std::async waits for its task when
// it is destroyed, so the order of declaration keeps them alive.
std::future<std::optional<std::string>> asking(CaptchaQueue& queue, const std::string& client,
                                               const CancelToken& cancel,
                                               std::chrono::milliseconds patience = 60s) {
    return std::async(std::launch::async, [&queue, client, &cancel, patience] {
        return queue.ask(client, PngBytes{1, 2, 3}, cancel, patience);
    });
}

// Takes an Asker from the caller, so two calls with the same one can stand for two pictures shown
// to one client.
std::future<std::optional<std::string>> asking(CaptchaQueue::Asker& asker, PngBytes picture,
                                               const CancelToken& cancel) {
    return std::async(std::launch::async,
                      [&asker, picture, &cancel] { return asker.ask(picture, cancel, 60s); });
}

TEST(CaptchaQueue, QuestionsComeOneAtATimeInTheOrderAskedAndEachAnswerReachesItsAsker) {
    // Atomic, because the callback may count on one thread while the test reads on another.
    std::atomic<int> frontChanges{0};
    CaptchaQueue queue([&] { ++frontChanges; });
    CancelToken cancel;
    auto first = asking(queue, "Client 1 of 3: A", cancel);
    // Waiting after each start fixes the order in the queue. Three tasks started at once could ask
    // in any order.
    waitForQueue(queue, 1);
    auto second = asking(queue, "Client 2 of 3: B", cancel);
    waitForQueue(queue, 2);
    auto third = asking(queue, "Client 3 of 3: C", cancel);
    waitForQueue(queue, 3);

    std::vector<std::string> shown;
    std::size_t left = 3;
    for (const char* answer : {"111111", "222222", "333333"}) {
        const auto front = queue.front();
        ASSERT_TRUE(front);
        shown.push_back(front->clientText);
        queue.answer(front->id, answer);
        queue.answer(front->id, "second press of Return"); // dropped
        // The count drops from 3 to 2, 1 and 0 as the answers go in, and would fall too far if the
        // second press had reached the next question.
        waitForQueue(queue, --left);
        // The asker takes its answer and leaves the front.
        const auto giveUpAt = std::chrono::steady_clock::now() + 10s;
        // An answered question can stay at the front until its asker's thread wakes. Going on too
        // early would read the same question twice and put its text into shown again.
        while (queue.front() && queue.front()->id == front->id &&
               std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Client 1 of 3: A", "Client 2 of 3: B",
                                               "Client 3 of 3: C"}));
    EXPECT_EQ(first.get(), std::optional<std::string>("111111"));
    EXPECT_EQ(second.get(), std::optional<std::string>("222222"));
    EXPECT_EQ(third.get(), std::optional<std::string>("333333"));
    EXPECT_FALSE(queue.front());
    // A lower bound: three questions come to the front and then it empties, which makes four.
    // Further calls in between are allowed.
    EXPECT_GE(frontChanges.load(), 4);
}

// The panel stays with an answered client until the portal has judged the
// answer: a refused answer's new picture takes its place, and only the
// verdict, or the client giving up, lets the next client's picture come.
TEST(CaptchaQueue, AnAnswerHoldsTheFrontUntilItsVerdictAndARefusedAnswersPictureTakesItsPlace) {
    std::atomic<int> frontChanges{0};
    CaptchaQueue queue([&] { ++frontChanges; });
    CancelToken cancel;
    auto refused = std::make_unique<CaptchaQueue::Asker>(queue, "Client 1 of 3: A");
    auto firstTry = asking(*refused, PngBytes{1}, cancel);
    waitForQueue(queue, 1);
    auto other = asking(queue, "Client 2 of 3: B", cancel);
    waitForQueue(queue, 2);

    const auto asked = queue.front();
    ASSERT_TRUE(asked && !asked->checking);
    // Clears what the two questions counted, so the check for exactly 1 below sees the answer
    // alone.
    frontChanges = 0;
    queue.answer(asked->id, "111111");
    EXPECT_EQ(firstTry.get(), std::optional<std::string>("111111"));
    auto checking = queue.front();
    ASSERT_TRUE(checking);
    EXPECT_EQ(checking->id, asked->id);
    EXPECT_TRUE(checking->checking);
    EXPECT_EQ(queue.waiting(), 1U) << "the one being checked waits for no answer";
    EXPECT_EQ(frontChanges.load(), 1) << "the window learns the answer is being checked";
    queue.answer(asked->id, "second press of Return"); // dropped

    auto secondTry = asking(*refused, PngBytes{2}, cancel);
    // Two wait again: the new picture of client A and the question of client B, which has been
    // waiting all along.
    waitForQueue(queue, 2);
    auto again = queue.front();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->clientText, "Client 1 of 3: A");
    EXPECT_EQ(again->picture, PngBytes{2});
    EXPECT_FALSE(again->checking);
    EXPECT_NE(again->id, asked->id) << "an answer to the old picture must not reach the new one";
    queue.answer(again->id, "222222");
    EXPECT_EQ(secondTry.get(), std::optional<std::string>("222222"));
    EXPECT_EQ(queue.front()->clientText, "Client 1 of 3: A");

    // Nothing is polled after this call: client B must be at the front as soon as it returns.
    refused->verdictKnown();
    EXPECT_EQ(queue.front()->clientText, "Client 2 of 3: B");
    queue.answer(queue.front()->id, "333333");
    EXPECT_EQ(other.get(), std::optional<std::string>("333333"));
    EXPECT_FALSE(queue.front());

    // A client that ends its sign-in some other way (a failure, the close)
    // gives the panel up as its asker goes.
    auto failing = std::make_unique<CaptchaQueue::Asker>(queue, "Client 3 of 3: C");
    auto lastTry = asking(*failing, PngBytes{3}, cancel);
    waitForQueue(queue, 1);
    queue.answer(queue.front()->id, "444444");
    EXPECT_EQ(lastTry.get(), std::optional<std::string>("444444"));
    EXPECT_TRUE(queue.front() && queue.front()->checking);
    // Destroying the Asker without verdictKnown must free the front just the same, or a failed
    // client would block those behind it.
    failing.reset();
    EXPECT_FALSE(queue.front());
}

TEST(CaptchaQueue, AnUnansweredQuestionGivesUpItsPlaceAndALateAnswerIsDropped) {
    CaptchaQueue queue([] {});
    CancelToken cancel;
    auto patient = asking(queue, "A", cancel);
    waitForQueue(queue, 1);
    auto impatient = asking(queue, "B", cancel, 200ms);
    // B's 200 ms run out while A holds the front, so a question's patience also counts while it is
    // not being shown. Running out gives nullopt, whereas a cancel throws Cancelled.
    EXPECT_EQ(impatient.get(), std::nullopt);
    EXPECT_EQ(queue.waiting(), 1U);
    queue.answer(12345, "nobody asked");
    queue.answer(queue.front()->id, "424242");
    EXPECT_EQ(patient.get(), std::optional<std::string>("424242"));
}

TEST(CaptchaQueue, TheCloseEndsEveryWaitingQuestionAndRefusesNewOnes) {
    CaptchaQueue queue([] {});
    // Two tokens keep the two ways out apart: A ends through its own token, B through shut, with
    // its token never cancelled.
    CancelToken clientStop;
    CancelToken otherStop;
    auto stopped = asking(queue, "A", clientStop);
    auto shut = asking(queue, "B", otherStop);
    waitForQueue(queue, 2);
    clientStop.cancel();
    EXPECT_THROW(stopped.get(), Cancelled);
    queue.shut();
    EXPECT_THROW(shut.get(), Cancelled);
    // After shut, a new question throws instead of waiting out its second and returning nullopt.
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
    // Once this returns, A's call is over, so the front read further down is B's question.
    const auto a = offered.get();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->password, "pw-a");
    EXPECT_TRUE(a->remember);
    waitForQueue(queue, 1);
    // Sends the tick as set although B was asked without the offer; the result must still come
    // back with remember false.
    queue.answer(queue.front()->id, "pw-b", true);
    const auto b = notOffered.get();
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->remember) << "no store to remember it in";
}

} // namespace
} // namespace corvath::jobs::batch
