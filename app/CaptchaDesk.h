#pragma once

#include "jobs/batch/CaptchaQueue.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace corvath {

class CaptchaPanel;
class PasswordPanel;

// Where the list's window asks the operator: the front question of the
// queue in the captcha area (a captcha picture, or a client's portal
// password), with the client it is for above it. Lives on the GUI thread.
//
// What the operator types must go to the client whose picture they read, so
// the desk never changes the picture under the operator's fingers: an
// answered captcha stays, marked as being checked, until the portal's
// verdict; and while the entry holds typed text, the picture of a client who
// gave up meanwhile stays too, until the text is sent or cleared.
class CaptchaDesk {
  public:
    struct Surfaces {
        QWidget* area = nullptr;
        QLabel* clientLabel = nullptr;
        QLabel* processingLabel = nullptr;
    };

    CaptchaDesk(jobs::batch::CaptchaQueue& queue, Surfaces surfaces,
                std::function<void(const std::string&)> log);
    ~CaptchaDesk();
    CaptchaDesk(const CaptchaDesk&) = delete;
    CaptchaDesk& operator=(const CaptchaDesk&) = delete;

    // Shows what the queue's front asks now. On the GUI thread.
    void refresh();

  private:
    struct Shown {
        std::uint64_t id = 0;
        bool checking = false;
        bool asksPassword = false;
    };

    bool operatorIsTyping() const;
    void showNothing();
    void showPassword(const jobs::batch::CaptchaQuestion& question);
    void showCaptcha(const jobs::batch::CaptchaQuestion& question);
    void showChecking(const jobs::batch::CaptchaQuestion& question);
    void showPicture(const jobs::batch::CaptchaQuestion& question);
    // Empties the entry; open, it takes the operator's typing.
    void openEntry(bool open);
    void setProcessing(const char* text);
    void answerCaptcha();
    void answerPassword();

    jobs::batch::CaptchaQueue& queue_;
    QPointer<QWidget> area_;
    QPointer<QLabel> clientLabel_;
    QPointer<QLabel> processingLabel_;
    std::function<void(const std::string&)> log_;
    std::unique_ptr<CaptchaPanel> captchaPanel_;
    std::unique_ptr<PasswordPanel> passwordPanel_;
    std::optional<Shown> shown_;
    // The picture in the panel belongs to this question.
    std::optional<std::uint64_t> pictureOf_;
};

} // namespace corvath
