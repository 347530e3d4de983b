/*
 * Lines up the questions of several client threads for one operator and blocks each asking thread
 * until its answer comes, its patience runs out, it is cancelled or the queue is shut. The plain
 * asks and Asker::ask all go through wait, which puts the question in; answer fills it in by id
 * and wakes the sleepers through changed_. One mutex guards the queue, and frontChanged_ is called
 * only after it is released. An answer held for a verdict outlives its wait, and is later replaced
 * by the same client's next question or withdrawn.
 */
#include "jobs/batch/CaptchaQueue.h"

#include <algorithm>
#include <utility>

namespace corvath::jobs::batch {

CaptchaQueue::CaptchaQueue(std::function<void()> frontChanged)
    : frontChanged_(std::move(frontChanged)) {}

CaptchaQueue::Front CaptchaQueue::frontNow() const {
    if (queue_.empty())
        return {};
    return {queue_.front().question.id, queue_.front().question.checking};
}

// `before` is read under the lock ahead of a change. The callback runs here with the lock
// released, because front(), which the window then calls, takes the same non-recursive mutex.
void CaptchaQueue::notifyIfFrontChanged(const Front& before) {
    Front now;
    {
        std::lock_guard lock(mutex_);
        now = frontNow();
    }
    if (now != before && frontChanged_)
        frontChanged_();
}

std::optional<std::string> CaptchaQueue::ask(const std::string& clientText, PngBytes picture,
                                             const CancelToken& cancel,
                                             std::chrono::steady_clock::duration patience) {
    CaptchaQuestion question;
    question.clientText = clientText;
    question.picture = std::move(picture);
    const auto answered = wait(std::move(question), cancel, patience, std::nullopt, false);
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
    const auto answered = wait(std::move(question), cancel, patience, std::nullopt, false);
    if (!answered)
        return std::nullopt;
    return PasswordAnswer{*answered->answer, canRemember && answered->remember};
}

std::optional<CaptchaQueue::Waiting>
CaptchaQueue::wait(CaptchaQuestion question, const CancelToken& cancel,
                   std::chrono::steady_clock::duration patience,
                   std::optional<std::uint64_t> replacing, bool holdForVerdict) {
    std::uint64_t id = 0;
    Front before;
    {
        std::lock_guard lock(mutex_);
        if (shut_)
            throw Cancelled();
        before = frontNow();
        id = nextId_++;
        question.id = id;
        question.checking = false;
        Waiting waiting{std::move(question), std::nullopt, false, holdForVerdict};
        // The new question has a fresh id, so overwriting the old entry at the front still counts
        // as a change and the new picture is announced.
        const auto old = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) {
            return replacing && w.question.id == *replacing;
        });
        if (old != queue_.end())
            *old = std::move(waiting);
        else
            queue_.push_back(std::move(waiting));
    }
    notifyIfFrontChanged(before);

    // Taking the mutex before notifying closes the gap between the waiter's check of its condition
    // and its falling asleep. A notify in that gap would be lost, and the thread would sleep on
    // until giveUpAt.
    const auto wake = cancel.whenCancelled([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    // The patience runs from here, so time spent behind other clients' questions counts towards
    // it.
    const auto giveUpAt = std::chrono::steady_clock::now() + patience;
    std::optional<Waiting> answered;
    bool cancelled = false;
    {
        std::unique_lock lock(mutex_);
        // Looked up by id each time, since other threads push and erase during the sleep, which
        // invalidates deque iterators.
        const auto mine = [&] {
            return std::find_if(queue_.begin(), queue_.end(),
                                [id](const Waiting& w) { return w.question.id == id; });
        };
        changed_.wait_until(lock, giveUpAt, [&] {
            return shut_ || cancel.cancelled() || mine()->answer.has_value();
        });
        before = frontNow();
        const auto entry = mine();
        if (entry->answer)
            answered = *entry;
        cancelled = shut_ || cancel.cancelled();
        if (!answered || !entry->heldForVerdict)
            queue_.erase(entry);
    }
    notifyIfFrontChanged(before);
    // An answer that was already in when the cancel or the shut came is still returned; only an
    // unanswered question ends with Cancelled.
    if (cancelled && !answered)
        throw Cancelled();
    return answered;
}

void CaptchaQueue::withdraw(std::uint64_t id) {
    Front before;
    {
        std::lock_guard lock(mutex_);
        before = frontNow();
        std::erase_if(queue_, [id](const Waiting& w) { return w.question.id == id; });
    }
    notifyIfFrontChanged(before);
}

std::optional<CaptchaQuestion> CaptchaQueue::front() const {
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    return queue_.front().question;
}

std::size_t CaptchaQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        queue_.begin(), queue_.end(), [](const Waiting& w) { return !w.answer.has_value(); }));
}

void CaptchaQueue::answer(std::uint64_t id, const std::string& text, bool remember) {
    Front before;
    {
        std::lock_guard lock(mutex_);
        const auto entry = std::find_if(queue_.begin(), queue_.end(), [id](const Waiting& w) {
            return w.question.id == id && !w.answer;
        });
        if (entry == queue_.end())
            return;
        before = frontNow();
        entry->answer = text;
        entry->remember = remember;
        // For a held answer `checking` turns true, so the front differs under the same id and the
        // window is told. Otherwise the front changes only when the woken asker erases its entry.
        entry->question.checking = entry->heldForVerdict;
        changed_.notify_all();
    }
    notifyIfFrontChanged(before);
}

void CaptchaQueue::shut() {
    std::lock_guard lock(mutex_);
    shut_ = true;
    changed_.notify_all();
}

CaptchaQueue::Asker::Asker(CaptchaQueue& queue, std::string clientText)
    : queue_(queue), clientText_(std::move(clientText)) {}

CaptchaQueue::Asker::~Asker() {
    verdictKnown();
}

std::optional<std::string> CaptchaQueue::Asker::ask(PngBytes picture, const CancelToken& cancel,
                                                    std::chrono::steady_clock::duration patience) {
    CaptchaQuestion question;
    question.clientText = clientText_;
    question.picture = std::move(picture);
    // Cleared before the wait: after a timeout wait has removed the question itself, and no stale
    // id is left for verdictKnown.
    const auto replacing = std::exchange(beingChecked_, std::nullopt);
    std::optional<Waiting> answered;
    try {
        answered = queue_.wait(std::move(question), cancel, patience, replacing, true);
    } catch (...) {
        // A question refused at the door leaves the old answer in the panel.
        if (replacing)
            queue_.withdraw(*replacing);
        throw;
    }
    if (!answered)
        return std::nullopt;
    beingChecked_ = answered->question.id;
    return answered->answer;
}

void CaptchaQueue::Asker::verdictKnown() {
    if (const auto checked = std::exchange(beingChecked_, std::nullopt))
        queue_.withdraw(*checked);
}

} // namespace corvath::jobs::batch
