/*
 * Keeps a record per client: its valid answer, its page loads, and how far it has come in each
 * list. The lists themselves stay in the settings passed with each call; only counters are kept
 * here. One mutex guards the records and the random generator, and issueLocked() expects it to be
 * held already.
 */
#include "localportal/pages/CaptchaBook.h"

#include <cstdio>

namespace localportal::pages {

namespace {

// A browser that never comes back leaves its line behind; past this many the
// book starts afresh rather than growing without end.
constexpr std::size_t kMaxClients = 4096;

} // namespace

CaptchaBook::CaptchaBook(std::ostream& announcements)
    : announcements_(announcements), random_(std::random_device{}()) {}

std::string CaptchaBook::newClient() {
    std::lock_guard lock(mutex_);
    // Two 64-bit draws of 16 hex digits each, plus the terminating null.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    return text;
}

std::string CaptchaBook::issue(const std::string& client, const SignInSettings& settings) {
    std::lock_guard lock(mutex_);
    // A known client adds no entry and so never triggers the reset. When a new one does, all
    // others lose their answers and their places in the lists.
    if (clients_.size() >= kMaxClients && !clients_.count(client)) {
        clients_.clear();
    }
    return issueLocked(clients_[client], settings);
}

std::string CaptchaBook::current(const std::string& client, const SignInSettings& settings) {
    std::lock_guard lock(mutex_);
    if (clients_.size() >= kMaxClients && !clients_.count(client)) {
        clients_.clear();
    }
    Client& entry = clients_[client];
    // Empty for a new client and for one whose answer was spent, so both get the next answer.
    if (entry.answer.empty()) {
        return issueLocked(entry, settings);
    }
    return entry.answer;
}

bool CaptchaBook::accepts(const std::string& client, const std::string& answer) const {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    // Without the check for empty, a spent client would pass with an empty answer.
    return it != clients_.end() && !it->second.answer.empty() && it->second.answer == answer;
}

void CaptchaBook::spend(const std::string& client) {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    if (it != clients_.end()) {
        it->second.answer.clear();
    }
}

std::size_t CaptchaBook::countPageLoad(const std::string& client) {
    std::lock_guard lock(mutex_);
    if (clients_.size() >= kMaxClients && !clients_.count(client)) {
        clients_.clear();
    }
    return ++clients_[client].pageLoads;
}

std::string CaptchaBook::nextOutcome(const std::string& client, const TaxpayerId& taxpayer,
                                     const SignInSettings& settings) {
    std::lock_guard lock(mutex_);
    Client& entry = clients_[client];
    // Recorded before the early return, so signingInAs() is right even when no outcomes are
    // listed.
    entry.signingInAs = taxpayer;
    const auto& outcomes = settings.outcomes;
    if (outcomes.empty()) {
        return kSignedIn;
    }
    auto& taken = entry.outcomes[taxpayer];
    // With two outcomes, counts of 0, 1 and 2 give indexes 0, 1 and 1.
    const std::size_t index = std::min(taken, outcomes.size() - 1);
    ++taken;
    return outcomes[index];
}

TaxpayerId CaptchaBook::signingInAs(const std::string& client) const {
    std::lock_guard lock(mutex_);
    const auto it = clients_.find(client);
    return it == clients_.end() ? TaxpayerId::topLevel() : it->second.signingInAs;
}

std::string CaptchaBook::issueLocked(Client& client, const SignInSettings& settings) {
    if (client.issued < settings.captchas.size()) {
        client.answer = settings.captchas[client.issued];
    } else {
        char digits[7];
        // Past the end of the list answers are random, padded to six digits: 42 becomes "000042".
        std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random_() % 1000000));
        client.answer = digits;
    }
    ++client.issued;
    announcements_ << "captcha answer: " << client.answer << std::endl;
    return client.answer;
}

} // namespace localportal::pages
