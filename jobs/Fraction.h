#pragma once

#include <cstdint>
#include <numeric>
#include <stdexcept>

namespace corvath {

// An exact rational number. The progress budget is split into shares like
// 80/12 whose sum must land on exactly 100, which doubles do not promise.
class Fraction {
  public:
    constexpr Fraction(std::int64_t numerator = 0, std::int64_t denominator = 1)
        : numerator_(numerator), denominator_(denominator) {
        if (denominator_ == 0)
            throw std::domain_error("fraction with zero denominator");
        if (denominator_ < 0) {
            numerator_ = -numerator_;
            denominator_ = -denominator_;
        }
        const auto divisor = std::gcd(numerator_, denominator_);
        if (divisor > 1) {
            numerator_ /= divisor;
            denominator_ /= divisor;
        }
    }

    constexpr std::int64_t numerator() const { return numerator_; }
    constexpr std::int64_t denominator() const { return denominator_; }

    constexpr Fraction operator+(const Fraction& other) const {
        return Fraction(numerator_ * other.denominator_ + other.numerator_ * denominator_,
                        denominator_ * other.denominator_);
    }
    constexpr Fraction operator/(std::int64_t divisor) const {
        return Fraction(numerator_, denominator_ * divisor);
    }
    constexpr bool operator==(const Fraction&) const = default;

    // Whole part, cut toward zero.
    constexpr std::int64_t whole() const { return numerator_ / denominator_; }

  private:
    std::int64_t numerator_;
    std::int64_t denominator_;
};

} // namespace corvath
