#include "app/CaptchaDesk.h"

#include "app/CaptchaPanel.h"
#include "app/PasswordPanel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvath {

namespace {

// A panel may be inside one of its own signals (Return in its entry, a press
// of its button): it goes once control is back in the main loop.
template <class Panel> void retire(std::unique_ptr<Panel>& panel) {
    if (!panel)
        return;
    panel->setObjectName(QString());
    panel.release()->deleteLater();
}

} // namespace

CaptchaDesk::CaptchaDesk(jobs::batch::CaptchaQueue& queue, Surfaces surfaces,
                         std::function<void(const std::string&)> log)
    : queue_(queue), area_(surfaces.area), clientLabel_(surfaces.clientLabel),
      processingLabel_(surfaces.processingLabel), log_(std::move(log)) {}

CaptchaDesk::~CaptchaDesk() {
    retire(captchaPanel_);
    retire(passwordPanel_);
}

void CaptchaDesk::refresh() {
    const auto question = queue_.front();
    const bool sameQuestion = question && shown_ && shown_->id == question->id;
    // The text typed belongs to the picture shown; another client's picture
    // waits until it is sent or cleared.
    if (!sameQuestion && operatorIsTyping())
        return;
    if (!question) {
        showNothing();
        return;
    }
    if (question->asksPassword) {
        if (!sameQuestion)
            showPassword(*question);
        return;
    }
    if (question->checking)
        showChecking(*question);
    else if (!sameQuestion || shown_->checking)
        showCaptcha(*question);
}

bool CaptchaDesk::operatorIsTyping() const {
    if (!shown_ || shown_->checking)
        return false;
    if (shown_->asksPassword)
        return passwordPanel_ && passwordPanel_->passwordInput &&
               !passwordPanel_->passwordInput->text().isEmpty();
    return captchaPanel_ && captchaPanel_->captchaInput &&
           !captchaPanel_->captchaInput->text().isEmpty();
}

void CaptchaDesk::showNothing() {
    const bool wasAsking = shown_.has_value();
    retire(captchaPanel_);
    retire(passwordPanel_);
    shown_.reset();
    pictureOf_.reset();
    if (clientLabel_)
        clientLabel_->clear();
    if (wasAsking)
        setProcessing("No captcha is waiting; the sessions below are at work.");
}

void CaptchaDesk::showPassword(const jobs::batch::CaptchaQuestion& question) {
    retire(captchaPanel_);
    pictureOf_.reset();
    retire(passwordPanel_);
    if (!area_)
        return;
    if (clientLabel_)
        clientLabel_->setText(QString::fromStdString(question.clientText));
    passwordPanel_ = std::make_unique<PasswordPanel>(
        area_, question.portalUser, question.canRemember, [this] { answerPassword(); });
    shown_ = Shown{question.id, false, true};
    setProcessing("Please type the client's portal password...");
}

void CaptchaDesk::showPicture(const jobs::batch::CaptchaQuestion& question) {
    if (pictureOf_ == question.id && captchaPanel_)
        return;
    QImage picture;
    try {
        picture = ImgFromUrl(question.picture);
    } catch (const CaptchaPictureError& failure) {
        if (log_)
            log_(failure.what());
    }
    if (captchaPanel_) {
        captchaPanel_->showPicture(QPixmap::fromImage(picture));
    } else {
        CaptchaPanel::Handlers handlers;
        handlers.keyReleased = [this](QKeyEvent*) {
            if (!captchaPanel_)
                return;
            captchaPanel_->keepAnswerShort();
            // Emptied by the operator: a picture held back for the typing
            // may come now.
            if (captchaPanel_->captchaInput && captchaPanel_->captchaInput->text().isEmpty())
                refresh();
        };
        handlers.answerGiven = [this] { answerCaptcha(); };
        captchaPanel_ =
            std::make_unique<CaptchaPanel>(area_, QPixmap::fromImage(picture), handlers);
    }
    pictureOf_ = question.id;
}

void CaptchaDesk::showCaptcha(const jobs::batch::CaptchaQuestion& question) {
    retire(passwordPanel_);
    if (!area_)
        return;
    showPicture(question);
    if (clientLabel_)
        clientLabel_->setText(QString::fromStdString(question.clientText));
    openEntry(true);
    shown_ = Shown{question.id, false, false};
    setProcessing("Please solve the captcha...");
}

void CaptchaDesk::showChecking(const jobs::batch::CaptchaQuestion& question) {
    retire(passwordPanel_);
    if (!area_)
        return;
    // The answered picture stays, so the operator sees what was answered.
    showPicture(question);
    if (clientLabel_)
        clientLabel_->setText(
            QString::fromStdString("Checking the answer for " + question.clientText));
    // Nothing typed now could reach a client: the entry waits for the verdict.
    openEntry(false);
    shown_ = Shown{question.id, true, false};
    setProcessing("Checking the answer...");
}

void CaptchaDesk::openEntry(bool open) {
    if (captchaPanel_->captchaInput) {
        captchaPanel_->captchaInput->clear();
        captchaPanel_->captchaInput->setEnabled(open);
        if (open)
            captchaPanel_->captchaInput->setFocus();
    }
    if (captchaPanel_->submitButton)
        captchaPanel_->submitButton->setEnabled(open);
}

void CaptchaDesk::setProcessing(const char* text) {
    if (processingLabel_)
        processingLabel_->setText(text);
}

void CaptchaDesk::answerCaptcha() {
    if (!captchaPanel_ || !captchaPanel_->captchaInput || !shown_ || shown_->checking ||
        shown_->asksPassword)
        return;
    const std::string answer = captchaPanel_->captchaInput->text().toStdString();
    if (answer.empty())
        return;
    // The queue marks the answer as being checked and the desk shows so; an
    // answer to a client that gave up meanwhile goes nowhere, and the next
    // question comes instead.
    const auto answered = shown_->id;
    captchaPanel_->captchaInput->clear();
    queue_.answer(answered, answer);
    refresh();
}

void CaptchaDesk::answerPassword() {
    if (!passwordPanel_ || !shown_ || !shown_->asksPassword)
        return;
    const auto answered = shown_->id;
    const std::string password = passwordPanel_->password();
    const bool remember = passwordPanel_->remember();
    if (passwordPanel_->passwordInput)
        passwordPanel_->passwordInput->clear();
    setProcessing("Signing in...");
    queue_.answer(answered, password, remember);
    refresh();
}

} // namespace corvath
