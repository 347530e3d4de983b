#pragma once

#include "jobs/statements/Paise.h"
#include "jobs/statements/StatementRow.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace corvath::jobs {

// The portal's statements leave out what a document lacks and now and then
// write a number as text. These read a member of a JSON object leniently:
// what is absent (or null, or the object is no object) is empty, and only
// what cannot be read at all is refused.

// The member, or null.
const nlohmann::json& memberOf(const nlohmann::json& object, const char* key);
// The member when it is an array; an empty array otherwise.
const nlohmann::json& listOf(const nlohmann::json& object, const char* key);
// Text as written; a number as its digits; a true or false as "Y" or "N".
std::string textOf(const nlohmann::json& object, const char* key);
// Throws NotANumber naming the key.
Paise amountOf(const nlohmann::json& object, const char* key);
// A rate or a percentage; none when absent or blank. Throws NotANumber
// naming the key.
std::optional<double> numberOf(const nlohmann::json& object, const char* key);

// Runs `read` on a document's fields; an amount that cannot be read then
// names its document as well as its field, so the partner finds it among a
// month's thousands.
template <typename Read> void readingDocument(const StatementRow& row, Read&& read) {
    try {
        read();
    } catch (const NotANumber& error) {
        std::string where = std::string(sectionKey(row.section)) + " document ";
        where += row.documentNumber.empty() ? "(without number)" : row.documentNumber;
        if (!row.supplierGstin.empty())
            where += " of " + row.supplierGstin;
        throw NotANumber(where + ", " + error.field(), error.value());
    }
}

} // namespace corvath::jobs
