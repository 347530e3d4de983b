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
    enum class Place { Back, Front };

    // `frontChanged` runs, on the thread that changed it, whenever another
    // question comes to the front or the queue empties; the window then reads
    // front(). It must not call back into ask().
    explicit CaptchaQueue(std::function<void()> frontChanged);

    // Waits for the operator's answer to the picture. A client whose answer
    // was refused asks again at the front, so the operator goes on with the
    // client in hand. No value when nobody answered within `patience`;
    // Cancelled when `cancel` fires, or the queue is shut, meanwhile.
    std::optional<std::string> ask(const std::string& clientText, PngBytes picture,
                                   const CancelToken& cancel,
                                   std::chrono::steady_clock::duration patience,
                                   Place place = Place::Back);

    // Asks for the portal password of `portalUser` the same way, in the same
    // queue; `canRemember` offers the "Remember this password" tick.
    std::optional<PasswordAnswer> askPassword(const std::string& clientText,
                                              const std::string& portalUser, bool canRemember,
                                              const CancelToken& cancel,
                                              std::chrono::steady_clock::duration patience);

    std::optional<CaptchaQuestion> front() const;
    std::size_t waiting() const;

    // The operator's answer to question `id`; an answer to a question that
    // is no longer waiting (its client gave up) is dropped.
    void answer(std::uint64_t id, const std::string& text, bool remember = false);

    // Every waiting ask ends with Cancelled; later ones too.
    void shut();

  private:
    struct Waiting {
        CaptchaQuestion question;
        std::optional<std::string> answer;
        bool remember = false;
    };
    std::optional<Waiting> wait(CaptchaQuestion question, const CancelToken& cancel,
                                std::chrono::steady_clock::duration patience, Place place);
    void notifyIfFrontChanged(std::optional<std::uint64_t> frontBefore);
    std::optional<std::uint64_t> frontId() const;

    std::function<void()> frontChanged_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Waiting> queue_;
    std::uint64_t nextId_ = 1;
    bool shut_ = false;
};

} // namespace corvath::jobs::batch
