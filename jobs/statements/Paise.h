#pragma once

#include <nlohmann/json_fwd.hpp>

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvath::jobs {

// A statement's value that should be a number and is not (a word, a list, a
// date, or more rupees than an amount can hold). Names the field, so the
// partner can find it in the portal's file.
class NotANumber : public std::runtime_error {
  public:
    NotANumber(std::string field, std::string_view value, std::string_view reason = "not a number");
    const std::string& field() const { return field_; }
    // The offending value as the file holds it, cut to a readable length.
    const std::string& value() const { return value_; }

  private:
    std::string field_;
    std::string value_;
};

// An amount in whole paise. A year of a taxpayer's purchases runs to tens of
// thousands of lines, and their sum in doubles drifts by paise from the
// portal's own totals; a sum of integers does not.
class Paise {
  public:
    constexpr Paise() = default;
    static constexpr Paise fromPaise(std::int64_t paise) { return Paise(paise); }

    // A JSON number, or a number the portal wrote as text (" 1234.5 ",
    // "-10", "1e3"), rounded half away from zero to whole paise. Null and
    // blank text are nothing: zero. Anything else throws NotANumber naming
    // `field`.
    static Paise fromJson(const nlohmann::json& value, std::string_view field);
    static Paise fromText(std::string_view text, std::string_view field);

    constexpr std::int64_t paise() const { return paise_; }
    // The double nearest the exact amount, for a spreadsheet cell.
    double rupees() const { return static_cast<double>(paise_) / 100.0; }
    // Rupees with two decimals: "1234.50", "-0.05".
    std::string text() const;

    // Throws std::overflow_error rather than wrap around.
    Paise& operator+=(Paise other);
    Paise& operator-=(Paise other);
    friend Paise operator+(Paise left, Paise right) { return left += right; }
    friend Paise operator-(Paise left, Paise right) { return left -= right; }
    Paise operator-() const { return Paise() - *this; }

    friend constexpr bool operator==(Paise, Paise) = default;
    friend constexpr auto operator<=>(Paise, Paise) = default;

  private:
    constexpr explicit Paise(std::int64_t paise) : paise_(paise) {}

    std::int64_t paise_ = 0;
};

} // namespace corvath::jobs
