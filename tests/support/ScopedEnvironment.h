#pragma once

#include <cstdlib>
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
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
        return *this;
    }
    ScopedEnvironment& remove(const std::string& name) { return set(name, std::nullopt); }

  private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable on Windows.
        ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
#endif
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace corvath::testing
