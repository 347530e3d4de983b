/*
 * Finds a state's name by scanning one constant table for an exact match of the code, and hands
 * the same table out whole, so that the lookup and the served list cannot differ.
 */
#include "portal/States.h"

#include <array>
#include <string_view>
#include <utility>

namespace corvath::portal {

namespace {

// The size is written out: a 39th entry without raising it does not compile, while removing one
// without lowering it leaves a pair of empty texts at the end, which all() would list.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> stateNames{{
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
}};

} // namespace

std::span<const std::pair<std::string_view, std::string_view>> States::all() {
    // A view of static storage: nothing is copied and it stays valid for the whole run.
    return stateNames;
}

std::string States::getState(const std::optional<std::string>& num) {
    if (!num || num->empty()) {
        return {};
    }
    for (const auto& [code, name] : stateNames) {
        // Compared as text, not as a number: "07" finds Delhi, "7" finds nothing.
        if (code == *num) {
            return std::string(name);
        }
    }
    throw UnknownStateCode("unknown state code \"" + *num + "\"");
}

} // namespace corvath::portal
