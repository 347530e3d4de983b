#pragma once

#include "jobs/CancelToken.h"
#include "jobs/signin/SignIn.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace corvath::jobs::batch {

// A captcha picture waiting for the operator, with the client it belongs to.
struct CaptchaQuestion {
    std::uint64_t id = 0;
    // "Client 3 of 12: Sharma Traders".
    std::string clientText;
    PngBytes picture;
    // Answered, and the client is waiting for the portal's verdict on it.
    bool checking = false;
    // A question for the client's portal password instead of a captcha:
    // no picture, a masked entry, and whether it may be remembered.
    bool asksPassword = false;
    std::string portalUser;
    bool canRemember = false;
};

// The operator's answer to a password question.
struct PasswordAnswer {
    std::string password;
    bool remember = false;
};

// The captchas of the clients being signed in, shown to the operator one at
// a time in the order they came: the front one is in the panel, the
// operator's answer goes to the client that asked it, and the others wait.
// Thread-safe; the sessions ask from their own threads.
class CaptchaQueue {
  public:
    class Asker;

    // `frontChanged` runs, on the thread that changed it, whenever another
    // question comes to the front, the front one is answered, or the queue
    // empties; the window then reads front(). It must not call back into
    // ask().
    explicit CaptchaQueue(std::function<void()> frontChanged);

    // Waits for the operator's answer to a picture whose verdict nobody
    // waits for. No value when nobody answered within `patience`; Cancelled
    // when `cancel` fires, or the queue is shut, meanwhile.
    std::optional<std::string> ask(const std::string& clientText, PngBytes picture,
                                   const CancelToken& cancel,
                                   std::chrono::steady_clock::duration patience);

    // Asks for the portal password of `portalUser` the same way, in the same
    // queue; `canRemember` offers the "Remember this password" tick.
    std::optional<PasswordAnswer> askPassword(const std::string& clientText,
                                              const std::string& portalUser, bool canRemember,
                                              const CancelToken& cancel,
                                              std::chrono::steady_clock::duration patience);

    // The question in the panel: waiting for an answer, or answered and
    // being checked.
    std::optional<CaptchaQuestion> front() const;
    // The questions that wait for an answer.
    std::size_t waiting() const;

    // The operator's answer to question `id`; an answer to a question that
    // is no longer waiting (its client gave up, or it is answered already)
    // is dropped.
    void answer(std::uint64_t id, const std::string& text, bool remember = false);

    // Every waiting ask ends with Cancelled; later ones too.
    void shut();

  private:
    struct Waiting {
        CaptchaQuestion question;
        std::optional<std::string> answer;
        bool remember = false;
        // Its asker keeps it in place, marked as being checked, once answered.
        bool heldForVerdict = false;
    };
    struct Front {
        std::optional<std::uint64_t> id;
        bool checking = false;
        bool operator==(const Front&) const = default;
    };
    std::optional<Waiting> wait(CaptchaQuestion question, const CancelToken& cancel,
                                std::chrono::steady_clock::duration patience,
                                std::optional<std::uint64_t> replacing, bool holdForVerdict);
    void withdraw(std::uint64_t id);
    void notifyIfFrontChanged(const Front& before);
    Front frontNow() const;

    std::function<void()> frontChanged_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Waiting> queue_;
    std::uint64_t nextId_ = 1;
    bool shut_ = false;
};

// One client's captchas in the queue. An answer stays in the panel, marked as
// being checked, until the client knows the portal's verdict: had the next
// client's picture come up meanwhile, the operator would start typing into
// it, and a refused client's new picture would then take it away under the
// operator's fingers. A refused answer's new picture takes the same place.
class CaptchaQueue::Asker {
  public:
    Asker(CaptchaQueue& queue, std::string clientText);
    ~Asker();
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    // As CaptchaQueue::ask; the answer is held for the verdict.
    std::optional<std::string> ask(PngBytes picture, const CancelToken& cancel,
                                   std::chrono::steady_clock::duration patience);
    // The portal has judged the last answer and no new picture follows: the
    // panel goes on to the next client.
    void verdictKnown();

  private:
    CaptchaQueue& queue_;
    const std::string clientText_;
    std::optional<std::uint64_t> beingChecked_;
};

} // namespace corvath::jobs::batch
