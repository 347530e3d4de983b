#pragma once

#include "localportal/TaxpayerId.h"
#include "localportal/pages/PageSettings.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <ostream>
#include <random>
#include <string>

namespace localportal::pages {

// The captcha answers the sign-in page has handed out, one line of them per
// browser (told apart by the captcha cookie the sign-in page sets). Each
// browser walks the scenario's lists from their start, so a test that starts
// a fresh browser knows which answer and which outcome come next. Answers
// are handed out before anyone has typed a user name, so they follow the
// top-level list; the outcomes follow the list of the taxpayer signing in.
class CaptchaBook {
  public:
    // Every answer handed out is written to `announcements` as
    // "captcha answer: NNNNNN", so an operator or a test can solve it.
    explicit CaptchaBook(std::ostream& announcements);

    // A fresh browser identity for the captcha cookie.
    std::string newClient();

    // Hands the client its next answer; the earlier one stops working.
    std::string issue(const std::string& client, const SignInSettings& settings);

    // The answer the client's current picture shows; a client that has none
    // yet is given one.
    std::string current(const std::string& client, const SignInSettings& settings);

    // True when `answer` is the client's current answer.
    bool accepts(const std::string& client, const std::string& answer) const;

    // Makes the client's current answer unusable without showing a new one
    // (the browser is leaving the sign-in page).
    void spend(const std::string& client);

    // Counts one more load of the sign-in page by the client; the count
    // including this one.
    std::size_t countPageLoad(const std::string& client);

    // The outcome of the client's next sign-in as the taxpayer with a right
    // answer: the taxpayer's outcomes in turn, the last one sticking. A
    // browser walks each taxpayer's list on its own.
    std::string nextOutcome(const std::string& client, const TaxpayerId& taxpayer,
                            const SignInSettings& settings);

    // The taxpayer the client last took an outcome for; the top level
    // before its first.
    TaxpayerId signingInAs(const std::string& client) const;

  private:
    struct Client {
        std::size_t issued = 0;
        std::map<TaxpayerId, std::size_t> outcomes;
        TaxpayerId signingInAs = TaxpayerId::topLevel();
        std::size_t pageLoads = 0;
        std::string answer;
    };

    std::string issueLocked(Client& client, const SignInSettings& settings);

    std::ostream& announcements_;
    mutable std::mutex mutex_;
    std::map<std::string, Client> clients_;
    std::mt19937_64 random_;
};

} // namespace localportal::pages
