#include "jobs/statements/Paise.h"

#include "os/AsciiText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace corvath::jobs {

namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
// Beyond this an exponent cannot bring the digits back into range anyway,
// and it keeps the place arithmetic far from int's limits.
constexpr int widestExponent = 100000;
constexpr std::size_t longestShownValue = 60;

std::string shownValue(std::string_view value) {
    if (value.size() <= longestShownValue)
        return std::string(value);
    return std::string(value.substr(0, longestShownValue)) + "...";
}

// The value as the file held it, for a message; never throws on bytes that
// are not UTF-8.
std::string dumped(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The digits of a decimal number with its point taken out, and how many of
// them stand before the point (negative or beyond their count after an
// exponent).
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    long long pointAt = 0;
};

std::optional<DecimalDigits> decimalDigits(std::string_view text) {
    DecimalDigits number;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        number.negative = text[at++] == '-';
    for (; at < text.size() && isDigit(text[at]); ++at)
        number.digits += text[at];
    number.pointAt = static_cast<long long>(number.digits.size());
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && isDigit(text[at]); ++at)
            number.digits += text[at];
    if (number.digits.empty())
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            negativeExponent = text[at++] == '-';
        if (at == text.size())
            return std::nullopt;
        long long exponent = 0;
        for (; at < text.size() && isDigit(text[at]); ++at)
            exponent = std::min<long long>(exponent * 10 + (text[at] - '0'), widestExponent);
        number.pointAt += negativeExponent ? -exponent : exponent;
    }
    if (at != text.size())
        return std::nullopt;
    return number;
}

// Whole paise of the digits, rounded half away from zero on the digit after
// the paise; none when they do not fit.
std::optional<std::int64_t> roundedPaise(const DecimalDigits& number) {
    const long long count = static_cast<long long>(number.digits.size());
    const auto digitAt = [&](long long index) {
        return index < count ? number.digits[static_cast<std::size_t>(index)] - '0' : 0;
    };
    // The digit at index pointAt + 1 counts single paise.
    const long long lastPaiseDigit = number.pointAt + 1;
    std::int64_t paise = 0;
    for (long long index = 0; index <= lastPaiseDigit; ++index) {
        const int digit = digitAt(index);
        if (paise > (largest - digit) / 10)
            return std::nullopt;
        paise = paise * 10 + digit;
        // Zeros past the written digits only matter while there is
        // something to scale.
        if (index >= count && paise == 0)
            break;
    }
    if (lastPaiseDigit + 1 >= 0 && digitAt(lastPaiseDigit + 1) >= 5) {
        if (paise == largest)
            return std::nullopt;
        ++paise;
    }
    return number.negative ? -paise : paise;
}

} // namespace

NotANumber::NotANumber(std::string field, std::string_view value, std::string_view reason)
    : std::runtime_error("The field " + field + " holds \"" + shownValue(value) + "\", " +
                         std::string(reason) + "."),
      field_(std::move(field)), value_(shownValue(value)) {}

Paise Paise::fromText(std::string_view text, std::string_view field) {
    const std::string_view number = os::asciiTrimmed(text);
    if (number.empty())
        return Paise();
    const auto digits = decimalDigits(number);
    if (!digits)
        throw NotANumber(std::string(field), text);
    const auto paise = roundedPaise(*digits);
    if (!paise)
        throw NotANumber(std::string(field), text, "more than an amount can hold");
    return Paise(*paise);
}

Paise Paise::fromJson(const nlohmann::json& value, std::string_view field) {
    if (value.is_null())
        return Paise();
    if (value.is_string())
        return fromText(value.get_ref<const std::string&>(), field);
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number))
            throw NotANumber(std::string(field), dumped(value));
        // The shortest digits that read back as this double are the digits
        // the file held (up to 17 of them), so 1.005 rounds as written
        // and not as the binary value just below it.
        std::array<char, 400> buffer;
        const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                           std::chars_format::fixed);
        return fromText(
            std::string_view(buffer.data(), static_cast<std::size_t>(written.ptr - buffer.data())),
            field);
    }
    if (value.is_number_unsigned() || value.is_number_integer())
        return fromText(value.dump(), field);
    throw NotANumber(std::string(field), dumped(value));
}

std::string Paise::text() const {
    // The magnitude as unsigned, so the most negative amount prints too.
    const std::uint64_t magnitude =
        paise_ < 0 ? 0 - static_cast<std::uint64_t>(paise_) : static_cast<std::uint64_t>(paise_);
    const std::uint64_t fraction = magnitude % 100;
    return (paise_ < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." +
           (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

Paise& Paise::operator+=(Paise other) {
    const bool overflows = other.paise_ > 0
                               ? paise_ > largest - other.paise_
                               : paise_ < std::numeric_limits<std::int64_t>::min() - other.paise_;
    if (overflows)
        throw std::overflow_error("A sum of amounts is larger than an amount can hold.");
    paise_ += other.paise_;
    return *this;
}

Paise& Paise::operator-=(Paise other) {
    const bool overflows = other.paise_ < 0
                               ? paise_ > largest + other.paise_
                               : paise_ < std::numeric_limits<std::int64_t>::min() + other.paise_;
    if (overflows)
        throw std::overflow_error("A difference of amounts is larger than an amount can hold.");
    paise_ -= other.paise_;
    return *this;
}

} // namespace corvath::jobs
