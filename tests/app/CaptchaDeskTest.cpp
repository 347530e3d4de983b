// The list's captcha panel with the real queue and window: what the operator
// types must reach the client whose picture they read, so the picture never
// changes under their fingers.
#include "app/CaptchaDesk.h"
#include "app/CaptchaPanel.h"
#include "app/GuiThread.h"
#include "jobs/batch/CaptchaQueue.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace corvath;
using namespace corvath::jobs;
using namespace corvath::jobs::batch;
using namespace std::chrono_literals;

namespace {

// One colour a picture, so that a look at the panel tells whose it is.
PngBytes picture(Qt::GlobalColor colour) {
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return PngBytes(bytes.begin(), bytes.end());
}

// What the operator sees at one moment.
struct Sample {
    QString client;
    QColor colour;
    bool entryOpen = false;
    bool operator==(const Sample&) const = default;
};

void PrintTo(const Sample& sample, std::ostream* out) {
    *out << '"' << sample.client.toStdString() << "\" " << sample.colour.name().toStdString()
         << (sample.entryOpen ? " open" : " closed");
}

class CaptchaDeskTest : public ::testing::Test {
  protected:
    CaptchaDeskTest() {
        area_.resize(600, 370);
        desk_ = std::make_unique<CaptchaDesk>(
            queue_, CaptchaDesk::Surfaces{&area_, &clientLabel_, &processingLabel_},
            [this](const std::string& line) { logged_.push_back(line); });
        area_.show();
    }
    ~CaptchaDeskTest() override {
        queue_.shut();
        desk_.reset();
    }

    CaptchaPanel* panel() { return area_.findChild<CaptchaPanel*>("captchaPanel"); }
    QLineEdit* entry() { return panel() ? panel()->captchaInput.data() : nullptr; }

    Sample look() {
        Sample sample;
        sample.client = clientLabel_.text();
        CaptchaPanel* shown = panel();
        if (!shown || !shown->captchaImage)
            return sample;
        sample.colour = shown->captchaImage->pixmap().toImage().pixelColor(5, 5);
        sample.entryOpen = shown->captchaInput && shown->captchaInput->isEnabled();
        return sample;
    }

    bool showsColour(Qt::GlobalColor colour) {
        return QTest::qWaitFor([&] { return look().colour == QColor(colour); }, 10000);
    }

    // A client that is not held for a verdict: it waits for its answer and
    // goes.
    std::future<std::optional<std::string>>
    waitingClient(const std::string& client, Qt::GlobalColor colour, const CancelToken& cancel) {
        const auto before = queue_.waiting();
        auto asked = std::async(std::launch::async, [this, client, colour, &cancel] {
            return queue_.ask(client, picture(colour), cancel, 30s);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return queue_.waiting() > before; }, 10000));
        return asked;
    }

    // The GUI thread must keep its loop going while a client runs a change
    // on it, so nothing here blocks on a client.
    template <class T> T outcome(std::future<T>& client) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return client.wait_for(0s) == std::future_status::ready; }, 10000));
        return client.get();
    }

    QWidget area_;
    QLabel clientLabel_{&area_};
    QLabel processingLabel_{&area_};
    std::atomic<bool> closing_{false};
    GuiThread gui_{&area_, closing_};
    CaptchaQueue queue_{[this] {
        gui_.run([this] {
            if (desk_)
                desk_->refresh();
        });
    }};
    std::unique_ptr<CaptchaDesk> desk_;
    CancelToken cancel_;
    // What the desk logged; it logs on the GUI thread only.
    std::vector<std::string> logged_;
};

// A password question has no picture: its panel comes and goes without a
// word about one in the log.
TEST_F(CaptchaDeskTest, APasswordQuestionLogsNothingAboutAPicture) {
    auto asked = std::async(std::launch::async, [this] {
        return queue_.askPassword("Client 1 of 1: Goa", "goa_user", false, cancel_, 30s);
    });
    QLineEdit* input = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            input = area_.findChild<QLineEdit*>("passwordInput");
            return input && input->isVisible();
        },
        10000));
    QTest::keyClicks(input, "pw");
    QTest::keyClick(input, Qt::Key_Return);
    const auto answer = outcome(asked);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->password, "pw");
    EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(CaptchaDeskTest, ARefusedAnswerKeepsThePanelOnItsClientUntilItsNewPictureComes) {
    const std::string first = "Client 1 of 3: Sahyadri Traders";
    std::promise<void> verdict;
    auto refusedOnce = std::async(std::launch::async, [&] {
        CaptchaQueue::Asker asker(queue_, first);
        std::vector<std::string> answers;
        answers.push_back(asker.ask(picture(Qt::red), cancel_, 60s).value_or(""));
        // The portal takes its time to say no.
        std::this_thread::sleep_for(1500ms);
        answers.push_back(asker.ask(picture(Qt::yellow), cancel_, 60s).value_or(""));
        verdict.get_future().wait_for(30s);
        return answers;
    });
    ASSERT_TRUE(showsColour(Qt::red));
    auto second = waitingClient("Client 2 of 3: Kaveri Mills", Qt::green, cancel_);
    auto third = waitingClient("Client 3 of 3: Narmada Agencies", Qt::blue, cancel_);
    EXPECT_EQ(look(), (Sample{QString::fromStdString(first), QColor(Qt::red), true}));

    QTest::keyClicks(entry(), "111111");
    std::vector<Sample> samples;
    std::vector<std::chrono::steady_clock::duration> sampledAt;
    QTimer sampling;
    const auto answeredAt = std::chrono::steady_clock::now();
    const auto takeSample = [&] {
        samples.push_back(look());
        sampledAt.push_back(std::chrono::steady_clock::now() - answeredAt);
    };
    QObject::connect(&sampling, &QTimer::timeout, takeSample);
    sampling.start(50);
    QTest::keyClick(entry(), Qt::Key_Return);
    ASSERT_TRUE(showsColour(Qt::yellow));
    sampling.stop();
    takeSample();
    // The samples in runs, for the log: what showed from when to when.
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t end = i;
        while (end + 1 < samples.size() && samples[end + 1] == samples[i])
            ++end;
        const auto ms = [&](std::size_t k) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(sampledAt[k]).count();
        };
        std::cout << ms(i) << "-" << ms(end) << " ms, " << end - i + 1
                  << " samples: " << ::testing::PrintToString(samples[i]) << "\n";
        i = end + 1;
    }

    const Sample checking{QString::fromStdString("Checking the answer for " + first),
                          QColor(Qt::red), false};
    const Sample newPicture{QString::fromStdString(first), QColor(Qt::yellow), true};
    ASSERT_GE(samples.size(), 5U);
    EXPECT_EQ(samples.front(), checking);
    EXPECT_EQ(samples.back(), newPicture);
    for (const Sample& sample : samples)
        EXPECT_TRUE(sample == checking || sample == newPicture) << ::testing::PrintToString(sample);
    EXPECT_EQ(processingLabel_.text(), "Please solve the captcha...");

    // The right answer: the panel goes on only once its client knows.
    QTest::keyClicks(entry(), "222222");
    QTest::keyClick(entry(), Qt::Key_Return);
    QTest::qWait(300);
    EXPECT_EQ(look().client, QString::fromStdString("Checking the answer for " + first));
    verdict.set_value();
    EXPECT_EQ(outcome(refusedOnce), (std::vector<std::string>{"111111", "222222"}));
    ASSERT_TRUE(showsColour(Qt::green));
    EXPECT_EQ(look(), (Sample{"Client 2 of 3: Kaveri Mills", QColor(Qt::green), true}));
    QTest::keyClicks(entry(), "333333");
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_EQ(outcome(second), std::optional<std::string>("333333"));
    ASSERT_TRUE(showsColour(Qt::blue));
    QTest::keyClicks(entry(), "444444");
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_EQ(outcome(third), std::optional<std::string>("444444"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel() == nullptr; }, 10000));
    EXPECT_TRUE(clientLabel_.text().isEmpty());
}

// A client gives up (its wait ran out, or its browser failed) while the
// operator is typing its answer: the typed picture stays until the text is
// sent, which then goes nowhere, or cleared.
TEST_F(CaptchaDeskTest, APictureBeingTypedStaysWhenItsClientGivesUpUntilTheTextIsSentOrCleared) {
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "cleared");
        CancelToken givesUp;
        auto leaving = waitingClient("Client 1 of 2: Goa Cashew Co", Qt::green, givesUp);
        auto staying = waitingClient("Client 2 of 2: Konkan Spices", Qt::blue, cancel_);
        ASSERT_TRUE(showsColour(Qt::green));
        QTest::keyClicks(entry(), "12");
        givesUp.cancel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return queue_.waiting() == 1; }, 10000));
        EXPECT_THROW(outcome(leaving), Cancelled);
        QTest::qWait(300);
        EXPECT_EQ(look(), (Sample{"Client 1 of 2: Goa Cashew Co", QColor(Qt::green), true}));
        EXPECT_EQ(entry()->text(), "12");

        if (sent) {
            QTest::keyClick(entry(), Qt::Key_Return);
        } else {
            QTest::keyClick(entry(), Qt::Key_Backspace);
            QTest::keyClick(entry(), Qt::Key_Backspace);
        }
        ASSERT_TRUE(showsColour(Qt::blue));
        EXPECT_EQ(look(), (Sample{"Client 2 of 2: Konkan Spices", QColor(Qt::blue), true}));
        EXPECT_TRUE(entry()->text().isEmpty());
        QTest::keyClicks(entry(), "654321");
        QTest::keyClick(entry(), Qt::Key_Return);
        EXPECT_EQ(outcome(staying), std::optional<std::string>("654321"));
    }
}

} // namespace
