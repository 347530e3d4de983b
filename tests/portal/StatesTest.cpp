#include "portal/States.h"

#include <gtest/gtest.h>

#include <iterator>

using corvath::portal::States;
using corvath::portal::UnknownStateCode;

// The expected table is written out here on purpose, not read from the
// product: the local portal serves the product's own table, so this copy is
// the one independent check of every code and name.
TEST(States, NamesEveryCodeOfTheTable) {
    const std::pair<const char*, const char*> table[] = {
        {"01", "Jammu and Kashmir"},
        {"02", "Himachal Pradesh"},
        {"03", "Punjab"},
        {"04", "Chandigarh"},
        {"05", "Uttarakhand"},
        {"06", "Haryana"},
        {"07", "Delhi"},
        {"08", "Rajasthan"},
        {"09", "Uttar Pradesh"},
        {"10", "Bihar"},
        {"11", "Sikkim"},
        {"12", "Arunachal Pradesh"},
        {"13", "Nagaland"},
        {"14", "Manipur"},
        {"15", "Mizoram"},
        {"16", "Tripura"},
        {"17", "Meghalaya"},
        {"18", "Assam"},
        {"19", "West Bengal"},
        {"20", "Jharkhand"},
        {"21", "Odisha"},
        {"22", "Chhattisgarh"},
        {"23", "Madhya Pradesh"},
        {"24", "Gujarat"},
        {"25", "Daman and Diu"},
        {"26", "Dadra and Nagar Haveli and Daman and Diu"},
        {"27", "Maharashtra"},
        {"29", "Karnataka"},
        {"30", "Goa"},
        {"31", "Lakshadweep"},
        {"32", "Kerala"},
        {"33", "Tamil Nadu"},
        {"34", "Puducherry"},
        {"35", "Andaman and Nicobar Islands"},
        {"36", "Telangana"},
        {"37", "Andhra Pradesh"},
        {"96", "Foreign Country"},
        {"97", "Other Territory"},
    };
    for (const auto& [code, name] : table) {
        EXPECT_EQ(States::getState(std::string(code)), name) << code;
    }
    // The list the portal serves is the same table, in code order.
    const auto all = States::all();
    ASSERT_EQ(all.size(), std::size(table));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].first, table[i].first);
        EXPECT_EQ(all[i].second, table[i].second);
    }
}

TEST(States, NoCodeGivesEmptyTextAndAnUnknownCodeFails) {
    EXPECT_EQ(States::getState(std::nullopt), "");
    EXPECT_EQ(States::getState(std::string()), "");
    for (const char* code : {"28", "38", "95", "98", "00", "1", "032", " 32", "Kerala"}) {
        EXPECT_THROW(States::getState(std::string(code)), UnknownStateCode) << code;
    }
}
