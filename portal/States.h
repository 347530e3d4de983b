#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace corvath::portal {

// A state code that the table does not hold.
class UnknownStateCode : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

// The GST state codes ("01" .. "37", "96", "97") and their state names.
class States {
  public:
    // The state's name; empty text for no value or empty text. Throws
    // UnknownStateCode for any other code ("28", "38", "1", ...).
    static std::string getState(const std::optional<std::string>& num);
};

} // namespace corvath::portal
