/*
 * Reads JSON values into Paise and checks the printed amount, the refusals, long sums and the
 * limits. The cases rest on an amount being a whole number of hundredths in a signed 64-bit
 * integer, so sums stay exact. What cannot be read or held must throw and never turn into a wrong
 * figure.
 */
#include "jobs/statements/Paise.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvath::jobs {
namespace {

struct AmountCase {
    nlohmann::json value;
    std::string printed;
};

// For example, "0.125" is 12.5 paise and becomes 13, while "-0.004" is -0.4 paise and becomes a
// zero printed without a minus sign. Null, empty and blank values count as zero.
TEST(Paise, ReadsNumbersAndNumberTextsRoundingHalfAwayFromZero) {
    const std::vector<AmountCase> cases = {
        {1234.5, "1234.50"},
        {"1234.5", "1234.50"},
        {" 7.25 ", "7.25"},
        {"-10", "-10.00"},
        {7, "7.00"},
        {"+3", "3.00"},
        {".5", "0.50"},
        {"1e3", "1000.00"},
        {"12.5E-1", "1.25"},
        // The third decimal decides, away from zero on a half.
        {"0.125", "0.13"},
        {"0.1249", "0.12"},
        {"-0.125", "-0.13"},
        {"0.005", "0.01"},
        {"-0.004", "0.00"},
        // As written in the file, not as the double just under it: 1.005
        // and 4.015 times 100 round to 100 and 401, and 2.675 printed with
        // two decimals is 2.67.
        {1.005, "1.01"},
        {4.015, "4.02"},
        {-1.005, "-1.01"},
        {2.675, "2.68"},
        {1e-7, "0.00"},
        {"92233720368547758.07", "92233720368547758.07"},
        {nullptr, "0.00"},
        {"", "0.00"},
        {"   ", "0.00"},
    };
    for (const AmountCase& amount : cases)
        EXPECT_EQ(Paise::fromJson(amount.value, "txval").text(), amount.printed) << amount.value;
}

// Thousands separators, currency words and booleans are refused, not interpreted.
// "92233720368547758.08" is one paisa above the largest 64-bit count.
TEST(Paise, RefusesWhatIsNoAmountNamingTheField) {
    const std::vector<nlohmann::json> refused = {"abc",
                                                 "12a",
                                                 "1,234.50",
                                                 "--1",
                                                 "1e",
                                                 "1.2.3",
                                                 "-",
                                                 ".",
                                                 "Rs 10",
                                                 "92233720368547758.08",
                                                 1e300,
                                                 true,
                                                 nlohmann::json::object(),
                                                 nlohmann::json::array()};
    for (const nlohmann::json& value : refused) {
        // A plain EXPECT_THROW would not show the error object, and the field name in it is what
        // tells a reader which value was bad.
        try {
            Paise::fromJson(value, "b2b document A-1, igst");
            ADD_FAILURE() << "accepted " << value;
        } catch (const NotANumber& error) {
            EXPECT_EQ(error.field(), "b2b document A-1, igst");
            EXPECT_NE(std::string(error.what()).find("b2b document A-1, igst"), std::string::npos)
                << error.what();
        }
    }
}

// Half the lines are 10 paise and half 20: 25000 * 10 + 25000 * 20 = 750000 paise, or 7500.00.
TEST(Paise, SumsFiftyThousandLinesExactlyWhereDoublesDrift) {
    Paise sum;
    double drifting = 0;
    for (int line = 0; line < 50000; ++line) {
        const double value = line % 2 == 0 ? 0.1 : 0.2;
        sum += Paise::fromJson(value, "txval");
        drifting += value;
    }
    EXPECT_EQ(sum, Paise::fromPaise(750000));
    EXPECT_EQ(sum.text(), "7500.00");
    EXPECT_EQ(sum.rupees(), 7500.0);
    // The fixture is one where doubles do drift.
    EXPECT_NE(drifting, 7500.0);
}

TEST(Paise, ASumBeyondWhatAnAmountHoldsThrowsInsteadOfWrapping) {
    const Paise largest = Paise::fromPaise(std::numeric_limits<std::int64_t>::max());
    EXPECT_THROW(largest + Paise::fromPaise(1), std::overflow_error);
    // One less than -largest is still the smallest 64-bit value and would fit, so it takes 2 to go
    // past the end.
    EXPECT_THROW(-largest - Paise::fromPaise(2), std::overflow_error);
    // The smallest value has no positive counterpart in 64 bits, so text() cannot get its digits
    // by simply negating the count.
    EXPECT_EQ(Paise::fromPaise(std::numeric_limits<std::int64_t>::min()).text(),
              "-92233720368547758.08");
}

} // namespace
} // namespace corvath::jobs
