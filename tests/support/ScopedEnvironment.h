#pragma once

#include "tests/support/ScopedVariable.h"

#include <map>
#include <optional>
#include <string>

namespace corvath::testing {

// Sets or clears environment variables of this process for one test and puts
// back what was there before, whichever way the test ends. The environment is
// the whole process's: set and restore it while no other thread of the test
// runs.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            apply(name, value);
    }

    // A value sets the variable, none removes it.
    ScopedEnvironment& set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            saved_[name] = ScopedVariable::get(name);
        }
        apply(name, value);
        return *this;
    }
    ScopedEnvironment& remove(const std::string& name) { return set(name, std::nullopt); }

  private:
    // Through the wide calls on Windows: no code page bends the text, and an
    // empty value stays set.
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        ScopedVariable::set(name, value);
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace corvath::testing
