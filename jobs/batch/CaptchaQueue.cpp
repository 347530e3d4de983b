#include "jobs/batch/CaptchaQueue.h"

#include <algorithm>

namespace corvath::jobs::batch {

CaptchaQueue::CaptchaQueue(std::function<void()> frontChanged)
    : frontChanged_(std::move(frontChanged)) {}

std::optional<std::uint64_t> CaptchaQueue::frontId() const {
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().question.id;
}

void CaptchaQueue::notifyIfFrontChanged(std::optional<std::uint64_t> frontBefore) {
    std::optional<std::uint64_t> frontNow;
    {
        std::lock_guard lock(mutex_);
        frontNow = frontId();
    }
    if (frontNow != frontBefore && frontChanged_)
        frontChanged_();
}

std::optional<std::string> CaptchaQueue::ask(const std::string& clientText, PngBytes picture,
                                             const CancelToken& cancel,
                                             std::chrono::steady_clock::duration patience,
                                             Place place) {
    CaptchaQuestion question;
    question.clientText = clientText;
    question.picture = std::move(picture);
    const auto answered = wait(std::move(question), cancel, patience, place);
    if (!answered)
        return std::nullopt;
    return answered->answer;
}

std::optional<PasswordAnswer>
CaptchaQueue::askPassword(const std::string& clientText, const std::string& portalUser,
                          bool canRemember, const CancelToken& cancel,
                          std::chrono::steady_clock::duration patience) {
    CaptchaQuestion question;
    question.clientText = clientText;
    question.asksPassword = true;
    question.portalUser = portalUser;
    question.canRemember = canRemember;
    const auto answered = wait(std::move(question), cancel, patience, Place::Back);
    if (!answered)
        return std::nullopt;
    return PasswordAnswer{*answered->answer, canRemember && answered->remember};
}

std::optional<CaptchaQueue::Waiting>
CaptchaQueue::wait(CaptchaQuestion question, const CancelToken& cancel,
                   std::chrono::steady_clock::duration patience, Place place) {
    std::uint64_t id = 0;
    std::optional<std::uint64_t> frontBefore;
    {
        std::lock_guard lock(mutex_);
        if (shut_)
            throw Cancelled();
        frontBefore = frontId();
        id = nextId_++;
        question.id = id;
        Waiting waiting{std::move(question), std::nullopt};
        if (place == Place::Front)
            queue_.push_front(std::move(waiting));
        else
            queue_.push_back(std::move(waiting));
    }
    notifyIfFrontChanged(frontBefore);

    const auto wake = cancel.whenCancelled([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    std::optional<Waiting> answered;
    bool cancelled = false;
    {
        std::unique_lock lock(mutex_);
        const auto mine = [&] {
            return std::find_if(queue_.begin(), queue_.end(),
                                [id](const Waiting& w) { return w.question.id == id; });
        };
        changed_.wait_until(lock, giveUpAt, [&] {
            return shut_ || cancel.cancelled() || mine()->answer.has_value();
        });
        frontBefore = frontId();
        const auto entry = mine();
        if (entry->answer)
            answered = std::move(*entry);
        cancelled = shut_ || cancel.cancelled();
        queue_.erase(entry);
    }
    notifyIfFrontChanged(frontBefore);
    if (cancelled && !answered)
        throw Cancelled();
    return answered;
}

std::optional<CaptchaQuestion> CaptchaQueue::front() const {
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().question;
}

std::size_t CaptchaQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void CaptchaQueue::answer(std::uint64_t id, const std::string& text, bool remember) {
    std::lock_guard lock(mutex_);
    for (auto& waiting : queue_) {
        if (waiting.question.id == id && !waiting.answer) {
            waiting.answer = text;
            waiting.remember = remember;
            changed_.notify_all();
            return;
        }
    }
}

void CaptchaQueue::shut() {
    std::lock_guard lock(mutex_);
    shut_ = true;
    changed_.notify_all();
}

} // namespace corvath::jobs::batch
