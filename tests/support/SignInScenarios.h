#pragma once

#include "tests/support/LocalPortalProcess.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <vector>

namespace corvath::testing {

// The default scenario with known captcha answers ("111111" to "444444"), the
// given outcomes of right answers and any scripted replies.
inline nlohmann::json signInScenario(const nlohmann::json& outcomes,
                                     const nlohmann::json& replies = nlohmann::json::object()) {
    auto scenario = LocalPortalProcess::defaultScenario();
    scenario["signin"]["captchas"] = {"111111", "222222", "333333", "444444"};
    scenario["signin"]["outcomes"] = outcomes;
    scenario["replies"] = replies;
    return scenario;
}

// Answers reach the portal as a classic form post to "/" or by script.
inline int authenticationRequests(const LocalPortalProcess& portal) {
    int count = 0;
    for (const auto& entry : portal.journal())
        if (entry["method"] == "POST" &&
            (entry["path"] == "/" || entry["path"] == "/services/authenticate"))
            ++count;
    return count;
}

// A sign-in outcome that ends the program, and the text it shows for it.
struct SignInEndingCase {
    const char* name;
    const char* outcome;
    const char* text;
    friend void PrintTo(const SignInEndingCase& ending, std::ostream* out) { *out << ending.name; }
};

inline std::vector<SignInEndingCase> signInEndings() {
    return {{"CredentialsRejected", "credentials_rejected",
             "Invalid Username and Password. Please configure the config file."},
            {"PasswordExpired", "password_expired",
             "Your password has been expired. Kindly change your password."}};
}

} // namespace corvath::testing
